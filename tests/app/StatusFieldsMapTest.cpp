// The status summary's description file: its elements as read, the file the user's language
// chooses, and the files that cannot be used, each with the reason the user is told.
#include "app/status/StatusFieldsMap.h"
#include "controls/StringLoader.h"
#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace StatusSummary;

namespace {

// WriteOnly replaces an existing file's content, and the QFile destructor closes the file, so the
// text is on disk when this returns. A failed open ends only this helper, not the calling test.
void write(const QString &fileName, const QByteArray &text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Letter case of elements and attributes does not matter; comments and unknown elements are
// passed over.
const QByteArray Described = R"xml(<?xml version="1.0"?>
<Summary>
  <!-- ignored -->
  <Device TYPE="logger" typeID="8">
    <field text="Name: " table="Status" fieldname="StationName"/>
    <Group Name="Power">
      <unknown/>
      <Field Text="Battery: " Table="Status" FieldName="Battery">
        <DisplayRule>conditional</DisplayRule>
        <case value="12.5" color="Green" text=" ok"><error>false</error></case>
        <case value="0" color="teal" text=" none"><error>0</error></case>
        <case value="-1" text=" gone"/>
        <LOW value="11.0" color="red" text=" low"/>
        <high value="16.5" color="purple" text=" high"><error>TRUE</error></high>
        <text> V</text>
      </Field>
      <group name="Inner">
        <field text="Skipped in " table="Status" fieldname="SkippedRecord(2)">
          <reset value="0"/>
          <fieldrelation table="Status" fieldname="DataTableName"/>
        </field>
      </group>
    </Group>
  </Device>
  <device type="second" typeid="8"/>
</Summary>
)xml";

// Loads the description above and walks it from the device down to the inner group, checking
// values that were given as well as defaults for those left out.
TEST(StatusFieldsMap, ReadsEveryElementInFileOrder)
{
    TempDir folder;
    write(folder.file("StatusSummary.XML"), Described);
    TStatusFieldsMap map;
    ASSERT_TRUE(map.loadXMLFile(folder.path())) << map.loadError().toStdString();
    // Type 55 has the device-type name of type 8: one description serves both; the first wins.
    const TDevice *device = map.getDevice(ldiQL85ZV);
    ASSERT_TRUE(device);
    EXPECT_EQ(device, map.getDevice(ldiQL85));
    // The description ends with another device for type 8, named "second"; finding "logger" shows
    // that it did not replace the first.
    EXPECT_EQ(device->name, "logger");
    EXPECT_EQ(device->devtype, ldiQL85);
    EXPECT_FALSE(map.getDevice(ldiQL95));
    // Fields and groups share one list in file order, each entry being a variant. std::get throws
    // if an entry is of the other kind, so the order is checked along with the content.
    ASSERT_EQ(device->Fields.size(), 2u);
    const TStatusField &name = *std::get<std::unique_ptr<TStatusField>>(device->Fields[0]);
    EXPECT_EQ(name.Text, "Name: ");
    // This field has no child elements, so it shows the defaults: always displayed, not resettable
    // and without a low limit.
    EXPECT_EQ(name.DisplayRule, drAlways);
    EXPECT_FALSE(name.canBeReset);
    EXPECT_FALSE(name.low);
    const TGroup &power = *std::get<std::unique_ptr<TGroup>>(device->Fields[1]);
    EXPECT_EQ(power.name, "Power");
    // Battery and the group Inner make two; the unknown element before them leaves no entry.
    ASSERT_EQ(power.fields.size(), 2u);
    const TStatusField &battery = *std::get<std::unique_ptr<TStatusField>>(power.fields[0]);
    EXPECT_EQ(battery.table, "Status");
    EXPECT_EQ(battery.fieldName, "Battery");
    EXPECT_EQ(battery.DisplayRule, drSpecialCondition);
    // The leading space from the file is kept, so the unit stands apart from the number.
    EXPECT_EQ(battery.extraText, " V");
    ASSERT_EQ(battery.cases.size(), 3);
    EXPECT_EQ(battery.cases[0].value, 12.5);
    EXPECT_EQ(battery.cases[0].color, QColor(0, 128, 0));
    EXPECT_FALSE(battery.cases[0].errorCondition);
    // "teal" is not a known colour name and gives an invalid colour; the load does not fail
    // because of it.
    EXPECT_FALSE(battery.cases[1].color.isValid());
    // The flag may be written as a number or a word: 0 here, "false" in the first case and "TRUE"
    // in the high limit.
    EXPECT_FALSE(battery.cases[1].errorCondition);
    // A case without an error child is an error.
    EXPECT_TRUE(battery.cases[2].errorCondition);
    // Stops the test here if a limit is missing, because both are dereferenced below.
    ASSERT_TRUE(battery.low && battery.high);
    EXPECT_EQ(battery.low->value, 11.0);
    EXPECT_EQ(battery.low->text, " low");
    EXPECT_EQ(battery.high->color, QColor(128, 0, 128));
    EXPECT_TRUE(battery.high->errorCondition);
    const TGroup &inner = *std::get<std::unique_ptr<TGroup>>(power.fields[1]);
    const TStatusField &skipped = *std::get<std::unique_ptr<TStatusField>>(inner.fields[0]);
    // The reset element's presence makes the field resettable, and its value is kept as text, "0",
    // not as a number.
    EXPECT_TRUE(skipped.canBeReset);
    EXPECT_EQ(skipped.resetString, "0");
    EXPECT_TRUE(skipped.fieldRelation);
    EXPECT_EQ(skipped.RelatedTable, "Status");
    EXPECT_EQ(skipped.RelatedField, "DataTableName");
}

TEST(StatusFieldsMap, ColourNamesAndDisplayRules)
{
    EXPECT_EQ(getColorFromString("RED"), QColor(255, 0, 0));
    EXPECT_EQ(getColorFromString("blue"), QColor(0, 0, 255));
    EXPECT_EQ(getColorFromString("black"), QColor(0, 0, 0));
    EXPECT_FALSE(getColorFromString("").isValid());
    // Surrounding blanks and letter case are ignored, so " Conditional " is read like
    // "conditional".
    EXPECT_EQ(TextToDisplayRule(" Conditional "), drSpecialCondition);
    EXPECT_EQ(TextToDisplayRule("always"), drAlways);
}

struct LoadCase
{
    const char *name;
    // A null array means that no file is written at all, which differs from an empty file.
    QByteArray content;
    // Empty when the file loads.
    QString error;
};

class StatusFieldsMapLoad : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(StatusFieldsMapLoad, TellsWhyAFileCannotBeUsed)
{
    TempDir folder;
    if (!GetParam().content.isNull())
        write(folder.file("StatusSummary.XML"), GetParam().content);
    TStatusFieldsMap map;
    const bool loaded = map.loadXMLFile(folder.path());
    EXPECT_EQ(loaded, GetParam().error.isEmpty());
    // Works on a copy because the parameter is constant; "%1" becomes the full path, known only
    // now that the temporary folder exists.
    const QString told = QString(GetParam().error).replace("%1", folder.file("StatusSummary.XML"));
    // Only the start is compared, since more detail may follow, such as the parser's own message
    // after "XML Parse error: ".
    EXPECT_TRUE(told.isEmpty() ? map.loadError().isEmpty() : map.loadError().startsWith(told))
        << map.loadError().toStdString();
    if (!loaded) {
        // Several of the bad files describe type 7, the one that getDevice finds for ldiQL95 in
        // the registry test, so this shows that a device read before the error is not kept.
        EXPECT_FALSE(map.getDevice(ldiQL95));
    }
}

// Covers a missing file, broken XML and three values that cannot be converted; "1,5" shows that a
// decimal comma is refused. The last case has a device without fields, which is enough to load.
// The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Files, StatusFieldsMapLoad,
    ::testing::Values(LoadCase {"Missing", QByteArray(), "%1 not found."},
        LoadCase {"NotXml", "<summary><device typeid='7'>", "XML Parse error: "},
        LoadCase {"TypeIdNoNumber", "<s><device typeid='seven'/></s>",
            "XML Parse error: the device type id \"seven\""},
        LoadCase {"CaseValueNoNumber",
            "<s><device typeid='7'><field><case value='1,5'/></field></device></s>",
            "XML Parse error: the value \"1,5\""},
        LoadCase {"ErrorFlagNoTruth",
            "<s><device typeid='7'><field><low value='1'><error>maybe</error></low></field>"
            "</device></s>",
            "XML Parse error: the error flag \"maybe\""},
        LoadCase {"Readable", "<s><device typeid='7'/></s>", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The file is found through the machine's registry; an empty value names no folder.
TEST(StatusFieldsMap, FolderComesFromTheRegistry)
{
    TempDir registry;
    TempDir folder;
    // Points the registry at a temporary folder, so the test neither reads nor changes the entries
    // of the machine it runs on.
    Registry::setRootFolder(registry.path());
    const QString key = QStringLiteral("SOFTWARE\\Velmorr");
    TStatusFieldsMap map;
    EXPECT_FALSE(map.loadStatusXML());
    // With no folder named there is no file to blame, so loading fails without setting fileError;
    // the blank entry below gives the same result.
    EXPECT_FALSE(map.fileError());
    ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, key, "SharedAppLib", " "));
    EXPECT_FALSE(map.loadStatusXML());
    EXPECT_FALSE(map.fileError());
    write(folder.file("StatusSummary.XML"), "<s><device typeid='7'/></s>");
    ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, key, "SharedAppLib", folder.path()));
    EXPECT_TRUE(map.loadStatusXML()) << map.loadError().toStdString();
    EXPECT_TRUE(map.getDevice(ldiQL95));
    // The root folder is set for the whole process, so it must not go on naming this test's
    // temporary folder when later tests run.
    Registry::setRootFolder(QString());
}

struct LanguageCase
{
    const char *name;
    // A Windows language identifier, 1031 for German and 1033 for US English; zero would leave the
    // loader's language as it is.
    int language;
    // The files put into the folder, of which fileNameFor has to pick the one named in chosen.
    QStringList files;
    QString chosen;
};

class StatusFieldsMapLanguage : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(StatusFieldsMapLanguage, ChoosesTheVariantOfTheUsersLanguage)
{
    TStringLoader *loader = TStringLoader::create();
    // The folder and the product have to be set before loadLanguages, and a language can be chosen
    // only after it.
    loader->setLanguageDir(QCoreApplication::applicationDirPath() + "/languages");
    loader->addProduct("ORVANE", "3.0");
    loader->loadLanguages();
    if (GetParam().language)
        loader->setLanguage(GetParam().language);
    TempDir folder;
    // The content does not matter here, because the choice is made by file name and the files are
    // not loaded.
    for (const QString &file : GetParam().files)
        write(folder.file(file), "<s/>");
    EXPECT_EQ(TStatusFieldsMap::fileNameFor(folder.path()), folder.file(GetParam().chosen));
    // Gives back what create() returned at the start, so that each case begins with its own call
    // to create().
    loader->release();
}

// German takes the "_de" file if it exists and otherwise falls back to the plain name. English
// takes the plain name even with "_en-us" and "_en" files beside it.
INSTANTIATE_TEST_SUITE_P(Languages, StatusFieldsMapLanguage,
    ::testing::Values(LanguageCase {"German", 1031, {"StatusSummary.XML", "StatusSummary_de.XML"},
                          "StatusSummary_de.XML"},
        LanguageCase {"GermanWithoutVariant", 1031, {"StatusSummary.XML"}, "StatusSummary.XML"},
        LanguageCase {"EnglishUsesThePlainName", 1033,
            {"StatusSummary.XML", "StatusSummary_en-us.XML", "StatusSummary_en.XML"},
            "StatusSummary.XML"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
