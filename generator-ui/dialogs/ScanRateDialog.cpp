/*
 * Lets the user edit a number and its unit, and closes on OK only when the model's check accepts
 * the pair. Execute fills the fields and keeps the datalogger in m_datalogger while the modal
 * dialog runs, because OKBtnClick needs it for the check. OKBtnClick then either accepts, after
 * which Execute writes rate and unit back, or shows the reason and returns to the field.
 */
#include "generator-ui/dialogs/ScanRateDialog.h"

#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/scriptapi/KzSession.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

TScanRateDialog::TScanRateDialog(QWidget *parent)
    : TButtonDialog(QStringLiteral("ScanRateDialog"), QStringLiteral("Scan Interval"), 301, parent)
    , ScanRateSetting(new TOvcSimpleFieldX(this))
    , TimeUnits(new QComboBox(this))
{
    HelpBtn->setText(QStringLiteral("Help"));
    ScanRateSetting->setObjectName(QStringLiteral("ScanRateSetting"));
    ScanRateSetting->FieldKind = TOvcSimpleFieldX::RealField;
    ScanRateSetting->MaxLength = 8;
    ScanRateSetting->setProperty("Tag", 10);
    TimeUnits->setObjectName(QStringLiteral("TimeUnits"));
    auto *group = new QGroupBox(QStringLiteral("Scan Interval"), this);
    auto *row = new QHBoxLayout(group);
    row->addWidget(ScanRateSetting);
    row->addWidget(TimeUnits, 1);
    Content->addWidget(group);
    // OK closes only once the check has passed.
    OKBtn->disconnect(this);
    connect(OKBtn, &QPushButton::clicked, this, &TScanRateDialog::OKBtnClick);
}

bool TScanRateDialog::Execute(double &scanRate, TDatalogger *datalogger)
{
    m_datalogger = datalogger;
    ScanRateSetting->setText(QString::number(scanRate));
    TimeUnits->clear();
    if (datalogger) {
        TimeUnits->addItems(datalogger->ScanUnits.split(QLatin1Char(',')));
        // A stored index outside the list is pulled to its nearest end: with three units, 5
        // selects index 2. Splitting even an empty text gives one entry, so the upper bound is at
        // least 0.
        TimeUnits->setCurrentIndex(
            std::clamp(datalogger->ScanUnitsIndex, 0, TimeUnits->count() - 1));
    } else {
        TimeUnits->addItem(QStringLiteral("Seconds"));
    }
    ScanRateSetting->setFocus();
    ScanRateSetting->selectAll();
    const bool accepted = ExecuteWithOwnerFont();
    if (accepted) {
        // Spaces are dropped first, so "1 0" reads as 10; the decimal sign is the point, whatever
        // the locale.
        scanRate = QString(ScanRateSetting->text()).remove(QLatin1Char(' ')).toDouble();
        if (datalogger)
            datalogger->ScanUnitsIndex = TimeUnits->currentIndex();
    }
    // The pointer is only borrowed for this call.
    m_datalogger = nullptr;
    return accepted;
}

void TScanRateDialog::OKBtnClick()
{
    // The check takes a reference, so a default datalogger stands in when there is none.
    const TDatalogger none;
    QString lowest;
    QString highest;
    const int result = Kzmisc::ValidateScanInterval(ScanRateSetting->text(),
        TimeUnits->currentIndex(), m_datalogger ? *m_datalogger : none, lowest, highest);
    if (result == 0) {
        accept();
        return;
    }
    QString text = kzmsg::LoadMessage(result);
    if (result == 144) {
        // Each pass works on the text the last one returned, so the order of the three values
        // matters.
        for (const QString &value : {TimeUnits->currentText(), lowest, highest})
            text = kzmsg::FormatMessage(text, value);
    }
    TMessageBox::messageBox(this, text, QString::fromLatin1(TKzSession::ApplicationTitle),
        TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
    ScanRateSetting->setFocus();
    ScanRateSetting->selectAll();
}
