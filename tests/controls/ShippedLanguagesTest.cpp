#include "controls/ActivityDialog.h"
#include "controls/Help.h"
#include "controls/StringLoader.h"
#include "controls/VmrAppInfo.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString shippedLanguages()
{
    return qEnvironmentVariable(
               "ORVANE_BIN_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))
        + QStringLiteral("/languages");
}

// Every (group, key) of a file, with its translated text (empty when it has none).
QMap<QString, QString> keysOf(const QString &fileName)
{
    QFile file(fileName);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {};
    QMap<QString, QString> keys;
    const QDomElement root = document.documentElement();
    for (QDomElement group = root.firstChildElement("group"); !group.isNull();
         group = group.nextSiblingElement("group"))
        for (QDomElement string = group.firstChildElement("string"); !string.isNull();
             string = string.nextSiblingElement("string"))
            keys.insert(group.attribute("name") + "/" + string.attribute("name"),
                string.firstChildElement("translated").text());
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

// Each product's English and German files hold the same texts, every German one translated. That
// no text the programs show is missing from both is RecordedStringLookups' part.
TEST_F(ShippedLanguagesTest, GermanTranslatesEveryEnglishText)
{
    EXPECT_EQ(
        loader->getavailableLangs(), QStringList({"English (United States)", "German (Germany)"}));
    for (const char *product : {"Orvane", "VmrDialogs", "VmrClientTools"}) {
        SCOPED_TRACE(product);
        const QString base = shippedLanguages() + "/" + product;
        const QMap<QString, QString> english = keysOf(base + "_en.str");
        const QMap<QString, QString> german = keysOf(base + "_de.str");
        ASSERT_FALSE(english.isEmpty());
        EXPECT_EQ(english.keys(), german.keys());
        for (auto it = german.cbegin(); it != german.cend(); ++it)
            EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    }
}

// One word for one thing: a German text calls the datalogger "Datenlogger", never by its English
// name.
TEST_F(ShippedLanguagesTest, GermanTextsSayDatenlogger)
{
    for (const char *product : {"Orvane", "VmrDialogs", "VmrClientTools"}) {
        const QMap<QString, QString> german
            = keysOf(shippedLanguages() + "/" + product + "_de.str");
        ASSERT_FALSE(german.isEmpty()) << product;
        for (auto it = german.cbegin(); it != german.cend(); ++it)
            EXPECT_FALSE(it.value().contains("Datalogger", Qt::CaseInsensitive))
                << it.key().toStdString() << ": " << it.value().toStdString();
    }
}

// Qt's own texts, the standard buttons of every message box among them, follow the language the
// loader loads, whatever the system's.
TEST_F(ShippedLanguagesTest, MessageBoxButtonsFollowTheLoadedLanguage)
{
    const auto yesAndNo = [] {
        QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
        return QStringList {
            box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text()};
    };
    ASSERT_TRUE(loader->setLanguage("German (Germany)"));
    EXPECT_EQ(yesAndNo(), QStringList({"&Ja", "&Nein"}));
    ASSERT_TRUE(loader->setLanguage("English (United States)"));
    EXPECT_EQ(yesAndNo(), QStringList({"&Yes", "&No"}));
}

// The box that says help is not installed speaks the loaded language.
TEST_F(ShippedLanguagesTest, TheHelpBoxFollowsTheLoadedLanguage)
{
    const struct
    {
        const char *language, *title, *text;
    } cases[] = {
        {"German (Germany)", "Hilfe", "Die Hilfe ist auf diesem Computer nicht installiert."},
        {"English (United States)", "Help", "Help is not installed on this computer."},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(loader->setLanguage(c.language));
        QStringList shown;
        TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
            shown << request.title << request.text;
            return QMessageBox::Ok;
        };
        THelp::showContext(nullptr, 200);
        TMessageBox::AnswerHook = nullptr;
        EXPECT_EQ(shown, QStringList({c.title, c.text})) << c.language;
    }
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

// Run by CTest after the tests of the application, the client and the tools, which record every
// text they look up (controls/StringLookupRecorder.h); on its own it has nothing to check.
TEST(RecordedStringLookups, EachHasItsGermanAndEnglishText)
{
    const QString folder = qEnvironmentVariable("ORVANE_CHECK_STRING_LOOKUPS");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as the check after the tests that record their lookups";
    QMap<QString, QPair<QString, QString>> lookups; // by lower-case "group/key"
    const QStringList files = QDir(folder).entryList({"*.lookups"}, QDir::Files);
    for (const QString &name : files) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
        while (!file.atEnd()) {
            const QStringList parts = QString::fromUtf8(file.readLine()).chopped(1).split('\t');
            // A number shown by default (a number edit's text) reads the same in every language.
            const bool words = parts.size() < 3 || parts[2].isEmpty()
                || std::any_of(
                    parts[2].cbegin(), parts[2].cend(), [](QChar c) { return c.isLetter(); });
            if (parts.size() >= 2 && words)
                lookups.insert((parts[0] + "/" + parts[1]).toLower(), {parts[0], parts[1]});
        }
    }
    if (lookups.isEmpty())
        GTEST_SKIP() << "no lookups recorded in " << folder.toStdString();

    TStringLoader *loader = TStringLoader::createForProduct("ORVANE", "3.0", shippedLanguages());
    for (const QString language : {"German (Germany)", "English (United States)"}) {
        ASSERT_TRUE(loader->setLang(language));
        QStringList missing;
        for (const auto &[group, key] : std::as_const(lookups)) {
            const TTransString *string = loader->findString(key, group);
            if (!string
                || (language.startsWith("German") ? string->TransText : string->EngText).isEmpty())
                missing.append(group + " / " + key);
        }
        EXPECT_TRUE(missing.isEmpty())
            << missing.size() << " texts without their " << language.toStdString() << " text:\n"
            << missing.join('\n').toStdString();
    }
    loader->release();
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
