// The program file: a program with sensors, output tables and settings comes back equal; the
// version rule; required and optional groups; loose reading of property elements.
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/program/ProgramSaver.h"
#include "tests/model/ScriptFixture.h"

#include <QBuffer>
#include <QDomDocument>

// Drives saving and loading through real files in the fixture's folder. The usual path is fill,
// which builds a program in the open session, then SaveToFile, which gets only a path and takes
// the program from the session, then changed, which writes an edited copy of the XML, and load,
// which reads it back. A successful load puts the new objects into the fixture's program and
// datalogger, so the expectations look at those, and pointers or references into the earlier ones
// must not be used afterwards.
class ProgramFile : public ScriptFixture
{
protected:
    // A QL7X program with two sensors, one of them on a shared location, two output tables and
    // settings of its own.
    void fill()
    {
        scriptFile("default.plt", {"PROCEDURE allocate", "ENDPROC"});
        scriptFile("table.plt", {"PROCEDURE allocate", "ENDPROC"}, "OutputFile");
        scriptFile("AIR.KZS",
            {"PROCEDURE allocate", "TakeLoc('AirTemp')", "TakeLoc('Batt')", "Wire('SE')",
                "ENDPROC"});
        ASSERT_NE(Kzscript::AddSensor(*datalogger, "default.plt"), nullptr);
        ASSERT_NE(Kzscript::AddSensor(*datalogger, "AIR.KZS"), nullptr);
        program->AddOutputTable(0, "101", "60", "Seconds");
        program->AddOutputTable(1, "102", "3600", "Seconds");
        // The empty label in the middle must survive too; a reader that skipped empty entries
        // would return two labels instead of three.
        program->TarbasicProgram.MeasurementLabels = QStringList {"Public T", "", "Dim X"};
        program->PassWords.Lock_1 = QStringLiteral("1234");
        program->PassWords.Lock_2_int = 77;
        program->PowerUpSetting.PowerUp = 1;
        program->LoggerID.ID = 12;
        program->IDGenerator.CurrentOrdinalNumber = 9;
        // The characters <, & and > and the quotes have to be escaped in XML, so this value shows
        // that they come back as themselves.
        program->CreatedByVersion = QStringLiteral("2.6 <&> \"x\"");
        program->StoreInLocList();
    }

    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Opening for writing alone truncates, so earlier contents go. The file is closed when the
    // function ends, which puts the bytes on disk before a caller loads them. The return type has
    // to stay void for ASSERT_TRUE to compile.
    void write(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The saved program with one change made to its document.
    QString changed(const std::function<void(QDomDocument &)> &change)
    {
        // Each call parses the saved file afresh, so changes do not add up from one call to the
        // next. SaveToFile(saved) must have run before.
        QDomDocument document;
        EXPECT_TRUE(bool(document.setContent(read(saved))));
        change(document);
        // One name serves all calls, so the result must be loaded before the next call overwrites
        // it.
        const QString path = dir.file(QStringLiteral("Changed.KZW"));
        write(path, document.toByteArray());
        return path;
    }

    // Loads the file; on success the loaded program replaces the fixture's.
    TProgramSaver::TLoadResult load(const QString &path)
    {
        TProgramSaver::TLoadedProgram loaded;
        const TProgramSaver::TLoadResult result = TProgramSaver::LoadFromFile(path, loaded);
        // Taken over whatever the result, because the tests also check which version a refused
        // file reported.
        version = loaded.version;
        if (result == TProgramSaver::Loaded) {
            program = std::move(loaded.program);
            datalogger = std::move(loaded.datalogger);
        }
        return result;
    }

    // Initialised from dir, which belongs to the base class and therefore exists before this
    // member is built.
    const QString saved = dir.file(QStringLiteral("Saved.KZW"));
    QString version;
};

TEST_F(ProgramFile, AProgramComesBackEqual)
{
    fill();
    // SaveToFile returns 0 for success and 1 for failure.
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    ASSERT_EQ(load(saved), TProgramSaver::Loaded);
    EXPECT_EQ(version, "2.6");
    EXPECT_EQ(session->CurrentProgram, program.get());
    EXPECT_EQ(session->CurrentDatalogger, datalogger.get());
    EXPECT_EQ(session->InLocs, &program->InLocs());
    EXPECT_EQ(program->PassWords.Lock_1, "1234");
    // Never set by fill, so this is the default, carried through the file unchanged.
    EXPECT_EQ(program->PassWords.Lock_3, "0000");
    EXPECT_EQ(program->PowerUpSetting.PowerUp, 1);
    EXPECT_EQ(program->LoggerID.ID, 12);
    EXPECT_EQ(program->IDGenerator.CurrentOrdinalNumber, 9);
    EXPECT_EQ(program->TarbasicProgram.MeasurementLabels, QStringList({"Public T", "", "Dim X"}));
    EXPECT_EQ(program->AdvancedOutputs.size(), 2u);
    ASSERT_EQ(datalogger->Sensors.size(), 2u);
    // One output for each of the two tables that fill adds.
    EXPECT_EQ(datalogger->Sensors[0]->Outputs.size(), 2u);
    // Everything else: the loaded program writes the same file again.
    const QString again = dir.file(QStringLiteral("Again.KZW"));
    // Comparing the two files finds whatever was lost or altered in reading. A value that saving
    // leaves out would be absent from both, so a new property needs an expectation of its own
    // above.
    ASSERT_EQ(TProgramSaver::SaveToFile(again), 0);
    EXPECT_EQ(QString::fromUtf8(read(again)), QString::fromUtf8(read(saved)));
}

TEST_F(ProgramFile, VersionsAndFilesThatAreNoProgram)
{
    fill();
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    // The order of the rows matters: 2.7 must follow a row that loads, since its check expects a
    // program to be still open, and a failed load before it would have left none. The row 2.60001
    // lies just above 2.6 and must load, so a plain "greater than 2.6" test would break it.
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
        // The version is reported even when the load is refused, as for "abc". For the row without
        // the attribute the null pointer makes an empty string, which equals an empty version.
        EXPECT_EQ(version, QLatin1String(c.version));
        // A newer file leaves the open program; a failed load leaves none.
        EXPECT_EQ(session->IsProgramOpen(), c.result != TProgramSaver::LoadFailed);
    }
    // What cannot be read as XML goes to the importer of older files, with the reason XML gave
    // for a file that began as ours; a file too big for a program fails here.
    write(dir.file("Old.KZW"), QByteArray("\x06TKzProgram\x00\x01", 13));
    write(dir.file("Empty.KZW"), "");
    // The first 500 bytes start as a proper program file and then break off, which gives the
    // message about damage instead of the silent hand-over of Old.KZW.
    write(dir.file("Cut.KZW"), read(saved).left(500));
    QFile big(dir.file("Big.KZW"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing sets the length without writing any data; 65 MB is one above the limit of 64 named
    // in the error.
    ASSERT_TRUE(big.resize(65 * 1024 * 1024));
    big.close();
    const struct
    {
        const char *file;
        TProgramSaver::TLoadResult result;
        const char *error;
    } faults[] = {
        {"Old.KZW", TProgramSaver::NotXml, ""},
        {"Missing.KZW", TProgramSaver::NotXml, "No such file"},
        {"Empty.KZW", TProgramSaver::NotXml, "The file is empty."},
        {"Cut.KZW", TProgramSaver::NotXml, "The file is damaged at line"},
        {"Big.KZW", TProgramSaver::LoadFailed, "The file is larger than 64 MB"},
    };
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.file);
        EXPECT_EQ(load(dir.file(QLatin1String(fault.file))), fault.result);
        // Only the beginning is compared, because details such as the line number follow it. An
        // empty expected text matches anything here, so the next expectation is what requires the
        // error to be empty in that case.
        EXPECT_EQ(TProgramSaver::LastLoadError().left(qsizetype(strlen(fault.error))),
            QLatin1String(fault.error))
            << TProgramSaver::LastLoadError().toStdString();
        EXPECT_EQ(TProgramSaver::LastLoadError().isEmpty(), *fault.error == 0);
        EXPECT_FALSE(session->IsProgramOpen());
    }
}

// Both halves are needed. If the comma made the number unreadable, "2,6" would fail as "abc" does;
// if reading stopped at the comma, "2,7" would count as 2 and load instead of being reported as
// newer.
TEST_F(ProgramFile, AVersionWrittenWithADecimalCommaLoads)
{
    fill();
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    EXPECT_TRUE(read(saved).contains("version=\"2.6\""));
    const QString path = changed(
        [](QDomDocument &document) { document.documentElement().setAttribute("version", "2,6"); });
    EXPECT_EQ(load(path), TProgramSaver::Loaded);
    const QString newer = changed(
        [](QDomDocument &document) { document.documentElement().setAttribute("version", "2,7"); });
    EXPECT_EQ(load(newer), TProgramSaver::NewerVersion);
}

TEST_F(ProgramFile, AnAttributeOfNoKnownClassRefusesTheFile)
{
    fill();
    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    const QString path = changed([](QDomDocument &document) {
        // The first attributes group in document order is enough: one unknown class anywhere in it
        // refuses the whole file, whereas an unknown property element is passed over.
        QDomElement attributes = document.elementsByTagName("attributes").item(0).toElement();
        attributes.appendChild(document.createElement("TGaugeAttribute"));
    });
    EXPECT_EQ(load(path), TProgramSaver::LoadFailed);
    EXPECT_TRUE(TProgramSaver::LastLoadError().contains("\"TGaugeAttribute\""));
}

// Links that the generic properties cannot hold: a wired device's wiring sensor, and the
// element attributes of a sensor and of a repeated block pointing into their arrays.
class ProgramFileLinks : public ProgramFile, public testing::WithParamInterface<const char *>
{
protected:
    // The definition file must be in the program folder before openProgram asks for it.
    // QFile::copy does not overwrite and returns false if the target exists, hence the check for
    // existence first. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ProgramFile::SetUp();
        const QString definition = programFolder() + GetParam();
        ASSERT_TRUE(QFile::exists(definition)
            || QFile::copy(qEnvironmentVariable("ORVANE_BIN_DIR") + '/' + GetParam(), definition));
        openProgram(QLatin1String(GetParam()));
        ASSERT_FALSE(datalogger->Name.isEmpty());
    }

    TSensor &added(const QString &file)
    {
        TSensor *sensor = Kzscript::AddSensor(*datalogger, file);
        EXPECT_NE(sensor, nullptr);
        return *sensor;
    }

    // Gives null when the attribute at that index is of another class, so a load that built the
    // wrong type shows up as a failed check and not as a bad cast.
    template<class T> static T *attribute(const TSensor &sensor, int index)
    {
        return dynamic_cast<T *>(sensor.Attributes.GetItem(index));
    }
};

TEST_P(ProgramFileLinks, ComeBackAfterSaveAndLoad)
{
    fill();
    scriptFile("BLOCK.KZS", {"PROCEDURE allocate", "ENDPROC"});
    scriptFile("RX16.KZS", {"PROCEDURE allocate", "ENDPROC"});
    // A block of three repetitions: the first holds the block's array, each one an element.
    TSensor &first = added("BLOCK.KZS");
    first.Reps = 3;
    // Add takes ownership and hands back a pointer, which stays usable for the elements and the
    // alias made below.
    auto *block = static_cast<TArrayAttribute *>(first.Attributes.Add(
        std::make_unique<TRepBlockArrayAttribute>("Blk", "Block", "", "mV", "", 3, 0)));
    block->AddAlias(std::make_unique<TAliasAttribute>(block, "Blk_A1", 1, "", "Low", "", "", 0));
    // The order of adding fixes the indexes read after the load: 0 the block's array, 1 this one,
    // 2 and 3 its elements, 4 the block's element 1.
    auto *own = static_cast<TArrayAttribute *>(
        first.Attributes.Add(std::make_unique<TArrayAttribute>("Arr", "Own", "", "", "", 2, 0)));
    for (int index : {1, 2})
        first.Attributes.Add(std::make_unique<TArrayElementAttribute>(own, index));
    first.Attributes.Add(std::make_unique<TArrayElementAttribute>(block, 1));
    // These elements point to an array owned by a different sensor, so the link can only be
    // restored by looking beyond the sensor being read.
    for (int rep : {2, 3}) {
        TSensor &copy = added("BLOCK.KZS");
        copy.Duplicate = true;
        copy.ParentSensorID = first.SensorID;
        copy.Attributes.Add(std::make_unique<TArrayElementAttribute>(block, rep));
    }
    // A wired device and one that is not, whose stored 0 is no sensor of its.
    TSensor &wiring = added("RX16.KZS");
    wiring.MuxToLogger = true;
    for (bool connected : {true, false}) {
        datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>("RX16"));
        datalogger->Multiplexers.back()->Connected = connected;
    }
    // The link runs both ways and both ends are set by hand; after the load both are checked.
    datalogger->Multiplexers[0]->MuxToLoggerWiring = &wiring;
    wiring.Device = datalogger->Multiplexers[0].get();
    const int wiringId = wiring.SensorID;
    // The four sensors added here are the last ones. With the two from fill there are 6, so
    // firstAt is 2: the block's first at 2, its copies at 3 and 4, the wiring sensor at 5. Plain
    // numbers are kept because the load replaces the datalogger.
    const int firstAt = int(datalogger->Sensors.size()) - 4;
    const int nextSensorId = datalogger->NextSensorID;

    ASSERT_EQ(TProgramSaver::SaveToFile(saved), 0);
    // The file holds the wiring sensor's id in place of the pointer, and the load has to find the
    // sensor by it.
    EXPECT_TRUE(read(saved).contains(
        QStringLiteral("<muxtologgerwiringid>%1</muxtologgerwiringid>").arg(wiringId).toUtf8()));
    ASSERT_EQ(load(saved), TProgramSaver::Loaded);

    TMultiplexer &device = *datalogger->Multiplexers[0];
    TSensor &loadedWiring = *datalogger->Sensors[firstAt + 3];
    EXPECT_EQ(device.MuxToLoggerWiring, &loadedWiring);
    EXPECT_EQ(loadedWiring.Device, &device);
    EXPECT_EQ(datalogger->Multiplexers[1]->MuxToLoggerWiring, nullptr);

    const TSensor &loadedFirst = *datalogger->Sensors[firstAt];
    auto *loadedBlock = attribute<TArrayAttribute>(loadedFirst, 0);
    auto *loadedOwn = attribute<TArrayAttribute>(loadedFirst, 1);
    ASSERT_TRUE(loadedBlock && loadedOwn);
    EXPECT_EQ(loadedBlock->AliasList().at(0)->Parent, loadedBlock);
    EXPECT_EQ(attribute<TArrayElementAttribute>(loadedFirst, 2)->BaseArray(), loadedOwn);
    EXPECT_EQ(attribute<TArrayElementAttribute>(loadedFirst, 3)->BaseArray(), loadedOwn);
    EXPECT_EQ(attribute<TArrayElementAttribute>(loadedFirst, 4)->BaseArray(), loadedBlock);
    for (int rep : {1, 2}) {
        auto *element = attribute<TArrayElementAttribute>(*datalogger->Sensors[firstAt + rep], 0);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->BaseArray(), loadedBlock);
    }
    // The alias "Low" belongs to element 1 of the block, so showing it proves that element, array
    // and alias are joined again.
    EXPECT_EQ(attribute<TArrayElementAttribute>(loadedFirst, 4)->DisplayValue(), "Low");
    // The loaded program writes the same file again, but for the sensor ids that reading each
    // device reserved, as making one does.
    EXPECT_EQ(datalogger->NextSensorID, nextSensorId + 2);
    datalogger->NextSensorID = nextSensorId;
    const QString again = dir.file(QStringLiteral("Again.KZW"));
    ASSERT_EQ(TProgramSaver::SaveToFile(again), 0);
    EXPECT_EQ(read(again).toStdString(), read(saved).toStdString());
}

// Each name is both the definition file to copy and the program to open, so a further family needs
// its file in the program folder or under ORVANE_BIN_DIR.
INSTANTIATE_TEST_SUITE_P(
    EachFamily, ProgramFileLinks, testing::Values("QL7X.DLF", "QL5TD.DLF", "QL1.DLF"));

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
            // The root is used if its tag fits, otherwise the first match in document order. For
            // "sensor" that damages one of two sensors, which is enough to refuse the file.
            QDomElement parent = document.documentElement();
            if (parent.tagName() != QLatin1String(c.parent))
                parent = document.elementsByTagName(QLatin1String(c.parent)).item(0).toElement();
            ASSERT_FALSE(parent.isNull());
            // removeChild returns a null node if the group was not there, so a mistyped row fails
            // here and does not go on to load an unchanged file.
            ASSERT_FALSE(
                parent.removeChild(parent.firstChildElement(QLatin1String(c.removed))).isNull());
        });
        EXPECT_EQ(load(path), c.result);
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
        // The original element has to go, so that the lower-case one with "TRUE" is the only
        // source of the value.
        kzprogram.removeChild(kzprogram.firstChildElement("Advanced"));
        QDomElement advanced = document.createElement("advanced");
        advanced.appendChild(document.createTextNode("TRUE"));
        kzprogram.appendChild(advanced);
        kzprogram.appendChild(document.createElement("NoSuchProperty"));
        QDomElement storage = kzprogram.firstChildElement("IntermediateStorage");
        storage.removeChild(storage.firstChild());
        storage.appendChild(document.createTextNode("abc"));
        QDomElement id = kzprogram.firstChildElement("loggerid").firstChildElement("ID");
        // Leaves the element in place but empty: it must read as 0, not as the 12 that fill had
        // set.
        id.removeChild(id.firstChild());
        QDomElement created = kzprogram.firstChildElement("CreatedByDate");
        // The text is added to what the element already holds. fill sets no date, so the 300
        // letters stand alone and are cut to 255.
        created.appendChild(document.createTextNode(QString(300, 'd')));
    });
    ASSERT_EQ(load(path), TProgramSaver::Loaded);
    EXPECT_TRUE(program->Advanced);
    EXPECT_EQ(program->IntermediateStorage, 0);
    EXPECT_EQ(program->LoggerID.ID, 0);
    EXPECT_EQ(program->CreatedByDate, QString(255, 'd'));
}

TEST_F(ProgramFile, AFileThatCannotBeWrittenFailsAndLeavesTheOldOne)
{
    fill();
    write(saved, "old");
    // A folder of that name stands where the temporary file would be renamed to.
    ASSERT_TRUE(QDir().mkpath(dir.file("Taken.KZW/inside")));
    EXPECT_EQ(TProgramSaver::SaveToFile(dir.file("Taken.KZW")), 1);
    // Here the parent folder is missing, so no file can be created at all.
    EXPECT_EQ(TProgramSaver::SaveToFile(dir.file("no/such/folder/P.KZW")), 1);
    EXPECT_EQ(read(saved), "old");
    // With no program in the session the save must give up before it touches the target, which
    // still holds "old".
    session->CurrentProgram = nullptr;
    EXPECT_EQ(TProgramSaver::SaveToFile(saved), 1);
    EXPECT_EQ(read(saved), "old");
}
