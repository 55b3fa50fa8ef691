#pragma once
// A stay-on-top window with a gauge and a line of "progress of maximum" for a transfer that
// the caller drives. The window exists from Start to Stop.
#include "controls/VmrForm.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QProgressBar;

class TFormProgressDialog : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormProgressDialog(QWidget *parent);

    QProgressBar *ProgressBar;
    QLabel *UpdateLabel;

protected:
    void reject() override;
};

class TProgressDialog : public QObject
{
    Q_OBJECT
public:
    explicit TProgressDialog(QObject *owner = nullptr);
    ~TProgressDialog() override;

    // Shows the window (created once) without waiting; a label text set earlier is forgotten.
    // Without a FormCaption the window keeps its own (translated) caption.
    void Start();
    // Closes the window and sets progress and maximum to 0.
    void Stop();
    void updateProgress(int progress, int maximum);

    QString endingLabelText() const { return FEndingLabelText; }
    void setEndingLabelText(const QString &text);
    // Replaces the count line until the next Start.
    QString LabelText() const { return FLabelText; }
    void setLabelText(const QString &text);
    QString FormCaption() const { return FFormCaption; }
    void setFormCaption(const QString &caption);
    int MaxProgress() const { return FMaxProgress; }
    void setMaxProgress(int maximum);
    int Progress() const { return FProgress; }
    void setProgress(int progress);

    TFormProgressDialog *form() const { return FormProgress; }

private:
    void updateFormProgress();

    QPointer<TFormProgressDialog> FormProgress;
    QString FFormCaption;
    QString FEndingLabelText;
    int FMaxProgress = 0;
    int FProgress = 0;
    QString FLabelText;
    bool LabelTextEdited = false;
};
