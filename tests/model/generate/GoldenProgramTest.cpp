// Whole programs of each datalogger family, made as a user makes them (a new program with its
// default output tables, sensors added through the add service, the program settings) from the
// shipped templates and our golden sensor files, and compared byte for byte with the program and
// summary written by hand in golden/. Every Tarbasic program must also pass our precompiler.
#include "model/Kzmisc.h"
#include "model/measurements/SensorAdding.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/ScriptApiMemory.h"
#include "tests/model/ScriptApiFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Beside this file, which the compiler may name relative to the build folder: the parent of the
// program folder.
QString goldenFolder()
{
    const QDir build(qEnvironmentVariable("ORVANE_BIN_DIR") + QStringLiteral("/.."));
    return QFileInfo(build.absoluteFilePath(QStringLiteral(__FILE__))).absolutePath()
        + QStringLiteral("/golden/");
}

std::string readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString()
                                          : "<missing " + path.toStdString() + ">";
}

class GoldenProgram : public ScriptApiFixture
{
protected:
    void SetUp() override
    {
        ScriptApiFixture::SetUp();
        Kzmisc::Clock = [] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)); };
        for (const char *file :
            {"QL2X.DLF", "QL3.DLF", "QL5TD.DLF", "QLW1.DLF", "default.plt", "table.plt", "AVG.OUT",
                "SMP.OUT", "MAX.OUT", "usrentrd.kzs", "RX16.MUX", "RX16THRM.KZS", "ql1comp1"})
            ship(file);
        for (const QString &file : QDir(goldenFolder()).entryList({"*.KZS"}))
            QFile::copy(goldenFolder() + file, programFolder() + file);
    }
    void TearDown() override
    {
        Kzmisc::Clock = &QDateTime::currentDateTime;
        ScriptApiFixture::TearDown();
    }

    // A new program of the model named as the golden files, with the default output entry and
    // the two default tables of its family, as the generator's New command makes them.
    void newProgram(const QString &definition, const QString &name)
    {
        openProgram(definition);
        program->Filename = dir.file(name + QStringLiteral(".KZW"));
        kzPlugin::ClearStar4Slots();
        Kzscript::AddSensor(*datalogger, QStringLiteral("default.plt"));
        if (session->LoggerSupportsTarbasic()) {
            addTarbasicTable(QStringLiteral("Hourly"), 60, QStringLiteral("Min"));
            addTarbasicTable(QStringLiteral("Daily"), 24, QStringLiteral("Hr"));
        } else if (session->LoggerIsTableDriven()) {
            program->AddOutputTable(0, QStringLiteral("Table1"), "3600", "Seconds");
            program->AddOutputTable(1, QStringLiteral("Table2"), "86400", "Seconds");
        } else {
            program->AddOutputTable(0, QStringLiteral("101"), "60", "Minutes");
            program->AddOutputTable(1, QStringLiteral("102"), "1440", "Minutes");
        }
    }

    // The template declares the table before the program knows its name and units; the window
    // gives them afterwards.
    void addTarbasicTable(const QString &name, int interval, const QString &units)
    {
        const int index = int(program->StorageRates.size());
        program->AddOutputTable(index, QStringLiteral("101"), QString::number(interval), units);
        program->TarbasicProgram.DataTables.back()->TableName = name;
        program->TarbasicProgram.DataIntervals.back()->Units = units;
        program->ArrayIDs.last() = name;
        program->StorageUnits.last() = units;
    }

    TSensor *add(const QString &file, int reps = 1, TDevice *device = nullptr)
    {
        const SensorAdding::TAddResult result
            = SensorAdding::AddSensorFile(device ? *device : *datalogger, file, reps, file);
        EXPECT_EQ(result.added, reps) << file.toStdString() << result.refusal.toStdString()
                                      << window.messages.join(QLatin1Char('\n')).toStdString();
        return result.sensor;
    }

    // The user calculation entry, its lines as the expressions screen keeps them.
    void addCalculation(const QStringList &expressions)
    {
        TSensor *entry = Kzscript::AddSensor(*datalogger, QStringLiteral("usrentrd.kzs"));
        ASSERT_TRUE(entry);
        for (const QString &line : expressions)
            entry->Attributes.Add(std::make_unique<TExpressionAttribute>("expr", line));
    }

    // Generates the open program; a Tarbasic one must compile cleanly.
    int generate()
    {
        if (!session->LoggerSupportsTarbasic()) {
            double estimate = -1;
            return program->GeneratePelmicProgram(estimate);
        }
        int compiled = -9;
        int exitCode = -9;
        QString path;
        const int result = program->GenerateTarbasicProgram(0, compiled, exitCode, path, 255);
        EXPECT_EQ(compiled, 0) << path.toStdString();
        QString error;
        EXPECT_EQ(program->TarbasicProgram.ReadCompileResult(error, 255), 0) << error.toStdString();
        EXPECT_EQ(exitCode, 0);
        return result;
    }
};

} // namespace

// Each case builds its program in the open one; the table below names them.
class GoldenPrograms : public GoldenProgram
{
public:
    void ql7x()
    {
        add("GLEVEL.KZS");
        TMultiplexer &mux = attachRx16();
        add("RX16THRM.KZS", 1, &mux);
        program->PassWords.Lock_1 = "1234";
        program->PassWords.Lock_3 = "0042";
        program->LoggerID.SetID(17);
        program->PowerUpSetting.SetPowerUp(1);
        QFile::copy(goldenFolder() + "QL7X.VS1", dir.file("QL7X.VS1"));
    }
    void ql2x()
    {
        add("GLEVEL.KZS");
        program->PassWords.Lock_3 = "0315";
    }
    void ql3()
    {
        add("GLEVEL.KZS");
        addCalculation({"Depth = Level * 0.25 + 1.5"});
    }
    void ql5td()
    {
        add("GMET.KZS");
        program->PassWords.Lock_1 = "0011";
        program->PassWords.Lock_2 = "0022";
        program->PassWords.Lock_3 = "0033";
        program->PowerUpSetting.SetPowerUp(2);
    }
    void ql1()
    {
        add("GSOIL.KZS");
        // Added while the outputs page shows the second table, which takes its outputs.
        session->KeyWords.SetTableIndex(1);
        add("GTHERM.KZS", 1);
        session->KeyWords.SetTableIndex(0);
        addCalculation({"SoilMean = (SoilTop + _", "; the middle depth has no alias",
            "Soil(2) + SoilDeep) / 3"});
    }
    void ql95x() { add("GTHERM.KZS", 1); }
    void wireless() { add("GTHERM.KZS", 2); }
};

TEST_F(GoldenPrograms, EachFamilyWritesItsProgramByteForByte)
{
    const struct
    {
        const char *name;
        const char *definition;
        const char *program;
        // The summary beside it, for the families that write one.
        const char *summary;
        void (GoldenPrograms::*build)();
    } cases[] = {
        {"QL7X", "QL7X.DLF", "QL7X.DLD", nullptr, &GoldenPrograms::ql7x},
        {"QL2X", "QL2X.DLF", "QL2X.DLD", nullptr, &GoldenPrograms::ql2x},
        {"QL3", "QL3.DLF", "QL3.DLD", nullptr, &GoldenPrograms::ql3},
        {"QL5TD", "QL5TD.DLF", "QL5TD.DLD", "QL5TD.DEF", &GoldenPrograms::ql5td},
        {"QL1", "QL1.DLF", "QL1.DLD", "QL1.DEF", &GoldenPrograms::ql1},
        {"QL95X", "QL95X.DLF", "QL95X.DLD", "QL95X.DEF", &GoldenPrograms::ql95x},
        {"QLW1", "QLW1.DLF", "QLW1.DLD", "QLW1.DEF", &GoldenPrograms::wireless},
    };
    for (const auto &golden : cases) {
        SCOPED_TRACE(golden.name);
        newProgram(QLatin1String(golden.definition), QLatin1String(golden.name));
        (this->*golden.build)();
        const QString made = dir.file(QLatin1String(golden.name));
        // The program as made, and as its saved ".KZW" brings it back.
        for (const char *from : {"made", "saved"}) {
            SCOPED_TRACE(from);
            ASSERT_EQ(generate(), 0) << window.messages.join('\n').toStdString();
            EXPECT_EQ(readAll(made + ".DLD"), readAll(goldenFolder() + golden.program));
            if (golden.summary)
                EXPECT_EQ(readAll(made + ".DEF"), readAll(goldenFolder() + golden.summary));
            else
                EXPECT_FALSE(QFile::exists(made + ".DEF"));
            QFile::remove(made + ".DLD");
            QFile::remove(made + ".DEF");
            // As the window's Save and Open do.
            program->StoreInLocList();
            ASSERT_EQ(TProgramSaver::SaveToFile(made + ".KZW"), 0);
            TProgramSaver::TLoadedProgram loaded;
            ASSERT_EQ(TProgramSaver::LoadFromFile(made + ".KZW", loaded), TProgramSaver::Loaded)
                << TProgramSaver::LastLoadError().toStdString();
            program = std::move(loaded.program);
            datalogger = std::move(loaded.datalogger);
            program->RestoreInLocList();
            if (session->LoggerSupportsTarbasic())
                program->TarbasicProgram.UpdateAliases();
        }
    }
}

TEST_F(GoldenProgram, TheRelayMultiplexerOnTheQL1SeriesMakesAProgramOurPrecompilerAccepts)
{
    newProgram(QStringLiteral("QL1.DLF"), QStringLiteral("QL1MUX"));
    TMultiplexer &mux = attachRx16();
    add(QStringLiteral("RX16THRM.KZS"), 1, &mux);
    ASSERT_EQ(generate(), 0) << window.messages.join('\n').toStdString();
    // The multiplexer is reset around the measurements of its channels.
    EXPECT_NE(
        readAll(dir.file("QL1MUX.DLD"))
            .find("\tScan(5,Sec,1,0)\r\nPortSet(1,1)\r\nTherm107(1,1,MuxT)\r\nPortSet(1,0)\r\n"),
        std::string::npos)
        << readAll(dir.file("QL1MUX.DLD"));
}
