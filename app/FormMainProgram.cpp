// The datalogger's program on the "Clock/Program" page: sending one (the other files of a file
// system's "CPU" device removed first, so the new program has the room and runs alone),
// associating a program file, retrieving the running program, and the download window the
// program generator asks for.
#include "app/FormMain.h"

#include "app/MainTexts.h"
#include "client/files/FileManager.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/SendLimit.h"
#include "client/station/StationTools.h"
#include "controls/Help.h"
#include "controls/ProgressDialog.h"
#include "controls/RecycleBin.h"
#include "controls/TimedMessage.h"
#include "controls/VmrFileDialogs.h"
#include "messaging/core/Trace.h"
#include "messaging/wire/LoggerFileName.h"
#include "messaging/wire/TessaroDevice.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/PlainFileName.h"
#include "platform/Registry.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QString CpuDevice = QStringLiteral("CPU");
// The file-control command that clears the power-up mark when it names no file.
constexpr quint32 ClearPowerUp = 2;
constexpr int StatusAfterSendMs = 5000;

QString unableToSend()
{
    return mainStr("STR_UnableToSend", "Unable to send the program.");
}

QString invalidFileName()
{
    return mainStr("STR_SendBadFileName",
        "The file name is not valid. It may be too long or contains an invalid "
        "character.\r\nPlease check the file name and try again.");
}

QString storageFull()
{
    return mainStr("STR_BufferFull", "The datalogger storage buffer is full.");
}

QString commDisabled()
{
    return mainStr("STR_CommDisabled", "Communication is disabled for the datalogger.");
}

QString errorCode(int code)
{
    return mainStr("STR_ErrorCode", "Error code: ") + QString::number(code);
}

// The reason a file-control command gives; empty for success and for codes without one.
QString getFileControlMsg(int code)
{
    switch (code) {
    case 2:
        return mainStr(
            "STR_CommFailure", "A communication failure has occurred with the datalogger.");
    case 3:
        return commDisabled();
    case 4:
        return mainStr("STR_PermissionDenied", "Permission denied by the datalogger");
    case 5:
        return mainStr("STR_InvalidResources", "Invalid datalogger resources.");
    case 6:
        return mainStr("STR_BadFileNameGiven", "An invalid filename was specified");
    case 7:
        return mainStr("STR_InvalidTransaction", "Invalid transaction specified");
    case 8:
        return mainStr(
            "STR_InvalidCommand", "An invalid command was specified for the datalogger device");
    case 9:
        return mainStr(
            "STR_DeviceLocked", "The logger device has been locked by another transaction");
    case 10:
        return mainStr("STR_NetworkLockedByClient", "The network is locked by another client.");
    default:
        return {};
    }
}

// Each step of a send on the window's channel: what the datalogger was asked, in order.
void traceSend(const QString &step, const QString &file)
{
    CustomTrace(QStringLiteral("PX700"), QStringLiteral("SendProgram: ") + step + u' ' + file);
}

QString folderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

// The room the station's "CPU" has for a program once its other files are gone (a read-only one
// stays), as its last files list tells it; none when the list does not give the drive's free
// bytes.
std::optional<qint64> cpuRoom(const TFileManager &files, const QString &station)
{
    std::optional<qint64> room = files.GetFreeBytes(station, CpuDevice);
    if (room)
        for (const QString &name :
            files.GetFileList(station, CpuDevice).split(QStringLiteral("\r\n"))) {
            TFileAttributes attributes;
            if (!name.isEmpty() && files.GetFileAttributes(station, CpuDevice, name, attributes)
                && !attributes.ReadOnly)
                *room += attributes.FileSize;
        }
    return room;
}

} // namespace

void TFormMain::wireProgramComponents()
{
    FileManager->SetServerConnection(ServerConnection);
    FileManager->OnFilesUpdated
        = [this](QObject *, const QString &station, int) { FileManagerFilesUpdated(station); };
    FileManager->OnProgramStopped = [this](QObject *, int code) {
        if (removingCpuFiles())
            cpuFileStepDone(code,
                mainStr("STR_FailedToStop", "Failed to stop running \"%s\"", FilesToDelete.first()),
                false);
    };
    FileManager->OnAttributesChanged
        = [this](QObject *, const QString &, const QString &, int code) {
              if (removingCpuFiles())
                  cpuFileStepDone(code,
                      mainStr("STR_FailedToSetAttribute", "Failed to set file attribute for \"%s\"",
                          FilesToDelete.first()),
                      false);
          };
    FileManager->OnFileDeleted = [this](QObject *, const QString &, const QString &, int code) {
        if (removingCpuFiles())
            cpuFileStepDone(code,
                mainStr("STR_FailedToDelete", "Failed to delete \"%s\" from Datalogger",
                    FilesToDelete.first()),
                true);
    };
    StationTools->OnSendingUpdate = [this](QObject *, const QString &, int sent, int total) {
        StationToolsSendingUpdate(sent, total);
    };
    StationTools->OnFileSendFailed
        = [this](QObject *, const QString &, int code) { StationToolsFileSendFailed(code); };
    StationTools->OnFileSent
        = [this](QObject *, const QString &, int outcome) { StationToolsFileSent(outcome); };
    StationTools->OnFileAssociated = [this](QObject *, const QString &station, int) {
        if (station == FCurrLgr)
            updateProgramShown();
    };
    StationTools->OnCurrentProgram = [this](QObject *, const QString &station, const QString &) {
        if (station == FCurrLgr)
            updateProgramShown();
    };
    StationTools->OnReceivingUpdate
        = [this](QObject *, const QString &, int bytes) { StationToolsReceivingUpdate(bytes); };
    StationTools->OnFileReceived
        = [this](QObject *, const QString &, int outcome) { StationToolsFileReceived(outcome); };
    ServerConnection->OnConnectionClosed
        = [this](QObject *, quint32, const QString &) { ServerConnectionLost(); };
    DownloadDialog->OnSendStart = [this](QObject *) { DownloadDialogSendStart(); };
    DownloadDialog->OnSendFinished = [this](QObject *, const QString &, TDeviceTypeId,
                                         const QString &) { SendingProgram = false; };
    ProgressDialog->setFormCaption(
        mainStr("STR_SendingProgram", "Sending Program.  Please Wait ... "));
    ProgressDialog->setEndingLabelText(mainStr("STR_BytesSent", "bytes sent"));
}

void TFormMain::setProgramCommands(bool connected)
{
    const auto type = TDeviceTypeId(FCurrLgrType);
    btnSendProgram->setEnabled(connected);
    const bool retrieve = connected && type != ldiQL1;
    btnRetrieveProgram->setEnabled(retrieve);
    miRetrieveProgram->setEnabled(retrieve);
    btnAssociateProgram->setEnabled(connected && !btnAssociateProgram->isHidden());
}

// The program the user sent last, from the program generator's registry entry or else from the
// datalogger's settings.
QString TFormMain::getOrvaneFileName() const
{
    return Registry::readString(Registry::CurrentUser, QStringLiteral("SOFTWARE\\Velmorr\\Orvane"),
        QStringLiteral("Program"));
}

QString TFormMain::lastProgramName() const
{
    return IniFileLgr ? IniFileLgr->readString("Main", "ProgName") : QString();
}

void TFormMain::storeProgramName(const QString &file)
{
    if (IniFileLgr)
        IniFileLgr->writeString("Main", "ProgName", file);
}

bool TFormMain::OkayToSendProgram()
{
    if (collecting()) {
        if (!askYesNo(mainStr("STR_CollectingSend",
                          "Currently Collecting Data!\r\nAbort data collection and Send New "
                          "Program?"),
                true))
            return false;
        AbortDataCollection();
        return true;
    }
    return askYesNo(mainStr("STR_SendErases",
                        "Sending a program will cause data on the datalogger to be "
                        "erased.\r\nAre you sure you wish to proceed?"),
        true);
}

// The open dialog of both the send and the associate, typed to the datalogger.
QString TFormMain::chooseProgram(const QString &fileName, const QString &folder)
{
    TVmrOpenDialog dialog;
    dialog.SetStationType(FCurrLgrType);
    dialog.Title = mainStr("STR_ProgramFiles", "DataLogger Program Files");
    dialog.FileName = fileName;
    dialog.InitialDir = folder.isEmpty() ? FWorkDir : folder;
    if (!dialog.Execute(this) || !QFileInfo(dialog.FileName).isFile())
        return {};
    return dialog.FileName;
}

void TFormMain::BtnSendClick()
{
    if (FConnState != csConnected || SendingProgram || !OkayToSendProgram())
        return;
    QString file = getOrvaneFileName();
    if (file.isEmpty())
        file = lastProgramName();
    file = chooseProgram(file, file.isEmpty() ? QString() : folderOf(file));
    if (file.isEmpty())
        return;
    // Before anything on the datalogger changes: the other files of its "CPU" go first.
    if (const QString refusal = SendLimit::refusal(QFileInfo(file).size()); !refusal.isEmpty()) {
        inform(unableToSend() + "\r\n" + refusal);
        return;
    }
    // The datalogger keeps the program on its "CPU" under the file's name.
    if (TTessaroDevice::supportsFileSystem(TDeviceTypeId(FCurrLgrType))
        && !LoggerFileName::isValid(QFileInfo(file).fileName())) {
        inform(unableToSend() + "\r\n" + invalidFileName());
        return;
    }
    if (file.endsWith(QLatin1String(".obj"), Qt::CaseInsensitive)
        && !askYesNo(mainStr("STR_CompileOS",
                         "The logger will take a few minutes to compile the Operating "
                         "System.\r\nTurning the logger off during this process will lead to an "
                         "unstable state. ")
                + "\r\n"
                + mainStr("STR_ProceedSending", "Do you wish to proceed with sending the file?"),
            true))
        return;
    storeProgramName(file);
    setEnabled(false);
    ProgressDialog->Start();
    SendingProgram = true;
    FileToSend = file;
    ProgramHandedOver = false;
    updateClockTimer();
    if (TTessaroDevice::supportsFileSystem(TDeviceTypeId(FCurrLgrType))) {
        FAwaitingFilesList = FileManager->UpdateFilesList(FCurrLgr);
        if (!FAwaitingFilesList)
            endSend(unableToSend());
    } else {
        sendProgramNow();
    }
}

void TFormMain::sendProgramNow()
{
    traceSend(QStringLiteral("send"), FileToSend);
    if (!StationTools->SendProgramToStation(FCurrLgr, FileToSend))
        failSend(invalidFileName());
}

// Only the answer to the send's own request starts the removal: a list that arrives for another
// reason must not delete files again.
void TFormMain::FileManagerFilesUpdated(const QString &station)
{
    if (!FAwaitingFilesList || station != FCurrLgr || FileToSend.isEmpty())
        return;
    FAwaitingFilesList = false;
    // The other files go to make room: for a program larger than the drive they would go for
    // nothing.
    if (const std::optional<qint64> room = cpuRoom(*FileManager, station);
        room && QFileInfo(FileToSend).size() > *room) {
        failSend(storageFull());
        return;
    }
    FilesToDelete = FileManager->GetFileList(station, CpuDevice).split(QStringLiteral("\r\n"));
    const QString sent = QFileInfo(FileToSend).fileName();
    for (qsizetype i = FilesToDelete.size() - 1; i >= 0; --i)
        if (FilesToDelete[i].trimmed().isEmpty()
            || FilesToDelete[i].compare(sent, Qt::CaseInsensitive) == 0)
            FilesToDelete.removeAt(i);
    if (FilesToDelete.isEmpty())
        sendProgramNow();
    else
        deleteNextCPUFile();
}

bool TFormMain::removingCpuFiles() const
{
    return !FilesToDelete.isEmpty() && !FileToSend.isEmpty();
}

// A running program is stopped and a power-up program loses its mark before either is deleted:
// the datalogger keeps both otherwise.
void TFormMain::deleteNextCPUFile()
{
    const QString file = FilesToDelete.first();
    TFileAttributes attributes;
    FileManager->GetFileAttributes(FCurrLgr, CpuDevice, file, attributes);
    bool asked;
    if (attributes.RunNow) {
        traceSend(QStringLiteral("stop"), file);
        asked = FileManager->StopProgram(FCurrLgr, TFileManager::fcStop);
    } else if (attributes.RunOnStart) {
        traceSend(QStringLiteral("clear power-up"), file);
        asked = FileManager->ChangeFileAttribute(FCurrLgr, CpuDevice, QString(), ClearPowerUp);
    } else {
        asked = deleteFirstCpuFile();
    }
    if (!asked)
        endSend(unableToSend());
}

bool TFormMain::deleteFirstCpuFile()
{
    traceSend(QStringLiteral("delete"), FilesToDelete.first());
    return FileManager->DeleteFile(FCurrLgr, CpuDevice, FilesToDelete.first());
}

// A failed step is reported and the removal goes on: the send then tells whether the room was
// enough.
void TFormMain::cpuFileStepDone(int code, const QString &failure, bool deleted)
{
    if (const QString reason = getFileControlMsg(code); !reason.isEmpty())
        inform(failure + "\r\n" + reason);
    if (!deleted) {
        if (!deleteFirstCpuFile())
            endSend(unableToSend());
        return;
    }
    FilesToDelete.removeFirst();
    if (FilesToDelete.isEmpty())
        sendProgramNow();
    else
        deleteNextCPUFile();
}

void TFormMain::StationToolsSendingUpdate(int sent, int total)
{
    if (FileToSend.isEmpty())
        return;
    // The count reaches its total once the whole program has left, and the server's counts come
    // only once it has all of it.
    if (sent == total)
        ProgramHandedOver = true;
    // The server's compile state comes as the same small number twice (1 or 2); the last bytes
    // sent are no sign of compiling yet.
    if (sent == total && (sent == 1 || sent == 2))
        ProgressDialog->setLabelText(
            mainStr("STR_Compiling", "The datalogger is compiling the program."));
    ProgressDialog->updateProgress(sent, total);
}

// A send that could not start leaves nothing under way: a later files list must not delete
// files and send again, and line failures count again.
void TFormMain::StationToolsFileSendFailed(int code)
{
    if (FileToSend.isEmpty())
        return;
    QString reason;
    switch (code) {
    case 1:
        reason = mainStr("STR_SendBusy", "The datalogger is busy with another transaction.");
        break;
    case 3:
    case 4:
        reason = invalidFileName();
        break;
    case 5:
        reason = mainStr("STR_NoResources", "Invalid computer resources to send program.");
        break;
    case 6:
        reason = commDisabled();
        break;
    case 8:
        reason = mainStr("STR_NetworkLockedByClient", "The network is locked by another client.");
        break;
    case 9:
        reason = mainStr("STR_SendAborted", "The attempt to send the program was aborted.");
        break;
    default:
        reason = errorCode(code);
        break;
    }
    failSend(reason);
}

void TFormMain::StationToolsFileSent(int outcome)
{
    if (FileToSend.isEmpty())
        return;
    const auto failed = [](const QString &reason) { return unableToSend() + "\r\n" + reason; };
    QString text;
    switch (outcome) {
    case 0: {
        updateProgramShown();
        text = mainStr("STR_ProgramSent", "The program was successfully sent to the datalogger.");
        if (const QString results = StationTools->GetCompileResults(FCurrLgr); !results.isEmpty())
            text += "\r\n" + results;
        break;
    }
    case 1:
        text = mainStr("STR_ProgramBeingSent", "The program is being sent.");
        break;
    case 2:
        endSend(QString());
        showCompileError();
        return;
    case 3:
        text = failed(mainStr(
            "STR_CommFailure", "A communication failure has occurred with the datalogger."));
        break;
    case 4:
        text = failed(
            mainStr("STR_InvalidSecurityCode", "The datalogger security code is not valid."));
        break;
    case 5:
        text = failed(storageFull());
        break;
    case 6:
        text = failed(commDisabled());
        break;
    case 7:
        text = failed(mainStr(
            "STR_TableDefsNotRetrieved", "Datalogger table definitions could not be retrieved."));
        break;
    case 8:
        text = mainStr("STR_SendAborted", "The attempt to send the program was aborted.");
        break;
    case 9:
        text = failed(invalidFileName());
        break;
    default:
        text = failed(errorCode(outcome));
        break;
    }
    endSend(text);
    if (outcome == 0 && StatusOnProgram)
        checkLoggerStatus(StatusAfterSendMs);
}

void TFormMain::showCompileError()
{
    const auto type = TDeviceTypeId(FCurrLgrType);
    const int context = type == ldiQL95 || type == ldiQL85 || type == ldiQL60 ? 296
        : type == ldiQL1                                                      ? 293
                                                                              : 294;
    TMessageBox::Request request;
    request.icon = QMessageBox::Critical;
    request.title = FTitleBarText;
    request.text
        = mainStr("STR_CompileFailed", "The datalogger could not compile the program file.")
        + "\r\n" + StationTools->GetCompileResults(FCurrLgr);
    request.buttons = QMessageBox::Ok | QMessageBox::Help;
    if (TMessageBox::show(this, request) == QMessageBox::Help)
        THelp::showContext(this, context);
}

void TFormMain::failSend(const QString &reason)
{
    endSend(unableToSend() + "\r\n" + reason);
}

// The server forgets the transactions of a lost connection: nothing of the send answers any
// more. Once the whole program has left, the server may have it and go on with the datalogger:
// the outcome is unknown, and the program field shows what the datalogger reports once the
// connection is back.
void TFormMain::endSendOnServerLoss()
{
    if (FileToSend.isEmpty())
        return;
    const QString lost = serverLostText();
    if (ProgramHandedOver)
        endSend(lost + "\r\n"
            + mainStr("STR_SendOutcomeUnknown",
                "The program may have reached the datalogger. Check the program it runs once the "
                "connection is back."));
    else
        failSend(lost);
}

// The send is over, however it ended: the window is the user's again and the text says how.
void TFormMain::endSend(const QString &text)
{
    SendingProgram = false;
    FileToSend.clear();
    ProgramHandedOver = false;
    FilesToDelete.clear();
    FAwaitingFilesList = false;
    unsetCursor();
    ProgressDialog->Stop();
    setEnabled(true);
    updateClockTimer();
    if (!text.isEmpty())
        inform(text);
}

void TFormMain::updateProgramShown()
{
    QString program = StationTools->GetCurrentProgram(FCurrLgr);
    program.remove(
        QRegularExpression(QStringLiteral("cpu:"), QRegularExpression::CaseInsensitiveOption));
    if (program.isEmpty() && !TTessaroDevice::reportsRunningProgram(TDeviceTypeId(FCurrLgrType)))
        program = mainStr("STR_Unknown", "Unknown");
    edCurrentProgram->setText(program);
}

void TFormMain::BtnAssociateClick()
{
    if (FConnState != csConnected)
        return;
    const QString stored = lastProgramName();
    QString file = DeviceSettings->GetFileName(FCurrLgr);
    if (file.isEmpty())
        file = stored;
    file = chooseProgram(file, stored.isEmpty() ? QString() : folderOf(stored));
    if (file.isEmpty())
        return;
    storeProgramName(file);
    StationTools->AssociateProgamWithStation(FCurrLgr, file, false);
}

void TFormMain::miRetrieveClick()
{
    if (FConnState != csConnected)
        return;
    TVmrSaveDialog dialog;
    dialog.SetStationType(FCurrLgrType);
    dialog.Title = mainStr("STR_SaveProgramAs", "Save Program File as ...");
    const QString stored = lastProgramName();
    dialog.InitialDir = stored.isEmpty() ? FWorkDir : folderOf(stored);
    // The dialog opens in the folder of the name it is given; a name the station reports that is
    // no plain file name would open it elsewhere.
    if (isPlainFileName(edCurrentProgram->text()))
        dialog.FileName = QDir(dialog.InitialDir).filePath(edCurrentProgram->text());
    if (!dialog.Execute(this))
        return;
    const QString file = dialog.FileName;
    if (QFileInfo::exists(file)) {
        if (!askYesNo(mainStr("STR_FileExists",
                          "%s already exists.\r\nContinue and send the old file to the recycle "
                          "bin?",
                          file),
                true))
            return;
        QString error;
        if (!SendFileToRecycleBin(file, this, &error)) {
            inform(error);
            return;
        }
    }
    if (!StationTools->GetProgramFromStation(FCurrLgr, file, false))
        return;
    TotalBytesReceived = 0;
    retrieveCloseCode = 0;
    TimedMessage->Reset();
    TimedMessage->minShowTime = 1000;
    TimedMessage->AutoEnableDisableParent = true;
    FWaitPurpose = wpRetrieve;
    TimedMessage->ShowMsg(retrieveHeading() + "\r\n    ");
}

QString TFormMain::retrieveHeading() const
{
    return mainStr("STR_Retrieving", "Retreiving program from %s.", FCurrLgr) + "\r\n"
        + mainStr("STR_PleaseWait", "Please Wait...");
}

void TFormMain::StationToolsReceivingUpdate(int bytes)
{
    if (FWaitPurpose != wpRetrieve)
        return;
    TotalBytesReceived += bytes;
    TimedMessage->setMsgText(retrieveHeading() + "\r\n"
        + mainStr("STR_BytesRetrieved", "%s bytes have been retrieved.",
            QString::number(TotalBytesReceived)));
}

void TFormMain::StationToolsFileReceived(int outcome)
{
    if (FWaitPurpose != wpRetrieve)
        return;
    retrieveCloseCode = outcome;
    TimedMessage->Close();
}

void TFormMain::ProgRetrieveComplete()
{
    QString text;
    switch (retrieveCloseCode) {
    case 0:
        text = mainStr("STR_ProgramRetrieved", "The program was retrieved from the station.");
        break;
    case 1:
        break;
    case 2:
        text = mainStr("STR_NoCachedFile", "No Cached file available");
        break;
    case 3:
        text = mainStr(
            "STR_RetrieveCommFailure", "A communication failure occurred with the station");
        break;
    case 4:
        text = mainStr("STR_InvalidTransaction", "Invalid transaction specified");
        break;
    case 5:
        text = mainStr("STR_InvalidSecurityCode", "The datalogger security code is not valid.");
        break;
    case 6:
        text = commDisabled();
        break;
    case RetrieveNotStored:
        text = retrieveError;
        break;
    default:
        text = mainStr("STR_UnknownError", "An unknown Error Occured");
        break;
    }
    if (retrieveCloseCode > 1 || retrieveCloseCode == RetrieveNotStored)
        text = mainStr("STR_UnableToRetrieve", "Unable to retrieve program.") + "\r\n" + text;
    if (!text.isEmpty())
        inform(text);
    setEnabled(true);
}

// The file could not be read for a send, or the retrieved program could not be stored: the
// operation that waits for it ends with the reason.
bool TFormMain::endTransferOnFileError(const QString &text)
{
    if (!FileToSend.isEmpty()) {
        failSend(mainStr("STR_ErrorOpeningFile", "Error opening file."));
        return true;
    }
    if (FWaitPurpose == wpRetrieve) {
        retrieveCloseCode = RetrieveNotStored;
        retrieveError = text;
        TimedMessage->Close();
        return true;
    }
    return false;
}

void TFormMain::doAdvancedFileSend(const QString &file)
{
    raise();
    activateWindow();
    DownloadDialog->SetCompress(
        InifileApp->readBool("DownloadOptions", "Compress", DownloadDialog->GetCompress()));
    DownloadDialog->SetEraseData(
        InifileApp->readBool("DownloadOptions", "EraseData", DownloadDialog->GetEraseData()));
    DownloadDialog->SetRunNow(
        InifileApp->readBool("DownloadOptions", "RunNow", DownloadDialog->GetRunNow()));
    DownloadDialog->SetRunOnStart(
        InifileApp->readBool("DownloadOptions", "RunOnStart", DownloadDialog->GetRunOnStart()));
    DownloadDialog->TargetStation
        = InifileApp->readString("DownloadOptions", "TargetStation", DownloadDialog->TargetStation);
    DownloadDialog->Execute(file, true);
}

void TFormMain::DownloadDialogSendStart()
{
    SendingProgram = true;
    InifileApp->update([this] {
        InifileApp->writeBool("DownloadOptions", "Compress", DownloadDialog->GetCompress());
        InifileApp->writeBool("DownloadOptions", "EraseData", DownloadDialog->GetEraseData());
        InifileApp->writeBool("DownloadOptions", "RunNow", DownloadDialog->GetRunNow());
        InifileApp->writeBool("DownloadOptions", "RunOnStart", DownloadDialog->GetRunOnStart());
        // The station the user chose in the window is the one to offer next time.
        InifileApp->writeString("DownloadOptions", "TargetStation",
            DownloadDialog->form() ? DownloadDialog->form()->currentStation()
                                   : DownloadDialog->TargetStation);
    });
}
