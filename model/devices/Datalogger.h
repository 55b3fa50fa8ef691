#pragma once
// The datalogger of a program: a device with the model's properties from its definition file,
// the program flags, the cards of the modular datalogger and the devices attached to it.
#include "model/devices/Device.h"
#include "model/devices/Flag.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TMultiplexer;

class TDatalogger : public TDevice
{
public:
    TDatalogger();
    ~TDatalogger() override;
    static std::unique_ptr<TDatalogger> CreateFromFile(const QString &fileName);

    // One entry per occupied slot: card model, card short name, slot, card file.
    QStringList Cards;
    QString TarbasicPreComp;
    QString DisplayName;
    QString DownloadMsg;
    QString PelmicName;
    std::vector<std::unique_ptr<TFlag>> Flags;
    QString HighResolutionLabel;
    QString LowResolutionLabel;
    std::vector<std::unique_ptr<TMultiplexer>> Multiplexers;
    QString OutputIntervalUnits;
    double ScanRate = 10.0;
    QString ScanUnits = QStringLiteral("Seconds");
    int ScanUnitsIndex = 0;
    bool SupportsStar4 = false;
    bool SupportsTarbasic = false;
    bool SupportsSeconds = false;
    bool TableDriven = false;
    QString ValidOutputIntervals;
    QString ValidScanIntervals;
    bool Wireless = false;

    void LoadDefinition(const QString &fileName) override;

    const TPropertyTable &Properties() const override;
    // Adds the "datalogger" element: the device, its flags and its attached devices.
    void SaveToXml(QDomElement &parent) const;
    // Reads the "datalogger" element; false when a group it must have is missing. Each attached
    // device read takes a sensor id of the current datalogger, as every new one does.
    bool LoadFromXml(const QDomElement &element);

    TFlag *FindFlag(int number) const;
    // The first flag not used; a Tarbasic datalogger adds one when all are.
    TFlag *GetFreeFlag();
    TFlag *AddFlag();
    void ReleaseFlag(int number);
    void ReleaseSensorFlags(int sensorId);
    bool AnyFlagActive() const;
    // A Tarbasic datalogger drops the unused flags numbered 9 and up from the end of its list.
    void PruneFlags();

    // Appends the card file's terminals and channels, the channels continuing the numbering of
    // the datalogger's own of the same type. A file that cannot be read is reported; what was
    // read stays.
    void AddCard(
        const QString &cardModel, const QString &cardShortName, int slot, const QString &cardFile);
    QString GetCardModel(int slot) const;
    QString GetCardName(int slot) const;
    int ConnectorCount() const { return int(Connectors.size()); }
    // What terminal indexes read from definitions now add: the terminal count before the last
    // card.
    int ConnectorOffset() const { return m_connectorOffset; }

    // Called when a card marks the program modified.
    static inline std::function<void()> OnModified;

private:
    // The fields of the card entry of the slot; none for an empty slot.
    QStringList CardOfSlot(int slot) const;

    int m_connectorOffset = 0;
};
