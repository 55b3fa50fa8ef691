#pragma once
// The program download window: the user picks the station a datalogger program goes to, and for
// the wide form its run options and compression, and sends it. The narrow form sends the file as
// a program, which the logger compiles; the wide form sends it as a file to the logger's "CPU"
// and then sets its run options. The window keeps a connection of its own to the server and
// closes itself when the send has ended.
#include "controls/VmrForm.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/wire/TessaroDevice.h"
#include "tools/download/ProgramStripper.h"

#include <QFutureWatcher>
#include <QStringList>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TActivityDialog;
class TFileManager;
class TStationTools;
class TFileNameLabel;
class TVMRSecurityDialog;

// The station types a program file's extension calls for; 4 stands for every station, 0 for
// none. Wiring files carry no run options.
struct TDownloadFileTypes
{
    TDeviceTypeId fileType = ldiNull;
    TDeviceTypeId extraType = ldiNull;
    bool wiringFile = false;

    static TDownloadFileTypes forExtension(const QString &extension);
};

class TFormDownload : public TVmrForm
{
    Q_OBJECT
public:
    static constexpr TDeviceTypeId AnyStation = TDeviceTypeId(4);

    explicit TFormDownload(QWidget *parent = nullptr);
    // A send the window did not see to its end is reported finished as the window goes.
    ~TFormDownload() override;

    // Connects unless logged on and shows the window for the file, without waiting.
    void Execute(const QString &path);
    void SetLoginFileName(const QString &name);

    bool ShowRunOpts = true;
    QString TargetStation;
    bool RunOnStart = false;
    bool RunNow = true;
    bool Compress = false;
    bool EraseData = false;
    QString LoginFileName;
    // The program generator's build shows the compile results under a caption of its own.
    bool CompileResultsCaption = false;

    // Narrow: stations and buttons only; wide: with the run options.
    bool isWide() const;
    // What Send does, once the user has pressed it.
    void Send();
    // A send was started and has not ended yet.
    bool Sending() const { return stage != stIdle; }

    QString currentStation() const { return currStation; }
    TDeviceTypeId currentStationType() const { return stationType; }
    QString fileName() const { return FFileName; }

    std::function<void()> OnSendStart;
    // Station, its type, the file that was sent and whether it reached the station.
    std::function<void(const QString &, TDeviceTypeId, const QString &, bool)> OnSendFinished;

    TServerConnection *ServerConnection;
    TStationTools *StationTools;
    TFileManager *FileManager;
    TVMRSecurityDialog *SecurityDialog;
    TActivityDialog *ActivityDialog;

    // The title has no room for a long name in the narrow form.
    TFileNameLabel *lblFileName;
    QLabel *lblDestination;
    QListWidget *StationList;
    QGroupBox *RunOptionsPanel;
    QLabel *lblRunOptions;
    QCheckBox *cbRunNow;
    QRadioButton *rbKeepData;
    QRadioButton *rbEraseData;
    QCheckBox *cbRunOnStart;
    QCheckBox *cbCompress;
    QPushButton *BtnSend;
    QPushButton *BtnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // What the send waits for. A compressed send first waits for its copy; a program send ends
    // with its outcome; a file send goes through the file's arrival, the files list that follows
    // it, the card erase and the run options. A file send to a station the file manager has not
    // yet seen in its map waits for it (stAwaitingMap).
    enum TStage {
        stIdle,
        stCompressing,
        stProgram,
        stAwaitingMap,
        stFile,
        stFileListed,
        stErasing,
        stRunOptions,
        stResults
    };

    QString text(const char *key, const char *def) const;
    void message(const QString &text);
    QString selectedStation() const;
    bool isCurrent(const QString &station) const;
    void fillStationList();
    void enableRunOptions();
    void compress();
    void compressed();
    // The send of the file as it now is, the stripped copy once compressed.
    void sendChosen();
    void sendProgram();
    void sendFile();
    void startFileSend();
    void stationGone();
    void setRunOptions();
    void showCompiling();
    // The send has ended: the activity window goes and OnSendFinished is raised, once a send.
    void sendEnded();
    void finish();
    void activityCancelled();

    void connectionFailed(quint32 reason);
    void connectionClosed(quint32 reason);
    void sendingUpdate(const QString &station, int sent, int total);
    void programSent(const QString &station, int code);
    void programRefused(const QString &station, int code);
    void fileSent(const QString &station, int code);
    void filesUpdated(const QString &station);
    void cardFileDeleted(const QString &station, const QString &arguments, int code);
    void runOptionsSet(const QString &station, int code);
    void showCompileResults();
    // A component could not make or follow the send (a local file that cannot be read, a
    // malformed answer).
    void sendError(const QString &text);

    QString FFileName;
    QString fileExt;
    int RunOptions = -1;
    QString currStation;
    bool FShowCompileResults = false;
    quint32 fileSize = 1;
    TDownloadFileTypes types;
    TDeviceTypeId stationType = ldiNull;
    TStage stage = stIdle;
    // The card's data files go once the program has arrived, before it is set to run.
    bool eraseCard = false;
    int pendingDeletes = 0;
    QStringList failedDeletes;
    // OnSendStart was raised for the send, and OnSendFinished since.
    bool sendStarted = false;
    bool sendFinished = false;
    // The program reached the station; set before the send is reported ended.
    bool sendSucceeded = false;
    // All of the program has left for the server, which may have it.
    bool handedOver = false;
    QTimer compileResultsTimer;
    QString compileResultsStation;
    // The copy is written and synced off the window's thread: a busy disk holds that for long.
    QFutureWatcher<TProgramStripper> stripping;
};
