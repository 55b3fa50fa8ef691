#pragma once
// What the script routines ask of the sensor editor while it shows a sensor: its fields are then
// the ones to enable, and it knows which one the user changed last. The editor lends itself to
// the session for as long as it shows (TKzSession::SensorEditor).
#include <QString>

class TKzSensorEditor
{
public:
    virtual ~TKzSensorEditor() = default;

    // Enables or disables the editor's field of the attribute with that handle; nothing when it
    // shows no such field.
    virtual void EnableAttribute(const QString &handle, bool enabled) = 0;
    // The handle of the field the user changed last.
    virtual QString GetLastChangedHandle() const = 0;
};
