// Sensors and outputs as their definition files' headers make them, their queries and their
// program-file form.
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/program/ProgramSaver.h"
#include "tests/model/ScriptFixture.h"

#include <QDomDocument>

using SensorOutput = ScriptFixture;

// Every case writes H.KZS again with other keys and builds a sensor from it, so the defaults and
// the reading of odd values are checked beside header fields that stay the same.
TEST_F(SensorOutput, SensorHeaderKeysWithTheirDefaults)
{
    // A repetition count of 0 or -3 becomes 1. Truth values are read without regard to case, so
    // TRUE and True both count, but "yes" does not: CanEdit=yes gives false although a missing
    // CanEdit gives true. One leading backslash is dropped from the long name unless it is the
    // whole name.
    const struct
    {
        const char *name;
        QStringList keys;
        int reps;
        bool canEdit;
        const char *longName;
        bool exclusive;
        bool span;
    } cases[] = {
        {"defaults", {}, 1, true, "", false, true},
        {"reps zero", {"Reps=0"}, 1, true, "", false, true},
        {"reps negative", {"Reps=-3"}, 1, true, "", false, true},
        {"reps three, TRUE", {"Reps=3", "CanEdit=TRUE"}, 3, true, "", false, true},
        {"yes is not true", {"CanEdit=yes", "Exclusive=True", "Span=no"}, 1, false, "", true,
            false},
        {"leading backslash dropped", {"LongName=\\Air\\Temp"}, 1, true, "Air\\Temp", false, true},
        {"lone backslash kept", {"LongName=\\"}, 1, true, "\\", false, true},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // The keys under test go between the fixed header lines and "comments", so they are still
        // part of the [SensorFile] section.
        writeDefinition("H.KZS",
            QStringList {"[SensorFile]", "SensorFileVersion=1.4", "ShortName=H",
                "Multiplexer=RX16.MUX", "DataLoggers=QL7X"}
                + test.keys + QStringList {"comments", "EndComments"});
        // The constructor gets a full path, and the sensor keeps just the file name from it.
        TSensor sensor(programFolder() + "H.KZS", 7);
        EXPECT_EQ(sensor.FileName, "H.KZS");
        EXPECT_EQ(sensor.FileVersion, "1.4");
        EXPECT_EQ(sensor.SensorID, 7);
        EXPECT_EQ(sensor.Reps, test.reps);
        EXPECT_EQ(sensor.CanEdit, test.canEdit);
        EXPECT_EQ(sensor.LongName(), QLatin1String(test.longName));
        EXPECT_EQ(sensor.Exclusive, test.exclusive);
        EXPECT_EQ(sensor.SpanCards, test.span);
        EXPECT_EQ(sensor.MuxFile, "RX16.MUX");
        EXPECT_EQ(sensor.DataLoggers, "QL7X");
        EXPECT_EQ(sensor.ParentSensorID, -1);
        EXPECT_FALSE(sensor.Duplicate);
    }
    // No definition is written for this name, so the names and the editing right come from the
    // code itself. The lower-case spelling must be recognised too.
    TSensor missing(QStringLiteral("usrentrd.kzs"), 2);
    EXPECT_EQ(missing.ShortName, "User Entered Calculation");
    EXPECT_EQ(missing.LongName(), "User Entered Calculation");
    EXPECT_TRUE(missing.CanEdit);
    EXPECT_TRUE(missing.IsUserCalculation());
}

TEST_F(SensorOutput, SensorQueriesReadTheAttributes)
{
    TSensor sensor(QStringLiteral("none.kzs"), 1);
    // Builds a bare attribute from a tag and a handle, since the connection queries go by the tag.
    // No script or terminal is involved.
    const auto add = [&](int tag, const char *handle) {
        auto attribute = std::make_unique<TAttribute>();
        attribute->TypeTag = tag;
        attribute->Handle = QLatin1String(handle);
        return sensor.Attributes.Add(std::move(attribute));
    };
    EXPECT_FALSE(sensor.HasConnections());
    add(1, "Channel");
    add(12, "Jumper");
    add(11, "DontCare");
    // Three attributes give four wires, so the count is not simply one for each attribute.
    EXPECT_EQ(sensor.CountWires(), 4);
    EXPECT_TRUE(sensor.HasConnections());
    // None of the three tags marks a connection to a parent device, and none of the attributes is
    // a star-4 one, which is added next.
    EXPECT_FALSE(sensor.HasParentConnection());
    EXPECT_FALSE(sensor.HasStar4());
    sensor.Attributes.Add(std::make_unique<TStar4Attribute>("S4", "Slot", 2));
    EXPECT_TRUE(sensor.HasStar4());
    EXPECT_FALSE(sensor.UsesFlags());
    // Without an instance number the suffix is empty. Number 2 gives " (2)" with its leading
    // space, ready to be put behind a name, while the text form is the bare "2".
    EXPECT_EQ(sensor.GetInstanceSuffix(), "");
    sensor.InstanceNumber = 2;
    EXPECT_EQ(sensor.GetInstanceSuffix(), " (2)");
    EXPECT_EQ(sensor.GetInstanceText(), "2");

    TAttribute *reference = sensor.Attributes.Add(std::make_unique<TReferenceMemLocAttribute>());
    reference->Value = QStringLiteral("AirT");
    // The old name is matched with regard to case: "airt" leaves the reference to AirT alone, and
    // the exact spelling changes it.
    sensor.RenameReference("airt", "Other");
    EXPECT_EQ(reference->GetValue(), "AirT");
    sensor.RenameReference("AirT", "Other");
    EXPECT_EQ(reference->GetValue(), "Other");

    // File names are matched without regard to case, as "Table.plt" and "RX16.mux" show.
    // DEFAULT.PLT is the default table and not an ordinary table as well. For a control the first
    // part of the long name decides, so Control\Pump is one and Pumps\control is not.
    const struct
    {
        const char *file;
        const char *longName;
        bool defaultTable, table, calculation, control, device;
    } kinds[] = {
        {"DEFAULT.PLT", "x", true, false, false, false, false},
        {"Table.plt", "x", false, true, false, false, false},
        {"USRENTRD.KZS", "x", false, false, true, false, false},
        {"PUMP.KZS", "Control\\Pump", false, false, false, true, false},
        {"PUMP.KZS", "Pumps\\control", false, false, false, false, false},
        {"RX16.mux", "x", false, false, false, false, true},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.file);
        // One sensor is renamed for each case, so the queries must work from the present names and
        // may not keep an earlier answer.
        sensor.FileName = QLatin1String(kind.file);
        sensor.SetLongName(QLatin1String(kind.longName));
        EXPECT_EQ(sensor.IsDefaultOutputTable(), kind.defaultTable);
        EXPECT_EQ(sensor.IsOutputTable(), kind.table);
        EXPECT_EQ(sensor.IsUserCalculation(), kind.calculation);
        EXPECT_EQ(sensor.IsControl(), kind.control);
        EXPECT_EQ(sensor.IsDeviceEntry(), kind.device);
    }
}

// The same steps run for two file names, and the file name alone decides whether the location is
// deleted or merely released.
TEST_F(SensorOutput, UserCalculationDeletesItsLocationsOtherSensorsRelease)
{
    TKzInLocCollection &locations = program->InLocs();
    for (const char *file : {"usrentrd.kzs", "OTHER.KZS"}) {
        SCOPED_TRACE(file);
        TSensor sensor(QLatin1String(file), 1);
        sensor.Attributes.Add(
            std::make_unique<TVariableAttribute>("R", "Result", "Shared", QString(), QString(), 0));
        // The attribute holds one reference and this adds a second, in place of another user of
        // the location.
        locations.AddRef(locations.NumberOf("Shared"));
        EXPECT_EQ(refs("Shared"), 2);
        sensor.ReleaseInputLocations();
        // The other sensor drops its own reference and leaves 1. The user calculation removes the
        // location despite the second reference, which refs reports as -1.
        EXPECT_EQ(refs("Shared"), QLatin1String(file) == QLatin1String("OTHER.KZS") ? 1 : -1);
        locations.Delete(locations.NumberOf("Shared"));
    }
}

// A line that goes on with the calculation above it names no result of the calculation's own: the
// probe it reads keeps its location when the calculation goes.
TEST_F(SensorOutput, AUserCalculationDeletesOnlyTheLocationsOfItsResults)
{
    TKzInLocCollection &locations = program->InLocs();
    locations.Insert(1, QStringLiteral("Probe"));
    locations.Insert(2, QStringLiteral("Sum"));
    TSensor entry(QStringLiteral("usrentrd.kzs"), 1);
    // The underscore carries the expression over the comment to the last line, so the three lines
    // mean Sum = 1 + Probe. Reading them one by one would take Probe for a result and delete its
    // location.
    entry.SetExpressionLines({"Sum = 1 + _", "; the probe", "Probe"});
    entry.ReleaseInputLocations();
    EXPECT_EQ(refs("Sum"), -1);
    EXPECT_NE(refs("Probe"), -1);
}

// Outputs take their names from their files and their resolution from the attribute they belong
// to, so the cases pair three files with different attributes.
TEST_F(SensorOutput, OutputsFromTheirFiles)
{
    writeDefinition("AVG.OUT",
        {"[OutputFile]", "ShortName=Avg", "OutputFileVersion=2.1", "LongName=\\Average",
            "BriskletVersion=2.0", "ImageFile=a.png"});
    writeDefinition("MAX.OUT", {"[OutputFile]", "ShortName=Max", "CanEdit=False"});
    writeDefinition("TBL.OUT", {"[OutputFile]", "ShortName=TABLE"});
    TSensor sensor(QStringLiteral("S.KZS"), 4);
    // The list of valid outputs is in lower case and the short names are not, so the two must be
    // matched without regard to case.
    TAttribute *result = sensor.Attributes.Add(
        std::make_unique<TAttribute>("Res", "Result", "AirT", "C", 0, "avg+,max", 0));
    TAttribute *plain
        = sensor.Attributes.Add(std::make_unique<TAttribute>("P", "Plain", "P", "", 0, "", 0));
    // The plus sign behind "avg" gives Avg the resolution 43. Max is listed without it and gets
    // 45, as does an output whose attribute lists nothing. The short name TABLE is shown as "n/a",
    // and with no attribute the measurement is "n/a" too.
    const struct
    {
        const char *file;
        TAttribute *attribute;
        int resolution;
        const char *shortName;
        bool canEdit;
    } cases[] = {
        {"AVG.OUT", result, 43, "Avg", true},
        {"MAX.OUT", result, 45, "Max", false},
        {"AVG.OUT", plain, 45, "Avg", true},
        {"TBL.OUT", nullptr, 45, "n/a", true},
    };
    int id = 0;
    for (const auto &test : cases) {
        SCOPED_TRACE(test.file);
        TOutput output(QLatin1String(test.file), &sensor, test.attribute, 3);
        EXPECT_EQ(output.FileName, QLatin1String(test.file));
        EXPECT_EQ(output.Resolution, test.resolution);
        EXPECT_EQ(output.ShortName, QLatin1String(test.shortName));
        EXPECT_EQ(output.CanEdit, test.canEdit);
        EXPECT_EQ(output.TableNumber, 3);
        // Ids count up by one from 1 as outputs are made, so the order of the cases matters.
        EXPECT_EQ(output.OutputID, ++id);
        EXPECT_EQ(output.ParentSensor(), &sensor);
        EXPECT_EQ(output.Measurement, test.attribute ? test.attribute->DisplayValue() : "n/a");
        EXPECT_EQ(output.parentAttributeHandle, test.attribute ? test.attribute->Handle : "");
    }
    TOutput average(QStringLiteral("AVG.OUT"), &sensor, result, 0);
    EXPECT_EQ(average.FileVersion, "2.1");
    EXPECT_EQ(average.OutputFileVersion, "2.1");
    // An output keeps the leading backslash of its long name, where a sensor drops it.
    EXPECT_EQ(average.LongName(), "\\Average");
    EXPECT_EQ(average.ImageFilename, programFolder() + "Images/a.png");

    // An output whose file is absent is still an object. It can be told by its id of -1, its empty
    // measurement and the full path left in its file name.
    TOutput missing(QStringLiteral("NONE.OUT"), &sensor, result, 0);
    EXPECT_EQ(missing.FileName, programFolder() + "NONE.OUT");
    EXPECT_EQ(missing.OutputID, -1);
    EXPECT_TRUE(missing.Measurement.isEmpty());

    // An output made without a file or sensor must still answer the queries, and having no parent
    // attribute counts as enabled.
    TOutput blank;
    EXPECT_EQ(blank.GetResolutionLabel(), datalogger->LowResolutionLabel);
    EXPECT_TRUE(blank.IsParentAttributeEnabled());
    EXPECT_EQ(blank.TableNumber, -1);
}

// Saves a sensor, reads it into an empty one and saves that again. The single checks name the
// fields that matter most, and the comparison of the two documents covers the rest.
TEST_F(SensorOutput, SensorWithOutputsRoundTripsThroughTheProgramFile)
{
    writeDefinition("AVG.OUT", {"[OutputFile]", "ShortName=AVG"});
    TSensor sensor(QStringLiteral("S.KZS"), 9);
    sensor.SetLongName("Air\\Temperature");
    sensor.Reps = 2;
    sensor.Category = 5;
    sensor.SetConnectedToID(3);
    TAttribute *result = sensor.Attributes.Add(
        std::make_unique<TAttribute>("Res", "Result", "AirT", "C", 0, "AVG", 0));
    auto output = std::make_unique<TOutput>("AVG.OUT", &sensor, result, 1);
    output->OutputLabels = QStringList {"AirT_AVG", "AirT_Time"};
    sensor.Outputs.push_back(std::move(output));
    // The second output has no attribute, which must come back as none and not be linked to some
    // other attribute.
    sensor.Outputs.push_back(std::make_unique<TOutput>("AVG.OUT", &sensor, nullptr, 0));

    QDomDocument document;
    QDomElement root = document.createElement("sensors");
    document.appendChild(root);
    sensor.SaveSensorXml(root);
    QDomElement saved = root.firstChildElement("sensor");
    // The second output's attribute is gone from the file.
    ASSERT_FALSE(saved.isNull());

    TSensor read;
    read.LoadFromXml(saved);
    EXPECT_EQ(read.SensorID, 9);
    EXPECT_EQ(read.Reps, 2);
    EXPECT_EQ(read.Category, 5);
    EXPECT_EQ(read.ConnectedToID, 3);
    EXPECT_EQ(read.LongName(), "Air\\Temperature");
    ASSERT_EQ(read.Outputs.size(), 2u);
    // The parents have to be objects of the sensor that was read. The attribute is compared with
    // the one found by handle in its own list, since a pointer into the old sensor could not be
    // right.
    EXPECT_EQ(read.Outputs[0]->ParentSensor(), &read);
    EXPECT_EQ(read.Outputs[0]->ParentAttribute(), read.Attributes.FindByHandle("Res"));
    EXPECT_EQ(read.Outputs[0]->OutputLabels, QStringList({"AirT_AVG", "AirT_Time"}));
    EXPECT_EQ(read.Outputs[0]->TableNumber, 1);
    EXPECT_EQ(read.Outputs[1]->ParentAttribute(), nullptr);
    EXPECT_TRUE(read.Outputs[1]->parentAttributeHandle.isEmpty());
    EXPECT_TRUE(read.Outputs[1]->IsParentAttributeEnabled());

    QDomDocument again;
    QDomElement second = again.createElement("sensors");
    again.appendChild(second);
    read.SaveSensorXml(second);
    // Both roots bear the same name, so a difference in the text can come only from the sensor: a
    // field that is written but not read back would show here.
    EXPECT_EQ(again.toString(), document.toString());
}

TEST_F(SensorOutput, DevicesCarryTheirSensorsThroughTheProgramFile)
{
    // An empty allocate procedure is enough, as this test is about the list of sensors and not
    // about their connections.
    scriptFile("ONE.KZS", {"PROCEDURE allocate", "ENDPROC"});
    ASSERT_NE(Kzscript::AddSensor(*datalogger, "ONE.KZS"), nullptr);
    ASSERT_NE(Kzscript::AddSensor(*datalogger, "ONE.KZS"), nullptr);
    QDomDocument document;
    QDomElement root = document.createElement("program");
    document.appendChild(root);
    datalogger->SaveToXml(root);

    TDatalogger read;
    ASSERT_TRUE(read.LoadFromXml(root.firstChildElement("datalogger")));
    ASSERT_EQ(read.Sensors.size(), 2u);
    // The saved id is kept.
    EXPECT_EQ(read.Sensors[1]->SensorID, 2);
    EXPECT_EQ(read.Sensors[1]->FileName, "ONE.KZS");
    // The pointer to the device must lead to the datalogger that was read, not to the one that was
    // saved.
    EXPECT_EQ(read.Sensors[0]->Device, &read);
}
