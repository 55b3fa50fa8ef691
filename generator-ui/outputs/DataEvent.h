#pragma once
// The two dialogs behind the outputs page's advanced "Set" buttons. "Data Event" edits an output
// table's data event: records stored around a trigger on a measurement or a flag, with an optional
// stop trigger, kept as one text of nine comma-separated fields. "Options" edits the table's
// behaviour when full, its filemark flag and the flag it sets when full.
#include "generator-ui/dialogs/DialogButtons.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class TDatalogger;
class TOvcSimpleFieldX;

class TDataEvent : public TButtonDialog
{
public:
    // The trigger lists offer the measurements, then every flag of the datalogger.
    TDataEvent(
        const QStringList &measurements, const TDatalogger &datalogger, QWidget *parent = nullptr);

    // True after OK, with the description rewritten from the dialog, each step of it cut to
    // maximumLength; false after Cancel, the description unchanged.
    bool Execute(QString &description, int maximumLength);

    TOvcSimpleFieldX *Before;
    TOvcSimpleFieldX *After;
    QLabel *lblTrigger;
    QComboBox *TriggerMeasurementField;
    QComboBox *TriggerConditionField;
    TOvcSimpleFieldX *TriggerValue;
    QCheckBox *OptionalStopTrigger;
    QComboBox *StopMeasurementField;
    QComboBox *StopConditionField;
    TOvcSimpleFieldX *StopValue;
    QLabel *lblTotal;
    QLabel *FeedBack;

    // Shows the totals of the records the event stores.
    void UpdateTotals();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Load(const QString &description);
    QString Description(int maximumLength) const;
    void SelectFromDescription(const QString &description);
    void ResetSelections();
    void UpdateStopControls();
    // A flag offers only "high" and "low", and its value means nothing.
    void FillConditions(
        const QComboBox *measurement, QComboBox *condition, TOvcSimpleFieldX *value);
    void ArrangeControls();

    QStringList m_measurements;
};

class TTableOptions : public TButtonDialog
{
public:
    explicit TTableOptions(const TDatalogger &datalogger, QWidget *parent = nullptr);

    // After OK the three values are replaced; after Cancel they stay as they were. The filemark
    // and the set flag are flag numbers, as the output scripts read them; 0 is none. The lists
    // offer the free flags and the flag chosen before.
    bool Execute(int &behaviour, int &fileMark, int &setFlag);

    QLabel *lblBehavior;
    QComboBox *TableBehaviorCombo;
    QCheckBox *StoreFilemarkCheckBox;
    QComboBox *StoreFilemarkCombo;
    QCheckBox *SetCheckBox;
    QComboBox *SetCombo;

private:
    void UpdateControls();

    const TDatalogger &m_datalogger;
};

namespace kzDataEvent {

// The description of a new table: nothing before, after or between triggers.
inline constexpr const char *newDescription = "0,?,=,0,?,=,0,0,0";
// Field n from 1 of a description. Empty fields are not counted, so the ones after them are read
// one place early, as the stored descriptions have always been read.
QString Field(const QString &description, int n);
// "Flag " and the number of each flag of the datalogger, in the datalogger's order.
QStringList FlagNames(const TDatalogger &datalogger);
// A control that takes part only while its box is checked: enabled with black text, or disabled
// with grey text.
void EnableInColour(QWidget *control, bool enabled);

} // namespace kzDataEvent
