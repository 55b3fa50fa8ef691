/*
 * Edits a date or a time, with an optional tick box for "no value", and pairs two such fields into
 * one moment. Values set by the program are checked against the limits and go through showValue,
 * which keeps OnChange quiet; the user's edits do reach it. The tick state is kept beside the
 * date, so clearing a field does not lose what it showed. The paired picker takes the date from
 * one field and the time of day from the other.
 */
#include "controls/VmrDateTimePicker.h"

#include "controls/StringLoader.h"
#include "messaging/core/VmrException.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {

// Never returns, so callers need no return after it to keep a refused date out of the field.
[[noreturn]] void dateError(const char *format, const QDate &limit)
{
    const QString text
        = QString::fromLatin1(format).arg(QLocale().toString(limit, QLocale::ShortFormat));
    throw EVmrException(text);
}

} // namespace

TVmrDateTimePicker::TVmrDateTimePicker(QWidget *parent)
    : QDateTimeEdit(QDateTime::currentDateTime(), parent)
{
    resize(186, sizeHint().height());
    applyFormat();
    applyRange();
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!settingValue && OnChange)
            OnChange(this);
    });
}

void TVmrDateTimePicker::showValue(const QDateTime &value)
{
    // dateTimeChanged is emitted inside setDateTime, so the flag has to be up before the call and
    // down only after it.
    settingValue = true;
    setDateTime(value);
    settingValue = false;
    // A field given a value holds one, as the platform's field ticks its box when a value is set.
    if (FShowCheckbox && !FChecked)
        SetChecked(true);
}

void TVmrDateTimePicker::clearValue()
{
    // Invalid dates and times given to SetDate and SetTime end up here. Without a tick box there
    // is no way to show "no value", hence the exception.
    if (!FShowCheckbox)
        throw EVmrException(QStringLiteral("You must be in ShowCheckbox mode to set to this date"));
    SetChecked(false);
}

void TVmrDateTimePicker::SetDate(const QDate &value)
{
    if (!value.isValid())
        return clearValue();
    if (value == date())
        return;
    // Checked here because the base class would quietly pull the date into its range instead of
    // reporting it. The exception comes before the field is touched.
    if (FMaxDate.isValid() && value > FMaxDate)
        dateError("Date exceeds maximum of %1", FMaxDate);
    if (FMinDate.isValid() && value < FMinDate)
        dateError("Date is less than minimum of %1", FMinDate);
    showValue(QDateTime(value, time()));
}

void TVmrDateTimePicker::SetTime(const QTime &value)
{
    if (!value.isValid())
        return clearValue();
    if (value != time())
        showValue(QDateTime(date(), value));
}

void TVmrDateTimePicker::SetMinDate(const QDate &value)
{
    if (value.isValid() && FMaxDate.isValid() && value > FMaxDate)
        dateError("Date is less than minimum of %1", FMaxDate);
    // An invalid date removes the limit; applyRange then uses its own widest bound.
    FMinDate = value;
    applyRange();
}

void TVmrDateTimePicker::SetMaxDate(const QDate &value)
{
    if (value.isValid() && FMinDate.isValid() && value < FMinDate)
        dateError("Date is less than minimum of %1", FMinDate);
    FMaxDate = value;
    applyRange();
}

void TVmrDateTimePicker::applyRange()
{
    // The field's own range stops the user; the limits above stop the program.
    const QDate low = FMinDate.isValid() ? FMinDate : QDate(100, 1, 1);
    const QDate high = FMaxDate.isValid() ? FMaxDate : QDate(9999, 12, 31);
    settingValue = true;
    // The range is stretched to include the current date, since a narrower one would move the
    // value. With a minimum of 2024-01-01 and a field at 2020-05-05, the range starts at
    // 2020-05-05 and the date stays.
    setDateRange(std::min(low, date()), std::max(high, date()));
    settingValue = false;
}

void TVmrDateTimePicker::SetKind(TDTKind kind)
{
    FKind = kind;
    applyFormat();
}

void TVmrDateTimePicker::SetDateFormat(TDTDateFormat format)
{
    FDateFormat = format;
    applyFormat();
}

void TVmrDateTimePicker::SetDateMode(TDTDateMode mode)
{
    FDateMode = mode;
    applyFormat();
}

// Works from all three settings at once, so they may be set in any order. Date format and mode
// have no effect on a time field, but are kept for when the kind changes back.
void TVmrDateTimePicker::applyFormat()
{
    const QLocale locale;
    if (FKind == dtkTime) {
        setDisplayFormat(QStringLiteral("HH:mm:ss"));
        setCalendarPopup(false);
    } else {
        setDisplayFormat(
            locale.dateFormat(FDateFormat == dfLong ? QLocale::LongFormat : QLocale::ShortFormat));
        setCalendarPopup(FDateMode == dmComboBox);
    }
}

void TVmrDateTimePicker::SetShowCheckbox(bool show)
{
    if (show == FShowCheckbox)
        return;
    FShowCheckbox = show;
    // The box is made on first use and afterwards only hidden or shown, so its connection is made
    // once.
    if (show && !FCheckBox) {
        FCheckBox = new QCheckBox(this);
        FCheckBox->setFocusPolicy(Qt::NoFocus);
        // clicked comes from the user only, not from setChecked, so showChecked can update the box
        // without coming back here.
        connect(FCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
            SetChecked(checked);
            // Unticking only takes the value away; ticking gives it back, which is a change.
            if (checked && OnChange)
                OnChange(this);
        });
    }
    if (FCheckBox)
        FCheckBox->setVisible(show);
    placeCheckBox();
    showChecked();
}

void TVmrDateTimePicker::SetChecked(bool checked)
{
    FChecked = checked;
    showChecked();
}

void TVmrDateTimePicker::showChecked()
{
    const bool noValue = FShowCheckbox && !FChecked;
    if (FCheckBox)
        FCheckBox->setChecked(FChecked);
    // Read-only rather than disabled: disabling the field would disable the box inside it too, and
    // the user could not tick it again.
    setReadOnly(noValue);
    // The colours come from the picker's own palette, not the line edit's, which may already be
    // greyed; that is how the normal colour returns.
    QPalette colours = lineEdit()->palette();
    colours.setColor(QPalette::Active, QPalette::Text,
        palette().color(noValue ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    colours.setColor(QPalette::Inactive, QPalette::Text,
        palette().color(noValue ? QPalette::Disabled : QPalette::Inactive, QPalette::Text));
    lineEdit()->setPalette(colours);
}

void TVmrDateTimePicker::placeCheckBox()
{
    int margin = 0;
    if (FShowCheckbox) {
        // Centres the box on the text field: a height of 20 and a box of 16 leave 2 pixels above.
        // The margin then starts the text to the right of the box; without a box it goes back to
        // 0.
        const QSize box = FCheckBox->sizeHint();
        const QRect text = lineEdit()->geometry();
        FCheckBox->setGeometry(text.left() + 2, text.top() + (text.height() - box.height()) / 2,
            box.width(), box.height());
        FCheckBox->raise();
        margin = box.width() + 2;
    }
    lineEdit()->setTextMargins(margin, 0, 0, 0);
}

void TVmrDateTimePicker::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, because it places the line edit whose geometry placeCheckBox
    // reads.
    QDateTimeEdit::resizeEvent(event);
    placeCheckBox();
}

TVmrSystemTime TVmrDateTimePicker::getSystemTime() const
{
    const QDate d = date();
    const QTime t = time();
    TVmrSystemTime result;
    result.wYear = static_cast<quint16>(d.year());
    result.wMonth = static_cast<quint16>(d.month());
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the other
    // days alone.
    result.wDayOfWeek = static_cast<quint16>(d.dayOfWeek() % 7);
    result.wDay = static_cast<quint16>(d.day());
    result.wHour = static_cast<quint16>(t.hour());
    result.wMinute = static_cast<quint16>(t.minute());
    result.wSecond = static_cast<quint16>(t.second());
    result.wMilliseconds = static_cast<quint16>(t.msec());
    return result;
}

void TVmrDateTimePicker::setSystemTime(const TVmrSystemTime &value)
{
    const QDate d(value.wYear, value.wMonth, value.wDay);
    const QTime t(value.wHour, value.wMinute, value.wSecond, value.wMilliseconds);
    // Both parts are checked before either is set, so an impossible value changes nothing. The day
    // of the week is not looked at.
    if (!d.isValid() || !t.isValid())
        throw EVmrException(QStringLiteral("Invalid system time"));
    SetDate(d);
    SetTime(t);
}

// --- TVmrMomentPicker

TVmrMomentPicker::TVmrMomentPicker(QWidget *parent)
    : QGroupBox(parent)
    , DateP(new TVmrDateTimePicker(this))
    , TimeP(new TVmrDateTimePicker(this))
    , DateL(new QLabel(QStringLiteral("Date"), this))
    , TimeL(new QLabel(QStringLiteral("Time"), this))
{
    TimeP->SetKind(dtkTime);
    for (TVmrDateTimePicker *picker : {DateP, TimeP}) {
        // Passes on the inner picker as sender, so a handler can tell whether the date or the time
        // changed.
        picker->OnChange = [this](QObject *sender) {
            if (OnChange)
                OnChange(sender);
        };
    }
    DateL->setBuddy(DateP);
    TimeL->setBuddy(TimeP);
    resize(200, 55);
    layoutPickers();
}

TVmrSystemTime TVmrMomentPicker::GetSystemTime() const
{
    // Each picker holds a full date and time; the time half of DateP is overwritten here and the
    // date half of TimeP is ignored.
    TVmrSystemTime result = DateP->getSystemTime();
    const TVmrSystemTime time = TimeP->getSystemTime();
    result.wHour = time.wHour;
    result.wMinute = time.wMinute;
    result.wSecond = time.wSecond;
    result.wMilliseconds = time.wMilliseconds;
    return result;
}

void TVmrMomentPicker::SetSystemTime(const TVmrSystemTime &value)
{
    DateP->setSystemTime(value);
    TimeP->setSystemTime(value);
}

qint64 TVmrMomentPicker::GetVmrTime() const
{
    return SystemTimeToVmrTime(GetSystemTime());
}

void TVmrMomentPicker::SetVmrTime(qint64 value)
{
    SetSystemTime(VmrTimetoSystemTime(value));
}

QString TVmrMomentPicker::DateCaption() const
{
    return DateL->text();
}

QString TVmrMomentPicker::TimeCaption() const
{
    return TimeL->text();
}

void TVmrMomentPicker::SetDateCaption(const QString &caption)
{
    DateL->setText(caption);
    layoutPickers();
}

void TVmrMomentPicker::SetTimeCaption(const QString &caption)
{
    TimeL->setText(caption);
    layoutPickers();
}

void TVmrMomentPicker::StringLoaderFill(const QString &group, int)
{
    // The object name must be set beforehand, since it forms the keys: "Start" looks up
    // "Start.DateCaption".
    const QString name = objectName();
    setTitle(getStr(name + QStringLiteral(".Caption"), group, title()));
    SetDateCaption(getStr(name + QStringLiteral(".DateCaption"), group, DateCaption()));
    SetTimeCaption(getStr(name + QStringLiteral(".TimeCaption"), group, TimeCaption()));
}

void TVmrMomentPicker::layoutPickers()
{
    const int pickerHeight = DateP->sizeHint().height();
    const int labelHeight = DateL->sizeHint().height();
    // At a width of 200 each column is 88 wide: the left runs from 5 to 93, the right from 108 to
    // 196.
    const int pickerWidth = width() / 2 - 12;
    const QRect inside = contentsRect();
    const int labelTop = inside.top() + (inside.height() - pickerHeight - labelHeight - 2) / 2;
    const int pickerTop = labelTop + labelHeight + 2;
    DateL->setGeometry(5, labelTop, pickerWidth, labelHeight);
    DateP->setGeometry(5, pickerTop, pickerWidth, pickerHeight);
    TimeL->setGeometry(pickerWidth + 20, labelTop, pickerWidth, labelHeight);
    TimeP->setGeometry(pickerWidth + 20, pickerTop, pickerWidth, pickerHeight);
}

void TVmrMomentPicker::resizeEvent(QResizeEvent *event)
{
    const int frame = height() - contentsRect().height();
    // The height follows from the contents. Of the extra 10, layoutPickers puts 2 between label
    // and picker, leaving 4 above and 4 below.
    const int wanted = frame + DateP->sizeHint().height() + DateL->sizeHint().height() + 10;
    // resize brings another resize event; the comparison ends that loop once the height fits.
    if (height() != wanted)
        resize(width(), wanted);
    layoutPickers();
    QGroupBox::resizeEvent(event);
}

void TVmrMomentPicker::changeEvent(QEvent *event)
{
    // A new font changes the size hints that the layout is computed from.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange)
        layoutPickers();
    QGroupBox::changeEvent(event);
}
