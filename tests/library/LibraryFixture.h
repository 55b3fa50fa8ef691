#pragma once
// The program generator over a scratch copy of everything the build ships in its program
// folder: a new program for a model is made as File New makes it, a sensor of the library is
// added as the sensors page adds it (the room check, the sensor's own editor accepted as it
// opens) and Finish generates the program, precompiler and results page included.
#include "tests/library/ProgramCheck.h"

#include "generator-ui/shell/Main.h"
#include "model/measurements/Sensor.h"
#include "tests/support/TempDir.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

class TMultiplexer;

namespace library {

// A sensor file of the library, as its header names it.
struct TLibraryFile
{
    QString file;
    // "SensorFile", "CalcFile".
    QString section;
    // The datalogger models (first lines of their definitions) that offer it.
    QStringList models;
    // The attached device it goes on; empty for the datalogger's own sensors.
    QString device;
    bool userReps = false;
    // How many the sensors page offers to add at once.
    int defaultReps = 1;
};

class LibraryFixture : public testing::Test
{
protected:
    LibraryFixture();
    ~LibraryFixture() override;

    // Every sensor file the build ships, with the models that offer it.
    QList<TLibraryFile> LibraryFiles() const;
    // Datalogger models the build ships, by the name their definitions give.
    QStringList Models() const;
    static TFamily FamilyOf(const QString &model);

    // File New on the model: true once the program is open on the sensors page. The modular
    // datalogger gets an analog, a bridge and a pulse and control card.
    bool NewProgram(const QString &model);
    // The device a sensor of the file goes on: the datalogger, or an RX16 attached to it and
    // wired, as the device list attaches one.
    TDevice *DeviceFor(const TLibraryFile &file);
    // How many sensors of the file the room check says fit on the device.
    int RoomFor(TDevice &device, const TLibraryFile &file);
    // The sensors page's add with reps repetitions: the first sensor, or why none was added.
    TSensor *Add(TDevice &device, const TLibraryFile &file, int reps, QString &why);
    // The user calculation as the expressions screen takes it: the line typed, then OK.
    void AddCalculation(const QString &expression);
    // The unit chosen in the sensor's editor for its attribute of the handle: the attribute takes
    // it and the sensor's "<handle>_<unit>" routine runs. Empty when it did, else why not.
    QString ChooseUnit(
        TDevice &device, TSensor &sensor, const QString &handle, const QString &unit);
    // Finish: empty when the results page says the program was generated, else what it shows.
    QString Finish();
    // The program file Finish wrote.
    QByteArray GeneratedProgram() const;
    // The measurements whose default outputs the program must store.
    QList<TMeasured> DefaultOutputs() const;
    // The handle and processing of each default output, sorted: a group of repetitions must
    // bring the ones a single sensor brings.
    QStringList DefaultOutputHandles() const;
    // Names the program gives two input locations; empty when all differ.
    QString DuplicateNames() const;
    // Finish, then the family's checks: empty when all pass.
    QString FinishAndCheck();

    TempDir dir;
    std::unique_ptr<TMain> main;
    // What message boxes said since the last program was made.
    QStringList messages;
};

} // namespace library
