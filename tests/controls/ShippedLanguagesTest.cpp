#include "controls/ActivityDialog.h"
#include "controls/StringLoader.h"
#include "controls/VmrAppInfo.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString shippedLanguages()
{
    return qEnvironmentVariable(
               "ORVANE_BIN_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))
        + QStringLiteral("/languages");
}

// Every (group, key) of a file, with whether the string has a translation.
QMap<QString, bool> keysOf(const QString &fileName)
{
    QFile file(fileName);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {};
    QMap<QString, bool> keys;
    const QDomElement root = document.documentElement();
    for (QDomElement group = root.firstChildElement("group"); !group.isNull();
         group = group.nextSiblingElement("group"))
        for (QDomElement string = group.firstChildElement("string"); !string.isNull();
             string = string.nextSiblingElement("string"))
            keys.insert(group.attribute("name") + "/" + string.attribute("name"),
                !string.firstChildElement("translated").text().isEmpty());
    return keys;
}

class ShippedLanguagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loader = TStringLoader::create();
        loader->setLanguageDir(shippedLanguages());
        loader->addProduct("VmrDialogs_50", "5.0");
        ASSERT_TRUE(loader->loadLanguages()) << shippedLanguages().toStdString();
    }
    void TearDown() override { loader->release(); }

    TStringLoader *loader = nullptr;
};

TEST_F(ShippedLanguagesTest, GermanTranslatesEveryEnglishText)
{
    EXPECT_EQ(
        loader->getavailableLangs(), QStringList({"English (United States)", "German (Germany)"}));
    const QMap<QString, bool> english = keysOf(shippedLanguages() + "/VmrDialogs_en.str");
    const QMap<QString, bool> german = keysOf(shippedLanguages() + "/VmrDialogs_de.str");
    ASSERT_FALSE(english.isEmpty());
    EXPECT_EQ(english.keys(), german.keys());
    for (auto it = german.cbegin(); it != german.cend(); ++it)
        EXPECT_TRUE(it.value()) << it.key().toStdString();
}

// The activity window as a user sees it in German, rendered offscreen; switching to English
// translates the open window again.
TEST_F(ShippedLanguagesTest, ActivityWindowRendersTranslated)
{
    ASSERT_TRUE(loader->setLanguage("German (Germany)"));
    TActivityDialog activity;
    activity.Execute(getStr("FormActivity.Caption", "FormActivity", "Action in progress"),
        getStr("stAction.Caption", "FormActivity", "Sending"), true, false, true, true);
    activity.UpdateProgress(2500, 8000, "Bytes");
    TFormActivity *form = activity.form();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vorgang läuft"));
    EXPECT_EQ(form->stAction->text(), QStringLiteral("Das Programm wird an die Station gesendet"));
    EXPECT_EQ(form->CancelButton->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(form->ProgressLabel->text(), QStringLiteral("2500 von 8000 Bytes"));

    const QImage image = form->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(577, 204));
    // The gauge's blue bar covers about 31 % of its 268 pixels.
    int blue = 0;
    for (int x = 0; x < image.width(); ++x)
        blue += image.pixelColor(x, form->Gauge->geometry().center().y()) == QColor(Qt::blue);
    EXPECT_GT(blue, 60);
    EXPECT_LT(blue, 110);

    ASSERT_TRUE(loader->setLang("English (United States)"));
    EXPECT_EQ(form->CancelButton->text(), QStringLiteral("Cancel"));
    activity.CloseSelf();
}

TEST(ShippedLanguages, TheApplicationStartsInTheUsersLanguage)
{
    TempDir registry;
    Registry::setRootFolder(registry.path());
    ASSERT_TRUE(TVmrAppInfo::setLanguageID(1031));
    TStringLoader *loader = TStringLoader::createForProduct("Orvane", "1.0", shippedLanguages());
    EXPECT_EQ(loader->getLanguageName(), QStringLiteral("German (Germany)"));
    EXPECT_EQ(getStr("OUTOF", "ActivityForm", " out of "), QStringLiteral(" von "));
    loader->release();
    Registry::setRootFolder(QString());
}

} // namespace
