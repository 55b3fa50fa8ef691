/*
 * Makes the calibration form on the first Execute, gives it the server connection and reuses it
 * afterwards.
 */
#include "app/calibration/CalibrationWizard.h"

#include "app/calibration/FormCal.h"

TCalibrationWizard::TCalibrationWizard(QObject *owner)
    : QObject(owner)
{
}

bool TCalibrationWizard::Supports(TDeviceTypeId type)
{
    return type == ldiQL95 || type == ldiQL85 || type == ldiQL60 || type == ldiQL80
        || type == ldiQL95X || type == ldiQL40;
}

// The form outlives the wizard only when its owner is gone too.
TCalibrationWizard::~TCalibrationWizard()
{
    // The pointer is null once the owner has deleted the form, so nothing is deleted twice.
    delete FCalWizard;
}

TFormCal *TCalibrationWizard::calWizard() const
{
    return FCalWizard;
}

void TCalibrationWizard::Execute(const QString &station)
{
    if (!FCalWizard) {
        FCalWizard = new TFormCal(qobject_cast<QWidget *>(parent()));
        FCalWizard->SetServerConn(ServerConnection);
    }
    // A form already showing is only raised; the station passed in is ignored then.
    if (FCalWizard->isVisible())
        FCalWizard->BringToFront();
    else
        FCalWizard->Execute(station);
}
