#pragma once
// The data collection page: copies the current datalogger's data into one file on the PC that
// the user names. For an array-based logger the server writes the logger's final storage into
// that file itself; for a table-based logger the server writes one table file per data table and
// the page merges them, in time order, into array-format lines of the user's file. "New data"
// appends, "All data" collects everything the logger holds again and replaces the file.
//
// The main window calls Initialize when it connects to a logger and finalize when it
// disconnects; the page tells it the course of a collection through OnCollectEvent.
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"
#include "messaging/wire/TessaroDevice.h"

#include <QMap>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class TCollectAreaManager;
class TDataFileOwners;
class TDataCollector;
class TIniFile;
class TServerConnection;
class TTableFileToArrayFile;
class TTimedMessage;
class TVmrTimer;

class TFormOrvaneCollect : public TVmrForm
{
    Q_OBJECT
public:
    // Codes of OnCollectEvent.
    enum TCollectEvent {
        ceCollecting = 1, // the page took its collecting look
        ceIdle = 2, // the page took its idle look
        ceCommunicationFailed = 3, // retries spent or cancelled: the main window disconnects
        ceTableDefsInvalid = 4, // the main window updates the table definitions
        ceCollectFailed = 5, // an outcome the page does not know: the main window disconnects
    };

    explicit TFormOrvaneCollect(QWidget *parent = nullptr);
    ~TFormOrvaneCollect() override;

    // On connecting to a logger: takes its name, type, its device's id in the server's network
    // (0 when not known), the work folder (with a trailing '/') and its settings file, and fills
    // the controls from the file. Nothing happens for the logger the page already has.
    void Initialize(const QString &LoggerName, TDeviceTypeId LoggerType, quint32 DeviceId,
        const QString &WorkDir, const QString &IniFileName);
    // On disconnecting: stores the controls in the logger's settings file and lets it go. A
    // collection under way is not touched.
    void finalize();
    // Stops a collection under way: a running poll ends with its own outcome. Before the poll
    // the collection ends at once, so that no poll starts after the user agreed to abort it (to
    // disconnect, to close, to send a program).
    void AbortDataCollection();
    bool CollectingData() const { return FCollectingData; }
    QString CurrentLogger() const { return CurrLgr; }

    // sender, logger name, TCollectEvent
    TVmrEvent<QObject *, const QString &, int> OnCollectEvent;

    // The controls, for the main window's menu and for tests.
    QRadioButton *rbNewData;
    QRadioButton *rbAllData;
    QLineEdit *EditFilename;
    QToolButton *BtnBrowse;
    QPushButton *BtnCollect;
    QPushButton *BtnStop;
    QLabel *LblProgress;
    QProgressBar *pbCollect;

    // The components, so that the program and tests can reach the server side.
    TServerConnection *ServerConnection;
    TDataCollector *DataCollector;
    TCollectAreaManager *CAManager;

protected:
    void showEvent(QShowEvent *event) override;
    // The page lives in its tab; Escape does not close it.
    void reject() override { }

private:
    // Where a collection stands; the answers of a step count only while it runs.
    enum TStep { Idle, Resetting, Setting, Polling, Merging };
    enum Merge { NoMerge, MergeNow, MergeLater };
    // What ends a collection once its merge (if any) is done.
    struct TEnding
    {
        QString message;
        // The message is for a merge that succeeded.
        bool onlyWhenMerged = false;
        int event = 0;
        // The poll brought records: the file holds them once the merge, if any, did.
        bool filled = false;
    };

    void SetLoggerType(TDeviceTypeId type);
    void LoadIniFile();
    void SaveIniFile();
    void BtnBrowseClick();
    QString selectFileName(const QString &fileName);
    // False, after saying why, for a name that is no file; a relative name is taken in WorkDir.
    bool checkFileName();
    // False, after saying why, for a file the collection could not write.
    bool checkFileWritable();
    // False, after saying so, for a logger none of whose areas reaches the user's file: its
    // collection would claim success and leave the file empty.
    bool checkAreasForFile();
    // A name relative to WorkDir made absolute.
    QString absoluteName(const QString &fileName) const;
    // Settings files of earlier versions noted the device that filled the logger's last file;
    // that goes to the store, which keeps it whatever becomes of the name.
    void takeOlderFillerRecord();
    // A logger's device back under any name (after a rename, or once a damaged network map is
    // put right) is offered the file it filled last again, in place of one another device filled
    // or a default name its settings never chose.
    void offerOwnFile();
    // Tells once, when the page opens it, that the store of the files' fillers was damaged and is
    // set aside.
    void tellOwnersSetAside();
    // A collection never adds a logger's records to, or puts them in place of, those of a file
    // another device of the network filled (another station given this one's name, one added
    // under the name of one deleted, or a default one standing in for it): they go to a new file
    // beside it, and the user is told where and whose records the file holds. To a file of records
    // that no device is known to have filled (written before fillers were noted, or whose entry a
    // damaged store lost), "New data" adds them only when the user says so. False when the user
    // chose not to collect.
    bool keepFileOfAnotherDevice();
    // Notes that the collecting device filled the collection's file, for the checks above.
    void rememberFiller();
    void BtnCollectClick();
    // Stops a running poll; before the poll it has no effect.
    void BtnStopClick();
    void CollectTableLogger();
    void CollectArrayLogger();
    void resetTableAreas();
    void resetArrayAreas();
    void startResets(const QStringList &areas);
    void CAManagerAreaReset(QObject *sender, const QString &logger, const QString &area, int code);
    // Whether an answer belongs to the step under way; answers of a step that is over (stale)
    // are used up first.
    bool answerOfStep(int &stale, TStep step, const QString &logger);
    void settingsStep();
    void setTableSettings();
    void setArraySettings();
    void SetFSAreaSettings(const QString &area);
    int dataFileOption() const;
    // Only a command that was sent gets an answer, so only those are waited for.
    void countSetting(bool sent);
    void CAManagerSettingsSet(
        QObject *sender, const QString &logger, const QString &area, int id, int code);
    void startPoll();
    void DataCollectorStationPollUpdate(
        QObject *sender, const QString &station, quint32 expected, quint32 stored);
    void DataCollectorStationPolled(QObject *sender, const QString &station, int code);
    void retryCollection(const QString &station);
    void TimedMessageCollectRetryCancel();
    void TimedMessageCollectRetryClose();
    // The merge of the server's table files into the user's file runs on a thread of its own,
    // so the window goes on; its end ends the collection.
    void mergeFiles(bool later);
    void MergeTimerTimer();
    void TableToArrayProgress(QObject *sender, float fraction);
    void tableToArrayMergeComplete(QObject *sender);
    void TableToArrayError(QObject *sender);
    void mergeEnded(bool merged);
    QMap<QString, quint32> tableMarks() const;
    void putMarksBack();
    void endCollection();
    void doProgressComplete();
    void updateProgress(double position, const QString &caption);
    void CollectionEnded();
    // A failed step ends the collection, after saying why, as CollectionEnded does.
    void collectionFailed(const QString &message);
    void SetupFormCollecting();
    void SetupFormNotCollecting();
    void applyLook(bool collecting);
    bool isTableLogger() const;
    QStringList collectAreas() const;
    QString valuesText() const;
    QString collectErrorText(const QString &station) const;
    double collectedShare() const;
    void showMessage(const QString &message);

    TDeviceTypeId LoggerType = ldiNull;
    std::unique_ptr<TIniFile> IniFileLgr;
    bool FCollectingData = false;
    TStep Step = Idle;
    QString WorkDir;
    QString CurrLgr;
    quint32 CurrDeviceId = 0;
    // The logger of the collection under way, its device and its file, which outlive a finalize.
    QString CollectLgr;
    quint32 CollectDeviceId = 0;
    QString CollectFile;
    std::unique_ptr<TDataFileOwners> Owners;
    int CollectRetries = 0;
    int AreasToReset = 0;
    int AreasReset = 0;
    int SettingsToSet = 0;
    int SettingsSet = 0;
    // Answers still to come for commands of a step that is over, which count for no other.
    int StaleResets = 0;
    int StaleSettings = 0;
    quint32 ValuesCollected = 0;
    quint32 valuesToCollect = 0;
    bool Canceling = false;
    bool LastMergeSucceeded = false;
    TEnding PendingEnding;
    // The last record each data area of a table logger had collected when the collection began:
    // a collection whose records do not reach the user's file puts them back, so that the next
    // "New data" collects those records again, once.
    QMap<QString, quint32> MarksBefore;
    quint8 FSAreas = 0;
    float mergePercent = 0.0f;
    QLabel *lblNewData;
    QLabel *lblAllData;
    QLabel *lblCollectTo;
    TTableFileToArrayFile *TableToArray;
    TTimedMessage *TimedMessage;
    TVmrTimer *MergeTimer;
};
