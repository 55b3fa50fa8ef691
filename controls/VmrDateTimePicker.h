#pragma once
// A date or time field with a drop-down calendar, and the moment picker that joins one of each
// into a single moment readable as a system time or a server time.
#include "controls/StringLoaderFillable.h"
#include "messaging/wire/VmrTypes.h"

#include <QDateTimeEdit>
#include <QGroupBox>

#include <functional>

class QCheckBox;
class QLabel;

enum TDTKind { dtkDate, dtkTime };
enum TDTDateFormat { dfShort, dfLong };
enum TDTDateMode { dmComboBox, dmUpDown };

class TVmrDateTimePicker : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit TVmrDateTimePicker(QWidget *parent = nullptr);

    QDate GetDate() const { return date(); }
    QTime GetTime() const { return time(); }
    // Keeps the time of day. Throws for a date outside the limits; the field then keeps its
    // value. A null date clears the check box in check-box mode and throws otherwise.
    void SetDate(const QDate &value);
    // Keeps the date. A null time is handled as a null date (no limits apply).
    void SetTime(const QTime &value);
    QDate MinDate() const { return FMinDate; }
    QDate MaxDate() const { return FMaxDate; }
    // A null date means no limit.
    void SetMinDate(const QDate &value);
    void SetMaxDate(const QDate &value);

    TDTKind Kind() const { return FKind; }
    void SetKind(TDTKind kind);
    void SetDateFormat(TDTDateFormat format);
    void SetDateMode(TDTDateMode mode);

    // Check-box mode: a check box in the field says whether the field holds a value at all. An
    // unticked field keeps its value, greyed and read-only, until it is ticked again.
    bool ShowCheckbox() const { return FShowCheckbox; }
    void SetShowCheckbox(bool show);
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);

    TVmrSystemTime getSystemTime() const;
    void setSystemTime(const TVmrSystemTime &value);

    // Only the user's changes (ticking the check box among them, unticking not); setting a value
    // from code fires nothing.
    std::function<void(QObject *sender)> OnChange;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFormat();
    void applyRange();
    void showValue(const QDateTime &value);
    void clearValue();
    void showChecked();
    void placeCheckBox();

    TDTKind FKind = dtkDate;
    TDTDateFormat FDateFormat = dfShort;
    TDTDateMode FDateMode = dmComboBox;
    QDate FMinDate;
    QDate FMaxDate;
    bool FShowCheckbox = false;
    bool FChecked = true;
    QCheckBox *FCheckBox = nullptr;
    bool settingValue = false;
};

class TVmrMomentPicker : public QGroupBox, public iStringLoaderFillable
{
    Q_OBJECT

public:
    explicit TVmrMomentPicker(QWidget *parent = nullptr);

    TVmrDateTimePicker *DateP;
    TVmrDateTimePicker *TimeP;

    QDate GetDate() const { return DateP->GetDate(); }
    void SetDate(const QDate &value) { DateP->SetDate(value); }
    QTime GetTime() const { return TimeP->GetTime(); }
    void SetTime(const QTime &value) { TimeP->SetTime(value); }
    // The date of the date field with the time of the time field.
    TVmrSystemTime GetSystemTime() const;
    void SetSystemTime(const TVmrSystemTime &value);
    qint64 GetVmrTime() const;
    void SetVmrTime(qint64 value);

    QString DateCaption() const;
    QString TimeCaption() const;
    void SetDateCaption(const QString &caption);
    void SetTimeCaption(const QString &caption);

    // Translates the caption and the two field captions; the character set has no use here.
    void StringLoaderFill(const QString &group, int charset) override;

    // Fired with the field that changed as sender.
    std::function<void(QObject *sender)> OnChange;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layoutPickers();

    QLabel *DateL;
    QLabel *TimeL;
};
