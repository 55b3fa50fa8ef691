// The program file: a program with sensors, output tables and settings comes back equal; the
// version rule; required and optional groups; loose reading of property elements.
#include "model/ProgramSaver.h"
#include "tests/model/ScriptFixture.h"

#include <QBuffer>
#include <QDomDocument>

// Saves the session's program, loads it back and compares, often after altering the saved document
// in between. The usual order is fill(), SaveToFile(saved), then changed() and load(), since
// changed() starts from the file that was saved.
class ProgramFile : public ScriptFixture
{
protected:
    // A QL7X program with two sensors, one of them on a shared location, two output tables and
    // settings of its own.
    void fill()
    {
        // The scripts must exist before AddSensor names them below.
        scriptFile("default.plt", {"PROCEDURE allocate", "ENDPROC"});
        scriptFile("table.plt", {"PROCEDURE allocate", "ENDPROC"}, "OutputFile");
        scriptFile("AIR.KZS",
            {"PROCEDURE allocate", "TakeLoc('AirTemp')", "TakeLoc('Batt')", "Wire('SE')",
                "ENDPROC"});
        // An assertion that fails in here leaves only fill(); the calling test goes on with a
        // half-built program.
        ASSERT_NE(Kzscript::AddSensor(*datalogger, "default.plt"), nullptr);
        ASSERT_NE(Kzscript::AddSensor(*datalogger, "AIR.KZS"), nullptr);
        program->AddOutputTable(0, "101", "60", "Seconds");
        program->AddOutputTable(1, "102", "3600", "Seconds");
        // The empty label in the middle must survive the trip, or the third would move up to
        // second place.
        program->TarbasicProgram.MeasurementLabels = QStringList {"Public T", "", "Dim X"};
        program->PassWords.Lock_1 = QStringLiteral("1234");
        program->PassWords.Lock_2_int = 77;
        program->PowerUpSetting.PowerUp = 1;
        program->LoggerID.ID = 12;
        program->IDGenerator.CurrentOrdinalNumber = 9;
        // These characters have a meaning in XML, so the text comes back intact only if it is
        // escaped on writing.
        program->CreatedByVersion = QStringLiteral("2.6 <&> \"x\"");
        program->StoreInLocList();
    }

    // A file that cannot be opened reads as empty, so a comparison with expected contents still
    // fails.
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The saved program with one change made to its document.
    QString changed(const std::function<void(QDomDocument &)> &change)
    {
        QDomDocument document;
        // An ASSERT needs a function without a return value, so a document that does not parse is
        // reported here but does not stop the test.
        EXPECT_TRUE(bool(document.setContent(read(saved))));
        change(document);
        // Each call overwrites the same file, but always from the untouched saved one, so changes
        // do not pile up from case to case.
        const QString path = dir.file(QStringLiteral("Changed.KZW"));
        write(path, document.toByteArray());
        return path;
    }

    // Loads the file; on success the loaded program replaces the fixture's.
    TProgramSaver::TLoadResult load(const QString &path)
    {
        TProgramSaver::TLoadedProgram loaded;
        const TProgramSaver::TLoadResult result = TProgramSaver::LoadFromFile(path, loaded);
        // The version is kept whatever the result, because the tests also check it for files that
        // were refused.
        version = loaded.version;
        if (result == TProgramSaver::Loaded) {
            // The session already points to the loaded objects, so the fixture has to take them
            // over; left in the local variable they would be destroyed on return.
            program = std::move(loaded.program);
            datalogger = std::move(loaded.datalogger);
        }
        return result;
    }

    // The folder object belongs to a base class and is therefore built before this member uses it.
    const QString saved = dir.file(QStringLiteral("Saved.KZW"));
    QString version;
};

TEST_F(ProgramFile, AProgramComesBackEqual)
{
    fill();
    // No program is passed: the saver takes the session's current one, and 0 means success.
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    ASSERT_EQ(load(saved), TProgramSaver::Loaded);
    EXPECT_EQ(version, "2.6");
    // Loading also switches the session to the new program, data logger and location list, which
    // must be the very objects handed out.
    EXPECT_EQ(session->CurrentProgram, program.get());
    EXPECT_EQ(session->CurrentDatalogger, datalogger.get());
    EXPECT_EQ(session->InLocs, &program->InLocs());
    EXPECT_EQ(program->PassWords.Lock_1, "1234");
    // fill() never sets this lock, so the default has to come through.
    EXPECT_EQ(program->PassWords.Lock_3, "0000");
    EXPECT_EQ(program->PowerUpSetting.PowerUp, 1);
    EXPECT_EQ(program->LoggerID.ID, 12);
    EXPECT_EQ(program->IDGenerator.CurrentOrdinalNumber, 9);
    EXPECT_EQ(program->TarbasicProgram.MeasurementLabels, QStringList({"Public T", "", "Dim X"}));
    EXPECT_EQ(program->AdvancedOutputs.size(), 2u);
    ASSERT_EQ(datalogger->Sensors.size(), 2u);
    EXPECT_EQ(datalogger->Sensors[0]->Outputs.size(), 2u);
    // Everything else: the loaded program writes the same file again.
    const QString again = dir.file(QStringLiteral("Again.KZW"));
    // The earlier checks name a few settings only; a second save that matches the first covers
    // whatever else the file holds.
    ASSERT_EQ(TProgramSaver::SaveToFile(again), 0);
    EXPECT_EQ(QString::fromUtf8(read(again)), QString::fromUtf8(read(saved)));
}

TEST_F(ProgramFile, VersionsAndFilesThatAreNoProgram)
{
    fill();
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    // The version is compared as a number with a little slack: 2.60001 still loads under 2.6,
    // while 2.7 is refused as newer. A version that is no number, or is absent, fails the load.
    const struct
    {
        const char *version;
        TProgramSaver::TLoadResult result;
    } cases[] = {
        {"2.5", TProgramSaver::Loaded},
        {"2.6", TProgramSaver::Loaded},
        {"2.60001", TProgramSaver::Loaded},
        {"2.7", TProgramSaver::NewerVersion},
        {"abc", TProgramSaver::LoadFailed},
        {nullptr, TProgramSaver::LoadFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no version");
        const QString path = changed([&](QDomDocument &document) {
            if (c.version)
                document.documentElement().setAttribute("version", QLatin1String(c.version));
            else
                document.documentElement().removeAttribute("version");
        });
        EXPECT_EQ(load(path), c.result);
        // For the row without a version the null pointer makes an empty text, which is what load()
        // must have reported.
        EXPECT_EQ(version, QLatin1String(c.version));
        // A newer file leaves the open program; a failed load leaves none.
        EXPECT_EQ(session->IsProgramOpen(), c.result != TProgramSaver::LoadFailed);
    }
    // The length is given because the bytes contain a zero, at which a plain C string would end: 1
    // + 10 + 2 makes 13.
    write(dir.file("Old.KZW"), QByteArray("\x06TKzProgram\x00\x01", 13));
    EXPECT_EQ(load(dir.file("Old.KZW")), TProgramSaver::NotXml);
    // A missing file gives the same result as one that is not XML, so callers cannot tell the two
    // apart by it.
    EXPECT_EQ(load(dir.file("Missing.KZW")), TProgramSaver::NotXml);
}

TEST_F(ProgramFile, RequiredGroupsFailTheLoadOptionalOnesKeepTheirDefaults)
{
    fill();
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    // Settings after a load: code 1 and the power-up setting.
    const struct
    {
        const char *parent;
        const char *removed;
        TProgramSaver::TLoadResult result;
        // Lock_1 and the power-up value, joined by a blank. fill() set 1234 and 1, so "0000 1"
        // shows the default lock beside a loaded value, and "1234 3" the default power-up beside a
        // loaded lock. Rows that fail have none, as no program is open to ask.
        const char *settings;
    } cases[] = {
        {"kzwin_program", "kzprogram", TProgramSaver::LoadFailed, nullptr},
        {"kzwin_program", "datalogger", TProgramSaver::LoadFailed, nullptr},
        {"kzprogram", "advancedoutputs", TProgramSaver::LoadFailed, nullptr},
        {"tarbasicprogram", "datatables", TProgramSaver::LoadFailed, nullptr},
        {"sensor", "outputs", TProgramSaver::LoadFailed, nullptr},
        {"output", "attributes", TProgramSaver::LoadFailed, nullptr},
        {"datalogger", "flags", TProgramSaver::LoadFailed, nullptr},
        {"kzprogram", "passwords", TProgramSaver::Loaded, "0000 1"},
        {"kzprogram", "powerupsetting", TProgramSaver::Loaded, "1234 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removed);
        const QString path = changed([&](QDomDocument &document) {
            QDomElement parent = document.documentElement();
            // The parent is the root or the first element of that name, so for "sensor" and
            // "output" a single damaged entry is enough to fail the load.
            if (parent.tagName() != QLatin1String(c.parent))
                parent = document.elementsByTagName(QLatin1String(c.parent)).item(0).toElement();
            ASSERT_FALSE(parent.isNull());
            // Removing a child that is not there returns a null node, so a misspelt name in the
            // table is reported instead of testing an unchanged file.
            ASSERT_FALSE(
                parent.removeChild(parent.firstChildElement(QLatin1String(c.removed))).isNull());
        });
        EXPECT_EQ(load(path), c.result);
        // The error text has to be empty again after a good load, also when the case before it
        // failed.
        EXPECT_EQ(TProgramSaver::LastLoadError().isEmpty(), c.result == TProgramSaver::Loaded);
        EXPECT_EQ(session->IsProgramOpen(), c.result == TProgramSaver::Loaded);
        if (c.settings) {
            EXPECT_EQ(
                program->PassWords.Lock_1 + ' ' + QString::number(program->PowerUpSetting.PowerUp),
                QLatin1String(c.settings));
        }
    }
}

TEST_F(ProgramFile, PropertyElementsAreReadLoosely)
{
    fill();
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    const QString path = changed([](QDomDocument &document) {
        QDomElement kzprogram = document.documentElement().firstChildElement("kzprogram");
        // The property is replaced by one in lower case with an upper-case value, so both name and
        // value have to be read without regard to case.
        kzprogram.removeChild(kzprogram.firstChildElement("Advanced"));
        QDomElement advanced = document.createElement("advanced");
        advanced.appendChild(document.createTextNode("TRUE"));
        kzprogram.appendChild(advanced);
        // An unknown element must be skipped without failing the load.
        kzprogram.appendChild(document.createElement("NoSuchProperty"));
        QDomElement storage = kzprogram.firstChildElement("IntermediateStorage");
        // The old text node goes first; otherwise "abc" would be added behind the number already
        // there.
        storage.removeChild(storage.firstChild());
        storage.appendChild(document.createTextNode("abc"));
        QDomElement id = kzprogram.firstChildElement("loggerid").firstChildElement("ID");
        // With its text gone the element is still present, and an empty number reads as 0, not as
        // the 12 that was saved.
        id.removeChild(id.firstChild());
        QDomElement created = kzprogram.firstChildElement("CreatedByDate");
        created.appendChild(document.createTextNode(QString(300, 'd')));
    });
    ASSERT_EQ(load(path), TProgramSaver::Loaded);
    EXPECT_TRUE(program->Advanced);
    EXPECT_EQ(program->IntermediateStorage, 0);
    EXPECT_EQ(program->LoggerID.ID, 0);
    // Long texts are cut on loading: 255 of the 300 letters remain.
    EXPECT_EQ(program->CreatedByDate, QString(255, 'd'));
}

TEST_F(ProgramFile, AFileThatCannotBeWrittenFailsAndLeavesTheOldOne)
{
    fill();
    write(saved, "old");
    // A folder of that name stands where the temporary file would be renamed to.
    ASSERT_TRUE(QDir().mkpath(dir.file("Taken.KZW/inside")));
    EXPECT_EQ(TProgramSaver::SaveToFile(dir.file("Taken.KZW")), 1);
    // Here the folder itself is missing, so not even a temporary file can be made beside the
    // target.
    EXPECT_EQ(TProgramSaver::SaveToFile(dir.file("no/such/folder/P.KZW")), 1);
    EXPECT_EQ(read(saved), "old");
    // Without a current program the save must fail before it touches the target, which still reads
    // "old" afterwards.
    session->CurrentProgram = nullptr;
    EXPECT_EQ(TProgramSaver::SaveToFile(saved), 1);
    EXPECT_EQ(read(saved), "old");
}
