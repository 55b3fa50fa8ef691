#pragma once
// What a window places to offer the field calibration wizard: it makes the wizard's form on
// first use, owned by its own owner, and keeps it for the next use.
#include "messaging/wire/TessaroDevice.h"

#include <QObject>
#include <QPointer>

class TFormCal;
class TServerConnection;

class TCalibrationWizard : public QObject
{
    Q_OBJECT
public:
    explicit TCalibrationWizard(QObject *owner = nullptr);
    ~TCalibrationWizard() override;

    TServerConnection *ServerConnection = nullptr;

    // The dataloggers whose programs can calibrate their sensors with the wizard.
    static bool Supports(TDeviceTypeId type);

    // Brings the form to the front while it shows, else starts it for the station; the form
    // shows once the station's calibration file was found.
    void Execute(const QString &station);
    // None until the first Execute.
    TFormCal *calWizard() const;

private:
    QPointer<TFormCal> FCalWizard;
};
