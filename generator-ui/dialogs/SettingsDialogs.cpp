/*
 * Edits two whole-number settings, one as typed digits and one as a choice of four buttons. Both
 * Execute methods load the caller's value into the controls, run the dialog and write back only
 * after OK, so Cancel leaves the caller's variable as it was.
 */
#include "generator-ui/dialogs/SettingsDialogs.h"

#include "generator-ui/dialogs/IntegerValidator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TDataloggerID::TDataloggerID(QWidget *parent)
    : TButtonDialog(
        QStringLiteral("DataloggerID"), QStringLiteral("Set Datalogger ID"), 303, parent)
    , IDField(new QLineEdit(this))
{
    Content->addWidget(new QLabel(
        QStringLiteral("If the ID is zero then the datalogger ID will not be changed."), this));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("DataloggerID:"), this));
    IDField->setObjectName(QStringLiteral("IDField"));
    // The sign counts as a character, so typing reaches from -999 to 9999, inside the validator's
    // range.
    IDField->setMaxLength(4);
    IDField->setValidator(new TIntegerValidator(-32768, 32767, this));
    row->addWidget(IDField);
    row->addStretch(1);
    Content->addLayout(row);
}

bool TDataloggerID::Execute(int &id)
{
    IDField->setText(QString::number(id));
    if (!ExecuteWithOwnerFont())
        return false;
    // Text that is no number, such as a lone minus sign, gives 0 here.
    id = IDField->text().trimmed().toInt();
    return true;
}

TPowerUpdlg::TPowerUpdlg(QWidget *parent)
    : TButtonDialog(
        QStringLiteral("PowerUpdlg"), QStringLiteral("Select Power-Up Settings"), 304, parent)
{
    // The order is the meaning of the value: the text at index 2 belongs to value 2.
    const char *texts[] = {
        "Clear Ports, Flags, User Timer, Input storage, and Intermediate storage",
        "Clear Intermediate storage only",
        "Retain Ports, Flags, User Timer, Input storage, and Intermediate storage",
        "Do not change current datalogger Power-Up settings",
    };
    for (size_t index = 0; index < Choices.size(); ++index) {
        Choices[index] = new QRadioButton(QLatin1String(texts[index]), this);
        Choices[index]->setObjectName(QStringLiteral("Choice%1").arg(index));
        Content->addWidget(Choices[index]);
    }
}

bool TPowerUpdlg::Execute(int &value)
{
    // Radio buttons of one parent exclude each other, so none can be cleared alone.
    for (QRadioButton *choice : Choices)
        choice->setAutoExclusive(false);
    for (size_t index = 0; index < Choices.size(); ++index)
        Choices[index]->setChecked(int(index) == value);
    // Exclusion must be back before the dialog shows, so that the user can select only one button.
    for (QRadioButton *choice : Choices)
        choice->setAutoExclusive(true);
    if (!ExecuteWithOwnerFont())
        return false;
    // 3 stands for the fourth button and for no selection alike: a value of 7 selects nothing, and
    // OK without a choice returns 3.
    value = 3;
    for (int index = 0; index < 3; ++index) {
        if (Choices[index]->isChecked())
            value = index;
    }
    return true;
}
