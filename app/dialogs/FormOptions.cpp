/*
 * Holds the options directly in its widgets: the setters fill them and the getters read them, with
 * no second copy. Cancel therefore does not undo what the user changed, and the caller has to look
 * at the dialog's result before taking values back. The interval picker follows the interval check
 * box through setupForm, which runs on a click, in the setter and whenever the dialog is shown.
 */
#include "app/dialogs/FormOptions.h"

#include "controls/StringLoader.h"
#include "controls/VmrIntervalPicker.h"
#include "tools/NamedWidgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFormOptions::TFormOptions(QWidget *parent)
    : QDialog(parent)
    , cbConnection(named(new QCheckBox(QStringLiteral("After Connection")), "cbConnection"))
    , cbProgramSend(named(new QCheckBox(QStringLiteral("After Program Send")), "cbProgramSend"))
    , cbInterval(named(new QCheckBox(QStringLiteral("On Interval")), "cbInterval"))
    , ipStatus(named(new TVmrIntervalPicker, "ipStatus"))
    , cbHints(named(new QCheckBox(QStringLiteral("Show Hints")), "cbHints"))
{
    setObjectName(QStringLiteral("FormOptions"));
    setWindowTitle(QStringLiteral("Options"));
    ipStatus->setMaxTimeUnit(tuMinute);
    ipStatus->setMinTimeUnit(tuSecond);
    ipStatus->setCurrTimeUnit(tuSecond);
    // The limit is in milliseconds: 59 minutes (3540000) plus 59 seconds (59000), the largest
    // value that minutes and seconds can show without an hour.
    ipStatus->maxInterval().SetIntervalWithoutEvent(3599000);
    // Indexed by the value of the time unit, so the order here has to follow TTimeUnit from
    // tuMillisecond to tuDay.
    const char *captions[] = {"ms", "s", "m", "h", "d"};
    for (int unit = tuMillisecond; unit <= tuDay; ++unit)
        ipStatus->setCaptions(TTimeUnit(unit), QLatin1String(captions[unit]));
    ipStatus->setWrap(true);
    ipStatus->setLeadingZeros(true);

    auto *status = named(
        new QGroupBox(QStringLiteral("Automatically Check Datalogger Status")), "GroupStatus");
    auto *checks = new QVBoxLayout(status);
    checks->addWidget(cbConnection);
    checks->addWidget(cbProgramSend);
    auto *interval = new QHBoxLayout;
    interval->addWidget(cbInterval);
    interval->addWidget(ipStatus);
    interval->addStretch(1);
    checks->addLayout(interval);
    auto *misc = named(new QGroupBox(QStringLiteral("Miscellaneous")), "GroupMiscellaneous");
    (new QVBoxLayout(misc))->addWidget(cbHints);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(misc);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Qt emits clicked for the user's action but not for setChecked, which is why
    // SetStatusOnInterval calls setupForm itself.
    connect(cbInterval, &QCheckBox::clicked, this, &TFormOptions::setupForm);
    fillForm(this);
}

void TFormOptions::showEvent(QShowEvent *event)
{
    // The check box is public and may have been set without the setter, so the picker is matched
    // to it once more before the dialog appears.
    setupForm();
    QDialog::showEvent(event);
}

void TFormOptions::setupForm()
{
    ipStatus->setEnabled(cbInterval->isChecked());
}

bool TFormOptions::getStatusOnConnect() const
{
    return cbConnection->isChecked();
}

void TFormOptions::SetStatusOnConnect(bool value)
{
    cbConnection->setChecked(value);
}

bool TFormOptions::getStatusOnProgram() const
{
    return cbProgramSend->isChecked();
}

void TFormOptions::SetStatusOnProgram(bool value)
{
    cbProgramSend->setChecked(value);
}

bool TFormOptions::getStatusOnInterval() const
{
    return cbInterval->isChecked();
}

void TFormOptions::SetStatusOnInterval(bool value)
{
    cbInterval->setChecked(value);
    setupForm();
}

quint32 TFormOptions::getStatusInterval() const
{
    // Does not look at the check box, so a caller has to ask getStatusOnInterval whether the
    // interval applies. The maximum of 3599000 set in the constructor fits easily in 32 bits.
    return quint32(ipStatus->getInterval());
}

void TFormOptions::SetStatusInterval(quint32 value)
{
    ipStatus->setInterval(value);
}

bool TFormOptions::getDoShowHints() const
{
    return cbHints->isChecked();
}

void TFormOptions::setDoShowHints(bool value)
{
    cbHints->setChecked(value);
}
