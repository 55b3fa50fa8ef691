#pragma once
// One entry the user placed on the datalogger or on a device: a measured sensor, a calculation
// or control entry, a user sensor, a device entry or an output-table entry. It is read from its
// definition file's header, gets its attributes from the file's "allocate" run and owns the
// outputs that store its results.
#include "model/measurements/Measurement.h"

#include <memory>
#include <vector>

class TDevice;
class TOutput;

class TSensor : public TMeasurementBase
{
public:
    // A blank sensor, as the program file reader fills it.
    TSensor();
    // From the header of the definition file; the id is the caller's. A file that is missing
    // leaves the names of the user-entered calculation; running its script reports it.
    TSensor(const QString &fileName, int sensorId);
    ~TSensor() override;

    const TPropertyTable &Properties() const override;

    int Category = 0;
    quint16 ConnectedToID = 0;
    bool Duplicate = false;
    bool Exclusive = false;
    QString MuxFile;
    bool MuxToLogger = false;
    int Reps = 1;
    int SensorID = 0;
    bool SpanCards = false;
    std::vector<std::unique_ptr<TOutput>> Outputs;
    int ParentSensorID = -1;

    // Not stored: the device that holds the sensor, the header's datalogger list, the number
    // among sensors of the same file (0 when not numbered) and whether repetitions may be set.
    TDevice *Device = nullptr;
    QString DataLoggers;
    int InstanceNumber = 0;
    bool UserRepsEnabled = false;

    void SetConnectedToID(quint16 id) { ConnectedToID = id; }

    bool HasTypeTag(int tag) const;
    bool HasConnections() const;
    bool HasParentConnection() const;
    int CountWires() const;
    bool UsesFlags() const;
    bool HasStar4() const;
    bool HasResults() const;
    void AddResultNames(QStringList &list, bool withSilent, bool withDisabled) const;
    bool HasVisibleFields() const;
    // Reference fields and calculation lines that name the old name name the new one.
    void RenameReference(const QString &oldName, const QString &newName);
    bool IsDefaultOutputTable() const;
    bool IsOutputTable() const;
    bool IsUserCalculation() const;
    bool IsControl() const;
    bool IsDeviceEntry() const;
    QString GetInstanceText() const;
    QString GetInstanceSuffix() const;

    // Gives back the input locations of the results; the user-entered calculation deletes them
    // even while others hold them.
    void ReleaseInputLocations();
    // The calculation lines become these, the empty ones left out; the input locations that
    // only the former lines named go with them, as do the check's temporaries.
    void SetExpressionLines(const QStringList &lines);
    // The calculation lines, in order.
    QStringList ExpressionLines() const;
    // The results the calculation starting on the line at the index writes, read as the
    // generator reads the lines: none for a remark, a line of a condition block, a line that goes
    // on with the calculation before it (which ends in "_"), and any other attribute.
    QStringList CalculationResultsAt(int index) const;
    // A repetition added to the same device, or none when there is no device or its "allocate"
    // fails.
    TSensor *AddRepetition();
    // Brings the outputs' measurement names up to date and labels again those whose name changed.
    // With the names of the group the sensor heads changed, also those that store the whole group:
    // their labels name each sensor of it.
    void RefreshOutputs(bool groupRenamed = false);

    void LoadFromXml(const QDomElement &element) override;
    // Adds the "sensor" element to the parent.
    QDomElement SaveSensorXml(QDomElement &parent) const;

protected:
    bool UserRepsEnabledForFile() const override { return UserRepsEnabled; }
};
