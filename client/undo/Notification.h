#pragma once
// A notice for the user that a component hands to its observers to show: caption, text, kind and
// the buttons to offer, and what to call when the user answers.
#include <QMetaType>
#include <QString>
#include <functional>
#include <memory>

// Kinds of notice, in this order.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Buttons a notice may offer, in this order; a set of them is a bit mask by position.
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbMerge,
    mbReset
};
using TMsgDlgButtons = quint16;
constexpr TMsgDlgButtons buttonSet(TMsgDlgBtn button)
{
    return TMsgDlgButtons(1u << button);
}

class iNotification
{
public:
    virtual ~iNotification() = default;
    virtual QString GetCaption() const = 0;
    virtual qint32 GetFlags() const = 0;
    virtual QString GetNoticeText() const = 0;
    virtual void SetCaption(const QString &value) = 0;
    virtual void SetFlags(qint32 value) = 0;
    virtual void SetNoticeText(const QString &value) = 0;
    virtual TMsgDlgType GetNotificationType() const = 0;
    virtual void SetNotificationType(TMsgDlgType value) = 0;
    virtual void SetOnClick(const std::function<void(TMsgDlgBtn)> &value) = 0;
    virtual std::function<void(TMsgDlgBtn)> GetOnClick() const = 0;
    virtual TMsgDlgButtons GetButtonSet() const = 0;
    virtual void SetButtonSet(TMsgDlgButtons value) = 0;
};

// Shared by whoever holds it; the last holder frees it.
using TNotificationPtr = std::shared_ptr<iNotification>;
Q_DECLARE_METATYPE(TNotificationPtr)

class TNotification : public iNotification
{
public:
    QString GetCaption() const override { return FCaption; }
    qint32 GetFlags() const override { return FFlags; }
    QString GetNoticeText() const override { return FNoticeText; }
    void SetCaption(const QString &value) override { FCaption = value; }
    void SetFlags(qint32 value) override { FFlags = value; }
    void SetNoticeText(const QString &value) override { FNoticeText = value; }
    TMsgDlgType GetNotificationType() const override { return FNotificationType; }
    void SetNotificationType(TMsgDlgType value) override { FNotificationType = value; }
    void SetOnClick(const std::function<void(TMsgDlgBtn)> &value) override { FOnClick = value; }
    std::function<void(TMsgDlgBtn)> GetOnClick() const override { return FOnClick; }
    TMsgDlgButtons GetButtonSet() const override { return FButtonSet; }
    void SetButtonSet(TMsgDlgButtons value) override { FButtonSet = value; }

private:
    QString FCaption;
    QString FNoticeText;
    qint32 FFlags = 0;
    TMsgDlgButtons FButtonSet = 0;
    std::function<void(TMsgDlgBtn)> FOnClick;
    TMsgDlgType FNotificationType = mtWarning;
};
