#pragma once
// A message that stays up at least minShowTime milliseconds: Close() asks for it to go, and it
// goes once that time has passed. Nothing waits; the timers run on the event loop. Buttons,
// when there are any, report their click and leave the closing to the owner.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QDialog;

class TTimedMessage : public QObject
{
    Q_OBJECT
public:
    explicit TTimedMessage(QObject *owner = nullptr);
    ~TTimedMessage() override;

    // Shows the text in a new stay-on-top message, replacing one still shown, and starts the
    // minimum show time.
    void ShowMsg(const QString &text);
    // Closes now when the minimum time is over, else when it is.
    void Close();
    void CloseNow();
    bool getShowing() const { return MessageForm != nullptr; }
    // Changes the shown text; the next ShowMsg brings its own.
    void setMsgText(const QString &text);
    // Back to the reset values of the properties.
    void Reset();

    QMessageBox::Icon DLGType = QMessageBox::Information;
    QDialogButtonBox::StandardButtons Buttons = QDialogButtonBox::NoButton;
    quint32 minShowTime = 2000;
    // Disables the owner widget while the message shows.
    bool AutoEnableDisableParent = false;

    QDialog *dialog() const { return MessageForm; }

signals:
    void messageShow();
    void messageClose();
    // The button pressed, as a QDialogButtonBox::StandardButton.
    void buttonClicked(int result);

private:
    void closeIfAllowed();
    void closeDialog();
    QWidget *ownerWidget() const;

    QPointer<QDialog> MessageForm;
    QTimer minTimer;
    bool CloseCalled = false;
    bool TimerFired = false;
    QString FMSG;
};
