/*
 * Builds language files as XML text and provides a fixture whose loader reads them from a scratch
 * folder. group() makes one group, several of which can be joined with "+", and writeLanguage()
 * wraps them with languageFile() and saves the result. A test writes its files first, then calls
 * loadLanguages() and picks a language.
 */
#pragma once
// Language files written into a scratch folder, and a loader that reads them.
#include "controls/StringLoader.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

inline QString languageFile(
    const QString &product, const QString &version, int id, const QString &groups)
{
    // The groups are inserted last, so a percent sign in a text is not mistaken for a placeholder.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<strings product=\"%1\" version=\"%2\" languageid=\"%3\">%4</strings>\n")
        .arg(product, version)
        .arg(id)
        .arg(groups);
}

// One group with strings given as (key, english, translated); an empty text leaves its
// element out.
inline QString group(const QString &name, const QList<QStringList> &strings)
{
    QString xml = QStringLiteral("<group name=\"%1\">").arg(name);
    for (const QStringList &s : strings) {
        // Keys and texts go in as they are, without escaping, so callers must pass text that is
        // valid inside XML.
        xml += QStringLiteral("<string name=\"%1\">").arg(s.value(0));
        if (!s.value(1).isEmpty())
            xml += QStringLiteral("<english>%1</english>").arg(s.value(1));
        if (!s.value(2).isEmpty())
            xml += QStringLiteral("<translated>%1</translated>").arg(s.value(2));
        xml += QStringLiteral("</string>");
    }
    return xml + QStringLiteral("</group>");
}

class LanguageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loader = TStringLoader::create();
        loader->setLanguageDir(dir.path());
        // The same product and version that writeLanguage() puts into its files.
        loader->addProduct(QStringLiteral("VmrDialogs_50"), QStringLiteral("5.0"));
        // A fixed default, so the results do not depend on the language of the machine.
        loader->setSystemDefaultLangID(1033);
    }
    // Runs before the members are destroyed, so the folder still exists while the loader is
    // released.
    void TearDown() override { loader->release(); }

    void write(const QString &name, const QString &content)
    {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    void writeLanguage(const QString &name, int id, const QString &groups)
    {
        write(
            name, languageFile(QStringLiteral("VmrDialogs_50"), QStringLiteral("5.0"), id, groups));
    }

    TempDir dir;
    TStringLoader *loader = nullptr;
};
