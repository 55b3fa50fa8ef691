// The operations of the file control window and the handling of their answers.
#include "client/files/FileManager.h"
#include "client/server/ServerSettings.h"
#include "client/station/StationTools.h"
#include "controls/ActivityDialog.h"
#include "controls/DirectoryDialog.h"
#include "controls/VmrFileDialogs.h"
#include "messaging/wire/TessaroDevice.h"
#include "platform/MessageBox.h"
#include "platform/PlainFileName.h"
#include "tools/CrlfLines.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"
#include "tools/filecontrol/RunOptionForms.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTime>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Looks at the last suffix, in any letter case: "fw.OBJ" counts as an object file, "fw.obj.bak"
// does not.
bool isObjectFile(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("obj"), Qt::CaseInsensitive) == 0;
}

// Replaces every "%s" in the text. The text is taken by value, so the caller's own string stays
// unchanged.
QString withArgument(QString text, const QString &argument)
{
    return text.replace(QLatin1String("%s"), argument);
}

// The text with its first and second "%d" replaced.
QString withNumbers(QString text, qint64 first, qint64 second)
{
    // Each pass searches from the start again. The first "%d" has become digits by then, so the
    // second number lands in the next one: "%d out of %d" with 512 and 2048 gives "512 out of
    // 2048". A text with a single "%d" drops the second number.
    for (qint64 number : {first, second})
        if (const qsizetype at = text.indexOf(QLatin1String("%d")); at >= 0)
            text.replace(at, 2, QString::number(number));
    return text;
}

QTime clockOf(qint64 seconds)
{
    // QTime wraps at midnight, so the count is capped at 86399, which is 23:59:59. 3725 seconds
    // give 01:02:05, while 90000 would wrap to 01:00:00 without the cap.
    return QTime(0, 0).addSecs(int(qMin<qint64>(seconds, 86399)));
}

} // namespace

// Blocks or frees the controls while an operation waits for its answers. It touches widgets only;
// the operation field is set by the caller.
void TFormFileControl::setBusy(bool value)
{
    ToolBar->setEnabled(!value);
    DeviceList->parentWidget()->setEnabled(!value);
    // A QAction can be triggered without its menu being open, so the actions are disabled too, not
    // just the menu.
    for (QAction *item : PopupMenu->actions())
        item->setEnabled(!value);
    FileList->setContextMenuPolicy(value ? Qt::NoContextMenu : Qt::CustomContextMenu);
    // Has to follow the loop, which enables every action of the menu and would undo a finer
    // setting made before it.
    if (!value)
        updateRunOptionsEnabled();
}

// The lock argument is false for a retrieval, which runs without the network lock, and for a step
// that follows one that has already taken it.
void TFormFileControl::startWork(const QString &status, bool lock)
{
    StatusPanel->setText(status);
    setCursor(Qt::WaitCursor);
    if (lock)
        lockNetwork();
}

// Puts the window back to idle. Once operation is opNone, the answer handlers drop whatever still
// arrives. The lock and the status text are not touched here; the lock is the business of
// releaseLock.
void TFormFileControl::endWork()
{
    operation = opNone;
    pendingCommands = 0;
    retrieveCancelled = false;
    unsetCursor();
    setBusy(false);
}

void TFormFileControl::lockNetwork()
{
    // ownLock records that this window took the lock, which is what releaseLock goes by.
    ServerSettings->LockNetwork();
    ownLock = true;
}

void TFormFileControl::releaseLock()
{
    // Another window of the program may hold the lock: only the window's own goes.
    if (!ownLock)
        return;
    // Cleared before the unlock, so a repeated call returns early and does not unlock twice.
    ownLock = false;
    ServerSettings->UnLockNetwork();
}

void TFormFileControl::setChangingRunOptions(bool value)
{
    // The window may have no owner, and then there is nobody to tell.
    if (myOwner)
        myOwner->ChangingRunOptions = value;
}

// Gives the reason that is added to the message about a failed delete or attribute change. An
// unlisted code gives an empty string, so the general message stands alone. The three detail
// functions number their codes differently: 3 means disabled communications here but a failed link
// in sendDetail, so a code must go to the function of its own operation.
QString TFormFileControl::controlDetail(int code) const
{
    switch (code) {
    case 2:
        return text("COMMLINKFAILED", "The communication link with the station failed");
    case 3:
        return text("COMM_DISABLED", "Communications are disabled");
    case 4:
        return text("PERMISSIONDENIED", "Permission was denied by the station.");
    case 5:
        return withArgument(text("CPUISFULL",
                                "The datalogger %s is out of space.  Please delete some files "
                                "and try again."),
            currDevice);
    case 6:
        return text(
            "BADFILENAME", "The file name was not valid. Please check the name and try again.");
    case 7:
        return text("BADTRANSNUM", "The transaction number used was not valid.");
    case 9:
    case 10:
        return text("STATION_LOCKED", "The station is locked by another client.");
    default:
        return QString();
    }
}

// Translates the codes of a send. Code 5 borrows the text of controlDetail, which names the
// current device as the one that is full.
QString TFormFileControl::sendDetail(int code) const
{
    switch (code) {
    case 3:
        return text("COMMLINKFAILED", "The communication link with the station failed");
    case 4:
        return text("PERMISSIONDENIED", "Permission was denied by the station.");
    case 5:
        return controlDetail(5);
    case 6:
    case 10:
        return text("OPENFAILED",
            "The file name is not valid. It may be too long or\rcontains an invalid character. "
            "Please check the file name and try again.");
    case 8:
        return text("COMM_DISABLED", "Communications are disabled");
    case 9:
        return text("NOFILENAME", "No file name was specified");
    case 11:
        return text("STATION_LOCKED", "The station is locked by another client.");
    default:
        return QString();
    }
}

// Translates the codes of a retrieval; 8 here corresponds to 7 in controlDetail. An empty result
// has more effect than elsewhere, because fileReceived then shows no failure message at all.
QString TFormFileControl::receiveDetail(int code) const
{
    switch (code) {
    case 3:
        return text("COMM_DISABLED", "Communications are disabled");
    case 4:
        return text("COMMLINKFAILED", "The communication link with the station failed");
    case 5:
        return text("PERMISSIONDENIED", "Permission was denied by the station.");
    case 6:
        return controlDetail(6);
    case 8:
        return controlDetail(7);
    default:
        return QString();
    }
}

// Send.

void TFormFileControl::sendClicked()
{
    if (Busy())
        return;
    // A cancelled dialog passes an empty list: nothing is sent, but SendFiles still raises the
    // window and focuses the file list.
    SendFiles(OpenDialog->Execute(this) ? OpenDialog->Files : QStringList());
}

// Filters the list, asks for run options where they apply and sends the first file; fileSent then
// moves the queue on, one file at a time. Files that do not exist are dropped without a message,
// whereas a single object file cancels the whole batch.
void TFormFileControl::SendFiles(const QStringList &files)
{
    if (Busy())
        return;
    filesToSend = files;
    // Runs backwards so that removeAt does not shift entries that are still to be checked.
    for (qsizetype i = filesToSend.size() - 1; i >= 0; --i) {
        if (!QFileInfo::exists(filesToSend[i])) {
            filesToSend.removeAt(i);
        } else if (isObjectFile(filesToSend[i])) {
            filesToSend.clear();
            message(text("NOOBJ",
                "Sending an operating system using the file control is not allowed.\rPlease use "
                "the \"Send Program\" functionality on the main window."));
            return;
        }
    }
    if (!filesToSend.isEmpty()) {
        OpenDialog->InitialDir = QFileInfo(filesToSend.first()).absolutePath();
        const QString name = QFileInfo(filesToSend.first()).fileName();
        // Run options are offered for a lone program file only. The choice waits in sendingAction
        // and programFileName; rejecting the dialog empties the list and so calls off the send.
        if (FRunOnSend && filesToSend.size() == 1 && isProgramFile(name)) {
            const bool card
                = (currType == ldiQL60 || currType == ldiQL80) && FileManager->HasCard(currStation);
            if (FormRunOptions->Execute(
                    name, FileManager->RunningProgram(), true, false, card, true, currType)
                == QDialog::Accepted) {
                sendingAction = FormRunOptions->Action();
                programFileName = name;
            } else {
                filesToSend.clear();
            }
        }
    }
    if (!filesToSend.isEmpty()) {
        // Set before sendNext, because an error raised inside SendFile reaches fileManagerError,
        // which ignores it unless a transfer is under way.
        operation = opSend;
        setBusy(true);
        sendNext();
    }
    BringToFront();
    FileList->setFocus();
}

// Sends the head of the queue, which must not be empty. The head stays there until fileSent learns
// that it is done.
void TFormFileControl::sendNext()
{
    const QString path = filesToSend.first();
    // Compares the three characters after the first dot of the path, unlike isObjectFile with its
    // last suffix. "C:/fw.obj.bak" therefore passes SendFiles and is refused here.
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot >= 0 && path.mid(dot + 1, 3).compare(QLatin1String("OBJ"), Qt::CaseInsensitive) == 0) {
        filesToSend.clear();
        sendingAction = -1;
        message(text("SENDFAILED_OS", "Operating Systems cannot be sent from here."));
        endWork();
        return;
    }
    if (!FileManager->SendFile(currStation, currDevice, path)) {
        filesToSend.clear();
        sendingAction = -1;
        message(text("SENDFAILED", "Attempt to send the file to the station has failed. "));
        endWork();
        return;
    }
    // A file that could not be read was reported while the request was made.
    if (filesToSend.isEmpty())
        return;
    // Must come after the check for an empty queue: fileManagerError has ended the work by then,
    // and starting it again would bring back the wait cursor and the lock with no transfer to end
    // them.
    startWork(text("SENDINGFILE", "Sending the file(s) to the selected device"), true);
    // An empty file counts as one byte, which keeps the total for the progress display above zero.
    fileSize = qMax<qint64>(QFileInfo(path).size(), 1);
    ActivityDialog->Execute(text("FILESEND", "Sending File"),
        withArgument(text("SEND_FILE", "Sending %s to the station"), QFileInfo(path).fileName()),
        true, true, true, true);
}

// Codes 2 and 7 report progress, 1 and 12 a finished file, and anything else a failure that drops
// the rest of the queue. Answers for another station, or after the queue was emptied by a cancel,
// are ignored.
void TFormFileControl::fileSent(const QString &station, int code, int bytes)
{
    if (operation != opSend || filesToSend.isEmpty()
        || station.compare(currStation, Qt::CaseInsensitive) != 0)
        return;
    if (code == 2 || code == 7) {
        // The byte count goes to the dialog as it comes, as the amount so far; fileReceived
        // instead adds its counts up.
        ActivityDialog->UpdateProgress(
            bytes, fileSize, text("BYTESTRANSFERED", " bytes have been transferred"));
        return;
    }
    if (code == 1 || code == 12) {
        filesToSend.removeFirst();
    } else {
        filesToSend.clear();
        // Forgets the run options chosen before the send, since the program they were meant for
        // did not arrive.
        sendingAction = -1;
        message(text("SENDFAILED", "Attempt to send the file to the station has failed. ")
            + sendDetail(code));
        // The list that follows ends the operation and releases the lock.
        RefreshFileList();
    }
    if (!filesToSend.isEmpty()) {
        sendNext();
        return;
    }
    // Reached with an empty queue, after the last file or after a failure. Only the dialog and the
    // cursor are reset here.
    ActivityDialog->CloseSelf();
    unsetCursor();
}

// Both branches empty their queue. For a send, this makes fileSent ignore late answers. For a
// retrieval, operation stays opRetrieve so that fileReceived can end the work with the last
// answer; a second cancel finds the queue empty and does nothing.
void TFormFileControl::cancelTransfer()
{
    if (operation == opSend) {
        FileManager->CancelSend(currStation);
        filesToSend.clear();
        sendingAction = -1;
        RefreshFileList();
    } else if (operation == opRetrieve && !filesToRetrieve.isEmpty()) {
        FileManager->CancelRetrieve(currStation, retrieveTarget);
        filesToRetrieve.clear();
        retrieveCancelled = true;
    }
}

// Ends a transfer that failed outside the normal answers. No list refresh follows on this path, so
// the lock is released here directly, before endWork makes the window usable again.
void TFormFileControl::fileManagerError(const QString &errorText)
{
    if (operation != opSend && operation != opRetrieve)
        return;
    filesToSend.clear();
    filesToRetrieve.clear();
    sendingAction = -1;
    ActivityDialog->CloseSelf();
    StatusPanel->clear();
    message(errorText);
    releaseLock();
    endWork();
}

// Retrieve.

void TFormFileControl::retrieveClicked()
{
    if (Busy())
        return;
    const QStringList names = selectedNames();
    if (names.isEmpty()) {
        message(text("SELECTFILE", "Please select a file."));
        return;
    }
    // A single file gets a save dialog, where the user may change its name; several files go into
    // one folder under the names they have on the device.
    if (names.size() == 1) {
        if (!retrievable(names.first()))
            return;
        SaveDialog->FileName = QDir(SaveDialog->InitialDir).filePath(names.first());
        if (SaveDialog->Execute(this))
            RetrieveTo(SaveDialog->FileName);
    } else if (DirectoryDialog->Execute(this)) {
        RetrieveToFolder(DirectoryDialog->Directory);
    }
}

bool TFormFileControl::retrievable(const QString &name)
{
    // The name is joined to the chosen folder (or proposed in it), and a station, a server other
    // than ours or a damaged listing may report any name.
    if (isPlainFileName(name))
        return true;
    message(withArgument(text("UNSAFEFILENAME",
                             "The file \"%s\" is not retrieved: the name the datalogger reports "
                             "for it is not a plain file name and could lead outside the chosen "
                             "folder."),
        name));
    return false;
}

// Tells whether the target may be written, asking first if it exists. As a side effect, an
// accepted target sets the folder in which the next save dialog opens, also when whole folders are
// retrieved to.
bool TFormFileControl::acceptTarget(const QString &path)
{
    if (QFileInfo::exists(path)
        && !confirm(
            withArgument(
                text("OVERWRITEDATA", "This action will overwrite the data in the file %s."), path)
                + QLatin1Char('\r') + text("TOPROCEED", "Are you sure you want to proceed?"),
            text("CONFIRMACTION", "Confirm Action")))
        return false;
    // The file is replaced only once the whole retrieved file is in.
    SaveDialog->InitialDir = QFileInfo(path).absolutePath();
    return true;
}

void TFormFileControl::RetrieveTo(const QString &path)
{
    if (Busy())
        return;
    bytesSent = 0;
    // The source is the first selected name, while path is the complete target and may carry
    // another file name.
    filesToRetrieve = selectedNames().mid(0, 1);
    if (filesToRetrieve.isEmpty()) {
        message(text("SELECTFILE", "Please select a file."));
        return;
    }
    if (!acceptTarget(path)) {
        filesToRetrieve.clear();
        return;
    }
    retrieveFolder = QFileInfo(path).absolutePath();
    StartTime = QDateTime::currentDateTime();
    operation = opRetrieve;
    setBusy(true);
    retrieveNext(path);
}

void TFormFileControl::RetrieveToFolder(const QString &folder)
{
    if (Busy())
        return;
    bytesSent = 0;
    filesToRetrieve = selectedNames();
    if (filesToRetrieve.isEmpty()) {
        message(text("SELECTFILE", "Please select a file."));
        return;
    }
    retrieveFolder = folder;
    // A refused or declined file drops out and the others still go ahead. The name check comes
    // first, so a name that fails it is not joined to the folder. The loop runs backwards for
    // removeAt, which means the questions appear from the last file to the first.
    for (qsizetype i = filesToRetrieve.size() - 1; i >= 0; --i)
        if (!retrievable(filesToRetrieve[i])
            || !acceptTarget(QDir(folder).filePath(filesToRetrieve[i])))
            filesToRetrieve.removeAt(i);
    if (filesToRetrieve.isEmpty())
        return;
    StartTime = QDateTime::currentDateTime();
    operation = opRetrieve;
    setBusy(true);
    retrieveNext(QDir(folder).filePath(filesToRetrieve.first()));
}

// Requests the head of the queue, with path as its complete target. If the request is refused, the
// remaining files are given up as well.
void TFormFileControl::retrieveNext(const QString &path)
{
    bytesSent = 0;
    const QString name = filesToRetrieve.first();
    // Kept because cancelTransfer has to pass the same target to CancelRetrieve.
    retrieveTarget = path;
    if (!FileManager->RetrieveFile(currStation, currDevice, path, name)) {
        filesToRetrieve.clear();
        message(withArgument(text("FILERETRIEVALFAILED", "Failed to retrieve the file %s"), name));
        endRetrieval();
        return;
    }
    // A size of 0 makes fileReceived show a plain byte count, without a total or an estimate of
    // the time left.
    fileSize = FileManager->GetFileSize(currStation, currDevice, name);
    startWork(text("RETRIEVINGFILE", "Retrieving the file from the logger"), false);
    ActivityDialog->Execute(text("FILERETRIEVAL", "File Retrieval"),
        withArgument(text("RETRIEVEINGTHEFILE", "Retrieving the file %s"), name), true, true, false,
        fileSize != 0);
}

// Does not release the lock, because retrieveNext starts its work without taking it.
void TFormFileControl::endRetrieval()
{
    setChangingRunOptions(false);
    StatusPanel->clear();
    ActivityDialog->CloseSelf();
    endWork();
}

// Code 1 ends one file, 2 reports progress and any other code is a failure that ends the whole
// retrieval. Here bytes is the size of the latest piece, so it is added to bytesSent, which
// retrieveNext resets for each file.
void TFormFileControl::fileReceived(const QString &station, int code, int bytes)
{
    if (operation != opRetrieve || station.compare(currStation, Qt::CaseInsensitive) != 0)
        return;
    if (filesToRetrieve.isEmpty()) {
        // A cancelled retrieval ends with its last answer.
        if (code != 2)
            endRetrieval();
        return;
    }
    if (code == 1) {
        filesToRetrieve.removeFirst();
        if (filesToRetrieve.isEmpty())
            endRetrieval();
        else
            retrieveNext(QDir(retrieveFolder).filePath(filesToRetrieve.first()));
        return;
    }
    if (code == 2) {
        bytesSent += bytes;
        if (fileSize > 0) {
            ActivityDialog->UpdateProgress(bytesSent, fileSize, QStringLiteral("Bytes"));
            ActivityDialog->SetProgressText(withNumbers(
                text("TRANSPROG", "%d out of %d bytes have been transfered"), bytesSent, fileSize));
        } else {
            ActivityDialog->SetProgressText(QString::number(bytesSent)
                + text("BYTESTRANSFERED", " bytes have been transferred"));
        }
        // At least one second is assumed, so the rate never divides by 0. With 6000 of 10000 bytes
        // after 4 seconds, the rate is 1500 and the estimate 4000 / 1500, cut to 2 seconds.
        const qint64 seconds = qMax<qint64>(StartTime.secsTo(QDateTime::currentDateTime()), 1);
        const qint64 rate = bytesSent / seconds;
        ActivityDialog->SetBytesPerSec(int(rate));
        ActivityDialog->SetElapsedTime(clockOf(seconds));
        // Nothing has arrived yet at a measurable rate: no estimate rather than a division by 0.
        if (fileSize > 0 && rate > 0)
            ActivityDialog->SetEstimatedTime(clockOf((fileSize - bytesSent) / rate));
        return;
    }
    // The name is copied before the queue is cleared, and the progress dialog closes before the
    // message appears.
    const QString detail = receiveDetail(code);
    const QString name = filesToRetrieve.first();
    filesToRetrieve.clear();
    endRetrieval();
    if (!detail.isEmpty())
        message(withArgument(text("RETRIEVALFALIED",
                                 "The attempt to retrieve the file %s has "
                                 "failed. "),
                    name)
            + detail);
}

// Delete.

void TFormFileControl::DeleteSelected()
{
    if (Busy())
        return;
    filesToDelete = selectedNames();
    if (filesToDelete.isEmpty()) {
        message(text("SELECTFILE", "Please select a file."));
        return;
    }
    if (!confirm(text("CONFIRMDELETE",
                     "This action will delete the selected file(s)\rfrom the station. Do you "
                     "wish to proceed?"),
            text("CONFIRMACTION", "Confirm Action"))) {
        filesToDelete.clear();
        return;
    }
    // A running program is stopped first, and a power-up file first loses that setting. The
    // deletion then starts from programStopped or attributesChanged, through
    // queuedDeleteOrRefresh. With neither, it starts at once.
    TFileAttributes first;
    FileManager->GetFileAttributes(currStation, currDevice, filesToDelete.first(), first);
    operation = opDelete;
    setBusy(true);
    if (first.RunNow) {
        if (!confirm(text("CONFIRMSTOP",
                         "The program execution will stop immediately. Any data\r   files "
                         "associated with the program will be erased.\r          Are you sure "
                         "that you wish to proceed?"),
                text("CONFIRMACTION", "Confirm Action"))) {
            // The queue must not survive a refusal: queuedDeleteOrRefresh also runs after a plain
            // stop or a change of run options and would delete whatever was left in it.
            filesToDelete.clear();
            endWork();
            return;
        }
        ++pendingCommands;
        FileManager->StopProgram(currStation, TFileManager::fcStop);
        startWork(text("STOPPINGPROGRAM", "Stopping the running program"), true);
    } else if (first.RunOnStart) {
        if (!confirm(text("LOSEPOWERUP",
                         "The \"Run On Power-up\" file will be lost. There will not be a program "
                         "that is\rset to run if power is cycled on the datalogger. Do you wish "
                         "to proceed?"),
                text("CONFIRMACTION", "Confirm Action"))) {
            filesToDelete.clear();
            endWork();
            return;
        }
        clearPowerUp();
        setChangingRunOptions(true);
        startWork(text("CHANGINGATTRIBUTE", "Changing the file's run options"), true);
    } else {
        deleteNext();
        startWork(text("DELETINGFILE", "Deleting the selected file"), true);
    }
}

// Requests deletion of the head of the queue, which must not be empty; fileDeleted removes it when
// the answer comes.
void TFormFileControl::deleteNext()
{
    ++pendingCommands;
    FileManager->DeleteFile(currStation, currDevice, filesToDelete.first());
}

// The empty file name with raPowerUpOnly means that no file is to run on power-up; applyRunOptions
// uses the same pair.
void TFormFileControl::clearPowerUp()
{
    ++pendingCommands;
    FileManager->ChangeFileAttribute(currStation, currDevice, QString(), raPowerUpOnly);
}

// The common next step after an answer: go on with a waiting deletion, or reload the list when
// none is left.
void TFormFileControl::queuedDeleteOrRefresh()
{
    if (!filesToDelete.isEmpty())
        deleteNext();
    else
        RefreshFileList();
}

void TFormFileControl::fileDeleted(const QString &station, const QString &, int code)
{
    if (operation != opDelete || station.compare(currStation, Qt::CaseInsensitive) != 0)
        return;
    --pendingCommands;
    if (code > 1 && !filesToDelete.isEmpty())
        message(withArgument(text("DELETEFAILED", "The attempt to delete the file %s has failed. "),
                    filesToDelete.first())
            + controlDetail(code));
    // The file leaves the queue even if its deletion failed, so the rest are still tried and the
    // same file is not requested forever.
    if (!filesToDelete.isEmpty())
        filesToDelete.removeFirst();
    queuedDeleteOrRefresh();
}

// Format.

void TFormFileControl::FormatDevice()
{
    if (Busy())
        return;
    if (!confirm(
            withArgument(
                text("ERASEALL", "This action will erase all of the data on the %s.\r"), currDevice)
                + text("TOPROCEED", "Are you sure you want to proceed?"),
            text("CONFIRMACTION", "Confirm Action")))
        return;
    // Looks for the running program and the power-up file, since both settings are cleared before
    // the format is sent.
    QString runNow, powerUp;
    for (const QString &name : crlfLines(FileManager->GetFileList(currStation, currDevice))) {
        TFileAttributes a;
        FileManager->GetFileAttributes(currStation, currDevice, name, a);
        if (a.RunNow)
            runNow = name;
        if (a.RunOnStart)
            powerUp = name;
    }
    operation = opFormat;
    setBusy(true);
    if (runNow.isEmpty() && powerUp.isEmpty()) {
        sendFormat(currDevice);
        return;
    }
    if (!confirm(text("CLEARALL",
                     "The run options will be cleared before the device can be "
                     "formatted.")
                + QLatin1Char('\r') + text("TOPROCEED", "Are you sure you want to proceed?"),
            text("CONFIRMACTION", "Confirm Action"))) {
        endWork();
        return;
    }
    // The power-up setting is cleared first. If a program runs too, stopAndFormat makes
    // attributesChanged stop it next, and programStopped then sends the format. If none runs,
    // formatDeviceName is set at once and attributesChanged sends the format itself.
    if (!powerUp.isEmpty()) {
        clearPowerUp();
        startWork(text("CHANGINGATTRIBUTE", "Changing the file's run options"), true);
        stopAndFormat = !runNow.isEmpty();
        programToStop = runNow;
        if (runNow.isEmpty())
            formatDeviceName = currDevice;
        return;
    }
    stopAndFormat = false;
    ++pendingCommands;
    FileManager->StopProgram(currStation, TFileManager::fcStop);
    startWork(text("STOPPINGPROGRAM", "Stopping the running program"), true);
    // A filled formatDeviceName tells programStopped that this stop belongs to a format and not to
    // a deletion or a plain stop.
    formatDeviceName = currDevice;
}

// FormatDevice takes the device name with a colon, so "CPU" goes out as "CPU:". A refused request
// is not counted in pendingCommands, as no answer will be awaited for it.
void TFormFileControl::sendFormat(const QString &device)
{
    if (!FileManager->FormatDevice(currStation, device + QLatin1Char(':'))) {
        formatDeviceName.clear();
        message(text("FORMATFAILED", "The attempt to format the device has failed."));
        RefreshFileList();
        return;
    }
    ++pendingCommands;
    startWork(text("FORMATTINGDEVICE", "Formatting the selected device"), true);
}

void TFormFileControl::discFormatted(const QString &, int code)
{
    if (operation != opFormat)
        return;
    --pendingCommands;
    message(code == 1 ? text("DEVICEFORMATED", "The device has been formatted")
                      : text("FORMATFAILED", "The attempt to format the device has failed."));
    // Emptied before the refresh; a name left here would make the next answer to a stop or an
    // attribute change send another format.
    formatDeviceName.clear();
    RefreshFileList();
}

// Run options and stop.

void TFormFileControl::attributesChanged(const QString &station, const QString &, int code)
{
    // Attribute answers belong to run options, deletions and formats alike, so any running
    // operation is accepted. The fields of the format sequence are tested first, and the ordinary
    // handling follows below.
    if (operation == opNone || station.compare(currStation, Qt::CaseInsensitive) != 0)
        return;
    --pendingCommands;
    if (!stopAndFormat && !formatDeviceName.isEmpty()) {
        sendFormat(formatDeviceName);
        return;
    }
    if (stopAndFormat) {
        if (!programToStop.isEmpty()) {
            ++pendingCommands;
            FileManager->StopProgram(currStation, TFileManager::fcStop);
            // The lock was already taken when FormatDevice began the sequence, so it is not asked
            // for again.
            startWork(text("STOPPINGPROGRAM", "Stopping the running program"), false);
            // Hands the sequence over to programStopped. With stopAndFormat false and the device
            // name set, the next answer sends the format.
            formatDeviceName = currDevice;
            stopAndFormat = false;
            programToStop.clear();
        }
        return;
    }
    StatusPanel->clear();
    setChangingRunOptions(false);
    if (code > 1)
        message(text("CHANGEFAILED", "The attempt to change the file attributes has failed. ")
            + controlDetail(code));
    else if (ShowCompileResults)
        StationTools->UpdateTableDefs(currStation, 1);
    // The second half of a change begun in applyRunOptions. The flag is reset before the request,
    // otherwise the answer to that request would send it again.
    if (ClearPowerUpAtt) {
        ClearPowerUpAtt = false;
        clearPowerUp();
    }
    queuedDeleteOrRefresh();
}

// Answers a stop made for a format, for a deletion or for its own sake. The first sends the
// format; the others go on with the queue, which is empty after a plain stop and so leads to a
// refresh.
void TFormFileControl::programStopped(int code)
{
    if (operation == opNone)
        return;
    --pendingCommands;
    if (!formatDeviceName.isEmpty()) {
        sendFormat(formatDeviceName);
        return;
    }
    if (code != 1)
        message(text("STOPPROGRAMFAILED", "The attempt to stop the program has failed."));
    queuedDeleteOrRefresh();
    setChangingRunOptions(false);
}

void TFormFileControl::StopProgram()
{
    if (Busy())
        return;
    // These types can stop a program without erasing its data, so they get a window with that
    // choice; the others get a plain confirmation followed by a stop that clears.
    if (currType == ldiQL60 || currType == ldiQL80 || currType == ldiQL40) {
        stopWithOptions();
        return;
    }
    if (!confirm(text("CONFIRMSTOP",
                     "The program execution will stop immediately. Any data\r   files "
                     "associated with the program will be erased.\r          Are you sure that "
                     "you wish to proceed?"),
            text("WARNING", "Warning!")))
        return;
    if (!FileManager->StopProgram(currStation, TFileManager::fcStopAndClear))
        return;
    // Set only once the request was accepted, so a refused one leaves the window idle and nothing
    // has to be undone.
    operation = opStop;
    ++pendingCommands;
    setBusy(true);
    startWork(text("STOPPINGPROGRAM", "Stopping the running program"), true);
    setChangingRunOptions(true);
}

void TFormFileControl::stopWithOptions()
{
    FormStopOptions->SetFileName(FileManager->RunningProgram());
    if (FormStopOptions->exec() != QDialog::Accepted)
        return;
    const bool clear = FormStopOptions->EraseFiles();
    // The warning follows what will be lost: nothing, internal data and card files, or internal
    // data alone.
    QString warning;
    if (!clear)
        warning = text("KEEPDATA",
            "The program execution will stop immediately, no data will be lost.\r              "
            "Are you sure that you wish to proceed?");
    else if (FileManager->HasCard(currStation))
        warning = text("LOOSECARDNDATA",
            "The program execution will stop immediately. All internal\rdata and card data "
            "files for the datalogger will be erased.\r              Are you sure that you wish "
            "to proceed?");
    else
        warning = text("LOOSEDATA",
            "The program execution will stop immediately. All internal data for the\rdatalogger "
            "will be erased. Are you sure that you wish to proceed?");
    if (!confirm(warning, text("WARNING", "Warning!")))
        return;
    // Keeping the data means pausing the program, which is what later leads RunOptions to the
    // restart window.
    const bool sent = clear ? FileManager->StopProgram(currStation, TFileManager::fcStopAndClear)
                            : FileManager->PauseProgram(currStation, true);
    if (!sent)
        return;
    operation = opStop;
    ++pendingCommands;
    setBusy(true);
    setChangingRunOptions(true);
    startWork(text("STOPPINGPROGRAM", "Stopping the running program"), true);
}

void TFormFileControl::RunOptions()
{
    if (Busy())
        return;
    const QString name = selectedProgram();
    if (name.isEmpty()) {
        message(text("SELECTFILE", "Please select a file."));
        return;
    }
    TFileAttributes a;
    FileManager->GetFileAttributes(currStation, currDevice, name, a);
    // A paused program is offered a restart; any other file gets the normal run options.
    if (a.Paused)
        restartOptions(name, a);
    else
        applyRunOptions(name, a);
}

void TFormFileControl::applyRunOptions(const QString &name, const TFileAttributes &a)
{
    // The type is tested first, so HasCard is asked for these two types only.
    const bool card
        = (currType == ldiQL60 || currType == ldiQL80) && FileManager->HasCard(currStation);
    if (FormRunOptions->Execute(
            name, FileManager->RunningProgram(), a.RunNow, a.RunOnStart, card, false, currType)
        != QDialog::Accepted)
        return;
    int action = FormRunOptions->Action();
    QString target = name;
    // The new action cannot also take away the power-up setting, so that needs a second request,
    // sent by attributesChanged after the first answer. An example is a power-up file for which
    // the user ticks Run Now and unticks Run On Power-up.
    if (action != raNone && a.RunOnStart && !FormRunOptions->RunOnPowerUp())
        ClearPowerUpAtt = true;
    // Nothing is to be run, but the file was the power-up file. The empty name with raPowerUpOnly
    // clears that setting in a single request.
    if (action == raNone && a.RunOnStart) {
        action = raPowerUpOnly;
        target.clear();
    }
    // True for the actions that start a program; attributesChanged then updates the table
    // definitions of the station.
    ShowCompileResults = action == raRunAlways || action == raRunNow
        || action == raRunAlwaysEraseCard || action == raRunNowEraseCard;
    if (!FormRunOptions->MsgStr().isEmpty()
        && !confirm(FormRunOptions->MsgStr(), text("WARNING", "Warning!"))) {
        // The flag must not outlive a declined warning, or the next successful change would also
        // clear the power-up setting.
        ClearPowerUpAtt = false;
        return;
    }
    changeRunOpts(target, action);
}

void TFormFileControl::restartOptions(const QString &name, const TFileAttributes &a)
{
    if (FormRestartOptions->Execute(name, a.RunOnStart) != QDialog::Accepted)
        return;
    const int action = FormRestartOptions->Action();
    ShowCompileResults
        = action == raRestart || action == raRunAlwaysEraseCard || action == raRunNowEraseCard;
    if (action == raRunAlwaysEraseCard || action == raRunNowEraseCard) {
        // The action passed here only selects the wording: with a card, the text that mentions
        // card files, otherwise the one about internal data. The action that is sent stays as
        // chosen.
        const QString warning = TFormRunOptions::warningFor(
            FileManager->HasCard(currStation) ? raRunAlwaysEraseCard : raRunAlways, objectName());
        if (!confirm(warning, text("WARNING", "Warning")))
            return;
    }
    // The name comes from the dialog and not from the parameter, because the dialog empties it for
    // choices that concern no particular file.
    changeRunOpts(FormRestartOptions->ProgramName(), action);
}

// Sends one run option change; attributesChanged takes over with the answer. A negative action
// sends nothing and ends the work, unless a command is still waiting for its answer.
void TFormFileControl::changeRunOpts(const QString &name, int action)
{
    if (action < 0) {
        if (pendingCommands == 0)
            endWork();
        return;
    }
    if (!FileManager->ChangeFileAttribute(currStation, currDevice, name, quint32(action))) {
        endWork();
        return;
    }
    operation = opRunOptions;
    ++pendingCommands;
    setBusy(true);
    startWork(text("CHANGINGATTRIBUTE", "Changing the file's run options"), true);
    setChangingRunOptions(true);
}
