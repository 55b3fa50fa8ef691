// The sensors page offers as many sensors of a group as its room check counts; the add must then
// grant that many, and refuse one more. A group on an attached device also takes terminals of the
// datalogger (an excitation its probes share), so the datalogger's own sensors limit it too.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"
#include "model/measurements/SensorAdding.h"

namespace library {
namespace {

struct TPlaced
{
    const char *file;
    int reps;
};

struct TRoomCase
{
    const char *model;
    // Sensors on the datalogger before the group comes.
    std::vector<TPlaced> before;
    const char *group;
    // The attached device the group goes on; empty for the datalogger.
    const char *device;
};

const TRoomCase roomCases[] = {
    // Each excitation output keeps a quarter for a multiplexer's probes: two of them.
    {"QL7X", {{"THERMPRB.KZS", 3}, {"THERMPRB.KZS", 3}}, "RX16THRM.KZS", "RX16"},
    {"QL7X", {}, "RX16THRM.KZS", "RX16"},
    {"QL7X", {{"LOADCELL.KZS", 1}, {"THERMPRB.KZS", 1}}, "RX16THRM.KZS", "RX16"},
    {"QL1 Series", {{"THERMPRB.KZS", 2}}, "RX16THRM.KZS", "RX16"},
    {"QL7X", {{"LOADCELL.KZS", 1}}, "THERMPRB.KZS", ""},
    {"QL7X", {{"SEVOLT.KZS", 3}}, "TCOUPLE.KZS", ""},
    {"QL2X", {}, "THERMPRB.KZS", ""},
    {"QL95X", {{"THERMPRB.KZS", 1}}, "THERMPRB.KZS", ""},
};

class RoomOffered : public LibraryFixture
{
protected:
    static TLibraryFile groupFile(const TRoomCase &c)
    {
        return {QLatin1String(c.group), {}, {}, QLatin1String(c.device), true};
    }

    // A new program with the case's sensors on the datalogger: the device the group goes on,
    // or none with why.
    TDevice *prepare(const TRoomCase &c, QString &why)
    {
        if (!NewProgram(QLatin1String(c.model))) {
            why = QStringLiteral("no new program");
            return nullptr;
        }
        for (const TPlaced &placed : c.before) {
            const TLibraryFile file {QLatin1String(placed.file), {}, {}, {}, true};
            if (!Add(*main->Session().CurrentDatalogger, file, placed.reps, why)) {
                why = QLatin1String(placed.file) + QStringLiteral(" before: ") + why;
                return nullptr;
            }
        }
        TDevice *device = DeviceFor(groupFile(c));
        if (!device)
            why = QStringLiteral("the device is not wired");
        return device;
    }

    // Empty when the room offered is the room the add grants, else what differs.
    QString Row(const TRoomCase &c)
    {
        QString why;
        TDevice *device = prepare(c, why);
        if (!device)
            return why;
        const TLibraryFile file = groupFile(c);
        const int offered = RoomFor(*device, file);
        if (offered < 1)
            return QStringLiteral("no room offered");
        if (!Add(*device, file, offered, why))
            return QStringLiteral("offered %1, then %2").arg(offered).arg(why);
        if (!(device = prepare(c, why)))
            return why;
        const SensorAdding::TAddResult more
            = SensorAdding::AddSensorFile(*device, file.file, offered + 1, QStringLiteral("Probe"));
        if (more.sensor)
            return QStringLiteral("offered %1, but %2 were added").arg(offered).arg(more.added);
        if (!more.refusal.contains(QLatin1String(" adjacent connections are available")))
            return QStringLiteral("offered %1, one more refused without saying the room: %2")
                .arg(offered)
                .arg(more.refusal + messages.join(QLatin1Char(' ')));
        return {};
    }
};

TEST_F(RoomOffered, AGroupOfferedNSensorsTakesNAndRefusesOneMore)
{
    QStringList failures;
    for (const TRoomCase &c : roomCases) {
        const QString fault = Row(c);
        if (!fault.isEmpty())
            failures << QStringLiteral("%1 on %2 after %3: %4")
                            .arg(QLatin1String(c.group), QLatin1String(c.model))
                            .arg(c.before.size())
                            .arg(fault);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace library
