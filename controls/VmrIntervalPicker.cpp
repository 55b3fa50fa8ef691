#include "controls/VmrIntervalPicker.h"

#include "controls/VmrUpDown.h"

#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <cstdlib>
#include <limits>

namespace {

struct UnitInfo
{
    qint64 length;
    qint64 upper;
    qint64 lower;
    int digits;
    const char *caption;
};

constexpr std::array<UnitInfo, 5> kUnits = {{
    {1, 999, -999, 3, "ms"},
    {1000, 59, -59, 2, "s"},
    {60000, 59, -59, 2, "m"},
    {3600000, 23, -23, 2, "h"},
    {86400000, 53375995582LL, -11574074074LL, 0, "d"},
}};

constexpr std::array<TTimeUnit, 5> kLargestFirst
    = {tuDay, tuHour, tuMinute, tuSecond, tuMillisecond};

// Drops the leading digit and keeps the sign: 1234 -> 234, -56 -> -6, 7 -> 0.
qint64 removeFirstDigit(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(value).remove(u'-').mid(1);
    const qint64 rest = digits.toLongLong();
    return negative ? -rest : rest;
}

// The interval of the candidate field value, or the nearest 64-bit limit when it overflows.
qint64 withField(qint64 rest, qint64 candidate, qint64 length)
{
    qint64 product = 0;
    qint64 sum = 0;
    if (__builtin_mul_overflow(candidate, length, &product)
        || __builtin_add_overflow(rest, product, &sum))
        return candidate < 0 ? std::numeric_limits<qint64>::min()
                             : std::numeric_limits<qint64>::max();
    return sum;
}

} // namespace

// --- TIntervalHolder

TIntervalHolder::TIntervalHolder(const TVmrIntervalPicker *owner)
    : owner(owner)
{
}

bool TIntervalHolder::shows(TTimeUnit unit) const
{
    return !owner || owner->isShown(unit);
}

void TIntervalHolder::split(qint64 milliseconds)
{
    quint64 remaining = milliseconds < 0 ? 0 - static_cast<quint64>(milliseconds)
                                         : static_cast<quint64>(milliseconds);
    for (TTimeUnit unit : kLargestFirst) {
        const auto length = static_cast<quint64>(kUnits[unit].length);
        qint64 value = 0;
        if (shows(unit)) {
            value = static_cast<qint64>(remaining / length);
            remaining %= length;
        }
        TimeUnitValues[unit] = milliseconds < 0 ? -value : value;
    }
}

qint64 TIntervalHolder::join() const
{
    qint64 sum = 0;
    for (TTimeUnit unit : kLargestFirst) {
        if (shows(unit))
            sum = withField(sum, TimeUnitValues[unit], kUnits[unit].length);
    }
    return sum;
}

void TIntervalHolder::fireChange()
{
    if (OnChange)
        OnChange(this);
}

void TIntervalHolder::SetInterval(qint64 milliseconds)
{
    SetIntervalWithoutEvent(milliseconds);
    fireChange();
}

void TIntervalHolder::SetIntervalWithoutEvent(qint64 milliseconds)
{
    split(milliseconds);
    FInterval = join();
}

void TIntervalHolder::setComp(TTimeUnit unit, qint64 value)
{
    const qint64 upper = kUnits[unit].upper;
    if (FWrap) {
        TimeUnitValues[unit] = value > upper ? 0 : (value < 0 ? upper : value);
    } else {
        TimeUnitValues[unit] = std::min(value < 0 ? -value : value, upper);
        for (qint64 &v : TimeUnitValues) {
            v = std::abs(v);
            if (value < 0)
                v = -v;
        }
    }
    SetInterval(join());
    fireChange();
}

void TIntervalHolder::setWrap(bool value)
{
    FWrap = value;
    if (value) {
        for (qint64 &v : TimeUnitValues)
            v = std::abs(v);
    }
}

// --- TVmrIntervalPicker

qint64 TVmrIntervalPicker::unitLength(TTimeUnit unit)
{
    return kUnits[unit].length;
}

qint64 TVmrIntervalPicker::unitUpperLimit(TTimeUnit unit)
{
    return kUnits[unit].upper;
}

qint64 TVmrIntervalPicker::unitLowerLimit(TTimeUnit unit)
{
    return kUnits[unit].lower;
}

TVmrIntervalPicker::TVmrIntervalPicker(QWidget *parent)
    : QWidget(parent)
    , vmrUpDown(new TVmrUpDown(this))
    , FMinInterval(this)
    , FIntervalFields(this)
    , FMaxInterval(this)
{
    for (TTimeUnit unit : kLargestFirst)
        timeUnitCaptions[unit] = QString::fromLatin1(kUnits[unit].caption);
    FMinInterval.setWrap(false);
    FMaxInterval.setWrap(false);
    FMaxInterval.SetIntervalWithoutEvent(qint64(1) << 62);
    FIntervalFields.OnChange = [this](TIntervalHolder *) { valueChanged(); };
    FMinInterval.OnChange = [this](TIntervalHolder *h) { limitsChanged(h); };
    FMaxInterval.OnChange = [this](TIntervalHolder *h) { limitsChanged(h); };

    // Wrapping keeps every press a change, so each one is reported as a click.
    vmrUpDown->SetWrap(true);
    vmrUpDown->OnClick = [this](QObject *, TUDBtnType button) {
        setFocus(Qt::MouseFocusReason);
        stepField(button == btNext ? 1 : -1);
    };
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    setBackgroundRole(QPalette::Base);
    layoutFields();
    resize(sizeHint());
}

QSize TVmrIntervalPicker::sizeHint() const
{
    int right = 0;
    for (const QRect &caption : timeUnitCaptionRects)
        right = std::max(right, caption.right() + 1);
    return {std::max(121, right + 4 + 17 + 2), std::max(21, fontMetrics().height() + 6)};
}

void TVmrIntervalPicker::setInterval(qint64 milliseconds)
{
    FIntervalFields.SetInterval(milliseconds);
}

void TVmrIntervalPicker::setMinTimeUnit(TTimeUnit unit)
{
    FMinTimeUnit = std::min(unit, FMaxTimeUnit);
    setCurrTimeUnit(FCurrTimeUnit);
    layoutFields();
}

void TVmrIntervalPicker::setMaxTimeUnit(TTimeUnit unit)
{
    FMaxTimeUnit = std::max(unit, FMinTimeUnit);
    setCurrTimeUnit(FCurrTimeUnit);
    layoutFields();
}

void TVmrIntervalPicker::setCurrTimeUnit(TTimeUnit unit)
{
    while (!isShown(unit))
        unit = unit == tuDay ? tuMillisecond : TTimeUnit(unit + 1);
    FCurrTimeUnit = unit;
    update();
}

void TVmrIntervalPicker::setCaptions(TTimeUnit unit, const QString &caption)
{
    timeUnitCaptions[unit] = caption;
    layoutFields();
}

void TVmrIntervalPicker::setWrap(bool value)
{
    FWrap = value;
    FIntervalFields.setWrap(value);
}

void TVmrIntervalPicker::setLeadingZeros(bool value)
{
    FLeadingZeros = value;
    layoutFields();
}

QString TVmrIntervalPicker::fieldText(TTimeUnit unit) const
{
    const qint64 value = std::abs(FIntervalFields.getComp(unit));
    const int digits = FLeadingZeros ? kUnits[unit].digits : 0;
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

void TVmrIntervalPicker::keepWithinLimits()
{
    const qint64 value = FIntervalFields.Interval();
    if (value > FMaxInterval.Interval())
        FIntervalFields.SetIntervalWithoutEvent(FMaxInterval.Interval());
    else if (value < FMinInterval.Interval())
        FIntervalFields.SetIntervalWithoutEvent(FMinInterval.Interval());
    layoutFields();
}

void TVmrIntervalPicker::valueChanged()
{
    keepWithinLimits();
}

void TVmrIntervalPicker::limitsChanged(TIntervalHolder *changed)
{
    if (changed == &FMinInterval && FMaxInterval.Interval() < FMinInterval.Interval())
        FMaxInterval.SetIntervalWithoutEvent(FMinInterval.Interval());
    if (changed == &FMaxInterval && FMinInterval.Interval() > FMaxInterval.Interval())
        FMinInterval.SetIntervalWithoutEvent(FMaxInterval.Interval());
    keepWithinLimits();
}

void TVmrIntervalPicker::fireChange()
{
    if (OnChange)
        OnChange(this);
}

void TVmrIntervalPicker::typeIntoField(qint64 candidate)
{
    const TTimeUnit unit = FCurrTimeUnit;
    const qint64 length = kUnits[unit].length;
    const qint64 rest = FIntervalFields.Interval() - FIntervalFields.getComp(unit) * length;
    while (candidate > kUnits[unit].upper)
        candidate = removeFirstDigit(candidate);
    while (candidate < kUnits[unit].lower)
        candidate = removeFirstDigit(candidate);
    while (candidate != 0 && withField(rest, candidate, length) > FMaxInterval.Interval())
        candidate = removeFirstDigit(candidate);
    // Growing stops where another digit would overflow; the limits then hold the value.
    while (withField(rest, candidate, length) < FMinInterval.Interval() && candidate >= 0
        && candidate < std::numeric_limits<qint64>::max() / 100)
        candidate = candidate * 10 + 1;
    FIntervalFields.SetInterval(withField(rest, candidate, length));
    fireChange();
}

void TVmrIntervalPicker::stepField(int step)
{
    FIntervalFields.setComp(FCurrTimeUnit, FIntervalFields.getComp(FCurrTimeUnit) + step);
    update();
    fireChange();
}

void TVmrIntervalPicker::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && text.size() == 1) {
        const qint64 digit = key - Qt::Key_0;
        const qint64 field = FIntervalFields.getComp(FCurrTimeUnit);
        typeIntoField(field * 10 + (FIntervalFields.Interval() < 0 ? -digit : digit));
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        typeIntoField(FIntervalFields.getComp(FCurrTimeUnit) / 10);
    } else if (key == Qt::Key_Up) {
        stepField(1);
    } else if (key == Qt::Key_Down) {
        stepField(-1);
    } else if (key == Qt::Key_Minus) {
        if (FIntervalFields.Interval() != 0)
            FIntervalFields.SetInterval(-FIntervalFields.Interval());
        else
            FIntervalFields.setComp(FCurrTimeUnit, FIntervalFields.getComp(FCurrTimeUnit) - 1);
        fireChange();
    } else if (key == Qt::Key_Left) {
        setCurrTimeUnit(
            FCurrTimeUnit == FMaxTimeUnit ? FMinTimeUnit : TTimeUnit(FCurrTimeUnit + 1));
    } else if (key == Qt::Key_Right) {
        setCurrTimeUnit(
            FCurrTimeUnit == FMinTimeUnit ? FMaxTimeUnit : TTimeUnit(FCurrTimeUnit - 1));
    } else {
        QWidget::keyPressEvent(event);
    }
    update();
}

void TVmrIntervalPicker::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    for (int unit = tuMillisecond; unit <= tuDay; ++unit) {
        if (isShown(TTimeUnit(unit))
            && (timeUnitRects[unit].contains(point)
                || timeUnitCaptionRects[unit].contains(point))) {
            setCurrTimeUnit(TTimeUnit(unit));
            break;
        }
    }
    update();
}

void TVmrIntervalPicker::layoutFields()
{
    const QFontMetrics metrics(font());
    const int blank = metrics.horizontalAdvance(u' ');
    int x = 8;
    for (TTimeUnit unit : kLargestFirst) {
        if (!isShown(unit)) {
            timeUnitRects[unit] = timeUnitCaptionRects[unit] = QRect();
            continue;
        }
        // A number is set off from its unit by a blank, as "00 hours" is written, and one field
        // from the next by another. The first blank belongs to the number's rectangle, so a click
        // on it picks the unit.
        const int valueWidth = metrics.horizontalAdvance(fieldText(unit)) + blank;
        timeUnitRects[unit] = QRect(x, 2, valueWidth, height() - 4);
        timeUnitCaptionRects[unit] = QRect(timeUnitRects[unit].right() + 1, 2,
            metrics.horizontalAdvance(timeUnitCaptions[unit]) + 1, height() - 4);
        x = timeUnitCaptionRects[unit].right() + 1 + blank;
    }
    vmrUpDown->setGeometry(width() - 2 - 17, 2, 17, height() - 4);
    update();
}

void TVmrIntervalPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    qDrawWinPanel(&painter, rect(), pal, true);
    const QColor text
        = isEnabled() ? pal.color(QPalette::Text) : pal.color(QPalette::Disabled, QPalette::Text);
    if (FIntervalFields.Interval() < 0) {
        painter.setPen(text);
        painter.drawLine(4, height() / 2 + 1, 7, height() / 2 + 1);
    }
    for (TTimeUnit unit : kLargestFirst) {
        if (!isShown(unit))
            continue;
        const bool selected = isEnabled() && hasFocus() && unit == FCurrTimeUnit;
        const QRect valueRect = timeUnitRects[unit];
        if (selected)
            painter.fillRect(valueRect, pal.color(QPalette::Highlight));
        painter.setPen(selected ? pal.color(QPalette::HighlightedText) : text);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter;
        painter.drawText(valueRect.adjusted(1, 0, 0, 0), flags, fieldText(unit));
        painter.setPen(text);
        painter.drawText(
            timeUnitCaptionRects[unit].adjusted(1, 0, 0, 0), flags, timeUnitCaptions[unit]);
    }
}

void TVmrIntervalPicker::resizeEvent(QResizeEvent *)
{
    layoutFields();
}

void TVmrIntervalPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        layoutFields();
    if (event->type() == QEvent::EnabledChange)
        vmrUpDown->setEnabled(isEnabled());
    QWidget::changeEvent(event);
}

void TVmrIntervalPicker::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void TVmrIntervalPicker::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}
