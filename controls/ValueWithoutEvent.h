#pragma once
// Forms load values into their controls without running the handlers that react to the user's
// edits. Each routine sets one kind of value with the control's change handlers detached (our
// controls' event members, and the Qt signals of standard widgets), and does nothing for a
// control of a class it does not know.
#include <QDate>
#include <QString>
#include <QTime>

class QObject;
class QWidget;
class QGroupBox;

namespace ValueWithoutEvent {

// Check box, radio button, checkable action.
void setChecked(QObject *control, bool checked);
// Combo box, list widget.
void setItemIndex(QObject *control, int index);
// Line edit, number edit, text edits, combo box; a list widget gets one item per line.
void setText(QObject *control, const QString &text);
// Number edit; spin box (rounded to the nearest integer).
void setValue(QObject *control, double value);
void setInterval(QObject *picker, qint64 milliseconds);
void setBaudRate(QObject *picker, int rate);
void setVmrTime(QObject *picker, qint64 time);
void setDate(QObject *picker, const QDate &date);
void setTime(QObject *picker, const QTime &time);

// Gives the control the focus when it and all its parents are enabled and showing.
bool setFocusToControl(QWidget *control);
// Focuses the visible child of the group box that stands highest.
bool SetFocusToHighestControl(QGroupBox *groupBox);

} // namespace ValueWithoutEvent
