#pragma once
// The component through which a program sends a datalogger program: each Execute opens a new
// download window for the file with the component's options, and the component tells its owner
// when the send starts and when it has finished.
#include "messaging/wire/TessaroDevice.h"

#include <QObject>
#include <QPointer>

#include <functional>

class TFormDownload;

class TDownloadDialog : public QObject
{
    Q_OBJECT
public:
    explicit TDownloadDialog(QObject *owner = nullptr);
    ~TDownloadDialog() override;

    // The options; while a window exists, the getters read its choices.
    bool GetRunNow() const;
    bool GetRunOnStart() const;
    bool GetEraseData() const;
    bool GetCompress() const;
    void SetRunNow(bool value) { FRunNow = value; }
    void SetRunOnStart(bool value) { FRunOnStart = value; }
    void SetEraseData(bool value) { FEraseData = value; }
    void SetCompress(bool value) { FCompress = value; }
    QString LoginFileName;
    QString TargetStation;
    // The program generator's build puts the caption "Compile Results" before the results.
    bool CompileResultsCaption = false;

    void Execute(const QString &file, bool showRunOptions);
    // The window of the last Execute, none before the first.
    TFormDownload *form() const { return DownloadWindow; }

    std::function<void(QObject *)> OnSendStart;
    // Sender, station, station type, program file.
    std::function<void(QObject *, const QString &, TDeviceTypeId, const QString &)> OnSendFinished;
    // Right after OnSendFinished, with whether the program reached the station: the narrow form's
    // program send compiled there (outcome 0); the wide form's file arrived, was listed and took
    // its run options. Every other end (a failure, a refusal, Cancel) is no success.
    std::function<void(QObject *, const QString &, TDeviceTypeId, const QString &, bool)>
        OnSendOutcome;

private:
    QPointer<TFormDownload> DownloadWindow;
    bool FRunNow = true;
    bool FRunOnStart = false;
    bool FEraseData = false;
    bool FCompress = false;
};
