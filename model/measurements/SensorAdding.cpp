#include "model/measurements/SensorAdding.h"

#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "model/scriptapi/SessionAccess.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QFileInfo>

#include <algorithm>

using kzSession::session;

namespace SensorAdding {

namespace {

// The repetition state lasts for one addition, also when it ends early.
class TAddingScope
{
public:
    TAddingScope(int reps, const QString &displayName)
    {
        TKeyWords &keyWords = session().KeyWords;
        keyWords.RepIndex = reps > 1 ? 1 : 0;
        keyWords.SetReps(reps);
        session().Interpreter().AddingSensorName = displayName.left(255);
    }
    ~TAddingScope()
    {
        TKeyWords &keyWords = session().KeyWords;
        keyWords.RepIndex = 0;
        keyWords.SetReps(1);
        session().Interpreter().RepParentSensor = nullptr;
        session().Interpreter().LastRepBlockArray = nullptr;
    }
    TAddingScope(const TAddingScope &) = delete;
    TAddingScope &operator=(const TAddingScope &) = delete;
};

// Calculations and control entries run after the measurements they use: they go behind every
// other sensor of the datalogger, except the default output table, which stays first.
void orderDataloggerSensors()
{
    TDatalogger *datalogger = session().CurrentDatalogger;
    if (!datalogger || datalogger->Sensors.empty())
        return;
    auto begin = datalogger->Sensors.begin();
    if ((*begin)->IsDefaultOutputTable())
        ++begin;
    std::stable_partition(begin, datalogger->Sensors.end(),
        [](const auto &sensor) { return !sensor->IsUserCalculation() && !sensor->IsControl(); });
}

// A custom sensor keeps the units its designer chose, but what a unit changes besides its name
// (a multiplier, an offset) is done by the unit's own procedure, as choosing it in the editor does.
void applySavedUnits(TDevice &device, TSensor &sensor)
{
    for (int index = 0; index < sensor.Attributes.Count(); ++index) {
        const TAttribute *attribute = sensor.Attributes.GetItem(index);
        const bool choosesUnits
            = attribute->UnitsCount() >= 2 || attribute->Units.startsWith(QLatin1Char('@'));
        if (choosesUnits
            && (dynamic_cast<const TVariableAttribute *>(attribute)
                || dynamic_cast<const TRepBlockArrayAttribute *>(attribute)))
            Kzscript::RunMeasurementScript(
                Kzscript::UnitProcedureName(attribute->Handle, attribute->GetActiveUnits()),
                &device, sensor, true);
    }
}

void fitBlockArrays(TSensor &first, int count)
{
    for (int index = 0; index < first.Attributes.Count(); ++index) {
        if (auto *block = dynamic_cast<TRepBlockArrayAttribute *>(first.Attributes.GetItem(index)))
            block->SetDimension(count);
    }
}

TAddResult addToDevice(TDevice &device, const QString &file, int reps, const QString &displayName,
    const std::function<bool(TSensor &)> &accept)
{
    TAddResult result;
    if (reps <= 0)
        return result;
    TKzSession &kz = session();
    TAddingScope adding(reps, displayName);
    if (reps > 1) {
        int count = 0;
        QString type;
        // Also queues the start channels that the repetitions' requests take their channels from.
        result.refusal = CheckRoomForReps(device, Kzmisc::DataFilePath(file), reps, count, type);
        if (!result.refusal.isEmpty())
            return result;
    }
    TSensor *first = Kzscript::AddSensor(device, file);
    if (!first)
        return result;
    if (kz.CurrentProgram)
        kz.CurrentProgram->Modified = true;
    first->Device = &device;
    // The default outputs were labelled before the group had its copies, with the count the
    // file gives.
    const int labelledReps = first->Reps;
    first->Reps = reps;
    if (first->IsUserFile()) {
        QString error;
        const bool loaded = FollowRenames(*first, [&] {
            if (!first->LoadUserValues(error))
                return false;
            applySavedUnits(device, *first);
            return true;
        });
        // A custom sensor whose saved values are damaged is not the sensor its designer saved:
        // nothing of it is added.
        if (!loaded) {
            kz.ShowMessage(error, TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
            device.RemoveSensor(first);
            return result;
        }
    }
    if (accept && !accept(*first)) {
        device.RemoveSensor(first);
        return result;
    }
    result.sensor = first;
    result.added = 1;
    TKzHyperTerp &terp = kz.Interpreter();
    terp.RepParentSensor = first;
    for (int index = 2; index <= reps; ++index) {
        kz.KeyWords.RepIndex = index;
        terp.CurrentSensor = first;
        if (!first->AddRepetition())
            break;
        ++result.added;
    }
    // Removing a group takes Reps sensors from its first on: it must count the ones there are,
    // and the first sensor's block arrays hold a value for those only.
    first->Reps = result.added;
    if (result.added < reps)
        fitBlockArrays(*first, result.added);
    // A group's default outputs store all of it.
    if (first->Reps > 1 || labelledReps > 1) {
        for (const auto &output : first->Outputs)
            output->BuildFinalStorageLabels();
    }
    orderDataloggerSensors();
    kzPlugin::SetCurrentSensor(first);
    return result;
}

// An attached device is wired to the datalogger by its own definition file, added as a sensor of
// the datalogger, before its first sensor; when that sensor is not added the wiring goes again.
TAddResult addToUnwiredDevice(TMultiplexer &device, const QString &file, int reps,
    const QString &displayName, const std::function<bool(TSensor &)> &accept)
{
    TSensor *wiring = WireDevice(device, file);
    if (!wiring)
        return {};
    TAddResult result = addToDevice(device, file, reps, displayName, accept);
    if (!result.sensor)
        UnwireDevice(device);
    return result;
}

} // namespace

bool FollowRenames(TSensor &sensor, const std::function<bool()> &change)
{
    QStringList before;
    sensor.AddResultNames(before, false, true);
    if (!change())
        return false;
    QStringList after;
    sensor.AddResultNames(after, false, true);
    if (after != before)
        sensor.RefreshOutputs();
    return true;
}

QString CheckRoomForReps(
    TDevice &device, const QString &path, int reps, int &count, QString &typeName)
{
    // A sensor of an attached device may run short on the datalogger's channels: the refusal
    // names the device whose channels ran short. A refusal without one comes from a script with
    // no counted request: nothing limits how many of it fit.
    TDevice *shortOn = nullptr;
    if (device.CheckRoomForSensor(path, reps, count, typeName, &shortOn) || !shortOn)
        return {};
    const QString name = session().Interpreter().AddingSensorName;
    return kzmsg::FormatMessage(kzmsg::LoadMessage(79), name) + typeName
        + kzmsg::FormatMessage(kzmsg::LoadMessage(78), shortOn->Name) + QStringLiteral("\r\n(")
        + QString::number(count) + kzmsg::LoadMessage(162) + QString::number(reps)
        + kzmsg::LoadMessage(163);
}

TSensor *WireDevice(TMultiplexer &device, const QString &file)
{
    TKzSession &kz = session();
    TDatalogger *datalogger = kz.CurrentDatalogger;
    const QString path = Kzmisc::DataFilePath(file);
    const TIniFile header(path);
    const QString section = Kzmisc::HeaderSectionOf(path);
    const QString wiringFile = header.readString(section, QStringLiteral("MuxFile")).left(255);
    const QString deviceName = header.readString(section, QStringLiteral("Device")).left(255);
    if (!datalogger || wiringFile.isEmpty())
        return nullptr;
    const QString name = device.Name;
    TSensor *wiring = addToDevice(*datalogger, wiringFile, 1, deviceName, {}).sensor;
    if (!wiring)
        return nullptr;
    wiring->MuxToLogger = true;
    wiring->Device = &device;
    device.MuxToLoggerWiring = wiring;
    kz.DefinitionLoading = true;
    device.LoadDefinition(wiringFile);
    kz.DefinitionLoading = false;
    device.Name = name;
    device.Connected = true;
    device.Filename = wiringFile;
    return wiring;
}

void UnwireDevice(TMultiplexer &device)
{
    if (TDatalogger *datalogger = session().CurrentDatalogger;
        datalogger && device.MuxToLoggerWiring)
        datalogger->RemoveSensor(device.MuxToLoggerWiring);
    device.MuxToLoggerWiring = nullptr;
    device.Connected = false;
    device.Connectors.clear();
    device.Channels.clear();
    device.Filename.clear();
    device.DeviceID = 0;
}

TAddResult AddSensorFile(TDevice &device, const QString &file, int reps, const QString &displayName,
    const std::function<bool(TSensor &)> &accept)
{
    // A box of a script keeps the event loop turning: an addition arriving meanwhile would change
    // the model under the run.
    if (Kzscript::Busy()) {
        TAddResult refused;
        refused.refusal = QStringLiteral("The %1 cannot be added until the script that is running "
                                         "has ended.")
                              .arg(displayName);
        return refused;
    }
    const Kzscript::TBusyScope busy;
    auto *multiplexer = dynamic_cast<TMultiplexer *>(&device);
    TAddResult result = multiplexer && !multiplexer->Connected
        ? addToUnwiredDevice(*multiplexer, file, reps, displayName, accept)
        : addToDevice(device, file, reps, displayName, accept);
    TKzSession &kz = session();
    if (kz.CurrentProgram && kz.LoggerSupportsTarbasic())
        kz.CurrentProgram->TarbasicProgram.UpdateAliases();
    return result;
}

} // namespace SensorAdding
