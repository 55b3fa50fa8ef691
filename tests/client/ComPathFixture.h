#pragma once
// The communication path builder at work on the stand-in server: a network map component, a
// device settings component and the manipulator on the one server connection, with helpers that
// build a station's path and wait until the components show what the server keeps.
#include "StandInFixture.h"

#include "client/compath/NetMapManipulator.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"

#include <ostream>

inline std::ostream &operator<<(std::ostream &os, const TComPath &path)
{
    QStringList dialStrings;
    for (int i = 0; i < path.DialStrList.Count(); ++i)
        dialStrings << QStringLiteral("%1/%2")
                           .arg(path.DialStrList.Strings(i))
                           .arg(path.DialStrList.GetDelay(i));
    os << QStringLiteral(
        "{%1 type %2 com %3 port %4 baud %5 zv %6 sec %7 extra %8 online %9 policy %10 tapi %11 "
        "phone %12 usedial %13 country %14/%15 area %16 dial [%17] modem %18 phoneextra %19 "
        "ip %20 mx4 %21 rw7 %22/%23/%24 rf [%25] rfuse %26%27%28 delay %29 router %30/%31}")
              .arg(path.StationName)
              .arg(int(path.StationType))
              .arg(int(path.ComType))
              .arg(path.ComPort)
              .arg(path.BaudRate)
              .arg(path.ZorvikID)
              .arg(path.SecurityCode)
              .arg(path.ExtraResponseTime)
              .arg(path.MaxTimeOnline)
              .arg(path.TableDefsPolicy)
              .arg(path.TapiLine)
              .arg(path.PhoneNum)
              .arg(path.UseTapiDialing)
              .arg(path.TapiCountry.countryCode)
              .arg(path.TapiCountry.countryName)
              .arg(path.TapiAreaCode)
              .arg(dialStrings.join(','))
              .arg(path.Modem)
              .arg(path.PhoneExtraRespTime)
              .arg(path.IPAddress)
              .arg(path.MX4Address)
              .arg(path.RW7NetworkID)
              .arg(path.RW7RadioID)
              .arg(int(path.RW7AttentionChar))
              .arg(path.RFRepeaterList.join(','))
              .arg(path.RFUseF)
              .arg(path.RFUseU)
              .arg(path.RFUseW)
              .arg(path.delayCommsAfterOpen)
              .arg(path.UseZVRouter)
              .arg(path.ZVRouterID)
              .toStdString();
    return os;
}

enum class Packet { None, Port, Router };

inline const QList<TComType> kBuildable
    = {ctDirect, ctIP, ctRW2, ctRW7, ctPhoneModem, ctPhoneToRW2, ctTAPI, ctTAPIToRW2, ctMx4};

inline bool hasComPort(TComType type)
{
    return type == ctDirect || type == ctShortHaul || type == ctRW2 || type == ctRW7
        || type == ctPhoneModem || type == ctPhoneToRW2 || type == ctPhoneToRW7 || type == ctMx4;
}

// A path of the type whose every value depends on the seed, so a change changes them all.
inline TComPath pathFor(TComType type, Packet packet, int seed, const TComPath &defaults)
{
    TComPath path = defaults;
    path.ComType = type;
    path.StationType = packet == Packet::None ? ldiQL95 : ldiQL60;
    path.SecurityCode = seed ? QStringLiteral("4321") : QStringLiteral("1234");
    path.BaudRate = seed ? 9600 : 38400;
    path.ExtraResponseTime = 2500 + 1000 * seed;
    path.MaxTimeOnline = 600000 * (seed + 1);
    path.TableDefsPolicy = seed ? 3 : 1;
    if (packet != Packet::None)
        path.ZorvikID = 20 + seed;
    if (hasComPort(type)) {
        path.ComPort = seed ? QStringLiteral("ttyS3") : QStringLiteral("ttyS2");
        path.delayCommsAfterOpen = 100 * (seed + 1);
    }
    switch (type) {
    case ctIP:
        path.IPAddress = QStringLiteral("198.51.100.%1:6785").arg(7 + seed);
        break;
    case ctRW7:
    case ctPhoneToRW7:
    case ctTAPIToRW7:
        path.RW7NetworkID = 3 + seed;
        path.RW7RadioID = 300 + seed;
        break;
    case ctMx4:
        path.MX4Address = 12 + seed;
        break;
    default:
        break;
    }
    if (type == ctRW2 || type == ctPhoneToRW2 || type == ctTAPIToRW2)
        path.RFRepeaterList = seed ? QStringList {"9"} : QStringList {"5", "7"};
    if (type == ctPhoneModem || type == ctPhoneToRW2 || type == ctPhoneToRW7) {
        path.Modem = seed ? QStringLiteral("Hayes 33600") : QStringLiteral("Hayes 56000");
        path.PhoneNum = QStringLiteral("555010%1").arg(seed);
        path.PhoneExtraRespTime = 2000 + seed;
    }
    if (type == ctTAPI || type == ctTAPIToRW2 || type == ctTAPIToRW7) {
        path.TapiLine = seed ? QStringLiteral("Line B") : QStringLiteral("Line A");
        path.PhoneNum = QStringLiteral("555019%1").arg(seed);
        path.UseTapiDialing = seed == 0;
        path.TapiCountry
            = {49u + seed, seed ? QStringLiteral("Austria") : QStringLiteral("Germany")};
        path.TapiAreaCode = QStringLiteral("08%1").arg(seed);
        path.PhoneExtraRespTime = 1500 + seed;
    }
    if (packet == Packet::Router) {
        path.UseZVRouter = true;
        path.ZVRouterID = 7 + seed;
    }
    return path;
}

// What the server gives back for the fields the builder does not write (their own table below):
// the phone remote's dial strings become the one number, the radio's attention character stays
// the server's, and a logger outside the packet network has no packet address. The types that
// read back as another are left to their callers.
inline TComPath readBackOf(const TComPath &built)
{
    TComPath path = built;
    if (built.ComType == ctPhoneModem || built.ComType == ctPhoneToRW2
        || built.ComType == ctPhoneToRW7) {
        path.DialStrList.Clear();
        path.DialStrList.Add(built.PhoneNum, 0);
    }
    if (built.ComType == ctRW7 || built.ComType == ctPhoneToRW7 || built.ComType == ctTAPIToRW7)
        path.RW7AttentionChar = ' ';
    if (!TTessaroDevice::IsZorvikLogger(built.StationType))
        path.ZorvikID = 0;
    return path;
}

class ComPathFixture : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        manipulator.SetVmrNetworkMap(&map);
        manipulator.SetDeviceSettings(&settings);
        manipulator.OnUpdated = [this](QObject *) {
            log.append(QStringLiteral("updated %1").arg(int(manipulator.ComPathTask())));
        };
        manipulator.OnUpdateFailed = [this](QObject *) {
            log.append(QStringLiteral("failed %1").arg(int(manipulator.ComPathTask())));
        };
        map.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("map error %1 %2").arg(code).arg(text));
        };
        map.SetServerConnection(&*connection);
        settings.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitFor([this] { return map.DeviceRelationMap() && settled(); }));
    }

    void TearDown() override
    {
        manipulator.SetVmrNetworkMap(nullptr);
        manipulator.SetDeviceSettings(nullptr);
        map.SetServerConnection(nullptr);
        settings.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // The map is in and every device of it has its settings.
    bool settled() const
    {
        const TNetmapDeviceList *devices = map.DeviceList();
        if (!devices || map.Applying())
            return false;
        for (int i = 0; i < devices->Count(); ++i)
            if (!settings.IsUpToDate(devices->GetItem(i)->name))
                return false;
        return true;
    }

    // Runs one task on the station with the path as the change makes it; true once OnUpdated
    // has reported it.
    testing::AssertionResult run(const QString &station, TComPathTask task,
        const std::function<void(TComPath &)> &change = nullptr)
    {
        log.clear();
        manipulator.BeginUpdate(station, task);
        if (change)
            change(manipulator.ComPath());
        const TComPathTask begun = manipulator.ComPathTask();
        manipulator.EndUpdate();
        return waitForLog(QStringLiteral("updated %1").arg(int(begun)));
    }

    // Waits until the components read the station's path as expected.
    testing::AssertionResult readsBack(const TComPath &expected)
    {
        TComPath read;
        const auto same = [&] {
            read = defaults();
            manipulator.getTessaroComPath(expected.StationName, read);
            return settled() && read == expected;
        };
        if (waitFor(same))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "read " << read << "\nexpected " << expected;
    }

    // Adds the station with the path the shape gives and waits until it reads back.
    testing::AssertionResult build(const QString &station, TComType type, Packet packet,
        const std::function<void(TComPath &)> &shape = nullptr)
    {
        testing::AssertionResult added = run(station, cpAdd, [&](TComPath &path) {
            path = pathFor(type, packet, 0, defaults());
            path.StationName = station;
            if (shape)
                shape(path);
        });
        if (!added)
            return added;
        return readsBack(readBackOf(manipulator.ComPath()));
    }

    // The record a new manipulator starts from.
    static TComPath defaults()
    {
        TNetMapManipulator fresh;
        return fresh.ComPath();
    }

    static QString deviceText(const commserver::TSimDevice &device)
    {
        return QStringLiteral("%1:%2:%3").arg(device.name).arg(int(device.type)).arg(device.level);
    }

    // The server's map, one device a line.
    QStringList serverDevices()
    {
        QStringList devices;
        const commserver::TSimNetwork network = server.state().network();
        for (const commserver::TSimDevice &device : network.devices())
            devices << deviceText(device);
        return devices;
    }

    TVmrNetworkMap map;
    TDeviceSettings settings;
    TNetMapManipulator manipulator;
};
