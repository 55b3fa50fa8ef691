/*
 * Checks how the string loader lists language files, chooses a language and answers getStr. The
 * fixture's tests write small .str files, call loadLanguages to list them and then set a language,
 * whose strings getStr looks up by key and group. The loader is one shared instance that getStr
 * reaches by itself, so the tests that need none rely on each earlier holder having released it.
 */
#include "tests/controls/LanguageFiles.h"

namespace {

const QString german = QStringLiteral("German (Germany)");
const QString english = QStringLiteral("English (United States)");

TEST(StringLoaderWithout, GetStrGivesTheDefault)
{
    ASSERT_EQ(TStringLoader::instance(), nullptr);
    EXPECT_EQ(getStr("OUTOF", "ActivityForm", " out of "), QStringLiteral(" out of "));
}

TEST(StringLoaderWithout, TheLastReleaseEndsTheLoader)
{
    // Each create counts as one holder: the second call gives the same object, and it takes two
    // releases to end it. The pointer is still good after the first release because one holder
    // remains.
    TStringLoader *first = TStringLoader::create();
    EXPECT_EQ(TStringLoader::create(), first);
    first->release();
    EXPECT_EQ(TStringLoader::instance(), first);
    first->release();
    EXPECT_EQ(TStringLoader::instance(), nullptr);
}

using StringLoaderTest = LanguageFixture;

TEST_F(StringLoaderTest, LookupsPreferTheTranslationAndIgnoreCase)
{
    // An entry holds the key, the English text and the translation, the last two optional. NEITHER
    // exists without a text and so gives an empty string; the caller's default is kept for a key
    // or group that is not found.
    writeLanguage("dialogs_de.str", 1031,
        group("Main",
            {{"BOTH", "Open", "Öffnen"}, {"ENGONLY", "Close"}, {"NEITHER"},
                {"STR_Mixed", "Mixed", "Gemischt"}}));
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLang(german));

    const struct
    {
        const char *key, *group, *expected;
    } cases[] = {
        {"BOTH", "Main", "Öffnen"},
        {"ENGONLY", "Main", "Close"},
        {"NEITHER", "Main", ""},
        {"both", "MAIN", "Öffnen"},
        {"str_mixed", "main", "Gemischt"},
        {"MISSING", "Main", "default"},
        {"BOTH", "Other", "default"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getStr(c.key, c.group, "default"), QString::fromUtf8(c.expected)) << c.key;
    EXPECT_EQ(loader->languageID(), 1031);
    EXPECT_EQ(loader->getLanguageName(), german);
}

TEST_F(StringLoaderTest, MalformedFilesNeverBreakTheLoader)
{
    const QString good = group("G", {{"A", "English A"}});
    const QString product = QStringLiteral("VmrDialogs_50");
    const struct
    {
        const char *name;
        QString content;
        // Whether the root tag alone gets the file listed: it must be readable and carry the added
        // product and version and a numeric language ID.
        bool listed;
    } cases[] = {
        {"broken_header.str", "<strings product=\"VmrDialogs_50\" version=\"5.0\" <group>", false},
        {"other_product.str", languageFile("Other_50", "5.0", 1031, good), false},
        {"other_version.str", languageFile(product, "5.1", 1031, good), false},
        {"no_id.str", "<strings product=\"VmrDialogs_50\" version=\"5.0\"></strings>", false},
        {"bad_id.str", languageFile(product, "5.0", 0, good).replace("\"0\"", "\"ten\""), false},
        {"no_product.str", "<strings version=\"5.0\" languageid=\"1031\"/>", false},
        {"empty.str", "", false},
        {"not_xml.str", "\x01\x02 binary", false},
        {"broken_body.str",
            "<strings product=\"VmrDialogs_50\" version=\"5.0\" languageid=\"1031\">"
            "<group name=\"G\"><string name=\"A\"><english>x</english></strin>",
            true},
    };
    int listed = 0;
    for (const auto &c : cases) {
        write(c.name, c.content);
        listed += c.listed;
    }
    EXPECT_TRUE(loader->loadLanguages());
    // Of the nine files one counts as listed, so an exact 1 also shows that the other eight were
    // turned away.
    EXPECT_EQ(loader->stringFiles().size(), listed);

    // The broken German file is listed by its header, but gives no strings.
    EXPECT_TRUE(loader->setLang(german));
    // The entry A stands complete before the bad end tag, yet its text x must not appear: a file
    // that fails to parse gives nothing, not the part read so far.
    EXPECT_EQ(getStr("A", "G", "built-in"), QStringLiteral("built-in"));
}

TEST_F(StringLoaderTest, NamelessEntriesAreSkippedAndTheFirstDuplicateWins)
{
    // LOST sits in a group without a name, and even an empty group name must not find it. DUP and
    // dup are one key, as case is ignored, so the second text is dropped.
    write("dialogs_en.str",
        languageFile("VmrDialogs_50", "5.0", 1033,
            "<group><string name=\"LOST\"><english>lost</english></string></group>"
            "<group name=\"G\"><string><english>nameless</english></string>"
            "<string name=\"DUP\"><english>first</english></string>"
            "<string name=\"dup\"><english>second</english></string></group>"
            "<note name=\"G\"/>"));
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLang(english));
    EXPECT_EQ(getStr("DUP", "G", ""), QStringLiteral("first"));
    EXPECT_EQ(getStr("LOST", "", "default"), QStringLiteral("default"));
}

TEST_F(StringLoaderTest, FilesOfOneLanguageMergeAndTheFirstListedWins)
{
    // The product is added as ORVANE while the file says Orvane, so product names match in any
    // case. The groups Shared and shared likewise become one, with KEY from the first file and
    // ONLY from the second.
    loader->addProduct(QStringLiteral("ORVANE"), QStringLiteral("1.0"));
    write("a_orvane_de.str",
        languageFile("Orvane", "1.0", 1031, group("Shared", {{"KEY", "Key", "Orvane-Schlüssel"}})));
    writeLanguage("b_dialogs_de.str", 1031,
        group("shared", {{"KEY", "Key", "Dialog-Schlüssel"}, {"ONLY", "Only", "Nur"}}));
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_EQ(loader->stringFiles().size(), 2);
    ASSERT_TRUE(loader->setLang(1031));
    EXPECT_EQ(getStr("KEY", "Shared", ""), QStringLiteral("Orvane-Schlüssel"));
    EXPECT_EQ(getStr("ONLY", "Shared", ""), QStringLiteral("Nur"));
}

TEST_F(StringLoaderTest, DefaultLanguageOrder)
{
    const struct
    {
        // Windows language IDs keep the language in their low ten bits: 2055 and 1031 both give 7
        // there, so Swiss German finds the German file, while 1036 gives 12 and matches neither
        // 1031 (7) nor 1033 (9).
        int system;
        QList<int> files;
        bool found;
        int chosen;
    } cases[] = {
        {1031, {1031, 1033}, true, 1031}, // the system's own language
        {2055, {1033, 1031}, true, 1031}, // Swiss German: same language before English
        {1036, {1031, 1033}, true, 1033}, // French: English
        {1036, {1031, 1040}, true, 1031}, // neither: the first listed file
        {1031, {}, false, 0},
    };
    for (const auto &c : cases) {
        // Files of the row before would otherwise still be found; the last row needs an empty
        // folder to get false.
        for (const QString &name : QDir(dir.path()).entryList({"*.str"}))
            QFile::remove(dir.file(name));
        // The index as file name keeps the listing in the row's order, and the string ID holds the
        // file's own language ID, so getStr tells which file was chosen.
        for (int i = 0; i < c.files.size(); ++i)
            writeLanguage(QStringLiteral("%1.str").arg(i), c.files[i],
                group("G", {{"ID", QString::number(c.files[i])}}));
        loader->setSystemDefaultLangID(c.system);
        loader->loadLanguages();
        EXPECT_EQ(loader->setToDefaultLanguage(), c.found) << c.system;
        if (c.found) {
            EXPECT_EQ(getStr("ID", "G", ""), QString::number(c.chosen)) << c.system;
        }
    }
}

TEST_F(StringLoaderTest, UnknownLanguageFallsBackToTheDefault)
{
    writeLanguage("en.str", 1033, group("G", {{"K", "English"}}));
    writeLanguage("de.str", 1031, group("G", {{"K", "English", "Deutsch"}}));
    ASSERT_TRUE(loader->loadLanguages());
    EXPECT_EQ(loader->getavailableLangs(), QStringList({english, german}));
    // setLang refuses an unknown or empty name, whereas setLanguage takes the default language
    // instead and still gives true.
    EXPECT_FALSE(loader->setLang(QStringLiteral("Klingon")));
    EXPECT_FALSE(loader->setLang(QString()));
    EXPECT_TRUE(loader->setLanguage(QStringLiteral("Klingon")));
    EXPECT_EQ(getStr("K", "G", ""), QStringLiteral("English"));
}

TEST_F(StringLoaderTest, LanguageTagsForFileNames)
{
    // The major tag is not just the part before the hyphen: 1078 gives "afr" but "af".
    const struct
    {
        int id;
        const char *ext, *major;
    } cases[] = {{2055, "de-ch", "de"}, {1031, "de", "de"}, {1033, "en-us", "en"},
        {1078, "afr", "af"}, {2057, "en-gb", "en"}};
    for (const auto &c : cases) {
        // The same file is written over for each row, so setLang succeeds only if loadLanguages
        // has read the new ID. The file has no strings; the tags come from the ID alone.
        write("x.str", languageFile("VmrDialogs_50", "5.0", c.id, ""));
        loader->loadLanguages();
        ASSERT_TRUE(loader->setLang(c.id)) << c.id;
        EXPECT_EQ(loader->getLanguageExt(), QLatin1String(c.ext)) << c.id;
        EXPECT_EQ(loader->getMajorLanguageExt(), QLatin1String(c.major)) << c.id;
    }
}

} // namespace
