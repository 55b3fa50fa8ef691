/*
 * Builds older program files in memory, byte by byte, and supplies a sample program made with that
 * builder. A call on the writer appends its bytes at once and returns the writer, so the order of
 * calls is the order in the file: Begin, then properties, then End, record after record. The
 * sample's fields steer which records are written, and the counts in earlier records announce how
 * many follow later. A change to a loop or record therefore needs the matching count changed too.
 * OfSize builds the sample twice to measure it and then sets how many sensors to add.
 */
#pragma once
// Writes files of the older binary program format for tests and fuzzing seeds: records of the
// class library's component stream, each a "TSaver" root whose properties are those of the
// object the record fills ("Persistent." is put in front of every name given).
#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <cstring>

class TOldProgramWriter
{
public:
    // The byte in front of a property's value that tells a reader how to read what follows. The
    // underlying type is char, so a tag takes one byte. Null also closes a list. Tags that no
    // method here writes can still be put in through Raw.
    enum Tag : char {
        Null = 0,
        List = 1,
        Int8 = 2,
        Int16 = 3,
        Int32 = 4,
        Extended = 5,
        String = 6,
        Ident = 7,
        False = 8,
        True = 9,
        LString = 12,
        WString = 18,
        Double = 21,
    };

    // The methods append to this and do not clear it, so one writer can hold many records in a
    // row.
    QByteArray bytes;

    // Starts a record with its own signature, then the class name and the component name, each
    // behind a length byte. With the default the bytes are "TPF0", 6, "TSaver", 5, "Saver".
    TOldProgramWriter &Begin(const QByteArray &className = "TSaver")
    {
        bytes += "TPF0";
        ShortString(className);
        ShortString("Saver");
        return *this;
    }
    TOldProgramWriter &End()
    {
        // The first zero ends the property list and the second ends the list of child components,
        // which is empty here. With one of them left out, the next record's signature would be
        // taken as part of this record.
        bytes += char(Null);
        bytes += char(Null);
        return *this;
    }
    // A record of nothing but the given integer properties, as the count-only records are.
    TOldProgramWriter &Empty() { return Begin().End(); }

    // Picks the narrowest of three forms that holds the value: 100 becomes 2, 0x64; 200 becomes 3,
    // 0xC8, 0x00; 40000 becomes 4, 0x40, 0x9C, 0x00, 0x00. The value has to fit 32 bits, since the
    // last form narrows to that.
    TOldProgramWriter &Integer(const QByteArray &name, qint64 value)
    {
        Name(name);
        if (value >= -128 && value <= 127) {
            bytes += char(Int8);
            bytes += char(qint8(value));
        } else if (value >= -32768 && value <= 32767) {
            bytes += char(Int16);
            Little<qint16>(qint16(value));
        } else {
            bytes += char(Int32);
            Little<qint32>(qint32(value));
        }
        return *this;
    }
    TOldProgramWriter &Boolean(const QByteArray &name, bool value)
    {
        Name(name);
        // The tag is itself the value, so no byte follows it.
        bytes += char(value ? True : False);
        return *this;
    }
    TOldProgramWriter &Text(const QByteArray &name, const QByteArray &value)
    {
        Name(name);
        // One length byte reaches 255, so a longer text takes the four-byte length. A text of 300
        // bytes starts with 12, 0x2C, 0x01, 0x00, 0x00.
        if (value.size() < 256) {
            bytes += char(String);
            ShortString(value);
        } else {
            bytes += char(LString);
            Little<qint32>(qint32(value.size()));
            bytes += value;
        }
        return *this;
    }
    TOldProgramWriter &Real(const QByteArray &name, double value)
    {
        Name(name);
        bytes += char(Extended);
        bytes += ExtendedBytes(value);
        return *this;
    }
    // A string list: its "Strings" list of texts.
    TOldProgramWriter &Lines(const QByteArray &name, const QList<QByteArray> &lines)
    {
        Name(name + ".Strings");
        bytes += char(List);
        // Lines use the one-byte length whatever their size, so a line may have at most 255 bytes.
        // With no lines, the closing Null directly follows the List tag.
        for (const QByteArray &line : lines) {
            bytes += char(String);
            ShortString(line);
        }
        bytes += char(Null);
        return *this;
    }
    // Any bytes after a property name, for damaged records.
    TOldProgramWriter &Raw(const QByteArray &name, const QByteArray &value)
    {
        Name(name);
        // No tag is added here: the value has to bring its own, or leave it out on purpose.
        bytes += value;
        return *this;
    }

    // The 80-bit extended form of a finite double, little-endian.
    static QByteArray ExtendedBytes(double value)
    {
        QByteArray out(10, '\0');
        // Zero has no leading one bit to normalise, so its form is ten zero bytes. Negative zero
        // compares equal to 0 and is written the same way.
        if (value == 0)
            return out;
        int exponent = 0;
        // The fraction lies from 0.5 up to but not including 1: 2.5 gives 0.625 with exponent 2.
        const double fraction = std::frexp(std::fabs(value), &exponent);
        // Scaling by 2 to the 64th puts the leading one in the top bit, which this format stores
        // openly. For 0.625 the mantissa is 0xA000000000000000. A double has 53 significant bits,
        // so nothing is lost.
        const auto mantissa = quint64(std::ldexp(fraction, 64));
        // The format counts its exponent from a mantissa between 1 and 2, hence the minus one, and
        // adds a bias of 16383. For 2.5 that is 2 - 1 + 16383 = 0x4000; the sign takes the top
        // bit, so -2.5 gives 0xC000.
        const auto top = quint16((value < 0 ? 0x8000 : 0) | (exponent - 1 + 16383));
        qToLittleEndian(mantissa, out.data());
        qToLittleEndian(top, out.data() + 8);
        return out;
    }

private:
    // The length is a single byte, so the text may have at most 255 bytes; 256 would be written as
    // length 0.
    void ShortString(const QByteArray &text)
    {
        bytes += char(text.size());
        bytes += text;
    }
    // The length byte covers the prefix of 11 characters as well: "Reps" is stored with length 15,
    // and a name may have at most 244 bytes.
    void Name(const QByteArray &name) { ShortString("Persistent." + name); }
    // The callers name T themselves, and that fixes the width at two or four bytes.
    template<class T> void Little(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        bytes += QByteArray(raw, sizeof(T));
    }
};

// A program with one datalogger and its parts, and as many devices as asked for.
struct TOldProgramSample
{
    QByteArray version = "Version 2.5";
    QByteArray model = "{QL7X}";
    int nextSensorId = 20;
    int devices = 0;
    QList<QByteArray> storageRates;
    // Written as the count. Once it is above zero, one record follows for each storage rate, so
    // the two should agree for a consistent file.
    int advancedCount = 0;
    bool tarbasic = false;
    // Output entries on each device's logger, as versions before 1.2 kept them.
    bool deviceOutputs = false;
    // Measured sensors beyond the sample's own, each with three attributes and an output entry,
    // to make files of the size large programs had.
    int moreSensors = 0;
    // The first sensor's option field's type, and the measurement its output entry is of.
    int modeTypeTag = 5;
    QByteArray outputMeasurement = "Temp";
    // Each device's sensor holds an array and an element of it.
    bool deviceArray = false;
    // The repetition count stored with the first sensor, which has no repetitions.
    int firstSensorReps = 1;

    // The sample with as many more sensors as make its file at least the given size.
    static TOldProgramSample OfSize(qsizetype size)
    {
        TOldProgramSample sample;
        const qsizetype plain = sample.Bytes().size();
        sample.moreSensors = 1;
        const qsizetype each = sample.Bytes().size() - plain;
        // Divides rounding up: if the plain sample had 3000 bytes and one sensor added 1000, a
        // size of 5500 would give (2500 + 999) / 1000 = 3. Later sensors have longer numbers in
        // their names and ids, so they are no shorter than the one measured.
        sample.moreSensors = int((size - plain + each - 1) / each);
        return sample;
    }

    // Builds the file anew from the fields on each call, which lets OfSize change a field and
    // measure again.
    QByteArray Bytes() const
    {
        TOldProgramWriter w;
        w.Begin()
            .Text("CreatedByVersion", version)
            .Integer("DataIntervalCount", 1)
            .Integer("DataTableCount", 1)
            .Integer("AdvancedOutputsCount", advancedCount)
            .Lines("InLocStringList", {"1,Temp,1", "2,Arr,4"})
            .Lines("StorageRates", storageRates)
            .Lines("StorageUnits", QList<QByteArray>(storageRates.size(), "Min"))
            .Text("PassWords.Lock_1", "123456")
            .Integer("LoggerID.ID", 7)
            .Integer("PowerUpSetting.PowerUp", 1)
            .Lines("TarbasicProgram.AliasList", {"Alias Arr(1)=first"})
            .End();
        w.Begin().Integer("TimeToInt", 5).Integer("Interval", 10).Text("Units", "Sec").End();
        w.Begin().Text("TableName", "Table1").Integer("TableSize", 100).End();
        for (qsizetype i = 0; advancedCount > 0 && i < storageRates.size(); ++i)
            w.Begin().Integer("Ad_RecordCount", 9).End();
        // The counts here announce the groups of records below, in the same order. SensorCount is
        // the five fixed sensors plus two for each added one, its measurement and its output
        // entry: three more give 11.
        w.Begin()
            .Text("Filename", "QL7X.DLF")
            .Text("LoggerModel.Name", model)
            .Text("Name", "stored name")
            .Integer("NextSensorID", nextSensorId)
            .Real("ScanRate", 2.5)
            .Integer("SensorCount", 5 + 2 * moreSensors)
            .Integer("ConnectorCount", 1)
            .Integer("ChannelCount", 1)
            .Integer("FlagCount", 2)
            .Integer("MuxCount", devices)
            .Boolean("SupportsTarbasic", tarbasic)
            .End();
        // Sensors: a measured sensor, the default table, an output entry, a table entry kept
        // with no step father, and a device wiring sensor named in lower case.
        w.Begin()
            .Text("FileName", "temp.kzs")
            .Integer("SensorID", 1)
            .Text("ShortName", "TempProbe")
            .Integer("Reps", firstSensorReps)
            .Text("SensorPath", "C:\\Sensors\\Temperature probe")
            .Integer("SensorAttributeCount", 3)
            .End();
        w.Begin().Text("FileName", "default.plt").Integer("SensorID", 2).End();
        w.Begin()
            .Text("FileName", "avg.OUT")
            .Integer("Father", 1)
            .Integer("StepFather", 1)
            .Lines("SensorMeasurements", {outputMeasurement})
            .Lines("SensorOutputs", {"Average"})
            .Lines("OutputLabels", {"No LABEL"})
            .End();
        w.Begin().Text("FileName", "TABLE.plt").Lines("SensorMeasurements", {"Temp,,x"}).End();
        // The devices at the end name this sensor by its id, 5.
        w.Begin().Text("FileName", "wire.mux").Integer("SensorID", 5).End();
        for (int i = 0; i < moreSensors; ++i) {
            const QByteArray name = "Level" + QByteArray::number(i);
            w.Begin()
                .Text("FileName", "level.kzs")
                .Integer("SensorID", 100 + i)
                .Text("SensorPath", "C:\\Sensors\\Water\\Level sensor")
                .Text("HelpFilename", "LEVEL.HLP")
                .Text("DataLoggers", "QL7X,QL5TD,QL1")
                .Text("ShortName", "Level")
                .Lines("SensorMeasurements", {name})
                .Lines("SensorUnits", {"m"})
                .Integer("SensorAttributeCount", 3)
                .End();
            w.Begin()
                .Text("FileName", "smp.OUT")
                .Integer("Father", 100 + i)
                .Integer("StepFather", 100 + i)
                .Lines("SensorMeasurements", {name})
                .Lines("SensorOutputs", {"Sample"})
                .Lines("OutputLabels", {name + "_Smp"})
                .End();
        }
        // Attributes come after the last sensor, in the order of the sensors they belong to. These
        // three are the ones the first sensor's attribute count announces.
        w.Begin()
            .Integer("TypeTag", 2)
            .Text("Handle", "T")
            .Text("Value", "Temp")
            .Text("Units", "C,F")
            .Integer("InputTag", 9)
            .Integer("UnitsIndex", 2)
            .End();
        w.Begin()
            .Integer("TypeTag", 4)
            .Integer("InputTag", 6)
            .Text("Handle", "Mult")
            .Text("Value", " 1.5 ")
            .End();
        w.Begin()
            .Integer("TypeTag", modeTypeTag)
            .Text("Handle", "Mode")
            .Text("OptionList", "A,B,C")
            .Integer("OptionsIndex", 2)
            .End();
        // Must run in the same order as the loop that wrote these sensors, with three records a
        // round, to match their attribute count of 3.
        for (int i = 0; i < moreSensors; ++i) {
            w.Begin()
                .Integer("TypeTag", 2)
                .Text("Handle", "Level")
                .Text("Caption", "Water level")
                .Text("Value", "Level" + QByteArray::number(i))
                .Text("Units", "m,ft")
                .Text("ValidOutPuts", "SMP+,AVG+,MAX,MIN")
                .Integer("InputTag", 9)
                .End();
            w.Begin()
                .Integer("TypeTag", 4)
                .Integer("InputTag", 6)
                .Text("Handle", "Mult")
                .Text("Caption", "Multiplier")
                .Text("Value", "1.0")
                .End();
            w.Begin()
                .Integer("TypeTag", 5)
                .Text("Handle", "Mode")
                .Text("Caption", "Excitation")
                .Text("OptionList", "2500 mV,5000 mV")
                .Integer("OptionsIndex", 1)
                .End();
        }
        w.Begin()
            .Text("TerminalName", "1H")
            .Real("Consumed", 0.5)
            .Integer("ConnectorAttributesCount", 1)
            .End();
        // The one attribute that the connector record before it announces.
        w.Begin()
            .Integer("SensorID", 1)
            .Text("WireColor", "Red")
            .Boolean("CrossConnection", true)
            .End();
        w.Begin().Text("ChannelName", "SE").Integer("ChannelAttributesCount", 1).End();
        w.Begin().Integer("ChannelNumber", 1).Integer("IndexCount", 2).Integer("SensorID", 1).End();
        w.Begin().Integer("value", 0).End();
        w.Begin().Integer("value", 1).End();
        w.Begin().Boolean("Used", true).Integer("SensorID", 1).End();
        w.Begin().Boolean("Used", false).End();
        for (int i = 0; i < devices; ++i) {
            w.Begin()
                .Text("Name", "AM16")
                .Text("FileName", "AM16.MUX")
                .Boolean("Connected", true)
                .Integer("SensorID", 5)
                .Integer("PlaceHolder", 31 + i)
                .End();
            w.Begin()
                .Integer("DeviceID", 100 + i)
                .Integer("SensorCount", deviceOutputs ? 2 : 1)
                .End();
            // Before 1.2 a device's logger numbered its sensors from 1 itself.
            w.Begin()
                .Text("FileName", "rain.kzs")
                .Integer("SensorID", deviceOutputs ? 1 : 40 + i)
                .Lines("Children", deviceOutputs ? QList<QByteArray> {"2"} : QList<QByteArray> {})
                .Integer("SensorAttributeCount", deviceArray ? 2 : 0)
                .End();
            // This record is the second that the device's SensorCount of 2 promises. Its father 1
            // and the other sensor's child 2 are ids within the device.
            if (deviceOutputs)
                w.Begin()
                    .Text("FileName", "rainsum.OUT")
                    .Integer("SensorID", 2)
                    .Integer("Father", 1)
                    .End();
            // Two elements of one array, told apart by subscript, which match the attribute count
            // of 2. Without deviceArray the loop does not run and that count is 0.
            for (int subscript = 1; deviceArray && subscript <= 2; ++subscript)
                w.Begin()
                    .Integer("TypeTag", 2)
                    .Text("Handle", "D" + QByteArray::number(subscript))
                    .Text("Value", "Depth")
                    .Integer("ArraySubscript", subscript)
                    .End();
        }
        return w.bytes;
    }
};
