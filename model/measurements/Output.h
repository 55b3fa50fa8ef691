#pragma once
// One result of a sensor stored in one output table with one processing: read from an output
// definition file, tied to its sensor and to the attribute whose value it stores, with the
// final-storage labels its script makes.
#include "model/measurements/Measurement.h"

class TSensor;

class TOutput : public TMeasurementBase
{
public:
    enum : int { LowResolution = 45, HighResolution = 43 };

    // A blank output, as the program file reader fills it.
    TOutput();
    // From the ".OUT" file; a missing file leaves only its full path, and running its script
    // reports it.
    TOutput(const QString &fileName, TSensor *parentSensor, TAttribute *parentAttribute,
        int tableNumber);
    ~TOutput() override;

    const TPropertyTable &Properties() const override;

    bool Automatic = false;
    bool IsDefaultOutput = false;
    QString Measurement;
    int OutputID = -1;
    QString OutputFileVersion;
    QStringList OutputLabels;
    QString parentAttributeHandle;
    int ParentSensorID = 0;
    int Resolution = LowResolution;
    bool FSLabelChanged = false;
    int TableNumber = -1;
    // Cleared by the outputs page for outputs not accepted yet.
    bool Accepted = true;

    TAttribute *ParentAttribute() const { return m_parentAttribute; }
    void SetParentAttribute(TAttribute *attribute);
    TSensor *ParentSensor() const { return m_parentSensor; }
    void SetParentSensor(TSensor *sensor) { m_parentSensor = sensor; }

    bool HasEditableAttributes() const;
    QString GetResolutionLabel() const;
    bool IsParentAttributeEnabled() const;
    // How many results the output stores: a default output of a group of repetitions stores
    // every repetition's, since the copies get no default outputs of their own; any other output
    // stores its own result.
    int StoredReps() const;
    // Runs the file's "GenerateFSLabels" with this output current and "_REPS_" its StoredReps.
    void BuildFinalStorageLabels();

    void LoadFromXml(const QDomElement &element) override;
    // Adds the "output" element to the parent.
    QDomElement SaveOutputXml(QDomElement &parent) const;

private:
    TAttribute *m_parentAttribute = nullptr;
    TSensor *m_parentSensor = nullptr;
};
