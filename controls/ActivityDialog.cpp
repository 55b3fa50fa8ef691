/*
 * Shows the progress window of a transfer and tells the owner when the user ends it early. Execute
 * creates the window on first use, resets it for the run and shows it; the setters then write
 * straight into its widgets. A run ends either through CloseSelf, which calls finish and raises no
 * event, or by the user, through reject and done, which emits cancelled, passed on as OnCancel.
 * ActionFinished and canCancel tell done which of the two it was, so they must be set before done
 * runs.
 */
#include "controls/ActivityDialog.h"

#include "controls/StringLoader.h"
#include "controls/TransferAnimation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>

#include <algorithm>

namespace {

// An invalid time, such as a default QTime, reads 00:00:00; 9 hours, 5 minutes and 7 seconds read
// 09:05:07.
QString clockText(const QTime &time)
{
    const QTime shown = time.isValid() ? time : QTime(0, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(shown.hour(), 2, 10, QLatin1Char('0'))
        .arg(shown.minute(), 2, 10, QLatin1Char('0'))
        .arg(shown.second(), 2, 10, QLatin1Char('0'));
}

} // namespace

TFormActivity::TFormActivity(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("FormActivity"));
    setWindowTitle(QStringLiteral("Action in progress"));
    setFixedSize(577, 204);

    stAction = new QLabel(QStringLiteral("Sending the Program to the Station"), this);
    stAction->setObjectName(QStringLiteral("stAction"));
    stAction->setAlignment(Qt::AlignCenter);
    stAction->setGeometry(8, 6, 561, 20);

    Animate = new TTransferAnimation(this);
    Animate->setObjectName(QStringLiteral("Animate"));
    Animate->setGeometry(154, 28, 268, 60);

    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setGeometry(154, 94, 268, 17);
    Gauge->setRange(0, 100);
    Gauge->setTextVisible(false);
    Gauge->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid gray; background: white; }"
                       "QProgressBar::chunk { background: #0000ff; }"));

    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setAlignment(Qt::AlignCenter);
    ProgressLabel->setGeometry(8, 116, 561, 18);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(251, 140, 75, 25);
    // canCancel is set before reject, because done stays silent while it is false.
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        canCancel = true;
        reject();
    });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(0, 204 - 22, 577, 22);
    // In order: bytes per second, records per second, time left, elapsed time. The widths add up
    // to 535 of the bar's 577 pixels, which leaves room for the gaps between panels.
    const int widths[4] = {75, 75, 185, 200};
    for (int i = 0; i < 4; ++i) {
        statusPanels[i] = new QLabel(StatusBar);
        statusPanels[i]->setFixedWidth(widths[i]);
        statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar->addWidget(statusPanels[i]);
    }
    fillForm(this);
}

// Needed before each run: ActionFinished left over from the last one would keep done from
// reporting a cancel.
void TFormActivity::reset()
{
    Gauge->setValue(0);
    ActionFinished = false;
    canCancel = true;
}

void TFormActivity::setCanClose(bool canClose)
{
    FCanClose = canClose;
    CancelButton->setVisible(canClose);
    const Qt::WindowFlags closing = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const Qt::WindowFlags flags = canClose
        ? windowFlags() | closing
        : (windowFlags() & ~closing) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // With the frame unchanged there is nothing to set, which spares a shown window the hide and
    // show below.
    if (flags == windowFlags())
        return;
    // Changing the frame hides a shown window.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

// Both flags are set before done, which would otherwise take this end for the user's and emit
// cancelled.
void TFormActivity::finish()
{
    hide();
    canCancel = false;
    ActionFinished = true;
    done(Accepted);
}

// Escape and the Cancel button both come here, so a window that may not be closed stays up
// whichever is used.
void TFormActivity::reject()
{
    if (FCanClose)
        TVmrForm::reject();
}

// Refuses the close only while the run is on and the user may not end it.
void TFormActivity::closeEvent(QCloseEvent *event)
{
    if (!FCanClose && !ActionFinished) {
        event->ignore();
        return;
    }
    TVmrForm::closeEvent(event);
}

void TFormActivity::showEvent(QShowEvent *event)
{
    // Only a show made by the program is placed, and only when no move has given the window a
    // position; one restored by the window system stays where it was.
    const bool placing = !event->spontaneous() && !testAttribute(Qt::WA_Moved);
    TVmrForm::showEvent(event);
    // Qt centres a dialog on its owner's window as it stands, even when that window is not on
    // the screen (not shown yet, or hidden since): one never shown stands at the top-left corner
    // with no size, and the window would open there. The nearest window up the owners that is
    // shown is the one the user sent from.
    if (!placing || !parentWidget() || parentWidget()->window()->isVisible())
        return;
    // The owner's own window is known to be hidden here, so the climb starts one owner above it
    // and ends at null when none is shown.
    QWidget *shown = parentWidget()->window()->parentWidget();
    while (shown && !shown->window()->isVisible())
        shown = shown->window()->parentWidget();
    adjustPosition(shown ? shown : QApplication::activeWindow());
    // Not a place of its own: the next show centres it again.
    setAttribute(Qt::WA_Moved, false);
}

// The base call closes the window first; the animation and the panels are cleared for user and
// owner ends alike.
void TFormActivity::done(int result)
{
    TVmrForm::done(result);
    Animate->stop();
    for (QLabel *panel : statusPanels)
        panel->clear();
    if (ActionFinished || !canCancel)
        return;
    // Set before the signal, so that a slot that calls CloseSelf comes back through done without a
    // second cancel.
    ActionFinished = true;
    emit cancelled();
}

TActivityDialog::TActivityDialog(QObject *owner)
    : QObject(owner)
{
}

TActivityDialog::~TActivityDialog()
{
    // The owner widget may already have deleted the window as its child; the QPointer is then null
    // and delete does nothing.
    delete FForm;
}

void TActivityDialog::Execute(const QString &title, const QString &actionText, bool canClose,
    bool modal, bool toLogger, bool showGauge)
{
    // One window serves all runs, so the signal is connected once per window. An owner that is not
    // a widget gives a window without a parent.
    if (!FForm) {
        FForm = new TFormActivity(qobject_cast<QWidget *>(parent()));
        connect(FForm, &TFormActivity::cancelled, this, &TActivityDialog::DoOnCancel);
    }
    FTitle = title;
    FForm->reset();
    FForm->setWindowTitle(title);
    FForm->ProgressLabel->clear();
    FForm->stAction->setText(actionText);
    FForm->FShowGauge = showGauge;
    FForm->Gauge->setVisible(showGauge);
    FForm->FToLogger = toLogger;
    FForm->Animate->setClip(
        toLogger ? TTransferAnimation::toLogger : TTransferAnimation::fromLogger);
    FForm->Animate->start();
    FForm->setCanClose(canClose);
    if (FForm->isVisible())
        return;
    // exec returns only when the window closes, so everything about the run has to be set up
    // above.
    if (modal)
        FForm->exec();
    else
        FForm->show();
}

// Does not go through done: the run is not marked finished and no cancel is raised.
void TActivityDialog::Hide()
{
    if (FForm)
        FForm->hide();
}

void TActivityDialog::CloseSelf()
{
    if (FForm)
        FForm->finish();
}

bool TActivityDialog::GetVisible() const
{
    return FForm && FForm->isVisible();
}

void TActivityDialog::SetTitle(const QString &title)
{
    FTitle = title;
    if (FForm)
        FForm->setWindowTitle(title);
}

void TActivityDialog::SetActionText(const QString &text)
{
    if (FForm)
        FForm->stAction->setText(text);
}

void TActivityDialog::SetProgressText(const QString &text)
{
    if (FForm)
        FForm->ProgressLabel->setText(text);
}

void TActivityDialog::UpdateProgress(qint64 done, qint64 total, const QString &unitText)
{
    if (!FForm)
        return;
    FForm->ProgressLabel->setText(QString::number(done)
        + getStr(
            QStringLiteral("OUTOF"), QStringLiteral("ActivityForm"), QStringLiteral(" out of "))
        + QString::number(total) + QLatin1Char(' ') + unitText);
    // Multiplying first keeps the whole percent: 50 of 200 gives 5000 / 200 = 25. A total of 0 is
    // divided as 1, so 0 of 0 shows 0 and 3 of 0 gives 300, held at 100.
    const qint64 percent = done * 100 / (total == 0 ? 1 : total);
    FForm->Gauge->setValue(int(std::clamp<qint64>(percent, 0, 100)));
}

// Like the setters below, keeps the value in the window and shows it in a panel; done clears the
// panel but not the value.
void TActivityDialog::SetBytesPerSec(int bytesPerSec)
{
    if (!FForm)
        return;
    FForm->FBytesPerSec = bytesPerSec;
    FForm->statusPanels[0]->setText(QString::number(bytesPerSec) + QStringLiteral(" Bps"));
}

void TActivityDialog::SetRecsPerSec(int recsPerSec)
{
    if (!FForm)
        return;
    FForm->FRecsPerSec = recsPerSec;
    FForm->statusPanels[1]->setText(QString::number(recsPerSec) + QStringLiteral(" rps"));
}

void TActivityDialog::SetEstimatedTime(const QTime &time)
{
    if (!FForm)
        return;
    FForm->FEstimatedTime = time;
    FForm->statusPanels[2]->setText(QStringLiteral("Time Left: ") + clockText(time));
}

void TActivityDialog::SetElapsedTime(const QTime &time)
{
    if (!FForm)
        return;
    FForm->FElapsedTime = time;
    FForm->statusPanels[3]->setText(QStringLiteral("Elapsed Time: ") + clockText(time));
}

// Passes the window as sender, not this object.
void TActivityDialog::DoOnCancel()
{
    emit OnCancel(FForm);
}
