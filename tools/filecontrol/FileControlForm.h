#pragma once
// The file control window: the storage devices of one table-based datalogger with their free
// space, the files of the selected device with their run options, and the operations on them
// (send, retrieve, delete, format, stop the program, change run options). Every operation is
// asynchronous: the window sends its request through a client component and finishes the work in
// the handler of the answer. One operation runs at a time; the tool bar and the lists stay
// disabled until it has ended, so each answer belongs to the operation that is running.
#include "controls/VmrForm.h"

#include "messaging/server/ServerConnection.h"
#include <QDateTime>

#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TActivityDialog;
class TDataCollector;
class TDirectoryDialog;
class TFileControlDialog;
class TFileManager;
class TFormRestartOptions;
class TFormRunOptions;
class TFormStopOptions;
class TServerSettings;
class TStationTools;
class TVmrOpenDialog;
class TVmrSaveDialog;
struct TFileAttributes;

class TFormFileControl : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormFileControl(QWidget *parent = nullptr);
    ~TFormFileControl() override;

    // Opens the window on the station; array-based and generation-1 loggers keep no files, so
    // for them the window stays hidden.
    void Execute(const QString &station, int type, TFileControlDialog *owner);
    void SetServerConn(TServerConnection *connection);
    TServerConnection *ServerConn() const { return FServerConn; }
    void SetWorkDir(const QString &folder);
    void SetRunOnSend(bool value);
    bool RunOnSend() const { return FRunOnSend; }

    // Asks for a new files list.
    void RefreshFileList();
    // The operations, as the buttons start them once their dialogs have been answered: send the
    // chosen local files to the selected device; retrieve the selected file to a path, or the
    // selected files into a folder; delete the selected files; format the selected device; stop
    // the running program; change the selected program's run options.
    void SendFiles(const QStringList &files);
    void RetrieveTo(const QString &path);
    void RetrieveToFolder(const QString &folder);
    void DeleteSelected();
    void FormatDevice();
    void StopProgram();
    void RunOptions();
    // True while an operation waits for its answers.
    bool Busy() const { return operation != opNone; }

    QString currentStation() const { return currStation; }
    QString currentDevice() const { return currDevice; }
    // Makes the device the selected one and lists its files.
    void SelectDevice(const QString &device);
    // Selects the files of the list by name, and only them.
    void SelectFiles(const QStringList &names);
    // Sorts the file list as a click on the column header does.
    void SortByColumn(int column);

    TFileManager *FileManager;
    TDataCollector *DataCollector;
    TStationTools *StationTools;
    TServerSettings *ServerSettings;
    TActivityDialog *ActivityDialog;
    TVmrOpenDialog *OpenDialog;
    TVmrSaveDialog *SaveDialog;
    TDirectoryDialog *DirectoryDialog;
    TFormRunOptions *FormRunOptions;
    TFormStopOptions *FormStopOptions;
    TFormRestartOptions *FormRestartOptions;

    QToolBar *ToolBar;
    QAction *BtnSend;
    QAction *BtnFormat;
    QAction *BtnRefresh;
    QAction *BtnRetrieve;
    QAction *BtnRunOptions;
    QAction *BtnDelete;
    QAction *BtnStop;
    QAction *BtnHelp;
    QTreeWidget *DeviceList;
    QCheckBox *cbRunOnSend;
    QTreeWidget *FileList;
    QMenu *PopupMenu;
    QAction *MenuRetrieve;
    QAction *MenuDelete;
    QAction *MenuRunOptions;
    QAction *MenuStop;
    QStatusBar *StatusBar;
    QLabel *StatusPanel;

    // Server-settings errors: the component, its outcome and its text.
    std::function<void(QObject *, int, const QString &)> OnError;
    std::function<void()> OnProgramCompiled;

    // Column captions and the size shown for a file.
    enum FileColumn { colName, colRunOptions, colSize, colModified, colAttributes };
    static QString sizeText(qint64 bytes);
    // The detail texts of file-control answers: delete and run-option answers, send outcomes and
    // retrieval outcomes. Empty for codes without one.
    QString controlDetail(int code) const;
    QString sendDetail(int code) const;
    QString receiveDetail(int code) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TFileControlDialog;

    QString text(const char *key, const char *def) const;
    void message(const QString &text);
    bool confirm(const QString &text, const QString &caption);
    void startWork(const QString &status, bool lock);
    void endWork();
    void setBusy(bool value);
    void lockNetwork();
    void releaseLock();
    void setChangingRunOptions(bool value);

    // Lists.
    void fillDeviceList();
    void fillFileList();
    QTreeWidgetItem *deviceRow(const QString &device) const;
    void setBytesFree(const QString &device, qint64 bytes);
    bool keepsFreeSpaceInList() const;
    QStringList selectedNames() const;
    QString selectedProgram() const;
    bool isProgramFile(const QString &name) const;
    void updateRunOptionsEnabled();

    // Status monitor.
    void startStatusMonitor();
    void pollStatusTable();
    void statusAdviseEnded();
    void statusData(const QString &station, const QString &table, int records);
    void showCompileResults(const QString &results);
    void compiledWithoutStatus();

    // Operations and their answers.
    void sendClicked();
    void retrieveClicked();
    // Says so when a reported name cannot be a file in the chosen folder.
    bool retrievable(const QString &name);
    bool acceptTarget(const QString &path);
    void sendNext();
    void retrieveNext(const QString &path);
    void deleteNext();
    void sendFormat(const QString &device);
    void changeRunOpts(const QString &name, int action);
    void applyRunOptions(const QString &name, const TFileAttributes &attributes);
    void restartOptions(const QString &name, const TFileAttributes &attributes);
    void stopWithOptions();
    void clearPowerUp();
    void queuedDeleteOrRefresh();
    void endRetrieval();
    void cancelTransfer();

    void filesUpdated(const QString &station, int code);
    void fileSent(const QString &station, int code, int bytes);
    void fileReceived(const QString &station, int code, int bytes);
    void fileDeleted(const QString &station, const QString &arguments, int code);
    void attributesChanged(const QString &station, const QString &arguments, int code);
    void discFormatted(const QString &device, int code);
    void programStopped(int code);
    void tablesUpdated(const QString &station, int code);
    void sessionClosed();
    void fileManagerError(const QString &text);

    QString currStation;
    int currType = 0;
    QString currDevice = QStringLiteral("CPU");
    qint64 fileSize = 1;
    qint64 bytesSent = 0;
    QStringList filesToDelete;
    QStringList filesToRetrieve;
    QStringList filesToSend;
    QString retrieveFolder;
    QString retrieveTarget;
    int ColumnToSort = 0;
    int lastColumn = -1;
    bool sameColumn = false;
    QPointer<TServerConnection> FServerConn;
    QString FWorkDir;
    bool ShowCompileResults = false;
    QString cardStatus;
    QString compResults;
    const QStringList ValidExtensions;
    bool ClearPowerUpAtt = false;
    bool collecting = false;
    QPointer<TFileControlDialog> myOwner;
    int sendingAction = -1;
    QString programFileName;
    bool FRunOnSend = true;
    Qt::WindowStates FPreviousWindowState;
    QDateTime StartTime;
    bool pollStatus = true;
    QString formatDeviceName;
    bool stopAndFormat = false;
    QString programToStop;
    bool tablesWereUpdated = false;
    // The network lock this window asked for and has not released.
    bool ownLock = false;
    // What the running operation is, and how many of its commands wait for their answers.
    enum TOperation { opNone, opSend, opRetrieve, opDelete, opFormat, opStop, opRunOptions };
    TOperation operation = opNone;
    int pendingCommands = 0;
    // A retrieval the user cancelled, whose last answer is still to come.
    bool retrieveCancelled = false;
};
