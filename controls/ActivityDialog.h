#pragma once
// The window that shows a long transfer between the PC and a datalogger: what is being done,
// which way the data goes, how much is done, the rates and times, and an optional Cancel that
// tells the owner.
#include "controls/VmrForm.h"

#include <QObject>
#include <QPointer>
#include <QTime>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TTransferAnimation;

class TFormActivity : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormActivity(QWidget *parent = nullptr);

    // Ready for a new run: gauge at 0, not finished, cancellable.
    void reset();
    // With canClose the user may close or cancel; without, neither is offered.
    void setCanClose(bool canClose);
    // The owner's normal end: no cancel event.
    void finish();

    QLabel *stAction;
    TTransferAnimation *Animate;
    QProgressBar *Gauge;
    QLabel *ProgressLabel;
    QPushButton *CancelButton;
    QStatusBar *StatusBar;
    QLabel *statusPanels[4];

    bool ActionFinished = false;
    bool FCanClose = true;
    bool FToLogger = false;
    bool FShowGauge = true;
    bool canCancel = true;
    QTime FEstimatedTime;
    QTime FElapsedTime;
    int FBytesPerSec = 0;
    int FRecsPerSec = 0;

signals:
    // The user ended the run before the owner did.
    void cancelled();

public slots:
    void done(int result) override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

class TActivityDialog : public QObject
{
    Q_OBJECT
public:
    // The window is created on first use as a child of the owner, when that is a widget.
    explicit TActivityDialog(QObject *owner = nullptr);
    ~TActivityDialog() override;

    // Starts a run: shows the window (waiting for it to close when modal) unless it already
    // shows, in which case only its texts change.
    void Execute(const QString &title, const QString &actionText, bool canClose, bool modal,
        bool toLogger, bool showGauge);
    void Hide();
    void CloseSelf();
    bool GetVisible() const;
    void SetTitle(const QString &title);

    void SetActionText(const QString &text);
    void SetProgressText(const QString &text);
    // "done out of total unit", and the gauge at the whole percentage done.
    void UpdateProgress(qint64 done, qint64 total, const QString &unitText);
    void SetBytesPerSec(int bytesPerSec);
    void SetRecsPerSec(int recsPerSec);
    void SetElapsedTime(const QTime &time);
    void SetEstimatedTime(const QTime &time);

    TFormActivity *form() const { return FForm; }

signals:
    // Sender: the activity window.
    void OnCancel(QObject *sender);

private:
    void DoOnCancel();

    QPointer<TFormActivity> FForm;
    QString FTitle;
};
