/*
 * Collects a datalogger's records through the server into one data file, adding to the file or
 * replacing it. A collection runs as a chain of steps, resetting (for all data), setting, polling
 * and merging, and each handler starts the next step when the last awaited answer is in. The
 * server writes an array logger's records straight into the user's file; for a table logger it
 * writes a file per table, and these are merged afterwards. Answers still owed to an ended
 * collection are counted as stale and dropped. Record marks are put back when a table logger's
 * records did not reach the file, and the filling device is noted per file.
 */
#include "app/collect/FormOrvaneCollect.h"

#include "app/MainTexts.h"
#include "app/collect/DataFileOwners.h"
#include "client/areas/CollectArea.h"
#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "client/datafile/TableFileToArrayFile.h"
#include "controls/StringLoader.h"
#include "controls/TimedMessage.h"
#include "controls/VmrTimer.h"
#include "messaging/core/Trace.h"
#include "messaging/server/ServerConnection.h"
#include "platform/CommonDialogs.h"
#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/StationFileStem.h"
#include "tools/NamedWidgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Serves as the form's object name, the group its texts are looked up in and the source named in
// its traces.
const QString CollectGroup = QStringLiteral("OrvaneCollect");
const QString CollectSection = QStringLiteral("DataCollection");
const QString FinalStorage1 = QStringLiteral("final_storage_1");
const QString FinalStorage2 = QStringLiteral("final_storage_2");
const QString FilenameKey = QStringLiteral("Filename");
// Where settings files of earlier versions noted the file the logger's device last filled, and
// that device's id in the server's network.
const QString FilledFileKey = QStringLiteral("FilledFile");
const QString FilledByKey = QStringLiteral("FilledBy");
// Counts retries, not polls: with the first attempt, a logger that does not answer is polled four
// times before the collection gives up.
constexpr int MaxRetries = 3;
constexpr quint32 MergeDelay = 200;

// The server's data-file options: how a collect area's file takes the data of a poll.
enum : qint32 { OptionAfterCollection = 1, OptionNewData = 2, OptionAllData = 3 };

// The default is shown when the group has no text for the key. It is read as UTF-8.
QString collectText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), CollectGroup, QString::fromUtf8(def));
}

// The text with its two "%d" filled in.
QString withCounts(QString text, qint64 first, qint64 second)
{
    // The first mark is replaced by position, so the second is still there for the second number:
    // "Retry %d of %d..." with 1 and 3 becomes "Retry 1 of %d..." and then "Retry 1 of 3...". A
    // text without a mark comes back unchanged.
    const qsizetype at = text.indexOf(QLatin1String("%d"));
    if (at < 0)
        return text;
    text.replace(at, 2, QString::number(first));
    return text.replace(QLatin1String("%d"), QString::number(second));
}

// These two areas are left out of resetting, settings and record marks; letter case does not
// matter.
bool isSupportArea(const QString &area)
{
    return area.compare(QLatin1String("Public"), Qt::CaseInsensitive) == 0
        || area.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0;
}

// Where a merged table goes in the file list, and how its lines are written; -1 for an area that
// is not merged.
int mergePosition(const QString &area, TCustomCSVOptions &options)
{
    // Fills the options just for the three tables it knows; for other areas they stay as the
    // caller made them.
    const bool table25 = area.compare(QLatin1String("Table25"), Qt::CaseInsensitive) == 0;
    const bool table5 = area.compare(QLatin1String("Table5"), Qt::CaseInsensitive) == 0;
    const bool table15 = area.compare(QLatin1String("Table15"), Qt::CaseInsensitive) == 0;
    if (!table25 && !table5 && !table15)
        return -1;
    // Table15 lines are written without the time fields set here, unlike those of the other two
    // tables.
    const bool times = !table15;
    // The three tables end up in one file, so each line carries an id, the number in its table's
    // name, by which it can be told apart.
    options.array_id_mask = table25 ? 25 : table5 ? 5 : 15;
    options.include_array_id = true;
    options.timestamp_year = options.timestamp_julian_day = times;
    options.timestamp_hour_min = options.timestamp_seconds = times;
    options.embedded_hour_min = options.embedded_seconds = times;
    options.midnight_is_2400 = table25;
    // Gives the order Table5, Table15, Table25, whatever order the server lists the areas in.
    return table25 ? 2 : table5 ? 0 : 1;
}

// The first name "<base>_<n>.<suffix>" beside the file that names no file yet.
QString freeNameBeside(const QString &file)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // Counting starts at 2, as the file itself is the first: "log.dat" gives "log_2.dat", or
    // "log_3.dat" if that exists. The complete base name keeps inner dots, so "a.b.dat" gives
    // "a.b_2.dat". The name is looked for but not reserved.
    for (int n = 2;; ++n) {
        const QString name
            = info.dir().filePath(info.completeBaseName() + u'_' + QString::number(n) + suffix);
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

// With a parent the form is a page inside it, without one a window of its own. It can collect only
// after Initialize has named a logger, because BtnCollectClick returns while CurrLgr is empty.
TFormOrvaneCollect::TFormOrvaneCollect(QWidget *parent)
    : TVmrForm(parent, parent ? Qt::Widget : Qt::Window)
    , rbNewData(named(new QRadioButton(QStringLiteral("New data from datalogger")), "rbNewData"))
    , rbAllData(named(new QRadioButton(QStringLiteral("All data from datalogger")), "rbAllData"))
    , EditFilename(named(new QLineEdit, "EditFilename"))
    , BtnBrowse(named(new QToolButton, "BtnBrowse"))
    , BtnCollect(named(new QPushButton(QStringLiteral("C&ollect")), "BtnCollect"))
    , BtnStop(named(new QPushButton(QStringLiteral("S&top")), "BtnStop"))
    , LblProgress(namedLabel("LblProgress", "Progress"))
    , pbCollect(named(new QProgressBar, "pbCollect"))
    , ServerConnection(new TServerConnection(this))
    , DataCollector(new TDataCollector(this))
    , CAManager(new TCollectAreaManager(this))
    , lblNewData(namedLabel("lblNewData", "(Append to data files)", rbNewData))
    , lblAllData(namedLabel("lblAllData", "(Replace data files)", rbAllData))
    , lblCollectTo(namedLabel("lblCollectTo", "Collect To", EditFilename))
    , TableToArray(new TTableFileToArrayFile(this))
    , TimedMessage(new TTimedMessage(this))
    , MergeTimer(new TVmrTimer(this))
{
    setObjectName(CollectGroup);
    auto *what = named(new QGroupBox(QStringLiteral("What to Collect")), "GroupWhatToCollect");
    what->setToolTip(QStringLiteral("Select what data to collect."));
    auto *choices = new QGridLayout(what);
    choices->addWidget(rbNewData, 0, 0);
    choices->addWidget(lblNewData, 0, 1);
    choices->addWidget(rbAllData, 1, 0);
    choices->addWidget(lblAllData, 1, 1);
    choices->setColumnStretch(2, 1);
    rbNewData->setToolTip(QStringLiteral("Append New Data to File"));
    rbAllData->setToolTip(QStringLiteral("Overwrite File With All Data From Datalogger"));
    BtnBrowse->setText(QStringLiteral("..."));
    BtnCollect->setToolTip(QStringLiteral("Collect data"));
    BtnStop->setToolTip(QStringLiteral("Stop collecting data"));
    pbCollect->setRange(0, 100);
    pbCollect->setToolTip(QStringLiteral("Current Collection Progress"));

    auto *file = new QHBoxLayout;
    file->addWidget(EditFilename, 1);
    file->addWidget(BtnBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnCollect);
    buttons->addWidget(BtnStop);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(lblCollectTo);
    layout->addLayout(file);
    layout->addLayout(buttons);
    layout->addWidget(LblProgress);
    layout->addWidget(pbCollect);
    layout->addStretch(1);
    setProperty("HelpContext", 200);
    // The same choice LoadIniFile makes when a logger has none stored.
    rbAllData->setChecked(true);
    fillForm(this);

    DataCollector->SetMaxRecs(0);
    DataCollector->SetOrderOpt(TOrderOpt::CollectedOrder);
    DataCollector->SetStartOpt(TStartOpt::AfterNewest);
    DataCollector->SetFileFormat(TFileFormat::QXAW3);
    DataCollector->SetGetTableDefs(true);
    DataCollector->SetShowTemporaryTables(true);
    DataCollector->SetServerConnection(ServerConnection);
    CAManager->SetMonitorSettings(true);
    CAManager->SetServerConnection(ServerConnection);
    // The events are bound once for the life of the form, whatever collection is running. The
    // handlers therefore check Step, the logger or the stale counts themselves before they act on
    // an answer.
    bindEvent(
        DataCollector->OnStationPolled, this, &TFormOrvaneCollect::DataCollectorStationPolled);
    bindEvent(DataCollector->OnStationPollUpdate, this,
        &TFormOrvaneCollect::DataCollectorStationPollUpdate);
    bindEvent(CAManager->OnSettingsSet, this, &TFormOrvaneCollect::CAManagerSettingsSet);
    bindEvent(CAManager->OnAreaReset, this, &TFormOrvaneCollect::CAManagerAreaReset);
    bindEvent(TableToArray->OnProgress, this, &TFormOrvaneCollect::TableToArrayProgress);
    bindEvent(TableToArray->OnComplete, this, &TFormOrvaneCollect::tableToArrayMergeComplete);
    bindEvent(TableToArray->OnError, this, &TFormOrvaneCollect::TableToArrayError);
    connect(MergeTimer, &TVmrTimer::OnTimer, this, &TFormOrvaneCollect::MergeTimerTimer);
    connect(TimedMessage, &TTimedMessage::messageClose, this,
        &TFormOrvaneCollect::TimedMessageCollectRetryClose);
    connect(TimedMessage, &TTimedMessage::buttonClicked, this,
        &TFormOrvaneCollect::TimedMessageCollectRetryCancel);
    connect(BtnBrowse, &QToolButton::clicked, this, &TFormOrvaneCollect::BtnBrowseClick);
    connect(BtnCollect, &QPushButton::clicked, this, &TFormOrvaneCollect::BtnCollectClick);
    connect(BtnStop, &QPushButton::clicked, this, &TFormOrvaneCollect::BtnStopClick);
    applyLook(false);
}

// Defined here, where TDataFileOwners and TIniFile are complete types, as the smart pointers to
// them need for deleting.
TFormOrvaneCollect::~TFormOrvaneCollect() = default;

// Switches the form to another logger. The order counts: the default file name needs CurrLgr and
// WorkDir, the older record needs both stores open, and offerOwnFile comes last because it may
// offer a file that record has just supplied.
void TFormOrvaneCollect::Initialize(const QString &LoggerName, TDeviceTypeId LoggerType,
    quint32 DeviceId, const QString &WorkDir, const QString &IniFileName)
{
    // Naming the same logger again keeps what the user has typed. After finalize the name is
    // empty, so the same logger is then loaded afresh.
    if (LoggerName == CurrLgr)
        return;
    CollectRetries = 0;
    // What the last logger still owed (after a collection, or one its connection ended) may
    // never come: its session ended with it. Counted on, it would take the answers of this
    // logger's first collection, which then waited for ever.
    StaleResets = 0;
    StaleSettings = 0;
    CurrLgr = LoggerName;
    CurrDeviceId = DeviceId;
    SetLoggerType(LoggerType);
    this->WorkDir = WorkDir;
    Owners = std::make_unique<TDataFileOwners>(WorkDir);
    tellOwnersSetAside();
    // The last logger's settings file is let go here without saving. Its choices are kept only if
    // finalize ran before the switch.
    IniFileLgr = std::make_unique<TIniFile>(IniFileName);
    LoadIniFile();
    takeOlderFillerRecord();
    offerOwnFile();
}

// Saving comes first, as it needs the settings file. With the name cleared, a click on Collect
// does nothing until the next Initialize.
void TFormOrvaneCollect::finalize()
{
    SaveIniFile();
    IniFileLgr.reset();
    CurrLgr.clear();
}

void TFormOrvaneCollect::SetLoggerType(TDeviceTypeId type)
{
    this->LoggerType = type;
    if (TTessaroDevice::IsTableBased(type)) {
        // The share of the progress bar kept for merging: a table logger's poll fills it from 0 to
        // 80, and the merge the remaining 20. Without a merge the poll has the whole bar.
        mergePercent = 20.0f;
        return;
    }
    mergePercent = 0.0f;
    // A bit set of the final-storage areas this type has, read in CollectionEnded. It is set for
    // array loggers only, and table loggers return before it.
    FSAreas = quint8(TTessaroDevice::getFSAreas(type).toInt());
}

bool TFormOrvaneCollect::isTableLogger() const
{
    return TTessaroDevice::IsTableBased(LoggerType);
}

void TFormOrvaneCollect::LoadIniFile()
{
    // Without stored settings the form offers all data and a file in the work folder named after
    // the station.
    const bool allData = IniFileLgr->readBool(CollectSection, QStringLiteral("AllData"), true);
    (allData ? rbAllData : rbNewData)->setChecked(true);
    EditFilename->setText(IniFileLgr->readString(
        CollectSection, FilenameKey, WorkDir + stationFileStem(CurrLgr) + QStringLiteral(".dat")));
}

void TFormOrvaneCollect::SaveIniFile()
{
    // No settings file is open before Initialize or after finalize, and then there is nowhere to
    // save to.
    if (!IniFileLgr)
        return;
    IniFileLgr->writeBool(CollectSection, QStringLiteral("AllData"), rbAllData->isChecked());
    IniFileLgr->writeString(CollectSection, FilenameKey, EditFilename->text());
}

void TFormOrvaneCollect::BtnBrowseClick()
{
    EditFilename->setText(selectFileName(EditFilename->text()));
}

QString TFormOrvaneCollect::selectFileName(const QString &fileName)
{
    QString chosen = TCommonDialogs::getSaveFileName(this,
        collectText("STR_DataloggerDataFile", "DataLogger Data File"), fileName,
        QStringLiteral("Data File (*.dat);;All Files (*)"));
    // Cancelling gives back the name passed in, so the edit keeps its text.
    if (chosen.isEmpty())
        return fileName;
    // Tests for a dot anywhere in the name: "log" becomes "log.dat", while "log.csv" stays as
    // chosen.
    if (!QFileInfo(chosen).fileName().contains(QLatin1Char('.')))
        chosen += QStringLiteral(".dat");
    return chosen;
}

void TFormOrvaneCollect::showMessage(const QString &message)
{
    TMessageBox::information(this, windowTitle(), message);
}

bool TFormOrvaneCollect::checkFileName()
{
    // The server and the merge both need a full name; a relative one is taken in the work folder.
    const QString name = EditFilename->text().trimmed();
    // The second test catches a name ending in a slash, such as "data/", which names a folder and
    // no file.
    if (name.isEmpty() || QFileInfo(name).fileName().isEmpty()) {
        TMessageBox::warning(
            this, windowTitle(), collectText("STR_NoDataFile", "Enter the name of the data file."));
        return false;
    }
    // The full name is written back into the edit, because the later checks, the server settings
    // and the merge all read it from there, and the owners' store finds a file by its exact path.
    EditFilename->setText(absoluteName(name));
    if (QFileInfo(EditFilename->text()).isDir()) {
        TMessageBox::warning(this, windowTitle(),
            collectText("STR_DataFileIsFolder", "%s is a folder, not a data file.")
                .replace(QLatin1String("%s"), EditFilename->text()));
        return false;
    }
    return true;
}

bool TFormOrvaneCollect::checkFileWritable()
{
    // Opened as the collection will write it, then left as it was: a collection that could not
    // write its file would have moved the server's marks past records the file never got.
    const QString name = EditFilename->text();
    QString error;
    if (rbAllData->isChecked()) {
        // QSaveFile writes to a temporary file and replaces the real one on commit. Opening it
        // shows that the replacement can be made, and cancelling leaves the old content untouched.
        QSaveFile replacement(name);
        if (replacement.open(QIODevice::WriteOnly))
            replacement.cancelWriting();
        else
            error = replacement.errorString();
    } else {
        // Has to be asked before opening, since opening for append creates a missing file. One
        // created by this test is removed again, and one that was there stays unchanged.
        const bool existed = QFileInfo::exists(name);
        QFile appended(name);
        if (!appended.open(QIODevice::WriteOnly | QIODevice::Append))
            error = appended.errorString();
        else if (!existed)
            appended.remove();
    }
    if (error.isEmpty())
        return true;
    TMessageBox::warning(this, windowTitle(),
        collectText("STR_DataFileNotWritable", "Unable to write to %s:")
                .replace(QLatin1String("%s"), name)
            + QStringLiteral("\r\n") + error);
    return false;
}

bool TFormOrvaneCollect::checkAreasForFile()
{
    // A table logger's merged tables reach the file; of an array logger, its first final-storage
    // area. The list is empty, too, while the server has not told the logger's areas yet.
    for (const QString &area : collectAreas()) {
        // Needed for the call alone; here just the sign of the position counts.
        TCustomCSVOptions options;
        if (isTableLogger() ? mergePosition(area, options) >= 0
                            : area.compare(FinalStorage1, Qt::CaseInsensitive) == 0)
            return true;
    }
    // The user is told why, and where this logger's values are to be seen instead.
    TMessageBox::warning(this, windowTitle(),
        collectText("STR_NoDataAreas",
            "Data Download collects into a data file only the tables Table5, Table15 and Table25 "
            "of a table-based datalogger and the final storage of any other datalogger; %s has "
            "none of them. Monitor Data shows its values.")
            .replace(QLatin1String("%s"), CurrLgr));
    return false;
}

// An absolute name keeps its folder, and a relative one is joined to the work folder: with
// "C:/work/", "log.dat" gives "C:/work/log.dat" and "../log.dat" gives "C:/log.dat". Cleaning
// matters because the owners' store compares paths letter by letter.
QString TFormOrvaneCollect::absoluteName(const QString &fileName) const
{
    return QDir::cleanPath(QDir(WorkDir).absoluteFilePath(fileName));
}

// Moves the filler noted in the settings file over to the owners' store. If the store cannot take
// it, the old keys stay and the move is tried again at the next Initialize.
void TFormOrvaneCollect::takeOlderFillerRecord()
{
    const QString file = IniFileLgr->readString(CollectSection, FilledFileKey);
    const quint32 device = IniFileLgr->readString(CollectSection, FilledByKey).toUInt();
    if (file.isEmpty() || device == 0)
        return;
    // What the store knows is newer.
    if (Owners->filler(file) == 0 && Owners->lastFile(device).isEmpty()
        && !Owners->noteFilled(file, device))
        return;
    // Reached when the record is in the store or the store already knew the file or the device.
    // The old keys are of no more use then.
    IniFileLgr->update([this] {
        IniFileLgr->deleteKey(CollectSection, FilledFileKey);
        IniFileLgr->deleteKey(CollectSection, FilledByKey);
    });
}

// Puts the file this device filled last into the edit if the present name is another device's
// file, or just a default that nobody has filled. After a station is renamed, for instance, the
// default follows the new name, and the device is still led back to the file under its old one.
void TFormOrvaneCollect::offerOwnFile()
{
    const QString own = Owners->lastFile(CurrDeviceId);
    if (CurrDeviceId == 0 || own.isEmpty())
        return;
    const quint32 filler = Owners->filler(absoluteName(EditFilename->text()));
    // A file the user chose and nobody filled yet stays chosen.
    if (filler == CurrDeviceId
        || (filler == 0 && IniFileLgr->valueExists(CollectSection, FilenameKey)))
        return;
    EditFilename->setText(own);
}

void TFormOrvaneCollect::tellOwnersSetAside()
{
    if (Owners->setAsideAs().isEmpty())
        return;
    // Built now and copied into the queued call, which runs after this function has returned.
    const QString text = storedFileSetAsideText(
        TDataFileOwners::fileName(), Owners->setAsideAs(), Owners->folder());
    // Told once the connection that opened the store is made, not in the middle of making it.
    QMetaObject::invokeMethod(
        this, [this, text] { TMessageBox::warning(this, windowTitle(), text); },
        Qt::QueuedConnection);
}

// Tells whether the collection may go on, and may put another file name into the edit on the way.
// False is returned only when the user cancels the question. A missing file has size 0 and passes
// like an empty one.
bool TFormOrvaneCollect::keepFileOfAnotherDevice()
{
    const QString file = EditFilename->text();
    // A file of no records holds nobody's.
    if (CurrDeviceId == 0 || QFileInfo(file).size() == 0)
        return true;
    const quint32 filler = Owners->filler(file);
    if (filler == CurrDeviceId)
        return true;
    // Found before the cases split, as both the message and the question name it to the user.
    const QString beside = freeNameBeside(file);
    // A file known to be another device's is not offered for adding or replacing, not even when
    // all data is collected. The new name does not exist yet, so the overwrite question in
    // BtnCollectClick does not come up.
    if (filler != 0) {
        EditFilename->setText(beside);
        // Looked up by device id at this moment, so a renamed station appears under its present
        // name. An empty name is taken as a station no longer in the network.
        const QString station = DataCollector->GetStationName(filler);
        showMessage(station.isEmpty()
                ? collectText("STR_FileOfAStationGone",
                    "%1 holds the records of a station that is not in the network now and stays "
                    "as it is. The records of this station go to %2.")
                      .arg(file, beside)
                : collectText("STR_FileOfAnotherStation",
                    "%1 holds the records of the station %2 and stays as it is. The records of "
                    "this station go to %3.")
                      .arg(file, station, beside));
        return true;
    }
    // Replacing it is asked with the overwrite question.
    if (rbAllData->isChecked())
        return true;
    const QString question = collectText("STR_AddToFileOfNoKnownStation",
        "%1 holds records that no station is known to have collected.\r\nAdd the records of %2 "
        "to it? No collects them into %3 and leaves the file as it is.")
                                 .arg(file, CurrLgr, beside);
    switch (TMessageBox::warning(
        this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return true;
    case QMessageBox::No:
        EditFilename->setText(beside);
        return true;
    // Cancel, or closing the box, stops the collection before anything has been sent.
    default:
        return false;
    }
}

// Uses the file and device saved when the collection began, because the form may have moved to
// another logger since. A failure is traced and does not change the outcome of the collection.
void TFormOrvaneCollect::rememberFiller()
{
    if (CollectDeviceId != 0 && !Owners->noteFilled(CollectFile, CollectDeviceId))
        CustomTrace(CollectGroup,
            QStringLiteral("Not noted that device %1 filled %2")
                .arg(CollectDeviceId)
                .arg(CollectFile));
}

// Checks first, then saves the state, then sends. checkFileName makes the name absolute for the
// checks after it, and keepFileOfAnotherDevice may replace it, so the writing test and the
// overwrite question come later and see the final name.
void TFormOrvaneCollect::BtnCollectClick()
{
    if (FCollectingData || CurrLgr.isEmpty() || !checkFileName())
        return;
    if (!keepFileOfAnotherDevice() || !checkAreasForFile() || !checkFileWritable())
        return;
    if (rbAllData->isChecked() && QFile::exists(EditFilename->text())) {
        const QString question = collectText(
            "STR_OverwriteDataFile", "%s already exists.\r\nContinue and overwrite file?")
                                     .replace(QLatin1String("%s"), EditFilename->text());
        if (TMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    CollectRetries = 0;
    FCollectingData = true;
    Canceling = false;
    // Logger, device and file are copied because Initialize can change the current ones while the
    // collection is running; its end must still act on those it began with.
    CollectLgr = CurrLgr;
    CollectDeviceId = CurrDeviceId;
    CollectFile = EditFilename->text();
    // A file the collection begins is its device's from the start, so that a collection a crash
    // cuts short leaves it its own; one that holds records becomes its only once it adds some.
    if (QFileInfo(CollectFile).size() == 0)
        rememberFiller();
    // Must be read before the reset and the poll, which move the marks. An array logger has none
    // to put back.
    MarksBefore = isTableLogger() ? tableMarks() : QMap<QString, quint32> {};
    SetupFormCollecting();
    // Starting can show message boxes, and the form may be given another logger or finalized while
    // they are open. The name and the settings file are therefore checked again below, so that
    // DataCollected is not written for the wrong logger.
    const QString logger = CurrLgr;
    if (isTableLogger())
        CollectTableLogger();
    else
        CollectArrayLogger();
    if (IniFileLgr && logger == CurrLgr)
        IniFileLgr->writeBool(CollectSection, QStringLiteral("DataCollected"), true);
}

// All data needs the areas reset first, and the settings follow from settingsStep. New data goes
// straight to the settings.
void TFormOrvaneCollect::CollectTableLogger()
{
    if (rbAllData->isChecked())
        resetTableAreas();
    else
        setTableSettings();
}

void TFormOrvaneCollect::CollectArrayLogger()
{
    if (rbAllData->isChecked())
        resetArrayAreas();
    else
        setArraySettings();
}

// The server's list is one text with an area on each line. It is empty when there are no areas,
// and the loops over it then do nothing.
QStringList TFormOrvaneCollect::collectAreas() const
{
    return CAManager->GetCollectAreas(CurrLgr).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// AreasToReset counts the requests sent, not the areas given: if two of three go out, the settings
// begin after the second answer. The answers have to arrive after this loop, when the count is
// final.
void TFormOrvaneCollect::startResets(const QStringList &areas)
{
    Step = Resetting;
    AreasToReset = 0;
    AreasReset = 0;
    for (const QString &area : areas)
        if (CAManager->ResetCollectArea(CurrLgr, area))
            ++AreasToReset;
    // Only what was sent gets an answer: with nothing to reset the settings follow at once.
    if (AreasToReset == 0)
        settingsStep();
}

// Support areas are not collected into the file, so they are not reset either.
void TFormOrvaneCollect::resetTableAreas()
{
    QStringList areas;
    for (const QString &area : collectAreas())
        if (!isSupportArea(area))
            areas.append(area);
    startResets(areas);
}

void TFormOrvaneCollect::resetArrayAreas()
{
    // An area the logger lacks would never answer.
    QStringList areas;
    const QStringList listed = collectAreas();
    for (const QString &area : {FinalStorage1, FinalStorage2})
        if (listed.contains(area, Qt::CaseInsensitive))
            areas.append(area);
    startResets(areas);
}

void TFormOrvaneCollect::CAManagerAreaReset(
    QObject *, const QString &logger, const QString &, int code)
{
    // Asked before the code is looked at, so that a late failure from an ended collection cannot
    // end the present one.
    if (!answerOfStep(StaleResets, Resetting, logger))
        return;
    if (code != 1) {
        // The answers still on their way, without the one just received. With three resets sent,
        // one done and the second failing, 3 - 1 - 1 leaves one to be dropped later.
        StaleResets += AreasToReset - AreasReset - 1;
        collectionFailed(collectText("STR_COLLECTAREARESETERROR", "Unable to reset Collect Area"));
        return;
    }
    if (++AreasReset == AreasToReset)
        settingsStep();
}

// Answers carry no mark of the collection they belong to, so the count decides: as long as some
// are owed to an ended one, the next to come are taken for those and dropped. Otherwise an answer
// counts only for the running collection, its current step and the current logger.
bool TFormOrvaneCollect::answerOfStep(int &stale, TStep step, const QString &logger)
{
    if (stale > 0) {
        --stale;
        return false;
    }
    return FCollectingData && Step == step && logger == CurrLgr;
}

void TFormOrvaneCollect::settingsStep()
{
    if (isTableLogger())
        setTableSettings();
    else
        setArraySettings();
}

int TFormOrvaneCollect::dataFileOption() const
{
    return rbAllData->isChecked() ? OptionAllData : OptionNewData;
}

// A request that could not be sent gets no answer. Counted, it would keep the collection waiting
// for ever.
void TFormOrvaneCollect::countSetting(bool sent)
{
    if (sent)
        ++SettingsToSet;
}

// Gives the server the file settings of each collected table and lists the files to merge. For a
// logger with Public, Status, Table5 and a table of another name, up to eight settings go out,
// four for each of the last two, and one file is listed.
void TFormOrvaneCollect::setTableSettings()
{
    Step = Setting;
    SettingsToSet = 0;
    SettingsSet = 0;
    const QStringList areas = collectAreas();
    // Drops the files of the collection before, which would otherwise be merged again.
    TableToArray->clearDataFiles();
    for (const QString &area : areas) {
        if (isSupportArea(area))
            continue;
        countSetting(CAManager->SetDataFileOutputFormat(CurrLgr, area, 1));
        countSetting(CAManager->SetDataFileQxaHeaderFormat(CurrLgr, area, 3));
        countSetting(CAManager->SetDataFileOption(CurrLgr, area, dataFileOption()));
        countSetting(CAManager->SetScheduleEnabled(CurrLgr, area, true));
        // Made anew for each area, so nothing set for one table carries over to the next.
        TCustomCSVOptions options;
        const int position = mergePosition(area, options);
        if (position < 0)
            continue;
        const QString file = CAManager->GetExtendedDataFileOutputName(CurrLgr, area);
        TableToArray->addDataFile(file, position)->CSVOptions = options;
        // Whatever an earlier collection left in the server's file goes, so that the merge finds
        // the records of this poll alone.
        FileWrites::Remove(file);
    }
    // With nothing sent there is no answer to wait for, so the poll starts from here instead of
    // from CAManagerSettingsSet.
    if (SettingsToSet == 0)
        startPoll();
}

// Only the first final-storage area is collected; the schedules of the ports and of the second
// area are switched off. With the six settings of SetFSAreaSettings that makes eight answers at
// most.
void TFormOrvaneCollect::setArraySettings()
{
    Step = Setting;
    SettingsToSet = 0;
    SettingsSet = 0;
    countSetting(CAManager->SetScheduleEnabled(CurrLgr, QStringLiteral("ports_and_flags"), false));
    SetFSAreaSettings(FinalStorage1);
    countSetting(CAManager->SetScheduleEnabled(CurrLgr, FinalStorage2, false));
    if (SettingsToSet == 0)
        startPoll();
}

void TFormOrvaneCollect::SetFSAreaSettings(const QString &area)
{
    // The server writes directly into the user's file, which is why an array logger has no merge
    // step.
    countSetting(CAManager->SetDataFileOutputName(CurrLgr, area, EditFilename->text()));
    countSetting(CAManager->SetScheduleEnabled(CurrLgr, area, true));
    countSetting(CAManager->SetFsOutputFormat(CurrLgr, area, 2));
    countSetting(CAManager->SetFsCollectMode(CurrLgr, area, 1));
    countSetting(CAManager->SetFsCollectAllOnFirstPoll(CurrLgr, area, true));
    countSetting(CAManager->SetDataFileOption(CurrLgr, area, dataFileOption()));
}

void TFormOrvaneCollect::CAManagerSettingsSet(
    QObject *, const QString &logger, const QString &, int, int code)
{
    if (!answerOfStep(StaleSettings, Setting, logger))
        return;
    if (code != 1) {
        // If eight settings were sent, two have succeeded and the third fails, 8 - 2 - 1 leaves
        // five answers to be dropped.
        StaleSettings += SettingsToSet - SettingsSet - 1;
        collectionFailed(collectText("STR_COLLECTAREASETTINGERROR",
                             "Error in Setting a CollectArea Setting. Error Code: %d")
                             .replace(QLatin1String("%d"), QString::number(code))
            + QStringLiteral("\r\n") + collectText("STR_COLLECTABORT", "Collection aborted."));
        return;
    }
    // The two counts are equal once, at the last answer, so the poll is started a single time.
    if (++SettingsSet == SettingsToSet)
        startPoll();
}

void TFormOrvaneCollect::startPoll()
{
    // Set before the poll is requested, because DataCollectorStationPolled ignores a result that
    // arrives in another step. If the request is refused, no result will come, and the collection
    // ends here.
    Step = Polling;
    if (!DataCollector->PollStation(CurrLgr, true))
        collectionFailed(collectErrorText(CurrLgr));
}

QString TFormOrvaneCollect::collectErrorText(const QString &station) const
{
    return collectText("STR_COLLECTERROR", "Error collecting data from %s.")
        .replace(QLatin1String("%s"), station);
}

QString TFormOrvaneCollect::valuesText() const
{
    return withCounts(collectText("STR_valuesCollected", "%d of %d values collected"),
        ValuesCollected, valuesToCollect);
}

// For a table logger 50 of 200 values give 0.25 * 80 = 20 percent. It divides by valuesToCollect,
// so callers must make sure that this is not zero.
double TFormOrvaneCollect::collectedShare() const
{
    return double(ValuesCollected) / double(valuesToCollect) * (100.0 - mergePercent);
}

void TFormOrvaneCollect::DataCollectorStationPollUpdate(
    QObject *, const QString &, quint32 expected, quint32 stored)
{
    ValuesCollected = stored;
    valuesToCollect = expected;
    if (FCollectingData && expected > 0)
        updateProgress(collectedShare(), valuesText());
    // Values arriving while the retry message is up mean that the logger answers again, so the
    // message closes and a later break gets its full number of retries.
    if (ValuesCollected > 0 && TimedMessage->getShowing()) {
        CollectRetries = 0;
        TimedMessage->CloseNow();
    }
}

void TFormOrvaneCollect::updateProgress(double position, const QString &caption)
{
    // Halves go to the even neighbour.
    pbCollect->setValue(int(std::nearbyint(position)));
    LblProgress->setText(caption + QLatin1Char(' '));
}

// Decides from the result code what becomes of the collection: another try, a merge, or the end.
// What to tell the user is gathered in ending and used later, because a merge may have to finish
// first.
void TFormOrvaneCollect::DataCollectorStationPolled(QObject *, const QString &station, int code)
{
    // The message belongs to the retry that has just ended; another retry shows a new one.
    if (TimedMessage->getShowing())
        TimedMessage->CloseNow();
    if (!FCollectingData || Step != Polling)
        return;
    TEnding ending;
    Merge merge = isTableLogger() ? MergeNow : NoMerge;
    switch (code) {
    case 1:
        Canceling = false;
        CollectRetries = 0;
        // A collection that wrote nothing filled nothing: the file stays whoever's it was.
        ending.filled = ValuesCollected > 0;
        // The message for no data is shown however the merge goes, but "Collection complete."
        // waits for the merge to succeed, since until then the records are not in the user's file.
        if (ValuesCollected == 0) {
            ending.message = collectText(
                "STR_CollectCompleteNoData", "Collection complete. No new data was collected.");
        } else {
            ending.message = collectText("STR_CollectComplete", "Collection complete.");
            ending.onlyWhenMerged = merge != NoMerge;
        }
        // When a merge follows, the bar is completed at its end instead.
        if (merge == NoMerge)
            doProgressComplete();
        break;
    case 4:
        // The first three failures in a row start another poll and stay in the Polling step. The
        // fourth ends the collection, and with new data from a table logger what has arrived is
        // still merged.
        if (CollectRetries < MaxRetries) {
            retryCollection(station);
            return;
        }
        Canceling = true;
        ending.event = ceCommunicationFailed;
        break;
    case 6:
    case 10:
        // Nothing is merged in this case, so a table logger's marks are put back below.
        merge = NoMerge;
        ending.event = ceTableDefsInvalid;
        break;
    case 7:
        Canceling = true;
        merge = isTableLogger() ? MergeLater : NoMerge;
        break;
    case 9:
        Canceling = true;
        showMessage(collectText("STR_FileIOError", "Error writing to one or more files."));
        break;
    case 2:
    case 3:
    case 5:
    case 8:
        Canceling = true;
        ending.message = collectErrorText(station);
        break;
    default:
        Canceling = true;
        ending.event = ceCollectFailed;
        break;
    }
    // All the logger holds that did not all arrive would replace the file with part of it: the
    // file stays as it was.
    if (code != 1 && rbAllData->isChecked())
        merge = NoMerge;
    // Kept in a member because the merge ends in a later event; endCollection picks it up there.
    PendingEnding = ending;
    if (merge != NoMerge) {
        mergeFiles(merge == MergeLater);
        return;
    }
    // The records did not go through a merge, so the marks return to where they were and the next
    // collection of new data asks for the same records again. For an array logger there are no
    // marks, and this does nothing.
    putMarksBack();
    endCollection();
}

// The common end of a poll with or without a merge. If a merge was due and failed, neither the
// filler is noted nor completion reported. The state goes back to idle before the final event, so
// a receiver finds the form ready for another collection.
void TFormOrvaneCollect::endCollection()
{
    // Taken out and cleared at once, so the next collection cannot inherit it.
    const TEnding ending = PendingEnding;
    PendingEnding = {};
    const QString logger = CollectLgr;
    const bool written = !ending.onlyWhenMerged || LastMergeSucceeded;
    if (ending.filled && written)
        rememberFiller();
    if (!ending.message.isEmpty() && written)
        showMessage(ending.message);
    CollectionEnded();
    if (ending.event != 0)
        OnCollectEvent(this, logger, ending.event);
}

// Polls again while a message shows which retry is running. Step stays at Polling, so the new
// result reaches DataCollectorStationPolled like the first.
void TFormOrvaneCollect::retryCollection(const QString &station)
{
    ++CollectRetries;
    // The window stays disabled until the message closes; TimedMessageCollectRetryClose enables it
    // again.
    window()->setEnabled(false);
    TimedMessage->Reset();
    TimedMessage->DLGType = QMessageBox::Warning;
    TimedMessage->Buttons = QDialogButtonBox::Cancel;
    TimedMessage->ShowMsg(collectErrorText(CurrLgr) + QStringLiteral("\r\n")
        + collectText("STR_CollectionRetried", "Collection will be retried.")
        + QStringLiteral("\r\n")
        + withCounts(collectText("STR_Retry", "Retry %d of %d..."), CollectRetries, MaxRetries));
    if (!DataCollector->PollStation(station, true)) {
        // Closed before the error is shown, so that the window is usable again by then.
        TimedMessage->CloseNow();
        collectionFailed(collectErrorText(station));
    }
}

void TFormOrvaneCollect::TimedMessageCollectRetryClose()
{
    window()->setEnabled(true);
}

void TFormOrvaneCollect::TimedMessageCollectRetryCancel()
{
    CustomTrace(CollectGroup, QStringLiteral("Collection Retry canceled"));
    // In the Polling step this only asks for the poll to stop. The collection itself ends when the
    // poll reports its result.
    AbortDataCollection();
    TimedMessage->CloseNow();
    OnCollectEvent(this, CurrLgr, ceCommunicationFailed);
}

// Called with true it just starts the timer, whose handler calls it again with false. Step is
// Merging in both cases, so the Stop button has no effect from here on.
void TFormOrvaneCollect::mergeFiles(bool later)
{
    Step = Merging;
    if (later) {
        MergeTimer->SetInterval(MergeDelay);
        MergeTimer->SetEnabled(true);
        return;
    }
    // Assumed failed until mergeEnded says otherwise. An error event may already have ended the
    // collection inside startMerge; Step is then no longer Merging, and the check below avoids
    // ending it twice.
    LastMergeSucceeded = false;
    // The merge runs on a thread of its own; its events end it here.
    if (!TableToArray->startMerge(EditFilename->text(), rbNewData->isChecked()) && Step == Merging)
        mergeEnded(false);
}

void TFormOrvaneCollect::MergeTimerTimer()
{
    // Switched off first, so that the merge is started once and not at every interval.
    MergeTimer->SetEnabled(false);
    mergeFiles(false);
}

void TFormOrvaneCollect::TableToArrayProgress(QObject *, float fraction)
{
    if (valuesToCollect == 0)
        return;
    // The merge moves the bar through its own share: with all values collected and half the merge
    // done, 80 + 20 * 0.5 gives 90. After a cancelled poll the bar stays at the part that was
    // collected.
    const double position
        = collectedShare() + (Canceling ? 0.0 : double(mergePercent) * double(fraction));
    updateProgress(position, valuesText() + QStringLiteral(". Please Wait..."));
}

void TFormOrvaneCollect::tableToArrayMergeComplete(QObject *)
{
    if (Step != Merging)
        return;
    // Comes before mergeEnded, which resets the counts this needs.
    doProgressComplete();
    mergeEnded(true);
}

void TFormOrvaneCollect::TableToArrayError(QObject *)
{
    TMessageBox::critical(this, windowTitle(), TableToArray->lastError);
    // A line that could not be read is reported while the merge goes on.
    if (!TableToArray->isMerging() && Step == Merging)
        mergeEnded(false);
}

// After a successful merge the records are in the user's file, so the tables' files can go and the
// marks stay moved on. After a failure the marks are put back, so the records can be collected
// again.
void TFormOrvaneCollect::mergeEnded(bool merged)
{
    LastMergeSucceeded = merged;
    if (merged) {
        TableToArray->deleteFiles();
        MarksBefore.clear();
    } else {
        putMarksBack();
    }
    endCollection();
}

// The last record number of each table as the area manager knows it. Areas it has no entry for,
// and support areas, are left out and so are not put back later.
QMap<QString, quint32> TFormOrvaneCollect::tableMarks() const
{
    QMap<QString, quint32> marks;
    for (const QString &area : collectAreas())
        if (const TCollectArea *found = CAManager->GetCollectArea(CurrLgr, area);
            found && !isSupportArea(area))
            marks.insert(area, found->FTableLastRecNo);
    return marks;
}

// Each request that is sent will be answered like any other setting. The answers are counted as
// stale, so the next collection does not take them for its own: two tables put back add two.
void TFormOrvaneCollect::putMarksBack()
{
    // The server's files of the collection stay, as a failed merge leaves them; the next
    // collection writes them anew.
    for (auto mark = MarksBefore.cbegin(); mark != MarksBefore.cend(); ++mark)
        StaleSettings += CAManager->SetTableLastRecNo(CollectLgr, mark.key(), mark.value()) ? 1 : 0;
    // Emptied so that a second call sends nothing.
    MarksBefore.clear();
}

void TFormOrvaneCollect::doProgressComplete()
{
    if (valuesToCollect == 0)
        return;
    // A cancelled collection keeps its bar at the share that arrived instead of jumping to the
    // end.
    updateProgress(Canceling ? collectedShare() : 100.0, valuesText());
}

// Returns the form to idle, however the collection ended. It is safe to reach with nothing sent,
// and the answers to the settings it sends itself are counted as stale.
void TFormOrvaneCollect::CollectionEnded()
{
    FCollectingData = false;
    Step = Idle;
    ValuesCollected = 0;
    valuesToCollect = 0;
    // FSAreas tells which areas exist: with both bits set two settings go out, with the lowest
    // alone just the first. An area the logger lacks is not asked.
    if (!isTableLogger() && !CollectLgr.isEmpty()) {
        // Between collections the final-storage areas no longer write into the user's file.
        if (FSAreas & 0x1)
            StaleSettings
                += CAManager->SetDataFileOption(CollectLgr, FinalStorage1, OptionAfterCollection)
                ? 1
                : 0;
        if (FSAreas & 0x2)
            StaleSettings
                += CAManager->SetDataFileOption(CollectLgr, FinalStorage2, OptionAfterCollection)
                ? 1
                : 0;
    }
    SetupFormNotCollecting();
}

// The message comes first, so the form still counts as collecting while it is open and a second
// collection cannot begin. Callers with answers outstanding must add them to the stale counts
// before.
void TFormOrvaneCollect::collectionFailed(const QString &message)
{
    Canceling = true;
    showMessage(message);
    CollectionEnded();
}

void TFormOrvaneCollect::BtnStopClick()
{
    // Before the poll there is nothing to stop yet: the reset and settings steps go on.
    if (Step == Polling)
        AbortDataCollection();
}

// What stopping means depends on the step. Before the poll the collection ends at once and its
// open answers become stale; a poll is only asked to stop.
void TFormOrvaneCollect::AbortDataCollection()
{
    if (!FCollectingData)
        return;
    Canceling = true;
    switch (Step) {
    case Resetting:
        // The answers still to come belong to a collection that is over.
        StaleResets += AreasToReset - AreasReset;
        CollectionEnded();
        break;
    case Setting:
        // With eight settings sent and three answered, five are still to come and will be dropped.
        StaleSettings += SettingsToSet - SettingsSet;
        CollectionEnded();
        break;
    case Polling:
        // The end follows from DataCollectorStationPolled, which also decides about merging and
        // putting back the marks.
        DataCollector->StopStationPoll(CurrLgr);
        break;
    // A merge under way is left to finish; its own events end the collection.
    default:
        break;
    }
}

// The inputs are locked because a running collection reads them again later: the settings and the
// merge take the file name and the choice of new or all data from the controls.
void TFormOrvaneCollect::applyLook(bool collecting)
{
    BtnStop->setEnabled(collecting);
    BtnCollect->setEnabled(!collecting);
    for (QWidget *control : std::initializer_list<QWidget *> {
             rbNewData, rbAllData, lblNewData, lblAllData, EditFilename, BtnBrowse})
        control->setEnabled(!collecting);
}

// The event goes out before the first request is sent, so receivers know of the collection before
// any of its answers can arrive.
void TFormOrvaneCollect::SetupFormCollecting()
{
    OnCollectEvent(this, CurrLgr, ceCollecting);
    pbCollect->setValue(0);
    ValuesCollected = 0;
    applyLook(true);
}

void TFormOrvaneCollect::SetupFormNotCollecting()
{
    applyLook(false);
    updateProgress(0, collectText("STR_Progress", "Progress"));
    // Sent whenever a collection ends; an event with the reason for a failed one follows from
    // endCollection.
    OnCollectEvent(this, CurrLgr, ceIdle);
}

void TFormOrvaneCollect::showEvent(QShowEvent *event)
{
    TVmrForm::showEvent(event);
    // Showing the page again keeps the counts of a collection under way.
    applyLook(FCollectingData);
    // Repeats the present state, so a receiver is up to date each time the page appears.
    OnCollectEvent(this, CurrLgr, FCollectingData ? ceCollecting : ceIdle);
    if (!FCollectingData)
        updateProgress(0, collectText("STR_Progress", "Progress"));
}
