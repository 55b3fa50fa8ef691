#pragma once
// An edit control for a signed interval in milliseconds, shown as up to five fields (days, hours,
// minutes, seconds, milliseconds) that the user selects, types into and steps.
#include <QWidget>

#include <array>
#include <functional>

class TVmrIntervalPicker;
class TVmrUpDown;

enum TTimeUnit { tuMillisecond, tuSecond, tuMinute, tuHour, tuDay };

// One interval with its split into the units that its picker shows.
class TIntervalHolder
{
public:
    explicit TIntervalHolder(const TVmrIntervalPicker *owner = nullptr);

    qint64 Interval() const { return FInterval; }
    // Splits into the shown units and keeps their join, then fires OnChange.
    void SetInterval(qint64 milliseconds);
    void SetIntervalWithoutEvent(qint64 milliseconds);

    qint64 getComp(TTimeUnit unit) const { return TimeUnitValues[unit]; }
    qint64 getTimeUnitValue(TTimeUnit unit) const { return TimeUnitValues[unit]; }
    void setComp(TTimeUnit unit, qint64 value);

    bool Wrap() const { return FWrap; }
    void setWrap(bool value);

    std::function<void(TIntervalHolder *sender)> OnChange;

private:
    bool shows(TTimeUnit unit) const;
    void split(qint64 milliseconds);
    qint64 join() const;
    void fireChange();

    qint64 FInterval = 0;
    std::array<qint64, 5> TimeUnitValues {};
    bool FWrap = true;
    const TVmrIntervalPicker *owner;
};

class TVmrIntervalPicker : public QWidget
{
    Q_OBJECT

public:
    static qint64 unitLength(TTimeUnit unit);
    static qint64 unitUpperLimit(TTimeUnit unit);
    static qint64 unitLowerLimit(TTimeUnit unit);

    explicit TVmrIntervalPicker(QWidget *parent = nullptr);

    qint64 getInterval() const { return FIntervalFields.Interval(); }
    // Fires no OnChange: that is for the user's changes.
    void setInterval(qint64 milliseconds);

    TTimeUnit minTimeUnit() const { return FMinTimeUnit; }
    TTimeUnit maxTimeUnit() const { return FMaxTimeUnit; }
    TTimeUnit CurrTimeUnit() const { return FCurrTimeUnit; }
    void setMinTimeUnit(TTimeUnit unit);
    void setMaxTimeUnit(TTimeUnit unit);
    void setCurrTimeUnit(TTimeUnit unit);
    bool isShown(TTimeUnit unit) const { return unit >= FMinTimeUnit && unit <= FMaxTimeUnit; }

    QString getCaptions(TTimeUnit unit) const { return timeUnitCaptions[unit]; }
    void setCaptions(TTimeUnit unit, const QString &caption);
    bool Wrap() const { return FWrap; }
    void setWrap(bool value);
    bool leadingZeros() const { return FLeadingZeros; }
    void setLeadingZeros(bool value);

    TIntervalHolder &IntervalFields() { return FIntervalFields; }
    TIntervalHolder &minInterval() { return FMinInterval; }
    TIntervalHolder &maxInterval() { return FMaxInterval; }

    // The text of one field as it is drawn.
    QString fieldText(TTimeUnit unit) const;
    QRect valueRect(TTimeUnit unit) const { return timeUnitRects[unit]; }
    QRect captionRect(TTimeUnit unit) const { return timeUnitCaptionRects[unit]; }

    std::function<void(QObject *sender)> OnChange;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Wide enough for the shown fields in the current font.
    QSize sizeHint() const override;

private:
    void valueChanged();
    void limitsChanged(TIntervalHolder *changed);
    void keepWithinLimits();
    void typeIntoField(qint64 candidate);
    void stepField(int step);
    void fireChange();
    void layoutFields();

    TVmrUpDown *vmrUpDown;
    TTimeUnit FCurrTimeUnit = tuDay;
    TTimeUnit FMinTimeUnit = tuMillisecond;
    TTimeUnit FMaxTimeUnit = tuDay;
    std::array<QRect, 5> timeUnitRects;
    std::array<QRect, 5> timeUnitCaptionRects;
    std::array<QString, 5> timeUnitCaptions;
    TIntervalHolder FMinInterval;
    TIntervalHolder FIntervalFields;
    TIntervalHolder FMaxInterval;
    bool FWrap = true;
    bool FLeadingZeros = true;
};
