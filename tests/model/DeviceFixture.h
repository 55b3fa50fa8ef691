#pragma once
// A session with small definition files of the test's own: a datalogger, a device, cards and
// sensor files whose allocate procedures ask for connections.
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "tests/model/SessionFixture.h"

class DeviceFixture : public SessionFixture
{
protected:
    void SetUp() override { start(); }
    void TearDown() override
    {
        if (session)
            session->CurrentDatalogger = nullptr;
    }

    // A device of single-terminal "SE" channels 1 to count.
    std::unique_ptr<TDevice> singleEnded(int count)
    {
        QStringList terminals;
        QStringList channels;
        for (int n = 1; n <= count; ++n) {
            terminals << QStringLiteral("T%1").arg(n);
            channels << QStringLiteral("%1,1,%2,%1").arg(n).arg(n - 1);
        }
        writeDefinition(QStringLiteral("Strip.MUX"),
            {QStringLiteral("Strip"), QStringLiteral("PhysicalsBegin"), terminals.join(','),
                QStringLiteral("PHYSICALSEND"), "SE," + channels.join('|')});
        auto device = std::make_unique<TMultiplexer>(QString());
        device->LoadDefinition(QStringLiteral("Strip.MUX"));
        return device;
    }

    // Connects for the sensor, its id taken as a datalogger would hand it out.
    static bool connect(TDevice &device, const char *type, int channel, double share, int sensorId,
        const QStringList &wires = {QStringLiteral("Black")})
    {
        device.NextSensorID = sensorId;
        return device.Connect(device.FindChannelIndex(QLatin1String(type)), channel, QString(),
            wires, 100, QString(), 0, share);
    }

    // What the device's start queue holds, in order; it is empty afterwards.
    static QList<int> drain(TDevice &device)
    {
        QList<int> values;
        for (int value = device.StartQueue().Pop(); value; value = device.StartQueue().Pop())
            values << value;
        return values;
    }

    // A sensor file whose allocate procedure holds the lines.
    QString sensorFile(const QString &name, const QStringList &allocate)
    {
        const QString path = programFolder() + name;
        writeFile(path,
            QStringList({QStringLiteral("[SensorFile]"), QStringLiteral("LongName=Probe"),
                QStringLiteral("Procedure Other"),
                QStringLiteral("  ReqConnection(\"NONE\", \"x\", \"Red\")"),
                QStringLiteral("EndProc"), QStringLiteral("Procedure Allocate")})
                + allocate + QStringList({QStringLiteral("EndProc")}));
        return path;
    }
};
