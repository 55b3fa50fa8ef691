// Older binary program files: the stream reader, the older classes with their defaults and
// setters, the record sequence with its renumbering, the conversion into the current model and
// damaged files, which must fail with a reason and never crash.
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/import/kzimport25.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "tests/model/SessionFixture.h"
#include "tests/model/import/OldProgramWriter.h"

#include <QFile>
#include <QThread>

#include <cmath>

namespace {

using W = TOldProgramWriter;

// Takes older files through two stages: imported holds the older classes as read, and converted
// the current model made from them. A test looks at the stage it is about.
class OldProgramImport : public SessionFixture
{
protected:
    void SetUp() override
    {
        // The sample files name this model, and the conversion takes its resolution labels from
        // this definition.
        writeDefinition(
            "QL7X.DLF", {"QL7X", "[main]", "HighResolution=Hi-Res", "LowResolution=Lo-Res"});
        start();
    }
    // EXPECT is used because googletest's ASSERT macros need a function that returns nothing. The
    // QFile closes as it goes out of scope, so the bytes are on disk before the path is used.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("OLD.KZW"))
    {
        const QString path = dir.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Each call writes over OLD.KZW and reuses the same imported object. An import that is refused
    // must therefore also drop the program of the one before, which ChecksTheVersionAndTheModel
    // checks.
    kzimport25::TImportResult import(const QByteArray &bytes)
    {
        return kzimport25::ImportOldProgram(write(bytes), imported);
    }
    // The sample through import and conversion.
    void convert(const TOldProgramSample &sample)
    {
        ASSERT_EQ(import(sample.Bytes()), kzimport25::Imported) << imported.error.toStdString();
        kzimport25::ConvertImportedProgram(imported, converted);
        // The older objects go as soon as the conversion is done, so nothing in the converted
        // model may point back into them.
        kzimport25::FreeImportedObjects(imported);
    }
    // The destructor body runs before the members are destroyed, so the session's pointers are
    // cleared while the objects they name still exist.
    ~OldProgramImport() override { closeConverted(); }
    // The converted program closed, as the window closes it.
    void closeConverted()
    {
        // The session holds plain pointers to objects that converted owns. They are cleared before
        // the owners let go, so nothing can follow them to a freed object.
        session->CurrentDatalogger = nullptr;
        session->CurrentProgram = nullptr;
        session->InLocs = nullptr;
        converted.datalogger.reset();
        converted.program.reset();
    }

    kzimport25::TImportedProgram imported;
    TProgramSaver::TLoadedProgram converted;
};

QString textOf(const TPropertyTable &table, const void *object, const char *name)
{
    for (const TPropertyDescriptor &property : table) {
        if (qstrcmp(property.name, name) == 0)
            return property.get(object).join(QLatin1Char('|'));
    }
    return QStringLiteral("<none>");
}

} // namespace

TEST(ComponentStream, ExtendedValuesBecomeDoubles)
{
    // The extended format has a 64-bit mantissa and a wider exponent than a double, so each of
    // these values fits into it exactly and has to come back exactly, with no tolerance.
    for (const double value : {0.0, 1.0, -2.5, 0.1, 65535.0, 1e300, -3.25e-300}) {
        const QByteArray bytes = W::ExtendedBytes(value);
        EXPECT_EQ(ComponentStream::ExtendedToDouble(reinterpret_cast<const uchar *>(bytes.data())),
            value);
    }
    // Beyond a double's range, and the infinities and NaNs of the format.
    const struct
    {
        QByteArray bytes;
        bool finite;
    } cases[] = {
        {QByteArray::fromHex("0000000000000080ff43"), false},
        {QByteArray::fromHex("0000000000000080ff7f"), false},
        {QByteArray::fromHex("0000000000000040ff7f"), false},
        {QByteArray::fromHex("01000000000000000000"), true},
    };
    for (const auto &c : cases) {
        const double value
            = ComponentStream::ExtendedToDouble(reinterpret_cast<const uchar *>(c.bytes.data()));
        // Only finiteness is compared. A NaN is not equal to itself, so a comparison of values
        // could not pass for it.
        EXPECT_EQ(std::isfinite(value), c.finite) << c.bytes.toHex().toStdString();
    }
    // ExtendedToDouble hands a value that is not finite on to its caller, but ReadRecord refuses
    // it, so such a ScanRate cannot get into a program.
    TOldProgramWriter w;
    w.Begin().Raw("ScanRate", "\x05" + QByteArray::fromHex("0000000000000080ff7f")).End();
    TComponentStreamReader reader(w.bytes);
    EXPECT_THROW(reader.ReadRecord(), EComponentStreamError);
}

TEST(ComponentStream, ReadsEveryValueKind)
{
    W w;
    // The integers -5, 1000 and 100000 need one, two and four bytes. The text of 300 characters is
    // longer than a one-byte length can state, and the byte E9 in "caf" must be read as a
    // single-byte é.
    w.Begin()
        .Integer("A", -5)
        .Integer("B", 1000)
        .Integer("C", 100000)
        .Boolean("D", true)
        .Text("E", "caf\xe9")
        .Text("F", QByteArray(300, 'x'))
        .Real("G", 0.5)
        .Lines("H", {"one", "two"})
        .Raw("I", QByteArray("\x07\x04True", 6))
        .Raw("J", QByteArray("\x12\x02\x00\x00\x00h\x00\xe9\x00", 9))
        .End();
    TComponentStreamReader reader(w.bytes);
    const TStreamRecord record = reader.ReadRecord();
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(record.className, "TSaver");
    // Stops the test here if a property is missing, as the checks below index up to 9.
    ASSERT_EQ(record.properties.size(), 10);
    EXPECT_EQ(record.properties[0].name, "Persistent.A");
    EXPECT_EQ(record.properties[0].value.integer, -5);
    EXPECT_EQ(record.properties[1].value.integer, 1000);
    EXPECT_EQ(record.properties[2].value.integer, 100000);
    EXPECT_TRUE(record.properties[3].value.boolean);
    EXPECT_EQ(record.properties[4].value.text, QString::fromUtf8("café"));
    EXPECT_EQ(record.properties[5].value.text.size(), 300);
    EXPECT_EQ(record.properties[6].value.real, 0.5);
    // The writer puts names under "Persistent." and a list ends in ".Strings" as well. ApplyRecord
    // insists on both, as RecordsRefuseWhatTheClassDoesNotPublish shows.
    EXPECT_EQ(record.properties[7].name, "Persistent.H.Strings");
    EXPECT_EQ(record.properties[7].value.lines, QStringList({"one", "two"}));
    EXPECT_EQ(record.properties[8].value.type, TStreamValue::Ident);
    EXPECT_EQ(record.properties[9].value.text, QString::fromUtf8("hé"));
}

TEST(OldFormatClasses, StartWithTheirDefaults)
{
    // The context is declared first because the program, the attribute, the datalogger and the
    // device are built with it. Being destroyed last, it outlives them.
    TImportContext context;
    TProgram25 program("x.kzw", context);
    TSensor25 sensor;
    TSensorAttribute25 attribute(context);
    TConnector25 terminal;
    TConnectorAttribute25 use;
    TFlag25 flag(3);
    TDatalogger25 datalogger(context);
    TMultiplexer25 device(context, datalogger);
    const struct
    {
        // Held by reference, so a table has to outlast this list. The ones taken from a Target are
        // reached through its pointer and do not end with the temporary Target.
        const TPropertyTable &table;
        const void *object;
        const char *name;
        QString expected;
    } cases[] = {
        {TSensor25::Properties(), &sensor, "LongName", "User Entered Calculation"},
        {TSensor25::Properties(), &sensor, "ShortName", "User Entered Calculation"},
        {TSensor25::Properties(), &sensor, "CanEdit", "True"},
        {TSensor25::Properties(), &sensor, "Reps", "1"},
        {TSensor25::Properties(), &sensor, "RepsEnabled", "False"},
        {TSensor25::Properties(), &sensor, "ArrayNumber", "-1"},
        {TSensor25::Properties(), &sensor, "Father", "-1"},
        {TSensor25::Properties(), &sensor, "StepFather", "-1"},
        {TSensor25::Properties(), &sensor, "TableNumber", "-1"},
        {TSensor25::Properties(), &sensor, "Resolution", "45"},
        {TSensor25::Properties(), &sensor, "SensorID", "0"},
        {TSensorAttribute25::Properties(), &attribute, "OptionsIndex", "1"},
        {TSensorAttribute25::Properties(), &attribute, "Enabled", "True"},
        {TSensorAttribute25::Properties(), &attribute, "Silent", "False"},
        {TConnector25::Properties(), &terminal, "StripNumber", "99"},
        {TConnector25::Properties(), &terminal, "UsedFor", "0"},
        {TConnector25::Properties(), &terminal, "Consumed", "0"},
        {TConnectorAttribute25::Properties(), &use, "CalledBy", "100"},
        {TFlag25::Properties(), &flag, "FlagNumber", "3"},
        {TFlag25::Properties(), &flag, "Used", "False"},
        {*TDatalogger25::Target(datalogger).properties, &datalogger, "Extension", ".DLD"},
        {*TDatalogger25::Target(datalogger).properties, &datalogger, "ScanUnits", "Seconds"},
        {*TDatalogger25::Target(datalogger).properties, &datalogger, "SupportsSeconds", "True"},
        {*TDatalogger25::Target(datalogger).properties, &datalogger, "DeviceType", "1"},
        {*TDatalogger25::Target(datalogger).properties, &datalogger, "NextSensorID", "1"},
        {*TMultiplexer25::Target(device).properties, &device, "PlaceHolder", "1"},
        {*TMultiplexer25::Target(device).properties, &device, "Connected", "False"},
        {*TProgram25::Target(program).properties, &program, "Filename", "x.kzw"},
        {*TProgram25::Target(program).properties, &program, "UsePCCard", "False"},
        {TProgramSecurity::Properties(), &program.PassWords, "Lock_1", "0000"},
        {TProgramPowerUp::Properties(), &program.PowerUpSetting, "PowerUp", "3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textOf(c.table, c.object, c.name), c.expected) << c.name;
    // Building a device also gives it a datalogger of its own that points back to it.
    EXPECT_EQ(device.Logger->Multiplexer, &device);
}

TEST(OldFormatClasses, SettersTakeEffectAsRecordsAreRead)
{
    TImportContext context;
    // A model's ID is its position in these two parallel lists: QL4 is 0 and QL7X is 1.
    context.modelNames = {"QL4", "QL7X"};
    context.modelFiles = {"QL4.DLF", "QL7X.DLF"};
    const struct
    {
        const char *property;
        QByteArray value;
        // LongName keeps only what follows the last backslash, while SensorPath keeps the whole
        // text.
        const char *reads;
    } sensorCases[] = {
        {"LongName", "C:\\Sensors\\Rain gauge", "Rain gauge"},
        {"LongName", "plain", "plain"},
        {"SensorPath", "C:\\Sensors\\Rain gauge", "C:\\Sensors\\Rain gauge"},
    };
    for (const auto &c : sensorCases) {
        TSensor25 sensor;
        W w;
        w.Begin().Text(c.property, c.value).End();
        // The value goes through a written record and not straight to the setter, so the way from
        // the stream to the property is tested too.
        ComponentStream::ApplyRecord(TComponentStreamReader(w.bytes).ReadRecord(),
            {&sensor, &TSensor25::Properties(), nullptr});
        EXPECT_EQ(textOf(TSensor25::Properties(), &sensor, c.property), c.reads) << c.property;
    }
    const struct
    {
        const char *file;
        int reps;
    } repsCases[] = {{"avg.OUT", 1}, {"avg.out", 1}, {"rain.kzs", 4}};
    for (const auto &c : repsCases) {
        TSensor25 sensor;
        // The count read back depends on the file name: for an .OUT file it is 1 in either letter
        // case, while rain.kzs keeps the 4.
        sensor.FileName = c.file;
        sensor.SetReps(4);
        EXPECT_EQ(sensor.Reps(), c.reps) << c.file;
    }
    const struct
    {
        int inputTag;
        int typeTag;
        QString units;
        QString active;
        // The index counts from 1 and passes over empty entries, so F is number 2 in "C,,F" as it
        // is in "C,F,K". A unit that is not in the list leaves the index at 1, which reads as the
        // first unit, C. With both tags 0, or with an empty list, the units read as empty.
        int index;
        QString reads;
    } unitCases[] = {
        {9, 0, "C,F,K", "F", 2, "F"},
        {0, 10, "C,,F", "F", 2, "F"},
        {0, 0, "C,F", "F", 1, ""},
        {9, 0, "", "F", 1, ""},
        {9, 0, "C,F", "X", 1, "C"},
    };
    for (const auto &c : unitCases) {
        TSensorAttribute25 attribute(context);
        attribute.InputTag = quint8(c.inputTag);
        attribute.TypeTag = quint8(c.typeTag);
        attribute.OptionList = c.units;
        // Tags and list have to be set first, because the units are looked up in them.
        attribute.SetActiveUnits(c.active);
        EXPECT_EQ(attribute.OptionsIndex, c.index) << c.units.toStdString();
        EXPECT_EQ(attribute.ActiveUnits(), c.reads) << c.units.toStdString();
    }
    const struct
    {
        QByteArray name;
        // Braces, a semicolon and letter case do not matter: "ql4;" finds QL4. The unknown QL9
        // also gets ID 0, the same as QL4, so the empty file name is what tells the two apart.
        int id;
        QString file;
    } modelCases[] = {{"{QL7X}", 1, "QL7X.DLF"}, {"ql4;", 0, "QL4.DLF"}, {"QL9", 0, ""}};
    for (const auto &c : modelCases) {
        TDataLoggerModel25 model(context);
        model.SetName(c.name);
        EXPECT_EQ(model.ModelID(), c.id);
        EXPECT_EQ(model.Filename, c.file);
    }
    TDataLoggerModel25 model(context);
    model.SetModelID(1);
    EXPECT_EQ(model.Name(), "QL7X");
    // An ID beyond the list clears the name and falls back to 0; the 1 set before does not stay.
    model.SetModelID(5);
    EXPECT_EQ(model.Name(), "");
    EXPECT_EQ(model.ModelID(), 0);
}

TEST(OldFormatClasses, RecordsRefuseWhatTheClassDoesNotPublish)
{
    const struct
    {
        // Each entry must be a complete record apart from the fault it names, since ReadRecord
        // throws the same class for a damaged one. The Tag entry is appended as bytes because the
        // writer puts its names under Persistent. 70000 is too large for a 16-bit ID, whose
        // highest value is 65535.
        const char *why;
        QByteArray bytes;
    } cases[] = {
        {"unknown property", W().Begin().Integer("Nothing", 1).End().bytes},
        {"computed property", W().Begin().Boolean("IsRealSensor", true).End().bytes},
        {"not under Persistent",
            QByteArray(W().Begin().bytes).append("\x03Tag\x02\x01\x00\x00", 8)},
        {"text for a number", W().Begin().Text("SensorID", "5").End().bytes},
        {"number out of range", W().Begin().Integer("ConnectedToID", 70000).End().bytes},
        {"list without Strings",
            W().Begin().Raw("Children", QByteArray("\x01\x00", 2)).End().bytes},
        {"object that is no list", W().Begin().Integer("Children.Strings", 1).End().bytes},
    };
    for (const auto &c : cases) {
        TSensor25 sensor;
        EXPECT_THROW(ComponentStream::ApplyRecord(TComponentStreamReader(c.bytes).ReadRecord(),
                         {&sensor, &TSensor25::Properties(), nullptr}),
            EComponentStreamError)
            << c.why;
    }
}

TEST(OldFormatIds, NewIdsAvoidTheOnesInUse)
{
    // The fixed seed makes the draws the same on every run.
    QRandomGenerator random(7);
    TOldIdSet used;
    // Takes 0 to 65533, which leaves 65534 and 65535 free. The answer is 65534 whether or not
    // 65535 is marked as used.
    for (int id = 0; id < 65534; ++id)
        used.set(id);
    EXPECT_EQ(kzimport25::NewOldFormatID(random, used), 65534);
    used.set(65535);
    EXPECT_EQ(kzimport25::NewOldFormatID(random, used), 65534);
    used.set(65534);
    // With no ID left the call throws and does not go on drawing for ever.
    EXPECT_THROW(kzimport25::NewOldFormatID(random, used), EComponentStreamError);

    // Every attribute of a file draws around the ids already read.
    TImportContext context;
    // All IDs but 42 are taken, so the constructor has just one choice.
    context.attributeIds.set();
    context.attributeIds.reset(42);
    EXPECT_EQ(TSensorAttribute25(context).AttributeID, 42);
}

TEST_F(OldProgramImport, ReadsTheRecordSequence)
{
    TOldProgramSample sample;
    sample.devices = 2;
    // Three rates must give three advanced outputs. The rate "60" becomes the interval 60 in Min
    // of the last one, whose record count stays 0 because no count is stored for it.
    sample.storageRates = {"1", "5", "60"};
    ASSERT_EQ(import(sample.Bytes()), kzimport25::Imported) << imported.error.toStdString();
    const TProgram25 &program = *imported.program;
    EXPECT_EQ(imported.version, "2.5");
    // Reading sets many properties, yet a program that has just been opened must not count as
    // changed.
    EXPECT_FALSE(program.Modified);
    EXPECT_EQ(program.Filename, dir.file("OLD.KZW"));
    ASSERT_EQ(program.AdvancedOutputs.size(), 3u);
    EXPECT_EQ(program.AdvancedOutputs[2]->Ad_TimeInterval, 60);
    EXPECT_EQ(program.AdvancedOutputs[2]->Ad_TimeUnits, "Min");
    EXPECT_EQ(program.AdvancedOutputs[2]->Ad_RecordCount, 0);
    ASSERT_EQ(program.TarbasicProgram.DataIntervals.size(), 1u);
    EXPECT_EQ(program.TarbasicProgram.DataIntervals[0]->Interval, 10);
    EXPECT_EQ(program.TarbasicProgram.DataTables[0]->TableName, "Table1");

    const TDatalogger25 &datalogger = *imported.datalogger;
    EXPECT_EQ(datalogger.Name, "QL7X");
    EXPECT_EQ(datalogger.NextSensorID, 22);
    EXPECT_EQ(datalogger.ScanRate, 2.5);
    // The older format keeps outputs in the same list as sensors. In
    // ConvertsIntoTheModelAndSavesAsXml these five entries become three sensors and two outputs of
    // the first sensor.
    ASSERT_EQ(datalogger.Sensors.size(), 5u);
    EXPECT_EQ(datalogger.Sensors[0]->SensorAttributes.size(), 3u);
    EXPECT_EQ(datalogger.Sensors[0]->SensorAttributes[0]->ActiveUnits(), "F");
    ASSERT_EQ(datalogger.Channels.size(), 1u);
    ASSERT_EQ(datalogger.Channels[0]->ChannelAttributes[0]->Index.size(), 2u);
    EXPECT_EQ(datalogger.Channels[0]->ChannelAttributes[0]->Index[1]->value, 1);
    ASSERT_EQ(datalogger.Flags.size(), 2u);
    EXPECT_EQ(datalogger.Flags[1]->FlagNumber, 2);
    // A device has a datalogger of its own, which carries the device's ID and the sensors wired to
    // it.
    ASSERT_EQ(datalogger.Multiplexers.size(), 2u);
    EXPECT_EQ(datalogger.Multiplexers[1]->PlaceHolder, 32);
    EXPECT_EQ(datalogger.Multiplexers[1]->Logger->DeviceID, 101);
    EXPECT_EQ(datalogger.Multiplexers[1]->Logger->Sensors.size(), 1u);
}

TEST_F(OldProgramImport, StoredAdvancedOutputsAreRead)
{
    TOldProgramSample sample;
    sample.storageRates = {"1", "5"};
    // One stored record beside two rates still gives two outputs. The 9 at index 1 comes from the
    // file, where ReadsTheRecordSequence finds 0.
    sample.advancedCount = 1;
    ASSERT_EQ(import(sample.Bytes()), kzimport25::Imported) << imported.error.toStdString();
    ASSERT_EQ(imported.program->AdvancedOutputs.size(), 2u);
    EXPECT_EQ(imported.program->AdvancedOutputs[1]->Ad_RecordCount, 9);
}

TEST_F(OldProgramImport, ChecksTheVersionAndTheModel)
{
    const struct
    {
        QByteArray version;
        QByteArray model;
        kzimport25::TImportResult result;
        // Only the number is kept, so "2.6 Beta" gives "2.6". The text is filled in for a refused
        // version too, as long as the file states one.
        QString versionText;
        // A model that is not known, such as QL99, does not stop the import. It only leaves the
        // name empty.
        QString name;
    } cases[] = {
        {"Version 2.5", "{QL7X}", kzimport25::Imported, "2.5", "QL7X"},
        {"2.6 Beta", "QL7X;", kzimport25::Imported, "2.6", "QL7X"},
        {"Version 2.5", "QL99", kzimport25::Imported, "2.5", ""},
        {"Version 3.0", "QL7X", kzimport25::UnsupportedVersion, "3.0", ""},
        {"", "QL7X", kzimport25::UnsupportedVersion, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        TOldProgramSample sample;
        sample.version = c.version;
        sample.model = c.model;
        EXPECT_EQ(import(sample.Bytes()), c.result);
        EXPECT_EQ(imported.version, c.versionText);
        if (c.result == kzimport25::Imported)
            EXPECT_EQ(imported.datalogger->Name, c.name);
        else
            EXPECT_FALSE(imported.program);
    }
    // A file that is not there has a result of its own, separate from ReadFailed for one that
    // cannot be understood.
    EXPECT_EQ(kzimport25::ImportOldProgram(dir.file("none.kzw"), imported), kzimport25::Missing);
}

TEST_F(OldProgramImport, RenumbersDeviceSensorsOfVersionsBefore12)
{
    for (const QByteArray version : {"Version 1.1", "Version 1.2"}) {
        SCOPED_TRACE(version.toStdString());
        TOldProgramSample sample;
        sample.version = version;
        sample.devices = 1;
        sample.deviceOutputs = true;
        ASSERT_EQ(import(sample.Bytes()), kzimport25::Imported) << imported.error.toStdString();
        const TDatalogger25 &datalogger = *imported.datalogger;
        const TDatalogger25 &logger = *datalogger.Multiplexers[0]->Logger;
        // From 1.2 on the IDs stay as stored: the counter reads 21, and the device's sensor and
        // its output both remain in the device's list.
        if (version.endsWith("1.2")) {
            EXPECT_EQ(datalogger.NextSensorID, 21);
            EXPECT_EQ(logger.Sensors.size(), 2u);
            continue;
        }
        // The counter is raised before it is used: from 21, the device's sensor gets 22 and its
        // output 23, and the counter ends on 23, the last ID given out.
        EXPECT_EQ(datalogger.NextSensorID, 23);
        ASSERT_EQ(logger.Sensors.size(), 1u);
        EXPECT_EQ(logger.Sensors[0]->SensorID, 22);
        EXPECT_EQ(logger.Sensors[0]->Children, QStringList("23"));
        // The output has moved from the device to the end of the main datalogger's list, making
        // six entries out of five. Its Father has to follow the sensor's new ID, 22, or the link
        // between them would be lost.
        ASSERT_EQ(datalogger.Sensors.size(), 6u);
        const TSensor25 &moved = *datalogger.Sensors.back();
        EXPECT_EQ(moved.FileName, "rainsum.OUT");
        EXPECT_EQ(moved.Father, 22);
        EXPECT_EQ(moved.ConnectedToID, datalogger.DeviceID);
    }
}

TEST_F(OldProgramImport, TheReadMayRunOnAWorkerThreadAndItsFaultsComeBack)
{
    TOldProgramSample sample;
    sample.version = "Version 1.1";
    sample.devices = 1;
    sample.deviceOutputs = true;
    const QString path = write(sample.Bytes());
    QThread *readOn = nullptr;
    // ImportOldProgram passes its reading to this function as work. The lambdas hold work and
    // readOn by reference, so RunAside may return only when the work is finished.
    const auto aside = [&readOn](const std::function<void()> &work) {
        kzimport25::RunAside([&readOn, &work] {
            readOn = QThread::currentThread();
            work();
        });
    };
    ASSERT_EQ(kzimport25::ImportOldProgram(path, imported, aside), kzimport25::Imported)
        << imported.error.toStdString();
    EXPECT_NE(readOn, nullptr);
    // The pointer is compared and not followed, as the thread it names may already be gone.
    EXPECT_NE(readOn, QThread::currentThread());
    // Renumbered there, and the model selected here.
    EXPECT_EQ(imported.datalogger->NextSensorID, 23);
    EXPECT_EQ(imported.datalogger->Name, "QL7X");

    // An exception from the worker thread must reach the caller with its own type, so running out
    // of memory is not mistaken for a damaged file.
    EXPECT_THROW(kzimport25::RunAside([] { throw std::bad_alloc(); }), std::bad_alloc);
}

TEST_F(OldProgramImport, ConvertsIntoTheModelAndSavesAsXml)
{
    TOldProgramSample sample;
    sample.devices = 2;
    sample.storageRates = {"1"};
    convert(sample);
    ASSERT_TRUE(converted.program && converted.datalogger);
    EXPECT_FALSE(imported.program);
    EXPECT_EQ(session->CurrentProgram, converted.program.get());
    // The flag that marks a running import must be off again afterwards.
    EXPECT_FALSE(session->ImportingOldProgram);

    const TProgram &program = *converted.program;
    EXPECT_EQ(program.PassWords.Lock_1, "1234");
    EXPECT_EQ(program.LoggerID.ID, 7);
    EXPECT_EQ(program.PowerUpSetting.PowerUp, 1);
    EXPECT_EQ(program.AdvancedOutputs.size(), 1u);
    EXPECT_EQ(program.TarbasicProgram.AliasLines, QStringList("Alias Arr(1)=first"));
    EXPECT_EQ(program.TarbasicProgram.DataTables.size(), 1u);
    EXPECT_GE(program.IDGenerator.CurrentOrdinalNumber, 3);

    const TDatalogger &datalogger = *converted.datalogger;
    EXPECT_EQ(datalogger.NextSensorID, 24);
    EXPECT_EQ(datalogger.HighResolutionLabel, "Hi-Res");
    EXPECT_EQ(datalogger.ScanRate, 2.5);
    ASSERT_EQ(datalogger.Connectors.size(), 1);
    EXPECT_EQ(datalogger.Connectors[0].Consumed, 0.5);
    EXPECT_EQ(datalogger.Connectors[0].ConnectorAttributes[0].WireColor, "Red");
    EXPECT_EQ(datalogger.Channels[0].ChannelAttributes[0].Indexes, QList<int>({0, 1}));
    ASSERT_EQ(datalogger.Flags.size(), 2u);
    EXPECT_TRUE(datalogger.Flags[0]->Used());

    ASSERT_EQ(datalogger.Sensors.size(), 3u);
    const TSensor &temp = *datalogger.Sensors[0];
    // The current model's name includes the folder, which the older LongName drops and SensorPath
    // keeps.
    EXPECT_EQ(temp.LongName(), "C:\\Sensors\\Temperature probe");
    ASSERT_EQ(temp.Attributes.Count(), 3);
    EXPECT_STREQ(temp.Attributes.GetItem(0)->ClassName(), "TVariableAttribute");
    EXPECT_EQ(temp.Attributes.GetItem(0)->GetActiveUnits(), "F");
    EXPECT_STREQ(temp.Attributes.GetItem(1)->ClassName(), "TFloatAttribute");
    EXPECT_EQ(temp.Attributes.GetItem(1)->AsFloat(QString()), 1.5);
    EXPECT_STREQ(temp.Attributes.GetItem(2)->ClassName(), "TRadioAttribute");
    EXPECT_EQ(temp.Attributes.GetItem(2)->AsInteger(QString()), 2);
    // The output entry and the table entry kept without a step father, both under sensor 1.
    ASSERT_EQ(temp.Outputs.size(), 2u);
    EXPECT_EQ(temp.Outputs[0]->ShortName, "Average");
    EXPECT_TRUE(temp.Outputs[0]->OutputLabels.isEmpty());
    EXPECT_EQ(temp.Outputs[0]->OutputID, 2);
    // An output refers to the attribute object itself, so the pointer has to lead to the converted
    // sensor's own attribute. An output whose measurement cannot be found is left out, as
    // WhatCannotBeCarriedOverIsNamed shows.
    EXPECT_EQ(temp.Outputs[0]->ParentAttribute(), temp.Attributes.GetItem(0));
    EXPECT_EQ(temp.Outputs[1]->ShortName, "n/a");
    EXPECT_TRUE(temp.Outputs[1]->Automatic);
    EXPECT_EQ(temp.Outputs[1]->ParentAttribute(), temp.Attributes.GetItem(0));
    EXPECT_TRUE(datalogger.Sensors[1]->IsDefaultOutputTable());
    // A wiring sensor named in lower case is no wiring sensor until a device names it.
    EXPECT_EQ(datalogger.Sensors[2]->FileName, "wire.mux");
    EXPECT_TRUE(datalogger.Sensors[2]->MuxToLogger);

    ASSERT_EQ(datalogger.Multiplexers.size(), 2u);
    const TMultiplexer &device = *datalogger.Multiplexers[1];
    EXPECT_EQ(device.PlaceHolder, 32);
    EXPECT_EQ(device.DeviceID, 101);
    EXPECT_EQ(device.Filename, "AM16.MUX");
    // The device names this sensor as its wiring, which is what sets MuxToLogger on it. In
    // LowerCaseDeviceSensorsAreNoWiringSensors the same file name leaves the flag off.
    EXPECT_EQ(device.MuxToLoggerWiring, datalogger.Sensors[2].get());
    ASSERT_EQ(device.Sensors.size(), 1u);
    EXPECT_EQ(device.Sensors[0]->Device, &device);

    const QString saved = dir.file("saved.kzw");
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    // Closed before loading, so the session holds nothing of the first program while the second is
    // read.
    closeConverted();
    TProgramSaver::TLoadedProgram reloaded;
    ASSERT_EQ(TProgramSaver::LoadFromFile(saved, reloaded), TProgramSaver::Loaded)
        << TProgramSaver::LastLoadError().toStdString();
    EXPECT_EQ(reloaded.datalogger->Sensors[0]->Outputs.size(), 2u);
    EXPECT_EQ(reloaded.datalogger->Multiplexers.size(), 2u);
    // Moved into the fixture, whose destructor clears the session's pointers before the objects
    // go. A local would be destroyed at the end of the test without that step.
    converted = std::move(reloaded);
}

TEST_F(OldProgramImport, WhatCannotBeCarriedOverIsNamed)
{
    // One message holds a heading, a line for each lost field with its sensor, and a count of the
    // lost outputs, separated by CR LF.
    const QString leftOut
        = "Parts of the older program file could not be carried over and are left out:\r\n"
          "Temperature probe: the field \"Mode\"\r\n"
          "1 stored output(s) whose measurement is not in the program";
    const QString counted
        = "Repetition counts of the older program file are changed to the sensors their groups "
          "hold:\r\n"
          "The sensor \"TempProbe\" has the repetition count 3, but the QL7X holds 1 of its "
          "group. It now counts 1.";
    const struct
    {
        const char *name;
        // Tag 5 converts to a radio attribute, while 22 converts to nothing, as
        // AttributesAreChosenByTheirStoredTags shows, so the field Mode is lost.
        int modeTypeTag;
        QByteArray outputMeasurement;
        int reps;
        QStringList shown;
    } cases[] = {
        {"everything converts", 5, "Temp", 1, {}},
        {"a field of an unknown type and an output without its measurement", 22, "Gone", 1,
            {leftOut}},
        {"a group count above the sensors the group holds", 5, "Temp", 3, {counted}},
        {"all of it, said once", 22, "Gone", 3, {leftOut + "\r\n" + counted}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The window collects messages over the whole test, so the ones from the case before must
        // go.
        window.messages.clear();
        TOldProgramSample sample;
        sample.modeTypeTag = c.modeTypeTag;
        sample.outputMeasurement = c.outputMeasurement;
        sample.firstSensorReps = c.reps;
        convert(sample);
        EXPECT_EQ(window.messages, c.shown);
        // The file says 3 in two of the cases, but the group holds one sensor, so the count has to
        // come out as 1 in every case.
        EXPECT_EQ(converted.datalogger->Sensors[0]->Reps, 1);
        closeConverted();
    }
}

// What the model's definition file gives a new program of it, a converted one takes as well:
// older files kept no name to show, and their labels may be stale.
TEST_F(OldProgramImport, TheModelsDefinitionGivesTheNameShownAndTheResolutionLabels)
{
    const struct
    {
        const char *name;
        QStringList definition; // empty: the file is gone
        const char *displayName, *high, *low;
    } cases[] = {
        {"labels among the model's keys, a name to show in its section",
            {"QL7X", "1.0", "HighResolution=High Resolution", "LowResolution=Low Resolution",
                "[main]", "DisplayName=QL7X Seven"},
            "QL7X Seven", "High Resolution", "Low Resolution"},
        {"labels in the section, no name to show", {"QL7X", "[main]", "HighResolution=Hi-Res"},
            "QL7X", "Hi-Res", ""},
        {"no definition file", {}, "QL7X", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.definition.isEmpty()) {
            // The file is still there from the case before, so it has to be deleted for this one.
            // Because remove must succeed, a case with a definition has to come first or SetUp's
            // file must be in place.
            ASSERT_TRUE(QFile::remove(programFolder() + "QL7X.DLF"));
        } else {
            writeDefinition("QL7X.DLF", c.definition);
        }
        convert(TOldProgramSample());
        const TDatalogger &datalogger = *converted.datalogger;
        // Without a DisplayName key, or without the file, the model's name is shown instead. A
        // label that is not defined comes out empty.
        EXPECT_EQ(datalogger.DisplayName, c.displayName);
        EXPECT_EQ(datalogger.HighResolutionLabel, c.high);
        EXPECT_EQ(datalogger.LowResolutionLabel, c.low);
        closeConverted();
    }
}

TEST_F(OldProgramImport, TheFirstSaveOverTheOlderFileKeepsItBeside)
{
    // The sample gives the same bytes each time it is built, so this copy equals what convert
    // writes to OLD.KZW.
    const QByteArray original = TOldProgramSample().Bytes();
    convert(TOldProgramSample());
    const QString path = dir.file("OLD.KZW");
    // Saving to the path of the imported file must first put the older file aside under the added
    // ending ".old".
    ASSERT_EQ(TProgramSaver::SaveToFile(path), 0);
    QFile kept(path + ".old");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
    // An open QFile cannot be opened again, and the second round has to read the file afresh from
    // its start.
    kept.close();
    // Saved again, now over XML: the kept original stays as it was.
    ASSERT_EQ(TProgramSaver::SaveToFile(path), 0);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("<?xml"));
}

TEST_F(OldProgramImport, AnArrayElementOnADeviceJoinsItsArray)
{
    TOldProgramSample sample;
    // Array elements belong to Tarbasic programs, so the sample needs this setting as well as the
    // array on its device.
    sample.tarbasic = true;
    sample.devices = 1;
    sample.deviceArray = true;
    convert(sample);
    ASSERT_EQ(converted.datalogger->Multiplexers.size(), 1u);
    const TMultiplexer &device = *converted.datalogger->Multiplexers[0];
    ASSERT_EQ(device.Sensors.size(), 1u);
    const TAttributeList &attributes = device.Sensors[0]->Attributes;
    ASSERT_EQ(attributes.Count(), 2);
    // The cast gives null for another class, so the check after it tests the type and also guards
    // the use of element.
    const auto *element = dynamic_cast<const TArrayElementAttribute *>(attributes.GetItem(1));
    ASSERT_NE(element, nullptr);
    // The array is in the device's own sensor list, not in the main datalogger's, so the search
    // for it must reach there.
    EXPECT_EQ(element->BaseArray(), attributes.GetItem(0));
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('|').toStdString();
}

TEST_F(OldProgramImport, LowerCaseDeviceSensorsAreNoWiringSensors)
{
    TOldProgramSample sample;
    convert(sample);
    EXPECT_EQ(converted.datalogger->Sensors[2]->FileName, "wire.mux");
    EXPECT_FALSE(converted.datalogger->Sensors[2]->MuxToLogger);
}

TEST_F(OldProgramImport, DamagedFilesFailWithAReason)
{
    const QByteArray good = TOldProgramSample().Bytes();
    // Cut short at every length: never a crash, and a reason every time.
    for (qsizetype length = 0; length < good.size(); ++length) {
        // ASSERT ends the loop at the first length that goes wrong, and the length is printed with
        // the failure.
        ASSERT_EQ(import(good.left(length)), kzimport25::ReadFailed) << length;
        EXPECT_FALSE(imported.error.isEmpty());
    }
    // The complete file still imports into the same object after all the failed attempts, so they
    // leave nothing behind that gets in the way.
    EXPECT_EQ(import(good), kzimport25::Imported);

    // The file claims 2147483647 sensors but holds only five more records. Reading has to stop at
    // the end of the data and must not reserve room for the stated count.
    W huge;
    huge.Begin().Text("CreatedByVersion", "2.5").End();
    huge.Begin().Integer("SensorCount", 2147483647).End();
    for (int i = 0; i < 5; ++i)
        huge.Empty();
    // The stated length is far greater than the three characters that follow, so it has to be
    // checked against the bytes that are left before the text is read.
    W longText;
    longText.Begin()
        .Raw("CreatedByVersion",
            QByteArray("\x0c\xff\xff\xff\x7f"
                       "abc",
                8))
        .End();
    W badTag;
    badTag.Begin().Raw("CreatedByVersion", QByteArray("\x63", 1)).End();
    // The end of the record is appended by hand because a second component has to stand inside the
    // first, and the reader refuses that by name.
    W child;
    child.Begin().Text("CreatedByVersion", "2.5");
    child.bytes += QByteArray("\x00\x06TChild\x00\x00\x00", 10);
    // The length is negative when read as a signed number, so a check for too large a value alone
    // would let it through.
    W wide;
    wide.Begin().Raw("CreatedByVersion", QByteArray("\x12\x00\x00\x00\xc0", 5)).End();
    const struct
    {
        const char *why;
        QByteArray bytes;
        // Only a part of the message is compared, so the rest of its wording may change.
        const char *error;
    } cases[] = {
        {"foreign file", "<?xml", "does not begin with \"TPF0\""},
        {"huge count", huge.bytes, "ends inside a record"},
        {"huge text length", longText.bytes, "ends inside a record"},
        {"unknown value tag", badTag.bytes, "unknown kind 99"},
        {"child component", child.bytes, "components of its own"},
        {"negative wide length", wide.bytes, "ends inside a record"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(import(c.bytes), kzimport25::ReadFailed) << c.why;
        EXPECT_TRUE(imported.error.contains(c.error))
            << c.why << ": " << imported.error.toStdString();
    }
    // More records than any older program has.
    W many;
    many.Begin().Text("CreatedByVersion", "2.5").End();
    // As many records follow as are announced, so it is the limit that stops the reading and not
    // the end of the file.
    many.Begin().Integer("FlagCount", kzimport25::maxRecords + 5).End();
    for (int i = 0; i < kzimport25::maxRecords + 5; ++i)
        many.Empty();
    EXPECT_EQ(import(many.bytes), kzimport25::ReadFailed);
    EXPECT_TRUE(imported.error.contains("more than")) << imported.error.toStdString();
}

TEST_F(OldProgramImport, AttributesAreChosenByTheirStoredTags)
{
    TOldProgramSample sample;
    sample.tarbasic = true;
    convert(sample);
    TDatalogger &datalogger = *converted.datalogger;
    TImportContext context;
    // This local hides the fixture's member of the same name, which convert has already emptied.
    TDatalogger25 imported(context);
    imported.SupportsTarbasic = true;
    TSensor25 oldSensor;
    TSensor sensor;
    const struct
    {
        int typeTag;
        // Matters for type tags 4 and 6, where it picks the kind of value: 6 a float, 7 an integer
        // and, for tag 4, 11 a text. A float with a MaxValue, such as "9", becomes the class with
        // limits.
        int inputTag;
        QString value;
        QString maxValue;
        int subscript;
        // nullptr means that the tags give no attribute. The conversion of a whole program reports
        // such a field as left out.
        const char *made;
    } cases[] = {
        {1, 0, "", "", 0, "TAttribute"},
        {103, 0, "", "", 0, "TAttribute"},
        {3, 0, "Temp", "", 0, "TReferenceMemLocAttribute"},
        {4, 6, "2.5", "9", 0, "TFloatAttributeMinMax"},
        {4, 7, "x", "", 0, "TIntegerAttribute"},
        {4, 11, "text", "", 0, "TStringAttribute"},
        {4, 9, "", "", 0, nullptr},
        {5, 0, "", "", 0, "TRadioAttribute"},
        {6, 6, "1.5", "", 0, "TImmutableFloatAttribute"},
        {6, 7, "3", "", 0, "TImmutableIntegerAttribute"},
        {7, 0, "scratch", "", 0, "TScratchInLocAttribute"},
        {8, 0, "x", "", 0, "TFlagAttribute"},
        {9, 0, "", "", 0, "TStar4Attribute"},
        {16, 0, "a = b", "", 0, "TExpressionAttribute"},
        {18, 0, "", "", 0, nullptr},
        {22, 0, "", "", 0, nullptr},
        // Tarbasic results with a subscript are arrays; an element needs its array on the device.
        {2, 0, "Arr", "", 1, "TRepBlockArrayAttribute"},
        {2, 0, "Arr", "", 2, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeTag);
        TSensorAttribute25 old(context);
        old.TypeTag = quint8(c.typeTag);
        old.InputTag = quint8(c.inputTag);
        old.Value = c.value;
        old.MaxValue = c.maxValue;
        old.ArraySubscript = c.subscript;
        const std::unique_ptr<TAttribute> made
            = kzimport25::ConvertAttribute(old, oldSensor, imported, datalogger, &sensor);
        // EXPECT_STREQ takes null pointers and finds two of them equal, so the nullptr cases need
        // no branch of their own.
        EXPECT_STREQ(made ? made->ClassName() : nullptr, c.made);
    }
    // With the array on the device, an element of it; its alias joins the array.
    auto array = std::make_unique<TArrayAttribute>("A", "", "Block", "", "", 4, 0);
    // Taken before the move, after which array is empty. The object itself stays where it is, so
    // the pointer can be compared later.
    TArrayAttribute *base = array.get();
    datalogger.Sensors[0]->Attributes.Add(std::move(array));
    TSensorAttribute25 element(context);
    element.TypeTag = 2;
    // The element finds its array by this name, which is also the name the array was given. The
    // array is on another sensor of the datalogger, so the search is not limited to the element's
    // own.
    element.Value = "Block";
    element.ArraySubscript = 2;
    element.Alias = "second";
    const std::unique_ptr<TAttribute> made
        = kzimport25::ConvertAttribute(element, oldSensor, imported, datalogger, &sensor);
    ASSERT_TRUE(made);
    EXPECT_EQ(static_cast<TArrayElementAttribute &>(*made).BaseArray(), base);
    ASSERT_EQ(base->AliasList().size(), 1u);
    // The alias takes its handle from the array's handle "A" and the element's subscript 2, not
    // from the alias text "second".
    EXPECT_EQ(base->AliasList()[0]->Handle, TAliasAttribute::DefaultName("A", 2));
}
