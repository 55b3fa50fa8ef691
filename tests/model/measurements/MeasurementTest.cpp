/*
 * Exercises how a TMeasurementBase is stored and restored: as XML in memory, and as a user sensor
 * file derived from a program sensor file. The fixture gives each test a location collection and
 * the user folder, then fill() builds one measurement with an editable and a fixed attribute. Save
 * tests write a source definition first, call SaveAsUserFile and compare the resulting lines with
 * expected text. Load tests build a second measurement on the saved file name and call
 * LoadUserValues, which renames results already registered in the shared collection.
 */
#include "model/measurements/Measurement.h"
#include "model/Kzmisc.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "tests/model/DeviceFixture.h"

#include <QDir>
#include <QFile>

// Extends the device fixture with a location collection that the session borrows for the length of
// one test.
class Measurement : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        session->InLocs = &inlocs;
        // Saving does not create missing folders, as the unwritable-target test shows, so the
        // folder must exist beforehand.
        QDir().mkpath(Kzmisc::UserSensorFolder());
    }
    void TearDown() override
    {
        // The session holds a plain pointer to a fixture member, so it is cleared before that
        // member is destroyed. Measurements local to a test body are already gone by now.
        session->InLocs = nullptr;
        DeviceFixture::TearDown();
    }

    static QStringList lines(const QString &path)
    {
        // EXPECT is used because the fatal ASSERT macros cannot return from a function that yields
        // a value.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QString text = QString::fromLatin1(file.readAll());
        EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
        // Dropping the final line break keeps split() from adding an empty last entry:
        // "a\r\nb\r\n" gives two lines, not three.
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

    // A measurement of the sensor file with an editable result and a fixed value.
    void fill(TMeasurementBase &measurement, const QString &fileName)
    {
        measurement.FileName = fileName;
        measurement.SetLongName(QStringLiteral("Temperature\\Probe A"));
        measurement.ShortName = QStringLiteral("PRB");
        measurement.ImageFilename = programFolder() + QStringLiteral("Images/probe.png");
        // Tests rely on this order: item 0 is the editable result, item 1 the fixed value.
        measurement.Attributes.Add(std::make_unique<TVariableAttribute>(QStringLiteral("Temp"),
            QStringLiteral("Temperature"), QStringLiteral("Temp"), QStringLiteral("C,&F"),
            QString(), 0));
        measurement.Attributes.Add(
            std::make_unique<TImmutableIntegerAttribute>(QStringLiteral("Pins"), 2));
    }

    // The version, the UserRepsEnabled flag and the comment differ from what a save should
    // produce, so a plain copy of this source would fail the comparison.
    const QStringList probeFile = {
        QStringLiteral("[SensorFile]"),
        QStringLiteral("LongName=Temperature\\Probe A"),
        QStringLiteral("ShortName=PRB"),
        QStringLiteral("BriskletVersion=2.5"),
        QStringLiteral("UserRepsEnabled=0"),
        QStringLiteral("comments"),
        QStringLiteral("old comment"),
        QStringLiteral("EndComments"),
        QStringLiteral("procedure allocate"),
        QStringLiteral("endprocedure"),
    };

    TKzInLocCollection inlocs;
};

TEST_F(Measurement, LongNamesGiveTheirLeafAndUserFilesGoByExtension)
{
    // The leaf is the last non-empty part between backslashes, so doubled and trailing separators
    // are skipped and a name made of separators alone has an empty leaf.
    const std::pair<const char *, const char *> names[] = {
        {"\\Temperature\\Probe A", "Probe A"},
        {"Wind\\\\Speed\\", "Speed"},
        {"\\\\", ""},
        {"Plain", "Plain"},
    };
    for (const auto &[name, leaf] : names) {
        TMeasurementBase measurement;
        measurement.SetLongName(QLatin1String(name));
        EXPECT_EQ(measurement.LongName(), QLatin1String(name));
        EXPECT_EQ(measurement.LeafName(), QLatin1String(leaf)) << name;
    }
    // The extension is matched without regard to case, and a bare "kzu" without a dot does not
    // count.
    const std::pair<const char *, bool> files[]
        = {{"mine.kzu", true}, {"MINE.KZU", true}, {"probe.KZS", false}, {"kzu", false}};
    for (const auto &[file, user] : files) {
        TMeasurementBase measurement;
        measurement.FileName = QLatin1String(file);
        EXPECT_EQ(measurement.IsUserFile(), user) << file;
    }
}

TEST_F(Measurement, ProgramFileFormComesBackEqual)
{
    TMeasurementBase measurement;
    fill(measurement, QStringLiteral("Probe.KZS"));
    measurement.CanEdit = true;
    measurement.HelpContext = 12;
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("sensor"));
    document.appendChild(element);
    measurement.SaveToXml(element);
    const QString text = document.toString(1);
    EXPECT_TRUE(text.indexOf("<LongName>Temperature\\Probe A</LongName>")
        < text.indexOf("<BriskletVersion"));
    EXPECT_TRUE(text.indexOf("<ShortName>") < text.indexOf("<attributes>"));

    TMeasurementBase back;
    back.LoadFromXml(document.documentElement());
    EXPECT_EQ(back.LeafName(), "Probe A");
    ASSERT_EQ(back.Attributes.Count(), 2);
    QDomDocument again;
    // Writing the loaded copy again and comparing whole texts also covers fields not checked one
    // by one. Root tag and indent must match the first document for this to work.
    QDomElement root = again.createElement(QStringLiteral("sensor"));
    again.appendChild(root);
    back.SaveToXml(root);
    EXPECT_EQ(again.toString(1), text);
}

TEST_F(Measurement, SettingsReaderFindsPathsExactly)
{
    TXMLInifile reader;
    ASSERT_TRUE(bool(reader.Document.setContent(QStringLiteral("<r><a><b>x</b></a></r>"))));
    // Without a current node even an existing path finds nothing.
    EXPECT_TRUE(reader.FindNode(QStringLiteral("a"), false).isNull());
    reader.CurrentNode = reader.Document.documentElement();
    EXPECT_EQ(reader.ReadString(QStringLiteral("a\\b"), QStringLiteral("d")), "x");
    // Path parts are case sensitive, so "A" misses the element "a" and the default comes back.
    EXPECT_EQ(reader.ReadString(QStringLiteral("A\\b"), QStringLiteral("d")), "d");
    EXPECT_EQ(reader.FindNode(QString(), false), reader.CurrentNode);
    // With true, missing elements are created along the path; the lookup after it, with false,
    // must return that same node.
    const QDomElement made = reader.FindNode(QStringLiteral("a\\c\\d"), true);
    EXPECT_EQ(made.tagName(), "d");
    EXPECT_EQ(reader.FindNode(QStringLiteral("a\\c\\d"), false), made);
}

TEST_F(Measurement, SaveAsUserFileWritesHeaderCommentsAndSavedValues)
{
    writeDefinition(QStringLiteral("Probe.KZS"), probeFile);
    TMeasurementBase measurement;
    fill(measurement, QStringLiteral("Probe.KZS"));
    const QString target = Kzmisc::UserSensorFolder() + QStringLiteral("Mine.KZU");
    QString error;
    ASSERT_TRUE(measurement.SaveAsUserFile(target, QStringLiteral("first\nsecond"), error))
        << error.toStdString();
    // Against probeFile, the version rises from 2.5 to 2.6, the flag turns from 0 to 1 and three
    // header lines are added. The image path shrinks to its file name, and the two-line comment
    // replaces the old one.
    const QStringList expected = {
        QStringLiteral("[SensorFile]"),
        QStringLiteral("LongName=Temperature\\Probe A"),
        QStringLiteral("ShortName=PRB"),
        QStringLiteral("BriskletVersion=2.6"),
        QStringLiteral("UserRepsEnabled=1"),
        QStringLiteral("HelpContext=30000"),
        QStringLiteral("ImageFile=probe.png"),
        QStringLiteral("DataLoggers="),
        QStringLiteral("comments"),
        QStringLiteral("first"),
        QStringLiteral("second"),
        QStringLiteral("EndComments"),
        QStringLiteral("procedure allocate"),
        QStringLiteral("endprocedure"),
        QStringLiteral("<sensor>"),
        QStringLiteral("  <attributes>"),
        QStringLiteral("    <TVariableAttribute>"),
    };
    const QStringList written = lines(target);
    EXPECT_EQ(written.mid(0, expected.size()), expected);
    EXPECT_EQ(written.last(), "</sensor>");
    // The fixed value cannot be edited, so it has no place among the saved values.
    EXPECT_FALSE(written.join('\n').contains("TImmutableIntegerAttribute"));
    EXPECT_EQ(lines(programFolder() + QStringLiteral("Probe.KZS")), probeFile);

    // Saving the user file again over itself replaces comments and saved values.
    TMeasurementBase user;
    // Source and target are now the same file, so its old content has to be read before it is
    // overwritten.
    fill(user, QStringLiteral("Mine.KZU"));
    ASSERT_TRUE(user.SaveAsUserFile(target, QStringLiteral("other"), error));
    const QStringList again = lines(target);
    // An identical second save must change nothing; saved blocks that piled up would show here.
    ASSERT_TRUE(user.SaveAsUserFile(target, QStringLiteral("other"), error));
    EXPECT_EQ(lines(target), again);
    // One comment line replaces two, so the file is one line shorter. Entries 0 to 8 run through
    // "comments", which puts the new text at 9 and the end marker at 10.
    EXPECT_EQ(again.size(), written.size() - 1);
    EXPECT_EQ(again.mid(0, 9), expected.mid(0, 9));
    EXPECT_EQ(again[9], "other");
    EXPECT_EQ(again[10], "EndComments");
}

TEST_F(Measurement, FailedSavesAreReportedAndLeaveBothFiles)
{
    writeDefinition(QStringLiteral("Probe.KZS"), probeFile);
    TMeasurementBase measurement;
    fill(measurement, QStringLiteral("Probe.KZS"));
    QString error;
    // The parent folders do not exist, so the target cannot be created.
    const QString unwritable = dir.file(QStringLiteral("missing/folder/Mine.KZU"));
    EXPECT_FALSE(measurement.SaveAsUserFile(unwritable, QString(), error));
    EXPECT_TRUE(error.contains(QLatin1String("Mine.KZU")));
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(lines(programFolder() + QStringLiteral("Probe.KZS")), probeFile);

    TMeasurementBase gone;
    // No definition of this name is written, so the save fails on its source, and the existing
    // target must keep its single line.
    gone.FileName = QStringLiteral("Gone.KZS");
    const QString target = Kzmisc::UserSensorFolder() + QStringLiteral("Kept.KZU");
    writeFile(target, {QStringLiteral("[SensorFile]")});
    // Clears the message of the first failure, which would otherwise satisfy the check below.
    error.clear();
    EXPECT_FALSE(gone.SaveAsUserFile(target, QString(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(lines(target), QStringList {QStringLiteral("[SensorFile]")});
}

TEST_F(Measurement, UserValuesRenameLocationsUniquelyAndDamagedBlocksAreReported)
{
    writeDefinition(QStringLiteral("Probe.KZS"), probeFile);
    {
        TMeasurementBase measurement;
        fill(measurement, QStringLiteral("Probe.KZS"));
        measurement.Attributes.GetItem(0)->SetValue(QStringLiteral("Soil"));
        QString error;
        ASSERT_TRUE(measurement.SaveAsUserFile(
            Kzmisc::UserSensorFolder() + QStringLiteral("Soil.KZU"), QString(), error));
    }
    // Occupies the saved name, so loading "Soil" has to yield "Soil_2".
    inlocs.GetOrAdd(QStringLiteral("Soil"));
    TMeasurementBase user;
    fill(user, QStringLiteral("Soil.KZU"));
    auto *result = static_cast<TVariableAttribute *>(user.Attributes.GetItem(0));
    // Taken before loading, because the load must rename the existing location and keep its
    // number, with collection and attribute agreeing on the name.
    const int number = result->InLocAddr;
    ASSERT_EQ(result->Value, "Temp_2");
    QString error;
    ASSERT_TRUE(user.LoadUserValues(error)) << error.toStdString();
    EXPECT_EQ(result->Value, "Soil_2");
    EXPECT_EQ(result->InLocAddr, number);
    EXPECT_EQ(inlocs.NameOf(number), "Soil_2");

    QStringList damaged = lines(Kzmisc::UserSensorFolder() + QStringLiteral("Soil.KZU"));
    // Removes the closing </sensor> line, leaving the XML block unterminated.
    damaged.removeLast();
    writeFile(Kzmisc::UserSensorFolder() + QStringLiteral("Soil.KZU"), damaged);
    TMeasurementBase broken;
    fill(broken, QStringLiteral("Soil.KZU"));
    // A failed load must leave the value as it was before the call.
    const QString made = broken.Attributes.GetItem(0)->Value;
    EXPECT_FALSE(broken.LoadUserValues(error));
    EXPECT_TRUE(error.contains(QLatin1String("damaged")));
    EXPECT_EQ(broken.Attributes.GetItem(0)->Value, made);

    // A program file without saved values is no error: the load succeeds and changes nothing.
    TMeasurementBase plain;
    fill(plain, QStringLiteral("Probe.KZS"));
    const QString plainName = plain.Attributes.GetItem(0)->Value;
    EXPECT_TRUE(plain.LoadUserValues(error));
    EXPECT_EQ(plain.Attributes.GetItem(0)->Value, plainName);
}
