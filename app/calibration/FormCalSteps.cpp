/*
 * Runs the calibration pages once a calibration is picked. SetupZeroTab and SetupCalTab build the
 * list of fields to watch, with the mode variable last, and startMonitoring keeps that list in the
 * selected calibration and starts polling. Each record comes back through DataCollected, which
 * decodes it in list order and hands it to handleMode; the mode decides whether values are shown,
 * a second value is asked for, or the step ends. The buttons work the other way: they write the
 * known value first and then the mode variable, and the outcome is learned from later records.
 */
#include "app/calibration/CalTexts.h"
#include "app/calibration/FormCal.h"
#include "app/monitor/FastData.h"
#include "messaging/core/Trace.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// Base is the background role of edits and tables, so the same call marks a value box or the zero
// grid as busy.
void shade(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

// Undoes shade by taking the application's own background colour, so no earlier colour has to be
// remembered.
void windowColour(QWidget *widget)
{
    shade(widget, QApplication::palette().color(QPalette::Base));
}

// A calibration entry that is a number stands for itself, not for a variable to write.
bool isVariable(const QString &entry)
{
    // The test is whether the entire entry parses as an integer: "4" and an empty entry are not
    // variables, "Temp(2)" is.
    bool number = false;
    entry.toLongLong(&number);
    return !entry.isEmpty() && !number;
}

} // namespace

// Returns false without writing when the entry is empty or a plain number, and also when the write
// throws, after showing the error's text. The shared flag changes the trace wording and nothing
// else.
bool TFormCal::writeVariable(const QString &variable, const QVariant &value, bool shared)
{
    if (!isVariable(variable))
        return false;
    trace((shared ? QStringLiteral("Setting the variable ") : QStringLiteral("Setting ")) + variable
        + QStringLiteral(" to ") + value.toString());
    try {
        return FastData->SetVariable(currStation, PublicTable, variable, value);
    } catch (const EVmrException &error) {
        TMessageBox::information(this, windowTitle(), error.message());
        return false;
    }
}

// An alias is expanded through the field it stands for, then the remaining aliases are added.
// Names must not repeat, because moveToNextField finds its place by name: in A, B, A the third
// entry would be found at 0 and lead back to B.
QStringList TFormCal::wholeArrayFields(const TCalibration &cal) const
{
    QStringList fields = FastData->ExpandField(
        currStation, PublicTable, cal.IsAlias() ? cal.AliasField() : cal.FieldName());
    for (const QString &alias : CalibrationList.GetAliasedFields(cal))
        if (!fields.contains(alias))
            fields.append(alias);
    return fields;
}

void TFormCal::SetupZeroTab()
{
    const TCalibration &cal = *selectedCal;
    QStringList fields;
    // A single repetition watches one element, with its index added when the field has two or more
    // elements: index 3 gives "(3)" after the name. Otherwise the whole array is watched, plus the
    // shared fields if the user ticked them.
    if (cal.Reps() == 1) {
        fields.append(cal.FieldName()
            + (cal.FieldDim() >= 2 ? QStringLiteral("(%1)").arg(cal.ArrayIndex()) : QString()));
    } else {
        fields = wholeArrayFields(cal);
        if (cbSharedFields->isChecked())
            for (const QString &name : modeFields()) {
                const TCalibration *shared = CalibrationList.GetCalibration(name);
                // An alias already names one element, so it is added as it stands; other shared
                // names are expanded into their elements.
                if (shared && shared->IsAlias())
                    fields.append(name);
                else
                    fields += FastData->ExpandField(currStation, PublicTable, name);
            }
    }
    sgZeroCal->setRowCount(int(fields.size()));
    for (int row = 0; row < fields.size(); ++row) {
        sgZeroCal->setItem(row, 0, new QTableWidgetItem(fields[row]));
        // The value cell needs an item even while empty, since handleMode and DisplayData call
        // setText on it without a null check.
        sgZeroCal->setItem(row, 1, new QTableWidgetItem);
    }
    windowColour(sgZeroCal);
    ZeroCalButton->setEnabled(true);
    // Added after the rows are made, so the mode is monitored as the last field but gets no row in
    // the grid.
    fields.append(cal.ModeField());
    startMonitoring(fields);
}

// Prepares the offset, two point or shunt page. The calibrated field goes first in the list, the
// gauge factors after it and the mode last; later code relies on the first and last places.
void TFormCal::SetupCalTab()
{
    const TCalibration &cal = *selectedCal;
    QStringList fields;
    if (cal.Reps() == 1) {
        const QString suffix
            = cal.ArrayIndex() > 0 ? QStringLiteral("(%1)").arg(cal.ArrayIndex()) : QString();
        // An alias or a one-element field keeps its bare name, while the gauge factors still take
        // the index. With index 3, an alias is watched under its own name beside raw and adjusted
        // factors ending in "(3)".
        fields.append(cal.FieldName() + (cal.IsAlias() || cal.FieldDim() < 2 ? QString() : suffix));
        if (!cal.RawGF().isEmpty())
            fields << cal.RawGF() + suffix << cal.AdjustedGF() + suffix;
    } else {
        fields = wholeArrayFields(cal);
        for (const QString &factor : {cal.RawGF(), cal.AdjustedGF()})
            if (!factor.isEmpty())
                fields += FastData->ExpandField(currStation, PublicTable, factor);
    }
    fields.append(cal.ModeField());
    startMonitoring(fields);
    selectedCalField = fields.first();
    const QString name = selectedCalField;
    switch (cal.CalType()) {
    case TCalType::SinglePoint:
        LabelOffset->setText(calStr(steps[0].promptKey, steps[0].promptDefault) + name);
        enableStep(steps[0], true);
        break;
    case TCalType::TwoPoint:
    case TCalType::TwoPointSlope:
        TwoPointLabel->setText(calStr(steps[1].promptKey, steps[1].promptDefault) + name);
        enableStep(steps[1], true);
        // The second value stays locked until the datalogger reports mode 3, which handleMode
        // answers by enabling it.
        enableStep(steps[2], false);
        break;
    default:
        ShuntCalLabel->setText(cal.CalType() == TCalType::ShuntCalQuarter
                ? calStr("QUARTERSHUNTTEXT",
                    "If shunting across the leg of the Wheatstone bridge that holds the "
                    "completion resistor, enter this as a negative value. Apply shunt and "
                    "press \"Set Value\"")
                : calStr("FULLSHUNTTEXT",
                    "If shunting across an arm of the Wheatstone bridge which holds a gauge "
                    "that is parallel to negative strain, enter this as a negative value. "
                    "Apply shunt and press \"Set Value\"."));
        ShuntCalFieldEdit->setText(calStr(steps[3].promptKey, steps[3].promptDefault) + name);
        enableStep(steps[3], true);
        enableStep(steps[4], false);
        break;
    }
}

// Needs a selected calibration and a list ending in the mode variable. DataCollected reads records
// by the stored list, so it must match the one given to StartDataAdvise in content and order. If
// the advise cannot start, the user is told and the form closes.
void TFormCal::startMonitoring(const QStringList &fields)
{
    selectedCal->DataFields = fields;
    stopMonitoring();
    try {
        monitoring = FastData->StartDataAdvise(currStation, PublicTable, fields);
    } catch (const EVmrException &) {
        monitoring = false;
    }
    firstAdvise = true;
    if (!monitoring) {
        TMessageBox::information(this, windowTitle(),
            calStr("ADVISEFAILED", "Unable to monitor the data values for ") + currStation
                + QStringLiteral(", ") + PublicTable);
        close();
        return;
    }
    pollPublic();
}

// Leaves pollOutstanding alone: a poll already sent still has its answer coming, and TablePolled
// clears the flag then. If monitoring has restarted meanwhile, that answer also schedules the next
// poll.
void TFormCal::stopMonitoring()
{
    PollTimer->stop();
    if (monitoring)
        FastData->StopDataAdvise(currStation, PublicTable);
    monitoring = false;
}

// One poll of "Public" is outstanding at a time; the next follows its answer after a short
// floor, so the values keep coming without a busy loop.
void TFormCal::pollPublic()
{
    if (!monitoring || pollOutstanding)
        return;
    pollOutstanding = FastData->PollTable(currStation, PublicTable, false);
}

void TFormCal::TablePolled(const QString &table, int code)
{
    if (table.compare(PublicTable, Qt::CaseInsensitive) != 0)
        return;
    // Cleared even when monitoring has stopped, or a later start would find the flag set and never
    // poll.
    pollOutstanding = false;
    // A busy or failed poll is tried again later rather than given up.
    if (monitoring)
        PollTimer->start(code == 1 ? PollFloorMs : PollRetryMs);
}

// Turns one record into display strings and a mode number. Data for another station or table, or
// with no calibration selected, has its advise stopped instead of being read.
void TFormCal::DataCollected(const QString &station, const QString &table, quint32, TVmrMsg *msg)
{
    if (station.compare(currStation, Qt::CaseInsensitive) != 0
        || table.compare(PublicTable, Qt::CaseInsensitive) != 0 || !selectedCal) {
        FastData->StopDataAdvise(station, table);
        return;
    }
    const QStringList &fields = selectedCal->DataFields;
    // These four reads are discarded; they move the message on to the first field value.
    msg->readUInt4();
    msg->readUInt4();
    msg->readInt8();
    msg->readUInt4();
    QStringList values;
    // Stops one short of the end because the last field is the mode, which is read next as a
    // number. The reads consume the message in sequence, so none may be skipped or reordered.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i)
        values.append(FastData->ReadStrData(currStation, PublicTable, fields[i], *msg));
    const qint64 mode
        = FastData->ReadData(currStation, PublicTable, fields.last(), *msg).toLongLong();
    // Checked after the last read, so a record too short for the field list is dropped whole and
    // cannot pass a false mode to handleMode.
    if (msg->overrun())
        return;
    // The first record sets the baseline. A 6 or an error code left in the variable by an earlier
    // calibration then counts as unchanged and is not reported as this one's result.
    if (firstAdvise) {
        firstAdvise = false;
        lastModeValue = mode;
    }
    handleMode(mode, values);
    lastModeValue = mode;
    // Looked up after handleMode, which may have moved to the finished page. On the zero, offset,
    // two point and shunt pages the advise continues; elsewhere monitoring ends.
    const int page = currentPage();
    if (page == pgFinished || page < pgZeroCal)
        stopMonitoring();
    else
        FastData->ContinueDataAdvise(currStation, PublicTable);
}

// Modes 1, 2, 4 and 5 mean the datalogger is busy, 3 that it wants the second value, 6 that it is
// done, and anything below 0 or above 6 is an error. Mode 0 just shows the values.
void TFormCal::handleMode(qint64 mode, const QStringList &values)
{
    const bool changed = mode != lastModeValue;
    const TCalType type = selectedCal->CalType();
    QLineEdit *shown = valueEdit();
    if (mode == 1 || mode == 2 || mode == 4 || mode == 5) {
        ZeroCalButton->setEnabled(false);
        BackButton->setEnabled(false);
        const QString calibrating = calStr("CALIBRATING", "Calibrating");
        if (type == TCalType::Zero) {
            shade(sgZeroCal, Qt::yellow);
            for (int row = 0; row < sgZeroCal->rowCount(); ++row)
                sgZeroCal->item(row, 1)->setText(calibrating);
        } else {
            shade(shown, Qt::yellow);
            shown->setText(calibrating);
            enableStep(steps[type == TCalType::TwoPoint || type == TCalType::TwoPointSlope ? 2 : 4],
                false);
        }
        // Returns before DisplayData, which would overwrite the busy text and colour with live
        // values.
        return;
    }
    DisplayData(values);
    // The mode arrives with each record, so the steps below run on a change alone; otherwise an
    // error message would reappear with every record.
    if (!changed)
        return;
    if (mode < 0 || mode > 6) {
        enableCurrentStep();
        BackButton->setEnabled(true);
        TMessageBox::information(this, windowTitle(),
            mode == -3 ? calStr("CALERROR3",
                "An error was encountered in the calibration setup. The number of "
                "reps was set to an invalid value.\rCalibration cannot take place "
                "until this error is corrected.")
                : mode == -2
                ? calStr("CALERROR2",
                    "An error was encountered in the calibration setup. Either the muliplier "
                    "or offset was set to an invalid value.\rCalibration cannot take place "
                    "until this error is corrected.")
                : calStr("CALERROR",
                    "An error was encountered in the calibration setup. Calibration cannot\r"
                    "take place until this error is corrected."));
    } else if (mode == 3) {
        // The second round starts again at the first element, whichever one the first round ended
        // on.
        selectedCalField = selectedCal->DataFields.first();
        const bool twoPoint = type == TCalType::TwoPoint || type == TCalType::TwoPointSlope;
        const TValueStep &second = steps[twoPoint ? 2 : 4];
        second.prompt->setText(calStr(second.promptKey, second.promptDefault) + selectedCalField);
        enableStep(second, true);
        second.edit->setFocus();
    } else if (mode == 6) {
        ZeroCalButton->setEnabled(true);
        BackButton->setEnabled(true);
        setCaptions(true);
        NextButton->setEnabled(true);
        if (type == TCalType::Zero || IsShuntCal(type)) {
            windowColour(sgZeroCal);
            enableStep(steps[3], true);
            if (type != TCalType::Zero) {
                steps[3].edit->setFocus();
                PageOrder.clear();
            }
        } else {
            // Done before the page changes, since shown was picked by the page that was current on
            // entry.
            windowColour(shown);
            showPage(pgFinished);
            PageOrder.clear();
        }
    }
}

void TFormCal::DisplayData(const QStringList &values)
{
    const QStringList &fields = selectedCal->DataFields;
    if (selectedCal->CalType() == TCalType::Zero) {
        windowColour(sgZeroCal);
        // Rows and values share the order built in SetupZeroTab, so row 2 shows values[2]; the
        // mode is in neither.
        for (int row = 0; row < sgZeroCal->rowCount() && row < values.size(); ++row)
            sgZeroCal->item(row, 1)->setText(values[row]);
        return;
    }
    QLineEdit *shown = valueEdit();
    windowColour(shown);
    // If the selected field is not in the list, the first value is shown; value() gives an empty
    // string when there are no values.
    const qsizetype at = fields.indexOf(selectedCalField);
    shown->setText(values.value(at < 0 ? 0 : at));
    if (currentPage() != pgShunt)
        return;
    const QString index = QStringLiteral("(%1)").arg(selectedCal->ArrayIndex());
    for (const auto &[factor, edit] :
        {std::pair {selectedCal->RawGF(), stRaw}, {selectedCal->AdjustedGF(), stAdjusted}}) {
        // Looks for the name with its index, such as the factor followed by "(3)", as SetupCalTab
        // builds it for a single element. When it is not found the box keeps its text.
        const qsizetype found = fields.indexOf(factor + index);
        if (!factor.isEmpty() && found >= 0 && found < values.size())
            edit->setText(values[found]);
    }
}

// Never returns null, so handleMode and DisplayData can use the result on whichever page is
// showing.
QLineEdit *TFormCal::valueEdit() const
{
    switch (currentPage()) {
    case pgOffset:
        return stSingleValue;
    case pgTwoPoint:
        return stTwoValue;
    case pgShunt:
        return stShuntCal;
    default:
        return stSingleValue;
    }
}

void TFormCal::enableStep(const TValueStep &step, bool enabled)
{
    step.edit->setEnabled(enabled);
    step.button->setEnabled(enabled);
    step.label->setEnabled(enabled);
}

// Maps a page to its opening step: 0 is the offset, 1 and 2 the two point pair, 3 and 4 the shunt
// pair. Null on other pages, including the zero page, which has no value to enter.
const TFormCal::TValueStep *TFormCal::firstStep() const
{
    switch (currentPage()) {
    case pgOffset:
        return &steps[0];
    case pgTwoPoint:
        return &steps[1];
    case pgShunt:
        return &steps[3];
    default:
        return nullptr;
    }
}

// After an error the first step is reopened, even if the second one failed, so the user begins the
// calibration again.
void TFormCal::enableCurrentStep()
{
    if (selectedCal->CalType() == TCalType::Zero) {
        ZeroCalButton->setEnabled(true);
        return;
    }
    if (const TValueStep *step = firstStep()) {
        enableStep(*step, true);
        step->edit->setFocus();
    }
}

void TFormCal::ZeroCalButtonClick()
{
    writeVariable(selectedCal->ModeField(), 1);
}

// Checks the number in the user's locale, so the decimal sign follows it, then either writes one
// known value and starts the step or passes the number on for a whole array.
void TFormCal::valueClick(const TValueStep &step)
{
    bool ok = false;
    const double number = QLocale().toDouble(step.edit->text().trimmed(), &ok);
    if (!ok) {
        TMessageBox::information(this, windowTitle(),
            calStr("NOTANUMBER", "Please enter a number: ") + step.edit->text());
        step.edit->setFocus();
        return;
    }
    if (step.edit == OffsetEdit)
        OffsetEdit->clear();
    const TCalibration &cal = *selectedCal;
    if (cal.Reps() != 1) {
        wholeArrayValue(step, number);
        return;
    }
    // An array field indexes the known variable by its own element, so element 3 uses "(3)". An
    // alias of a lone field uses its alias index if the known variable is an array; otherwise the
    // bare name is written.
    if (cal.FieldDim() >= 2)
        knownField = cal.KnownField() + QStringLiteral("(%1)").arg(cal.ArrayIndex());
    else if (cal.IsAlias() && cal.KnownFieldDim() > 1)
        knownField = cal.KnownField() + QStringLiteral("(%1)").arg(cal.AliasIndex());
    else
        knownField = cal.KnownField();
    // The known value goes before the mode, because the mode starts the step and the datalogger
    // must already hold the value.
    writeVariable(knownField, number);
    writeVariable(cal.ModeField(), step.mode);
    enableStep(step, false);
}

// The whole array takes one value per element, the user naming them one after the other; the
// mode follows the last. The pause holds the step back without holding up the window.
void TFormCal::wholeArrayValue(const TValueStep &step, double number)
{
    // The number is copied at the click, but the element is looked up when the write runs, which
    // may be after the pause. An alias with index 2 writes element "(2)" of its known variable;
    // other fields take the index from their own name.
    const auto write = [this, number] {
        const TCalibration *cal = CalibrationList.GetCalibration(selectedCalField);
        if (!cal)
            cal = selectedCal;
        const QString index = cal->IsAlias() ? QStringLiteral("(%1)").arg(cal->AliasIndex())
                                             : TCalibrationList::GetArrayIndex(selectedCalField);
        writeVariable(cal->KnownField() + index, number);
    };
    // Either way the next element is offered after both the write and the pause. The step is
    // captured by reference, so it must be an entry of steps and not a temporary copy.
    if (step.pauseBeforeWrite) {
        pause(step, [this, &step, write] {
            write();
            moveToNextField(step);
        });
    } else {
        write();
        pause(step, [this, &step] { moveToNextField(step); });
    }
}

void TFormCal::moveToNextField(const TValueStep &step)
{
    const QStringList &fields = selectedCal->DataFields;
    const qsizetype next = fields.indexOf(selectedCalField) + 1;
    // The last entry is the mode and is not offered. With T(1), T(2), T(3) and the mode, T(1)
    // leads to T(2), while after T(3) next is 3, which is not below 3, so the mode is written.
    if (next > 0 && next < fields.size() - 1) {
        selectedCalField = fields[next];
        step.prompt->setText(calStr(step.promptKey, step.promptDefault) + selectedCalField);
        step.edit->clear();
        step.edit->setFocus();
        return;
    }
    writeVariable(selectedCal->ModeField(), step.mode);
    enableStep(step, false);
    // Goes back to the first element after the opening round of a two-value calibration, ready for
    // the second; the single offset step has no second round.
    if (step.mode == 1 && &step != &steps[0])
        selectedCalField = fields.first();
}

// Locks the step so that no further value can be entered during the wait. There is one afterPause,
// so a second call before the timer fires would replace the first action.
void TFormCal::pause(const TValueStep &step, const std::function<void()> &then)
{
    enableStep(step, false);
    afterPause = [this, &step, then] {
        // Enabled before the action runs, because moveToNextField sets the focus for the next
        // element and, after the last one, disables the step again; the reverse order would leave
        // it open.
        enableStep(step, true);
        then();
    };
    PauseTimer->start();
}
