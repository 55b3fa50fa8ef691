/*
 * Shows a non-modal message and takes it down once two conditions hold: Close() was called and the
 * minimum time has run out. Each of the two sets its flag and then asks closeIfAllowed(), so they
 * may come in either order. ShowMsg() clears both flags and builds a new dialog each time, and
 * closeDialog() is the common end for Close() and CloseNow().
 */
#include "controls/TimedMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString captionOf(QMessageBox::Icon type)
{
    switch (type) {
    case QMessageBox::Warning:
        return QStringLiteral("Warning");
    case QMessageBox::Critical:
        return QStringLiteral("Error");
    case QMessageBox::Information:
        return QStringLiteral("Information");
    case QMessageBox::Question:
        return QStringLiteral("Confirmation");
    default:
        return QApplication::applicationDisplayName();
    }
}

QStyle::StandardPixmap pixmapOf(QMessageBox::Icon type)
{
    switch (type) {
    case QMessageBox::Warning:
        return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical:
        return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

// Buttons of the message report their click; they do not close it as a message box would.
class TTimedMessageDialog : public QDialog
{
public:
    using QDialog::QDialog;
    // Escape and the window's close request both end in reject(), so neither can take the message
    // down before its owner does.
    void reject() override { }
};

// Deferred, as a button of the dialog may be what asked for its end.
void discard(QPointer<QDialog> &form)
{
    // Clearing the pointer at once makes getShowing() false right away, although the dialog object
    // lives on until the event loop deletes it.
    if (!form)
        return;
    form->hide();
    form->deleteLater();
    form = nullptr;
}

} // namespace

TTimedMessage::TTimedMessage(QObject *owner)
    : QObject(owner)
{
    minTimer.setSingleShot(true);
    // A coarse timer may fire a little early, and the time is a minimum.
    minTimer.setTimerType(Qt::PreciseTimer);
    connect(&minTimer, &QTimer::timeout, this, [this] {
        TimerFired = true;
        closeIfAllowed();
    });
}

TTimedMessage::~TTimedMessage()
{
    discard(MessageForm);
}

QWidget *TTimedMessage::ownerWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void TTimedMessage::ShowMsg(const QString &text)
{
    FMSG = text;
    CloseCalled = false;
    TimerFired = false;
    minTimer.stop();
    // A message that is replaced goes without messageClose(), and an owner it disabled stays
    // disabled until the new message closes.
    discard(MessageForm);

    // Not a child of the owner: disabling the owner would disable the message with it.
    auto *form = new TTimedMessageDialog(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    MessageForm = form;
    form->setObjectName(QStringLiteral("TimedMessage"));
    form->setWindowTitle(captionOf(DLGType));
    auto *layout = new QVBoxLayout(form);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    if (DLGType != QMessageBox::NoIcon) {
        auto *icon = new QLabel(form);
        const int size = form->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        icon->setPixmap(form->style()->standardIcon(pixmapOf(DLGType)).pixmap(size, size));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *message = new QLabel(text, form);
    // setMsgText() finds the label by this name, so the two must stay the same.
    message->setObjectName(QStringLiteral("Message"));
    row->addWidget(message, 1);
    if (Buttons != QDialogButtonBox::NoButton) {
        auto *box = new QDialogButtonBox(Buttons, form);
        layout->addWidget(box);
        connect(box, &QDialogButtonBox::clicked, this, [this, box](QAbstractButton *button) {
            emit buttonClicked(box->standardButton(button));
        });
    }
    form->adjustSize();
    // Centres on the owner's window, or on the active window when the owner is no widget, and on
    // the primary screen when there is neither. adjustSize() has to come first, as the position is
    // worked out from the final size.
    QWidget *mainForm = ownerWidget() ? ownerWidget()->window() : QApplication::activeWindow();
    const QRect around
        = mainForm ? mainForm->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    form->move(around.center() - form->rect().center());
    form->show();
    if (AutoEnableDisableParent && ownerWidget())
        ownerWidget()->setEnabled(false);
    emit messageShow();
    // QTimer takes a signed int, so a minimum such as 3000000000 is cut to INT_MAX instead of
    // turning negative. The time counts from after the messageShow() handlers have run.
    minTimer.start(int(qMin<quint32>(minShowTime, INT_MAX)));
}

void TTimedMessage::Close()
{
    CloseCalled = true;
    closeIfAllowed();
}

void TTimedMessage::closeIfAllowed()
{
    // With minShowTime at 2000, a Close() after 500 ms only sets its flag and the timer closes the
    // message at 2000; a Close() after 3000 ms closes at once. A minimum of 0 does not even wait
    // for the timer's first event.
    if (CloseCalled && (minShowTime == 0 || TimerFired))
        closeDialog();
}

void TTimedMessage::CloseNow()
{
    closeDialog();
}

void TTimedMessage::closeDialog()
{
    minTimer.stop();
    if (!MessageForm)
        return;
    // The form is let go before the signal, so a messageClose() handler already sees getShowing()
    // as false.
    discard(MessageForm);
    emit messageClose();
    if (AutoEnableDisableParent && ownerWidget())
        ownerWidget()->setEnabled(true);
}

void TTimedMessage::setMsgText(const QString &text)
{
    if (!MessageForm)
        return;
    if (auto *message = MessageForm->findChild<QLabel *>(QStringLiteral("Message")))
        message->setText(text);
}

void TTimedMessage::Reset()
{
    DLGType = QMessageBox::Information;
    Buttons = QDialogButtonBox::NoButton;
    minShowTime = 2000;
    AutoEnableDisableParent = false;
}
