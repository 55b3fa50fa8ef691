/*
 * Keeps the drawn text, the background and the alarm state of one typed value in step.
 * SetDataValue is the main path: it stores the value, derives its type code, lets applyAlarm
 * choose the background and ends in SetDataCaption, which schedules a repaint. paintEvent then
 * asks PaintedText for a version that fits valuePart. The caption's width is not stored but
 * derived from the cell's width and FDataWidth, so a splitter drag only has to change FDataWidth.
 */
#include "app/monitor/VmrDataCell.h"

#include "messaging/wire/VmrTypes.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace {

const QColor Lime(0, 255, 0);

// Dates (7) and Booleans (11) lie between the two ranges and cvtInt64 (20) just past them. A
// 64-bit integer is therefore not formatted or alarmed as a number; it counts as a time.
bool isNumber(quint16 type)
{
    return (type >= cvtSmallInt && type <= cvtDouble)
        || (type >= cvtShortInt && type <= cvtLongWord);
}

bool isTime(quint16 type)
{
    return type == cvtDate || type == cvtInt64;
}

} // namespace

const QColor TVmrDataCell::Silver(192, 192, 192);

// A type without a case here, such as an invalid QVariant or an unsigned 64-bit integer, yields
// cvtUnknown, which showValue renders as an empty caption.
quint16 CellValueType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Short:
        return cvtSmallInt;
    case QMetaType::Int:
        return cvtInteger;
    case QMetaType::Float:
        return cvtSingle;
    case QMetaType::Double:
        return cvtDouble;
    case QMetaType::QDateTime:
        return cvtDate;
    case QMetaType::Bool:
        return cvtBoolean;
    case QMetaType::SChar:
    case QMetaType::Char:
        return cvtShortInt;
    case QMetaType::UChar:
        return cvtByte;
    case QMetaType::UShort:
        return cvtWord;
    case QMetaType::UInt:
        return cvtLongWord;
    case QMetaType::LongLong:
        return cvtInt64;
    case QMetaType::QString:
        return cvtString;
    default:
        return cvtUnknown;
    }
}

QString FormatCellNumber(double value, int precision, int digits)
{
    const QLocale locale;
    if (!std::isfinite(value))
        return locale.toString(value);
    const double magnitude = std::fabs(value);
    // With precision 7, 1234567 has seven integer digits and stays in fixed point, while 12345678
    // has eight and turns scientific with six decimals. The test for a magnitude of at least 1
    // keeps zero away from log10. Precision 0 goes straight to scientific without decimals.
    if (precision <= 0 || (magnitude >= 1 && std::floor(std::log10(magnitude)) + 1 > precision))
        return locale.toString(value, 'E', qMax(precision - 1, 0));
    // Rounded to the precision first, so digits beyond it never show.
    const double rounded = QString::number(value, 'g', precision).toDouble();
    // Precision 4 with two digits turns 123.456 into 123.5 and then into 123.50.
    return locale.toString(rounded, 'f', digits);
}

TVmrDataCell::TVmrDataCell(QWidget *parent)
    : QWidget(parent)
{
    // The size comes first because ResetDataCell ends in setFontSize, which derives the font from
    // the height.
    resize(151, 20);
    setFocusPolicy(Qt::NoFocus);
    // The splitter shows its cursor before a button is pressed.
    setMouseTracking(true);
    ResetDataCell();
}

// Returns value, look, alarm settings and names to their defaults without raising OnAlarm.
// FDataWidth, FShowMilliseconds, FShowHint and the event handlers keep what they had.
void TVmrDataCell::ResetDataCell()
{
    FDataValue = QString();
    FDataType = cvtString;
    FValueSet = false;
    FValuePrecision = 7;
    FValueDigits = 2;
    FDataAlignment = Qt::AlignRight;
    FAlignment = Qt::AlignLeft;
    FDataColor = FDataBackground = palette().color(QPalette::Base);
    FDataFontColor = palette().color(QPalette::Text);
    FAlarmHighFloat = 100.0;
    FAlarmLowFloat = 0.0;
    FAlarmHighColor = Qt::red;
    FAlarmLowColor = Lime;
    FAlarmEnabled = false;
    FBooleanTrueString = QStringLiteral("true");
    FBooleanFalseString = QStringLiteral("false");
    FCaption.clear();
    FSelected = false;
    FShowDates = true;
    currAlarmState = atNone;
    TableName.clear();
    FieldName.clear();
    SetDataCaption(QString());
    setFontSize();
}

// The alarm is judged before the caption is built, so an OnAlarm handler already reads the new
// DataValue but still the previous DataCaption.
void TVmrDataCell::SetDataValue(const QVariant &value)
{
    FDataValue = value;
    FValueSet = true;
    FDataType = CellValueType(value);
    // Silver lasts only until the next value. It is replaced before applyAlarm runs, which may
    // fall back on FDataColor.
    if (FDataColor == Silver)
        FDataColor = FDataBackground = palette().color(QPalette::Base);
    if (FDataType == cvtInt64) // a server time
        FDataValue = VmrTimetoDateTime(value.toLongLong());
    if (isNumber(FDataType) && FAlarmEnabled)
        applyAlarm(value.toDouble());
    // Integers get ten significant digits and no decimals: the largest 32-bit unsigned value,
    // 4294967295, has exactly ten, so none of them turns scientific.
    const bool integer = FDataType != cvtSingle && FDataType != cvtDouble;
    if (isNumber(FDataType))
        showNumber(
            FDataValue.toDouble(), integer ? 10 : FValuePrecision, integer ? 0 : FValueDigits);
    else
        showValue();
}

// Both limits are inclusive and the high one is tested first, so it wins where they overlap. With
// the defaults, 100 is high, 0 is low and 50 is normal. OnAlarm is raised for each value in alarm,
// but only once on the return to normal. An infinite or NaN value leaves colour and state as they
// were. The repaint comes later, from SetDataCaption.
void TVmrDataCell::applyAlarm(double value)
{
    if (!std::isfinite(value))
        return;
    if (value >= FAlarmHighFloat) {
        FDataBackground = FAlarmHighColor;
        currAlarmState = atHigh;
        OnAlarm(this, atHigh);
    } else if (value <= FAlarmLowFloat) {
        FDataBackground = FAlarmLowColor;
        currAlarmState = atLow;
        OnAlarm(this, atLow);
    } else {
        FDataBackground = FDataColor;
        if (currAlarmState != atNone) {
            currAlarmState = atNone;
            OnAlarm(this, atNone);
        }
    }
}

void TVmrDataCell::showNumber(double value, int precision, int digits)
{
    // Kept so that PaintedText can format the same number again with fewer decimals.
    FShownPrecision = precision;
    FShownDigits = digits;
    SetDataCaption(FormatCellNumber(value, precision, digits));
}

void TVmrDataCell::showValue()
{
    if (isNumber(FDataType))
        showNumber(FDataValue.toDouble(), FValuePrecision, FValueDigits);
    else if (isTime(FDataType))
        DisplayTime();
    else if (FDataType == cvtBoolean)
        SetDataCaption(FDataValue.toBool() ? FBooleanTrueString : FBooleanFalseString);
    else if (FDataType == cvtString)
        SetDataCaption(FDataValue.toString());
    else
        SetDataCaption(QString());
}

void TVmrDataCell::DisplayTime()
{
    const QDateTime time = FDataValue.toDateTime();
    const QLocale locale;
    QString text = time.time().toString(
        FShowMilliseconds ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    if (FShowDates)
        text = locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') + text;
    SetDataCaption(text);
}

// The tooltip needs both names. They are public fields, so a change to them shows from the next
// caption on.
void TVmrDataCell::SetDataCaption(const QString &text)
{
    FDataCaption = text;
    if (TableName.isEmpty() || FieldName.isEmpty())
        setToolTip(QString());
    else if (text.isEmpty())
        setToolTip(TableName + QLatin1Char('.') + FieldName);
    else
        setToolTip(TableName + QLatin1Char('.') + FieldName + QStringLiteral(": ") + text);
    update();
}

QString TVmrDataCell::ShownText() const
{
    QString text = FDataCaption;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// With two decimals, 1.96 is tried as 1.96, 2.0 and 2 until one fits. An integer set by
// SetDataValue has FShownDigits 0, so the loop does not run and the text goes straight to elision.
QString TVmrDataCell::PaintedText() const
{
    const QFontMetrics metrics = fontMetrics();
    const int room = valuePart().width() - 2 * ValueMargin;
    // Fitting is judged by the elision itself: a text's whole-pixel advance may fit a room that
    // its exact width, which the elision measures, overruns by a fraction.
    const auto painted
        = [&](const QString &text) { return metrics.elidedText(text, Qt::ElideRight, room); };
    QString text = ShownText();
    // A number gives up decimals before it is cut, rounded to those it keeps.
    if (isNumber(FDataType))
        for (int digits = FShownDigits - 1; digits >= 0 && painted(text) != text; --digits)
            text = FormatCellNumber(FDataValue.toDouble(), FShownPrecision, digits);
    // A value that is there never shows blank: where not even the mark of a cut text has room,
    // the mark stands for it all the same.
    const QString shown = painted(text);
    return shown.isEmpty() && !text.isEmpty() ? QString(QChar(0x2026)) : shown;
}

// A precision outside 0 to 15 is ignored and the old one kept; 15 is the number of decimal digits
// a double is sure to hold.
void TVmrDataCell::SetValuePrecision(int value)
{
    if (value < 0 || value > 15 || value == FValuePrecision)
        return;
    FValuePrecision = value;
    if (FValueSet && isNumber(FDataType))
        showValue();
}

void TVmrDataCell::SetValueDigits(int value)
{
    if (value < 0 || value > 10 || value == FValueDigits)
        return;
    FValueDigits = value;
    if (FValueSet && isNumber(FDataType))
        showValue();
}

void TVmrDataCell::SetCaption(const QString &value)
{
    FCaption = value;
    update();
}

void TVmrDataCell::SetAlignment(Qt::Alignment value)
{
    FAlignment = value;
    update();
}

void TVmrDataCell::SetDataAlignment(Qt::Alignment value)
{
    FDataAlignment = value;
    update();
}

// A 151 pixel cell allows at most 141, which leaves 7 for the caption after the splitter. The
// limit is applied only in this call, so a cell that shrinks later relies on the floor in
// captionWidth.
void TVmrDataCell::SetDataWidth(int value)
{
    FDataWidth = qMin(value, width() - 10);
    update();
}

// A cell 40 wide with a data width of 60 would give -23; the floor of 0 drops the caption and lets
// the value part start right after the splitter.
int TVmrDataCell::captionWidth() const
{
    return qMax(width() - FDataWidth - SplitterWidth, 0);
}

QRect TVmrDataCell::valuePart() const
{
    const int left = captionWidth() + SplitterWidth;
    return {left, 1, width() - left - 1, height() - 2};
}

// Replaces the background too, so an alarm colour on show disappears, while currAlarmState stays
// as it is.
void TVmrDataCell::SetDataColor(const QColor &value)
{
    FDataColor = FDataBackground = value;
    update();
}

void TVmrDataCell::SetDataFontColor(const QColor &value)
{
    FDataFontColor = value;
    update();
}

void TVmrDataCell::SetSelected(bool value)
{
    FSelected = value;
    setFontSize();
}

void TVmrDataCell::SetShowDates(bool value)
{
    FShowDates = value;
    if (FValueSet && isTime(FDataType))
        DisplayTime();
}

// Switching either way drops the data colour and any alarm colour in favour of the base colour.
// The held value is not judged again here.
void TVmrDataCell::SetAlarmEnabled(bool value)
{
    FAlarmEnabled = value;
    SetDataColor(palette().color(QPalette::Base));
}

// Goes through the colour setter so that a held value at or above the new limit is coloured at
// once. OnAlarm and currAlarmState are left to the next SetDataValue.
void TVmrDataCell::SetAlarmHighFloat(double value)
{
    FAlarmHighFloat = value;
    SetAlarmHighColor(FAlarmHighColor);
}

void TVmrDataCell::SetAlarmHighColor(const QColor &value)
{
    FAlarmHighColor = value;
    const double number = FDataValue.toDouble();
    if (FAlarmEnabled && FValueSet && isNumber(FDataType) && std::isfinite(number)
        && number >= FAlarmHighFloat) {
        FDataBackground = value;
        update();
    }
}

void TVmrDataCell::SetAlarmLowFloat(double value)
{
    FAlarmLowFloat = value;
    SetAlarmLowColor(FAlarmLowColor);
}

void TVmrDataCell::SetAlarmLowColor(const QColor &value)
{
    FAlarmLowColor = value;
    const double number = FDataValue.toDouble();
    if (FAlarmEnabled && FValueSet && isNumber(FDataType) && std::isfinite(number)
        && number <= FAlarmLowFloat) {
        FDataBackground = value;
        update();
    }
}

void TVmrDataCell::SetBooleanTrueString(const QString &value)
{
    FBooleanTrueString = value;
    if (FValueSet && FDataType == cvtBoolean && FDataValue.toBool())
        showValue();
}

void TVmrDataCell::SetBooleanFalseString(const QString &value)
{
    FBooleanFalseString = value;
    if (FValueSet && FDataType == cvtBoolean && !FDataValue.toBool())
        showValue();
}

// The order matters. The Boolean texts come first because SetDataValue formats with them; it also
// judges the alarm by this cell's own limits and may raise OnAlarm. The fields assigned afterwards
// overwrite the caption and background it produced with the source's. FDataWidth,
// FShowMilliseconds and currAlarmState are not taken over.
void TVmrDataCell::CopyFromCell(const TVmrDataCell &source)
{
    setFont(source.font());
    FBooleanFalseString = source.FBooleanFalseString;
    FBooleanTrueString = source.FBooleanTrueString;
    if (source.FValueSet) {
        // A 64-bit time is held as a date-time, so it is turned back into the raw server time
        // first; handing over the date-time would change the type code to cvtDate.
        SetDataValue(source.FDataType == cvtInt64
                ? QVariant(DateTimeToVmrTime(source.FDataValue.toDateTime()))
                : source.FDataValue);
    } else {
        FDataValue = source.FDataValue;
        FDataType = source.FDataType;
        FValueSet = false;
    }
    FValuePrecision = source.FValuePrecision;
    FValueDigits = source.FValueDigits;
    FCaption = source.FCaption;
    FAlignment = source.FAlignment;
    FSelected = source.FSelected;
    FDataAlignment = source.FDataAlignment;
    FDataColor = source.FDataColor;
    FDataBackground = source.FDataBackground;
    FShowDates = source.FShowDates;
    FAlarmHighFloat = source.FAlarmHighFloat;
    FAlarmLowFloat = source.FAlarmLowFloat;
    FAlarmHighColor = source.FAlarmHighColor;
    FAlarmLowColor = source.FAlarmLowColor;
    FAlarmEnabled = source.FAlarmEnabled;
    TableName = source.TableName;
    FieldName = source.FieldName;
    FDataCaption = source.FDataCaption;
    FShownPrecision = source.FShownPrecision;
    FShownDigits = source.FShownDigits;
    FShowHint = source.FShowHint;
    setToolTip(source.toolTip());
    FDataFontColor = source.FDataFontColor;
    update();
}

// Half the cell's height in pixels, 10 for a height of 20. The floor of 1 is there because Qt
// requires a pixel size above zero.
void TVmrDataCell::setFontSize()
{
    QFont cellFont = font();
    cellFont.setPixelSize(qMax(height() / 2, 1));
    setFont(cellFont);
    update();
}

bool TVmrDataCell::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !FShowHint) {
        // Ignoring the event lets Qt offer it to the parent widget, and returning here keeps
        // QWidget from showing the tooltip text, which stays set.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void TVmrDataCell::resizeEvent(QResizeEvent *)
{
    setFontSize();
    OnCellResized(this);
}

void TVmrDataCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    const int captionRight = captionWidth();
    // At width 151 and data width 60 the caption fills columns 1 to 87, the splitter 88 to 90 and
    // the value 91 to 149, which leaves 0 and 150 to the bevel.
    const QRect caption(1, 1, captionRight - 1, height() - 2);
    painter.fillRect(caption, colours.color(FSelected ? QPalette::Highlight : QPalette::Button));
    painter.fillRect(captionRight, 1, SplitterWidth, height() - 2, colours.color(QPalette::Dark));
    const QRect value = valuePart();
    painter.fillRect(value, FDataBackground);

    painter.setPen(colours.color(FSelected ? QPalette::HighlightedText : QPalette::ButtonText));
    painter.drawText(caption.adjusted(2, 0, -2, 0), int(FAlignment | Qt::AlignVCenter),
        painter.fontMetrics().elidedText(FCaption, Qt::ElideRight, caption.width() - 4));
    painter.setPen(FDataFontColor);
    const QRect text = value.adjusted(ValueMargin, 0, -ValueMargin, 0);
    const QString shown = PaintedText();
    // A text wider than its room (the mark alone in the narrowest part, or a digit whose exact
    // width overruns the whole pixels it was fitted in) keeps its first characters and is cut on
    // the right, within the value part: a digit cut on its left would read as another number.
    const bool fits = QFontMetricsF(font()).horizontalAdvance(shown) <= text.width();
    painter.setClipRect(value);
    painter.drawText(text, int((fits ? FDataAlignment : Qt::AlignLeft) | Qt::AlignVCenter), shown);
    painter.setClipping(false);

    // A raised outer and a lowered inner bevel.
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

// A left press on the splitter starts a drag and is not passed to OnMouseDown; the release that
// ends the drag is withheld from OnMouseUp as well.
void TVmrDataCell::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    if (event->button() == Qt::LeftButton && x >= captionWidth()
        && x < captionWidth() + SplitterWidth) {
        movingSplitter = true;
        return;
    }
    OnMouseDown(this, event);
}

void TVmrDataCell::mouseMoveEvent(QMouseEvent *event)
{
    if (movingSplitter) {
        // Puts the splitter's left edge under the pointer: x 100 in a 151 pixel cell gives 151 -
        // 100 - 3 = 48. Past the right edge the result would be negative, hence the floor of 0;
        // past the left edge SetDataWidth caps it.
        SetDataWidth(qMax(width() - int(event->position().x()) - SplitterWidth, 0));
        OnSplitterMoved(this);
        return;
    }
    const int x = int(event->position().x());
    const bool overSplitter = x >= captionWidth() && x < captionWidth() + SplitterWidth;
    setCursor(overSplitter ? Qt::SplitHCursor : Qt::ArrowCursor);
    OnMouseMove(this, event);
}

void TVmrDataCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (std::exchange(movingSplitter, false))
        return;
    OnMouseUp(this, event);
}

// QWidget's own handler would treat the double click as a press. With this override the second
// click neither raises OnMouseDown nor starts a splitter drag.
void TVmrDataCell::mouseDoubleClickEvent(QMouseEvent *)
{
    OnDblClick(this);
}
