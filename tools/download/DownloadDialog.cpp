#include "tools/download/DownloadDialog.h"

#include "tools/download/DownloadForm.h"

TDownloadDialog::TDownloadDialog(QObject *owner)
    : QObject(owner)
{
}

TDownloadDialog::~TDownloadDialog()
{
    // The owner is going too: a send still under way is not reported to it.
    if (DownloadWindow) {
        DownloadWindow->OnSendStart = nullptr;
        DownloadWindow->OnSendFinished = nullptr;
    }
    delete DownloadWindow;
}

bool TDownloadDialog::GetRunNow() const
{
    return DownloadWindow ? DownloadWindow->RunNow : FRunNow;
}

bool TDownloadDialog::GetRunOnStart() const
{
    return DownloadWindow ? DownloadWindow->RunOnStart : FRunOnStart;
}

bool TDownloadDialog::GetEraseData() const
{
    return DownloadWindow ? DownloadWindow->EraseData : FEraseData;
}

bool TDownloadDialog::GetCompress() const
{
    return DownloadWindow ? DownloadWindow->Compress : FCompress;
}

void TDownloadDialog::Execute(const QString &file, bool showRunOptions)
{
    // The earlier window may be inside its own send's wait (the activity window's loop): it goes
    // once that has unwound, and reports the end of its send to the component while that lives.
    if (DownloadWindow) {
        DownloadWindow->hide();
        DownloadWindow->deleteLater();
    }
    DownloadWindow = new TFormDownload(qobject_cast<QWidget *>(parent()));
    const QPointer<TDownloadDialog> self(this);
    DownloadWindow->OnSendStart = [self] {
        if (self && self->OnSendStart)
            self->OnSendStart(self);
    };
    DownloadWindow->OnSendFinished
        = [self](const QString &station, TDeviceTypeId type, const QString &path, bool succeeded) {
              if (self && self->OnSendFinished)
                  self->OnSendFinished(self, station, type, path);
              if (self && self->OnSendOutcome)
                  self->OnSendOutcome(self, station, type, path, succeeded);
          };
    DownloadWindow->ShowRunOpts = showRunOptions;
    DownloadWindow->TargetStation = TargetStation;
    DownloadWindow->Compress = FCompress;
    DownloadWindow->RunOnStart = FRunOnStart;
    DownloadWindow->EraseData = FEraseData;
    DownloadWindow->RunNow = FRunNow;
    DownloadWindow->CompileResultsCaption = CompileResultsCaption;
    DownloadWindow->SetLoginFileName(LoginFileName);
    DownloadWindow->Execute(file);
}
