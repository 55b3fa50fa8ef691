#pragma once
// One named live value: the caption on the left, a splitter the user drags, and the value on the
// right formatted by its type, with optional high and low alarm colours. The cell paints itself
// (a grid shows sixty of them, each updated every second) and passes its mouse presses on.
#include "messaging/proxies/VmrEvent.h"

#include <QColor>
#include <QDateTime>
#include <QVariant>
#include <QWidget>

enum TAlarmType { atLow = 0, atHigh = 1, atNone = 2 };

// Type codes of values as cells tell them apart.
enum TCellValueType : quint16 {
    cvtSmallInt = 2,
    cvtInteger = 3,
    cvtSingle = 4,
    cvtDouble = 5,
    cvtDate = 7,
    cvtBoolean = 11,
    cvtShortInt = 16,
    cvtByte = 17,
    cvtWord = 18,
    cvtLongWord = 19,
    cvtInt64 = 20,
    cvtString = 256,
    cvtUnknown = 0,
};

// The type code of a value: its integer width and sign, float width, date-time, Boolean or text.
quint16 CellValueType(const QVariant &value);
// Fixed point with the locale's separators after rounding to precision significant digits, or
// scientific when the value has more integer digits than the precision.
QString FormatCellNumber(double value, int precision, int digits);

class TVmrDataCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SplitterWidth = 3;
    // Blank pixels either side of the value's text.
    static constexpr int ValueMargin = 2;
    static const QColor Silver;

    explicit TVmrDataCell(QWidget *parent = nullptr);

    const QVariant &DataValue() const { return FDataValue; }
    void SetDataValue(const QVariant &value);
    quint16 DataType() const { return FDataType; }
    bool valueSet() const { return FValueSet; }
    const QString &DataCaption() const { return FDataCaption; }
    // The text the value part shows: the caption with line breaks as blanks.
    QString ShownText() const;
    // What the value part paints at its width: the shown text where it fits, else a number with
    // fewer decimals, and beyond that the text cut on the right with an ellipsis; at least the
    // ellipsis for a value that is there.
    QString PaintedText() const;

    int ValuePrecision() const { return FValuePrecision; }
    void SetValuePrecision(int value);
    int ValueDigits() const { return FValueDigits; }
    void SetValueDigits(int value);
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value);
    Qt::Alignment DataAlignment() const { return FDataAlignment; }
    void SetDataAlignment(Qt::Alignment value);
    int DataWidth() const { return FDataWidth; }
    void SetDataWidth(int value);
    QColor DataColor() const { return FDataColor; }
    void SetDataColor(const QColor &value);
    QColor DataFontColor() const { return FDataFontColor; }
    void SetDataFontColor(const QColor &value);
    // What the value part is painted on now: the data colour or an alarm's.
    QColor DataBackground() const { return FDataBackground; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool value);
    bool ShowDates() const { return FShowDates; }
    void SetShowDates(bool value);
    bool ShowMilliseconds() const { return FShowMilliseconds; }
    void SetShowMilliseconds(bool value) { FShowMilliseconds = value; }
    bool AlarmEnabled() const { return FAlarmEnabled; }
    void SetAlarmEnabled(bool value);
    double AlarmHighFloat() const { return FAlarmHighFloat; }
    void SetAlarmHighFloat(double value);
    double AlarmLowFloat() const { return FAlarmLowFloat; }
    void SetAlarmLowFloat(double value);
    QColor AlarmHighColor() const { return FAlarmHighColor; }
    void SetAlarmHighColor(const QColor &value);
    QColor AlarmLowColor() const { return FAlarmLowColor; }
    void SetAlarmLowColor(const QColor &value);
    const QString &BooleanTrueString() const { return FBooleanTrueString; }
    void SetBooleanTrueString(const QString &value);
    const QString &BooleanFalseString() const { return FBooleanFalseString; }
    void SetBooleanFalseString(const QString &value);
    TAlarmType AlarmState() const { return currAlarmState; }
    // The hint (table, field and value) shows only when asked for.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }

    QString TableName;
    QString FieldName;

    void ResetDataCell();
    // Takes the other cell's look, value and settings; the value is formatted anew with this
    // cell's alarm settings.
    void CopyFromCell(const TVmrDataCell &source);

    TVmrEvent<TVmrDataCell *, TAlarmType> OnAlarm;
    TVmrEvent<TVmrDataCell *> OnCellResized;
    TVmrEvent<TVmrDataCell *> OnSplitterMoved;
    TVmrEvent<TVmrDataCell *, QMouseEvent *> OnMouseDown;
    TVmrEvent<TVmrDataCell *, QMouseEvent *> OnMouseMove;
    TVmrEvent<TVmrDataCell *, QMouseEvent *> OnMouseUp;
    TVmrEvent<TVmrDataCell *> OnDblClick;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void showValue();
    void showNumber(double value, int precision, int digits);
    void DisplayTime();
    void SetDataCaption(const QString &text);
    void applyAlarm(double value);
    void setFontSize();
    int captionWidth() const;
    QRect valuePart() const;

    QVariant FDataValue;
    quint16 FDataType = cvtString;
    bool FValueSet = false;
    QString FDataCaption;
    // How a number's caption was formatted, for fewer decimals where it does not fit.
    int FShownPrecision = 7;
    int FShownDigits = 2;
    TAlarmType currAlarmState = atNone;
    int FValuePrecision = 7;
    int FValueDigits = 2;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    Qt::Alignment FDataAlignment = Qt::AlignRight;
    int FDataWidth = 60;
    QColor FDataColor;
    QColor FDataFontColor;
    QColor FDataBackground;
    bool FSelected = false;
    bool FShowDates = true;
    bool FShowMilliseconds = false;
    bool FAlarmEnabled = false;
    double FAlarmHighFloat = 100.0;
    double FAlarmLowFloat = 0.0;
    QColor FAlarmHighColor;
    QColor FAlarmLowColor;
    QString FBooleanTrueString;
    QString FBooleanFalseString;
    bool FShowHint = false;
    bool movingSplitter = false;
};
