/*
 * Turns the collector's current values for one datalogger into a report laid out by a device
 * description. updateData picks the description for the station's type and walks its items; groups
 * recurse through addItem, fields end in evaluate, which writes a line, notes errors and may add a
 * reset button. The report is built in the hidden ltbTemp and moved into ltbsummary by
 * updateLabelTextBox. A button click sends a write through the collector, and the answer returns
 * through the handler that setDataCollector installs, so the collector and logger name must be set
 * before updateData can find a device.
 */
#include "app/status/FormStatusSummary.h"

#include "client/collector/DataCollector.h"
#include "client/collector/DataValues.h"
#include "client/collector/FieldNames.h"
#include "controls/LabelTextBox.h"
#include "controls/StringLoader.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString SummaryGroup = QStringLiteral("StatusSummary");
const QString SummarySection = QStringLiteral("Status");

// Texts are looked up by key in the summary's own group, with the English wording passed along as
// the default.
QString summaryText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), SummaryGroup, QString::fromLatin1(def));
}

// Texts whose key is their own English wording.
QString selfKeyed(const char *english)
{
    return summaryText(english, english);
}

// A damaged or missing description is told once per run: automatic checks build the summary
// again and again, and a box each time would bury the user.
bool firstReport(const QString &error)
{
    // The whole error text is the key, so a different error is still reported once even after
    // another one has been.
    static QSet<QString> reported;
    if (reported.contains(error))
        return false;
    reported.insert(error);
    return true;
}

QString shortDateLongTime(const QDateTime &time)
{
    const QLocale locale;
    return locale.toString(time.date(), QLocale::ShortFormat) + u' '
        + locale.toString(time.time(), QLocale::LongFormat);
}

// Codes outside 2 to 12 give an empty text, which DataCollectorVariableSet takes to mean that
// there is nothing to report.
QString variableSetReason(int code)
{
    switch (code) {
    case 2:
        return selfKeyed("The field is read only.");
    case 3:
        return selfKeyed("Invalid table name.");
    case 4:
        return selfKeyed("Invalid field name.");
    case 5:
        return selfKeyed("Datatype cannot be translated.");
    case 6:
        return selfKeyed("A Communication failure has occurred.");
    case 7:
        return selfKeyed("Communication is disabled.");
    case 8:
        return selfKeyed("Permission denied.");
    case 9:
        return selfKeyed("Invalid transaction number specified.");
    case 10:
        return selfKeyed("Invalid data type specified.");
    case 11:
        return selfKeyed("Invalid subscript specified.");
    case 12:
        return selfKeyed("Table definitions are invalid.");
    default:
        return {};
    }
}

} // namespace

// The field is kept by reference, not copied, so the description in FieldMap must outlive any
// click on the button. The element name is a copy, since evaluate may pass a temporary name from
// an expanded array.
TResetButton::TResetButton(const StatusSummary::TStatusField &field, const QString &element)
    : Field(field)
    , expandedFieldName(element)
{
    setObjectName(QStringLiteral("ResetButton"));
    setText(::summaryText("STR_ResetButtonText", "Reset"));
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(this->text()) + 20, metrics.height() + 4);
}

TFormStatusSummary::TFormStatusSummary(QWidget *parent)
    : TVmrForm(parent)
    , ltbsummary(new TLabelTextBox(this))
    , PopupMenu(new QMenu(this))
    , ltbTemp(new TLabelTextBox(this))
{
    setObjectName(QStringLiteral("StatusSummary"));
    ltbsummary->setObjectName(QStringLiteral("ltbsummary"));
    ltbsummary->SetTextVertSpacing(4);
    // Without this policy Qt does not emit customContextMenuRequested, and the popup connected
    // below would not open.
    ltbsummary->setContextMenuPolicy(Qt::CustomContextMenu);
    ltbTemp->SetTextVertSpacing(1);
    ltbTemp->hide();
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    connect(PopupMenu->addAction(QStringLiteral("Save Summary To File...")), &QAction::triggered,
        this, &TFormStatusSummary::saveSummaryToFile);
    // The lambda drops the bool that triggered carries, which does not fit the printer parameter
    // of printSummary.
    connect(PopupMenu->addAction(QStringLiteral("Print Summary...")), &QAction::triggered, this,
        [this] { printSummary(); });
    connect(ltbsummary, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu->popup(ltbsummary->mapToGlobal(at)); });
    resize(425, 430);
    fillForm(this);

    setBoxFont(10, true);
    ltbsummary->SetFont(ltbTemp->font(), palette().color(QPalette::WindowText));
    ltbsummary->AddLine(summaryText("STR_Loading", "Loading..."));
    FieldMapLoaded = FieldMap.loadStatusXML();
    if (!FieldMapLoaded) {
        // Only file errors are tested against the reported set, and only they raise a box. The red
        // text below appears after any failed load, so a repeated error still shows in the window.
        if (FieldMap.fileError() && firstReport(FieldMap.loadError()))
            TMessageBox::critical(this, windowTitle(), FieldMap.loadError());
        showError(summaryText("STR_ErrorLoadingSummary", "Error loading Status Summary."));
    }
}

TFormStatusSummary::~TFormStatusSummary() = default;

// The font is set on the widget as well as on the box because the next call starts from
// ltbTemp->font() and changes only size and weight. An invalid colour, the default, means the
// palette's window text, so a call without a colour also ends the red of showError.
void TFormStatusSummary::setBoxFont(int points, bool bold, const QColor &color)
{
    QFont font = ltbTemp->font();
    font.setPointSize(points);
    font.setBold(bold);
    ltbTemp->setFont(font);
    ltbTemp->SetFont(font, color.isValid() ? color : palette().color(QPalette::WindowText));
}

void TFormStatusSummary::resizeEvent(QResizeEvent *event)
{
    TVmrForm::resizeEvent(event);
    ltbsummary->setGeometry(6, 6, width() - 12, height() - 12);
}

void TFormStatusSummary::setDataCollector(TDataCollector *collector)
{
    FDataCollector = collector;
    // The collector's answers carry a station name; those for other loggers are dropped here, so
    // they neither change this form's count of open requests nor raise its error boxes. Letter
    // case is ignored in the comparison.
    if (collector)
        collector->OnVariableSet = [this](QObject *, const QString &station, const QString &table,
                                       const QString &element, int code) {
            if (station.compare(FlgrName, Qt::CaseInsensitive) == 0)
                DataCollectorVariableSet(table, element, code);
        };
}

QString TFormStatusSummary::shownText() const
{
    return ltbsummary->getText();
}

QList<TResetButton *> TFormStatusSummary::resetButtons() const
{
    return ltbsummary->contentWidget()->findChildren<TResetButton *>();
}

// Starts by emptying both the hidden box and the error list, so errors() describes this run only.
// With no collector the type is ldiNull; if the description has no device for the type, the error
// text replaces the report.
void TFormStatusSummary::updateData()
{
    ltbTemp->Clear();
    errorList.clear();
    const TDeviceTypeId type = FDataCollector ? FDataCollector->GetStationType(FlgrName) : ldiNull;
    DeviceInfo = FieldMap.getDevice(type);
    if (!DeviceInfo) {
        showError(summaryText("STR_ErrorLoadingSummary", "Error loading Status Summary.")
            + QStringLiteral("\r\n")
            + summaryText("STR_DeviceNotFound",
                "The %s device type is not defined in the StatusSummary.XML File.")
                  .replace(QLatin1String("%s"), TTessaroDevice::GetDeviceTypeName(type)));
        return;
    }
    for (const StatusSummary::TItem &item : DeviceInfo->Fields) {
        // Indent and heading size start afresh for each top-level item. addGroupInfo takes 2 off
        // before it writes, so an outer heading gets 10 points and one nested in it 8, while their
        // members are indented to 12 and 20.
        ltbTemp->SetTextLeft(4);
        HeadingSize = 12;
        addItem(item);
    }
    updateLabelTextBox();
}

// Returns whether the item put anything in the box; addGroupInfo relies on this to decide if its
// heading stays.
bool TFormStatusSummary::addItem(const StatusSummary::TItem &item)
{
    if (const auto *group = std::get_if<std::unique_ptr<StatusSummary::TGroup>>(&item))
        return addGroupInfo(**group);
    return addStatusFieldInfo(*std::get<std::unique_ptr<StatusSummary::TStatusField>>(item));
}

void TFormStatusSummary::AddHeading(const QString &heading)
{
    // Deeper nesting would shrink the heading without end: at a third level HeadingSize is 6, and
    // 8 is used instead. The body font is set again afterwards for the lines that follow.
    setBoxFont(HeadingSize < 9 ? 8 : HeadingSize, true);
    ltbTemp->AddText(heading);
    ltbTemp->AddNewLine();
    setBoxFont(8, false);
}

// The heading is written before it is known whether any member will show, then taken out again if
// none did. Indent and heading size are put back before returning, so sibling items are laid out
// as if the group had not been there.
bool TFormStatusSummary::addGroupInfo(const StatusSummary::TGroup &group)
{
    HeadingSize -= 2;
    // A spacer line is added only when something precedes the group, so the report does not open
    // with a blank line. The label is kept so that it can be removed with the heading.
    TTextLabel *blank = nullptr;
    if (!ltbTemp->getText().isEmpty() || ltbTemp->LineCount() > 0)
        blank = ltbTemp->AddNewLine();
    AddHeading(group.name);
    // Must be fetched before the members are added, as they append labels of their own.
    TTextLabel *heading = ltbTemp->getLastTextLabel();
    ltbTemp->SetTextLeft(ltbTemp->TextLeft() + 8);
    bool shown = false;
    for (const StatusSummary::TItem &item : group.fields)
        shown = addItem(item) || shown;
    ltbTemp->SetTextLeft(ltbTemp->TextLeft() - 8);
    HeadingSize += 2;
    if (!shown) {
        ltbTemp->DeleteLabel(heading);
        if (blank && blank->text().isEmpty())
            ltbTemp->DeleteLabel(blank);
    }
    return shown;
}

// A name with a subscript, such as "X(2)", is judged as that one element, even when the collector
// has no definition for X. A bare "X" needs the definition, because its element names come from
// it, and evaluate runs once for each name.
bool TFormStatusSummary::addStatusFieldInfo(const StatusSummary::TStatusField &field)
{
    if (!FDataCollector)
        return false;
    QString base;
    QString subscript;
    FieldNames::ParseArray(field.fieldName, base, subscript);
    const bool element = field.fieldName.indexOf(u'(', 1) > 0;
    const std::shared_ptr<TField> data = FDataCollector->GetField(FlgrName, field.table, base);
    if (!element) {
        if (!data)
            return false;
        bool shown = false;
        for (const QString &name : FieldNames::Expand(*data))
            shown = evaluate(field, data.get(), name) || shown;
        return shown;
    }
    return evaluate(field, data.get(), field.fieldName);
}

// Uses the collector unchecked: the callers run under evaluate, which addStatusFieldInfo reaches
// only with a collector set.
QString TFormStatusSummary::strValue(const QString &table, const QString &element) const
{
    return FDataCollector->GetStrDataValue(FlgrName, table, element, 0).trimmed();
}

// Builds the line for one value, judges it, and returns whether anything was added. Text counts as
// remarkable when it is not empty, a number when a case or limit applies; a time stamp does not
// count by itself, so it needs drAlways or a pending reset to show.
bool TFormStatusSummary::evaluate(
    const StatusSummary::TStatusField &field, const TField *data, const QString &element)
{
    QColor color;
    bool matched = false;
    bool error = false;
    // A field without a definition is treated as text.
    const TVmrSimpleType kind = data ? getSimpleType(qint32(data->FDataType)) : vstString;
    QString valueText;
    QString line;
    // The value as the reset value is written in the description file, whatever the locale.
    QString plainValue;
    if (kind == vstString) {
        valueText = strValue(field.table, element);
        plainValue = valueText;
        line = field.Text + valueText + field.extraText;
        matched = !valueText.isEmpty();
    } else if (kind == vstTimeStamp) {
        const QVariant value = FDataCollector->GetDataValue(FlgrName, field.table, element, 0);
        if (!value.isNull())
            valueText = shortDateLongTime(VmrTimetoDateTime(value.toLongLong()));
        plainValue = valueText;
        line = field.Text + valueText + field.extraText;
    } else {
        const QVariant value = FDataCollector->GetDataValue(FlgrName, field.table, element, 0);
        const double number = value.toDouble();
        // Booleans get no number, so their wording comes from the matching cases alone.
        if (!value.isNull() && kind != vstBoolean) {
            // Numbers read as the monitor and every other window write them.
            const int decimals = kind == vstFloat ? 2 : 0;
            valueText = QLocale().toString(number, 'f', decimals);
            plainValue = QString::number(number, 'f', decimals);
        }
        // A later match replaces the colour, while an error, once set, stays. As the cases run
        // first, then low, then high, a limit's colour wins over that of a case.
        const auto apply = [&](const StatusSummary::TCase &found) {
            color = found.color;
            error = error || found.errorCondition;
            matched = true;
        };
        for (const StatusSummary::TCase &found : field.cases)
            if (!value.isNull() && found.value == number) {
                valueText += found.text;
                apply(found);
            }
        // True only for names expanded from a bare array field. An element the description names
        // itself equals field.fieldName and takes the plain field text.
        const bool arrayElement = element != field.fieldName && data && !data->FDimSize.isEmpty();
        line = arrayElement ? getArrayText(field, element) + u' ' + valueText + field.extraText
                            : getFieldText(field) + valueText + field.extraText;
        // Limits are exclusive: with a low value of 10, 9.99 gets the low text and 10 does not.
        // The limit's text follows extraText because the line is already joined.
        if (!value.isNull() && field.low && number < field.low->value) {
            line += field.low->text;
            apply(*field.low);
        }
        if (!value.isNull() && field.high && number > field.high->value) {
            line += field.high->text;
            apply(*field.high);
        }
    }
    // Recorded after the limit texts are joined, so the error list carries the same wording as the
    // report.
    if (error)
        errorList.append(line);
    // The comparison is between texts, so a float's reset value has to be written with two
    // decimals: a value of 0 reads "0.00" and differs from "0". A pending reset also forces the
    // line to show, as the button needs something to stand beside.
    const bool resettable = field.canBeReset && plainValue != field.resetString;
    matched = matched || resettable;
    bool added = false;
    if (field.DisplayRule == StatusSummary::drAlways || matched) {
        AddText(line, color);
        added = true;
    }
    if (resettable) {
        ltbTemp->AddText(QStringLiteral("  "));
        auto *button = new TResetButton(field, element);
        connect(button, &QPushButton::clicked, this, [this, button] { ResetButtonClick(button); });
        ltbTemp->AddControl(button);
        button->move(button->x(), button->y() - 2);
        // Comparing texts cannot tell a fresh button from one greyed by a click, so a report with
        // a button is moved over even if its wording is unchanged.
        updateRegardless = true;
        added = true;
    }
    if (added)
        ltbTemp->AddNewLine();
    return added;
}

// Splits at line feeds, since texts from the description may hold several lines, and sets the
// indent again after each break. In "A \r\nB " the trim also removes the carriage return, giving
// "A" and "B ".
void TFormStatusSummary::AddText(const QString &line, const QColor &color)
{
    const QColor shown = color.isValid() ? color : palette().color(QPalette::WindowText);
    const QStringList pieces = line.split(u'\n');
    const int left = ltbTemp->TextLeft();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            ltbTemp->AddNewLine();
            ltbTemp->SetTextLeft(left);
        }
        // Pieces that end at a line feed lose their blanks; the last keeps what it has.
        ltbTemp->AddText(i + 1 < pieces.size() ? pieces[i].trimmed() : pieces[i], 0, None, shown);
    }
    ltbTemp->SetTextLeft(left);
}

QString TFormStatusSummary::getFieldText(const StatusSummary::TStatusField &field) const
{
    if (!field.fieldRelation)
        return field.Text;
    QString related = strValue(field.RelatedTable, field.RelatedField);
    // An empty result is tried again as the first element, for related fields that are arrays.
    // With Text "Port " and a related value "Main", the line starts "Port Main: ".
    if (related.isEmpty())
        related = strValue(field.RelatedTable, field.RelatedField + QStringLiteral("(1)"));
    return field.Text + related + QStringLiteral(": ");
}

// Without a relation the subscript itself is the label: Text "Port" and element "X(2)" give
// "Port(2): ". With one, only the first subscript is used, so "X(3,2)" looks up element (3) of the
// related field.
QString TFormStatusSummary::getArrayText(
    const StatusSummary::TStatusField &field, const QString &element) const
{
    const qsizetype open = element.indexOf(u'(');
    if (!field.fieldRelation)
        return field.Text + element.mid(open) + QStringLiteral(": ");
    QString index = element.mid(open + 1);
    index = index.left(index.indexOf(QRegularExpression(QStringLiteral("[,)]"))));
    return field.Text + strValue(field.RelatedTable, field.RelatedField + u'(' + index + u')')
        + QStringLiteral(": ");
}

// When the wording is the same and nothing forces the move, the visible box is left alone and the
// hidden one keeps its content until the next Clear.
void TFormStatusSummary::updateLabelTextBox()
{
    if (updateRegardless || ltbTemp->getText() != ltbsummary->getText()) {
        ltbTemp->moveTo(ltbsummary);
        updateRegardless = false;
    }
}

void TFormStatusSummary::showError(const QString &error)
{
    ltbTemp->Clear();
    setBoxFont(10, true, QColor(255, 0, 0));
    ltbTemp->AddText(QString(error).replace(QLatin1String("\r\n"), QLatin1String("\r")));
    ltbTemp->AddNewLine();
    // Back to the plain body font and colour, or the next report would start in the large red one.
    setBoxFont(8, false);
    updateRegardless = true;
    updateLabelTextBox();
}

// The field's data type, not the look of the reset text, decides how the value is sent. If the
// definition can no longer be found, nothing is sent.
void TFormStatusSummary::ResetButtonClick(TResetButton *button)
{
    const StatusSummary::TStatusField &field = button->Field;
    QString name;
    QString index;
    FieldNames::ParseArray(button->expandedFieldName, name, index);
    const std::shared_ptr<TField> data = FDataCollector->GetField(FlgrName, field.table, name);
    if (!data)
        return;
    bool sent = false;
    switch (data->FDataType) {
    case 10:
    case 17:
    case 30:
    case 31:
        // Sent as a boolean: "true" in any letter case gives true, any other text false.
        sent = FDataCollector->SetVariable(FlgrName, field.table, name, index,
            field.resetString.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        break;
    case DataValues::Character:
        sent = FDataCollector->SetVariable(
            FlgrName, field.table, field.fieldName, field.resetString);
        break;
    default: {
        // The description's numbers are written with "."; the user's locale must not read them.
        bool ok = false;
        const double value = field.resetString.trimmed().toDouble(&ok);
        if (ok)
            sent = FDataCollector->SetVariable(FlgrName, field.table, name, index, value);
        break;
    }
    }
    // A write that was not sent leaves the button enabled and the count untouched, so the user can
    // press it again.
    if (!sent)
        return;
    // Each request sent is counted here and taken off when its answer arrives. Disabling the
    // button keeps a second click from sending the same write again.
    ++setVariableCount;
    QPalette grey = button->palette();
    grey.setColor(QPalette::ButtonText, palette().color(QPalette::Disabled, QPalette::Text));
    button->setPalette(grey);
    button->setEnabled(false);
}

// Every refused reset is told, not only the one whose answer comes last: with several buttons
// pressed, an earlier refusal would otherwise pass unseen.
void TFormStatusSummary::DataCollectorVariableSet(
    const QString &table, const QString &element, int code)
{
    // Lowered before any box is shown and held at zero, so an answer with no counted request
    // cannot push the count negative and delay the event below. Refusals count as answers too.
    setVariableCount = std::max(setVariableCount - 1, 0);
    const QString reason = variableSetReason(code);
    if (!reason.isEmpty()) {
        QString base;
        QString subscript;
        FieldNames::ParseArray(element, base, subscript);
        TMessageBox::critical(this, windowTitle(),
            selfKeyed("Error setting %s").replace(QLatin1String("%s"), table + u'.' + base)
                + QStringLiteral("\r\n") + reason);
    }
    if (setVariableCount == 0)
        OnVariableSet(this);
}

// The time is that of saving or printing, not of the record shown.
QString TFormStatusSummary::header() const
{
    return summaryText("STR_SummaryHeader", "Status Summary") + QStringLiteral("\r\n")
        + shortDateLongTime(QDateTime::currentDateTime());
}

void TFormStatusSummary::saveSummaryToFile()
{
    const QString previous = FIniFile
        ? FIniFile->readString(
            SummarySection, QStringLiteral("SummaryFilename"), QStringLiteral("StatusSummary.rtf"))
        : QStringLiteral("StatusSummary.rtf");
    const QString fileName = TCommonDialogs::getSaveFileName(
        this, QString(), previous, QStringLiteral("Rich Text Files (*.rtf);;All Files (*.*)"));
    // An empty name means that the user cancelled the dialog.
    if (fileName.isEmpty())
        return;
    if (QFileInfo::exists(fileName)
        && TMessageBox::question(this, windowTitle(),
               summaryText(
                   "STR_OverwriteFile", "The file selected already exists.\r\nOverwrite file?"),
               QMessageBox::Yes | QMessageBox::Cancel)
            != QMessageBox::Yes)
        return;
    QString error;
    if (!ltbsummary->SaveToFile(fileName, header(), &error)) {
        TMessageBox::critical(this, windowTitle(), fileName + QStringLiteral(": ") + error);
        return;
    }
    // Stored only after a successful save, so a name that could not be written is not offered next
    // time. Without a settings file the default name is offered each time.
    if (FIniFile)
        FIniFile->writeString(SummarySection, QStringLiteral("SummaryFilename"), fileName);
}

// With a printer given, prints straight away without a dialog; otherwise the user picks one, and
// cancelling prints nothing.
void TFormStatusSummary::printSummary(QPrinter *printer)
{
    if (printer) {
        ltbsummary->Print(header(), printer);
        return;
    }
    QPrinter chosen;
    QPrintDialog dialog(&chosen, this);
    if (dialog.exec() == QDialog::Accepted)
        ltbsummary->Print(header(), &chosen);
}
