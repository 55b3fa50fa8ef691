/*
 * Gathers the questions and refusals that precede adding a sensor file. Each function can be
 * called by itself, and nothing is kept between calls; the device and the file name are passed in
 * each time. Message texts come from kzmsg or from the room check and are shown through the
 * session.
 */
#include "generator-ui/sensors/Kzsmux.h"

#include "generator-ui/sensors/GetReps.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Device.h"
#include "model/measurements/SensorAdding.h"
#include "model/scriptapi/KzSession.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace kzsmux {

namespace {

constexpr int unlimitedReps = 99;

void inform(const QString &text)
{
    TKzSession::Instance().ShowMessage(text, TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
}

} // namespace

bool CanAddSensorFile(TDevice &device, const QString &fileName)
{
    // A path that ends in a separator, such as "a/", stops here, before the file is looked up.
    if (QFileInfo(fileName).fileName().isEmpty())
        return false;
    const QString path = Kzmisc::DataFilePath(fileName);
    if (!QFileInfo::exists(path)) {
        inform(kzmsg::LoadMessage(14) + QDir::toNativeSeparators(path));
        return false;
    }
    if (Kzmisc::IsExclusiveFile(fileName) && device.HasSensors()) {
        inform(kzmsg::LoadMessage(58));
        return false;
    }
    return true;
}

int AskSensorReps(
    const QString &fileName, const QString &sensorName, int initial, int maximum, bool roomKnown)
{
    bool enabled = false;
    // No dialog appears for a file without repeats. The answer is then 1, because 0 means the user
    // cancelled.
    if (Kzmisc::ReadRepsSettings(fileName, enabled) <= 0 || !enabled)
        return 1;
    // A script that counts no connection leaves no room to go by: without a limit, OK would
    // otherwise add nothing.
    TGetReps dialog(QApplication::activeWindow());
    return dialog.Execute(TGetReps::Sensors, sensorName, roomKnown ? maximum : unlimitedReps,
        roomKnown ? initial : 1, roomKnown);
}

bool ConfirmRoomForReps(
    TDevice &device, const QString &fileName, int reps, int &count, QString &typeName)
{
    // An empty text means the sensors fit; any other text is the message to show.
    const QString refusal = SensorAdding::CheckRoomForReps(device, fileName, reps, count, typeName);
    if (refusal.isEmpty())
        return true;
    inform(refusal);
    return false;
}

} // namespace kzsmux
