/*
 * Shows the progress of a transfer in a small window that the caller opens, feeds and closes.
 * TProgressDialog holds the numbers and texts, and its setters store a value and then call
 * updateFormProgress, which copies the state to the window or does nothing while there is none.
 * Values may therefore be set before Start, which shows them at once.
 */
#include "controls/ProgressDialog.h"

#include "controls/StringLoader.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

TFormProgressDialog::TFormProgressDialog(QWidget *parent)
    : TVmrForm(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormProgressDialog"));
    setWindowTitle(QStringLiteral("Sending the Configuration File"));
    setFixedSize(378, 71);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(8, 8, 361, 28);
    ProgressBar->setMinimum(0);
    ProgressBar->setTextVisible(false);
    UpdateLabel = new QLabel(QStringLiteral("0 bytes have been sent"), this);
    UpdateLabel->setObjectName(QStringLiteral("UpdateLabel"));
    UpdateLabel->setGeometry(8, 44, 361, 20);
    fillForm(this);
}

void TFormProgressDialog::reject()
{
    // Only the caller ends the transfer; Escape does not close the window.
}

TProgressDialog::TProgressDialog(QObject *owner)
    : QObject(owner)
{
}

TProgressDialog::~TProgressDialog()
{
    delete FormProgress;
}

void TProgressDialog::Start()
{
    LabelTextEdited = false;
    // The active window becomes the parent and deletes this one with itself; the QPointer then
    // turns null, so later updates are skipped.
    if (!FormProgress)
        FormProgress = new TFormProgressDialog(QApplication::activeWindow());
    if (!FFormCaption.isEmpty())
        FormProgress->setWindowTitle(FFormCaption);
    FormProgress->show();
    updateFormProgress();
}

void TProgressDialog::Stop()
{
    // Deleting through the QPointer also clears it, so a second Stop or the destructor finds null,
    // which delete ignores.
    delete FormProgress;
    FProgress = 0;
    FMaxProgress = 0;
}

void TProgressDialog::updateProgress(int progress, int maximum)
{
    // Both values are stored before the single refresh, so no mix of old and new numbers is shown.
    FProgress = progress;
    FMaxProgress = maximum;
    updateFormProgress();
}

void TProgressDialog::updateFormProgress()
{
    if (!FormProgress)
        return;
    // A maximum of 0 would turn the gauge into a busy indicator, and a value out of range would
    // be ignored and leave the gauge behind.
    const int maximum = qMax(FMaxProgress, 1);
    FormProgress->ProgressBar->setMaximum(maximum);
    // The gauge is clamped but the text is not: 120 of 100 fills the gauge to 100 while the label
    // reads "120 of 100".
    FormProgress->ProgressBar->setValue(qBound(0, FProgress, maximum));
    if (!LabelTextEdited)
        FormProgress->UpdateLabel->setText(
            QStringLiteral("%1 of %2 %3").arg(FProgress).arg(FMaxProgress).arg(FEndingLabelText));
    // repaint draws at once, so the line changes even if the caller does not return to the event
    // loop during the transfer.
    FormProgress->UpdateLabel->repaint();
}

void TProgressDialog::setEndingLabelText(const QString &text)
{
    FEndingLabelText = text;
    updateFormProgress();
}

void TProgressDialog::setLabelText(const QString &text)
{
    FLabelText = text;
    if (FormProgress) {
        FormProgress->UpdateLabel->setText(text);
        // The flag must be set before the refresh below, which would otherwise overwrite the text
        // with the count line.
        LabelTextEdited = true;
    }
    updateFormProgress();
}

void TProgressDialog::setFormCaption(const QString &caption)
{
    FFormCaption = caption;
    updateFormProgress();
}

void TProgressDialog::setMaxProgress(int maximum)
{
    FMaxProgress = maximum;
    updateFormProgress();
}

void TProgressDialog::setProgress(int progress)
{
    FProgress = progress;
    updateFormProgress();
}
