#pragma once
// A piece of hardware of a program: the datalogger or a device attached to it. It holds the
// terminals and the channels its definition file lists, takes sensor wires onto them with their
// shares and namespaces and gives them back, and checks whether a sensor's connection requests
// still fit before the sensor is added.
#include "model/devices/Channel.h"
#include "model/devices/Connector.h"
#include "model/devices/IntegerQueue.h"
#include "model/program/Properties.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TSensor;

class TDevice
{
public:
    // FindChannelIndex for names that ask for nothing to be connected.
    enum { UnknownType = -1, DummyType = -2, DontCareType = -3 };

    TDevice();
    virtual ~TDevice();
    TDevice(const TDevice &) = delete;
    TDevice &operator=(const TDevice &) = delete;

    QList<TChannel> Channels;
    QList<TConnector> Connectors;
    quint16 DeviceID = 0;
    // The generated program's extension, with its ".".
    QString Extension;
    QString Filename;
    // The model name: the definition file's first line.
    QString Name;
    // On the datalogger, the id of the sensor being added.
    int NextSensorID = 0;
    // The sensors placed on the device, in the order added.
    std::vector<std::unique_ptr<TSensor>> Sensors;

    TSensor *FindSensor(int sensorId) const;
    // Entries made from output-table templates (".PLT") do not count.
    bool HasSensors() const;
    // Sensors of one file are numbered from 1 when there are two or more of them; the open
    // program's attached devices are numbered afterwards.
    void NumberSensorInstances();
    // Some sensor stores a labelled output of the table that is not "n/a" and whose attribute is
    // enabled or absent.
    bool TableHasOutputs(int tableNumber) const;

    // Reads the definition file (found by its name part); a missing file changes nothing.
    virtual void LoadDefinition(const QString &fileName);

    // The published properties of the device's class, stored in the program file.
    virtual const TPropertyTable &Properties() const;
    // The device under its element: its properties, then its channels, terminals and sensors.
    void SaveDeviceXml(QDomElement &element) const;
    // Appends what the element holds; false when a group it must have is missing.
    bool LoadDeviceXml(const QDomElement &element);
    // Joins the element attributes read from a file to their arrays again: a sensor's own
    // elements, and for the array of a repeated block the first matching element of each
    // repetition that follows it.
    void RelinkArrays();

    int FindChannelIndex(const QString &typeName) const;
    // True when a channel of the type and number has room for the share on every terminal; the
    // free share of the last terminal looked at comes back. A share of -1 checks nothing.
    bool ChannelHasRoom(int typeIndex, int channelNumber, double share, double &freeShare);
    // The first channel of the type with room for reps shares from the queued start on; 0 when
    // none has.
    int FindFreeChannel(int typeIndex, int reps, double share);
    // Puts the sensor's wires (at most five texts, "caption,colour" or a colour) on the terminals
    // of the channel; false, changing nothing, when the type has no channel of that number.
    bool Connect(int typeIndex, int channelNumber, const QString &handle, const QStringList &wires,
        int calledBy, const QString &gpLabel, int jumperId, double share);
    void DisconnectSensor(int sensorId);
    // Gives back everything the sensor holds: its flags, its terminals here and on the datalogger
    // and its input locations; then the sensor leaves the device and is freed.
    void RemoveSensor(TSensor *sensor);
    QString FindTerminalByJumper(int exceptTerminal, int jumperId) const;

    // The namespace of the connection request under way. Clearing it also gives back the claims
    // that checks made on terminals no wire uses.
    QString ConnectionNameSpace() const { return m_nameSpace; }
    void SetConnectionNameSpace(const QString &nameSpace) { m_nameSpace = nameSpace; }
    void ClearConnectionNameSpace();

    // Room for a sensor: how many of the file's sensors still fit (with needed 0) or whether
    // needed of them do; the start channels go into the start queue for FindFreeChannel. On an
    // attached device, what the file asks of the datalogger is counted, and queued, there.
    // limitedBy, when given, gets the device whose channels set the count (where needed of them
    // ran short, else where the fewest fit); none when the file makes no request the check counts.
    bool CheckRoomForSensor(const QString &sensorFile, int needed, int &count, QString &typeName,
        TDevice **limitedBy = nullptr);
    // How many requests of the type and share fit in one run of channels.
    int RoomCount(const QString &typeName, double share);
    int ModularRoomCount(const QString &typeName, bool spanAllowed, double share);
    // How many requests of the type and share fit on the one channel that takes the most, and the
    // first channel that takes needed of them (with needed 0, the one that takes the most).
    int OneChannelRoom(const QString &typeName, double share, int needed, int &start) const;
    // Where such a run starts; 0 when none holds needed requests.
    int FirstRunStart(int needed) const;
    int ModularRunStart(int needed) const;
    TIntegerQueue &StartQueue() { return m_startQueue; }

protected:
    // The lines of a definition file that hold terminals and those that hold channels.
    struct TSections
    {
        qsizetype terminalsBegin = 0;
        qsizetype terminalsEnd = 0;
        qsizetype channelsBegin = 0;
    };
    // The device's part of reading a definition file; its lines, none when it was not read.
    std::optional<QStringList> ReadDefinition(const QString &fileName);
    static TSections FindSections(const QStringList &lines);
    // Appends the terminals of the lines, numbering strips from the first number given.
    void ReadTerminals(
        const QStringList &lines, const TSections &sections, int firstStrip, int usedFor);
    // Appends the channels of one line to its type, made when new; the channel offset of a type
    // comes from offsetOf. The types "dummy" and "dont care" take nothing.
    void ReadChannelLine(const QString &line, int connectorOffset,
        const std::function<int(const QString &)> &offsetOf);
    // What definitions read now add to terminal indexes: the current datalogger's offset.
    static int CurrentConnectorOffset();

private:
    bool NameSpaceAllows(TConnector &terminal);
    // The room tables for channels 1 to 1000 of the type.
    void FillRoomTables(const QString &typeName, double share);

    QString m_nameSpace;
    TIntegerQueue m_startQueue;
    static constexpr int maxChannel = 1000;
    std::array<int, maxChannel + 1> m_roomCount {};
    std::array<int, maxChannel + 1> m_roomSlot {};
    std::array<bool, maxChannel + 1> m_runEnd {};
    struct TSlotRecord
    {
        QString card;
        int count = 0;
        int start = 0;
    };
    std::array<TSlotRecord, 13> m_slots {};
};
