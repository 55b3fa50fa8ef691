/*
 * Leads the user through a field calibration of one station. Execute asks for the table
 * definitions and the file list, and tryConfigure holds back until enough is known for ConfigSelf
 * to fetch the program's calibration file. FileReceived fills the list of types, and from then on
 * the Next button drives nextPage, which applies the current page, writes variables and picks the
 * page to follow. The answers come as events in no fixed order, so flags such as configPending,
 * filesListed and programKnown record how far the start has got; formClose resets a run.
 */
#include "app/calibration/FormCal.h"

#include "app/calibration/CalTexts.h"
#include "app/calibration/CalibrationWizard.h"
#include "app/monitor/FastData.h"
#include "client/files/FileManager.h"
#include "client/station/StationTools.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

const QString TFormCal::PublicTable = QStringLiteral("Public");

void TFormCal::wireComponents()
{
    FastData->MaxRecs = 1;
    FastData->OrderOpt = TFastOrderOpt::RealTime;
    FastData->StartOpt = TFastStartOpt::RecordNum;
    FastData->StartFileMark = 0;
    FastData->StartRecNum = 0;
    FileManager->SetRecieveFile(true);
    StationTools->SetMonitorSettings(true);

    FileManager->OnMapChanged = [this](QObject *) {
        // Execute sends no requests before the first map, so a start still waiting has its file
        // list asked for here.
        starting = false;
        if (configPending && !currStation.isEmpty())
            FileManager->UpdateFilesList(currStation);
    };
    FastData->OnNetworkMap = [this](QObject *) {
        // A calibration under way keeps its definitions; a closed wizard needs none.
        if (currStation.isEmpty() || calibrating() || (!configPending && !isVisible())
            || !FastData->GetStations().contains(currStation, Qt::CaseInsensitive))
            return;
        try {
            FastData->LoadTableDefs(currStation);
        } catch (const EVmrException &) {
            // Not logged on yet: the next network map asks again.
        }
        // The station's type may be known only now, and an unsupported type can end the start
        // without a file list.
        currType = FastData->GetStationType(currStation);
        tryConfigure();
    };
    FastData->OnStationDefined = [this](QObject *, const QString &station) {
        // Station names are compared without regard to case, and an answer for another station is
        // dropped.
        if (station.compare(currStation, Qt::CaseInsensitive) != 0)
            return;
        definedFields = FastData->GetFields(currStation, PublicTable);
        stationDefined = true;
        // The definitions and the calibration file can arrive in either order, so FileReceived
        // asks Ready() as well. The page check keeps late definitions from switching Next on in
        // the middle of a calibration.
        NextButton->setEnabled(Ready() && currentPage() == pgIntroduction);
    };
    FileManager->OnFilesUpdated = [this](QObject *, const QString &station, int) {
        if (station.compare(currStation, Qt::CaseInsensitive) != 0 || !configPending)
            return;
        filesListed = true;
        tryConfigure();
    };
    StationTools->OnCurrentProgram = [this](QObject *, const QString &station, const QString &) {
        if (station.compare(currStation, Qt::CaseInsensitive) != 0 || programKnown)
            return;
        // This flag means that the wait for the program's name is over, not that there is a name:
        // the timer below sets it too. ConfigSelf reads the name itself and reports an empty one.
        programKnown = true;
        tryConfigure();
    };
    ProgramTimer->setSingleShot(true);
    ProgramTimer->setInterval(ProgramWaitMs);
    connect(ProgramTimer, &QTimer::timeout, this, [this] {
        programKnown = true;
        tryConfigure();
    });
    FileManager->OnFileReceived = [this](QObject *, const QString &station, int outcome, int) {
        if (station.compare(currStation, Qt::CaseInsensitive) == 0)
            FileReceived(station, outcome);
    };
    FastData->OnTablePolled
        = [this](QObject *, const QString &table, int code) { TablePolled(table, code); };
    FastData->OnDataCollected
        = [this](QObject *, const QString &station, const QString &table, quint32 count,
              TVmrMsg *msg) { DataCollected(station, table, count, msg); };
    FastData->OnCollectionFailed
        = [this](QObject *, const QString &station, const QString &table, int reason) {
              if (station.compare(currStation, Qt::CaseInsensitive) != 0)
                  return;
              monitoring = false;
              setWaitCursor(false);
              // The reasons up to 1 end the monitoring without a message, and a hidden form stays
              // silent as well.
              if (reason > 1 && isVisible()) {
                  TMessageBox::information(this, windowTitle(),
                      calStr("ADVISEFAILED", "Unable to monitor the data values for ") + station
                          + QStringLiteral(", ") + table);
                  close();
              }
          };
    FastData->OnCollectionStopped
        = [this](QObject *, const QString &station, const QString &, int) {
              if (station.compare(currStation, Qt::CaseInsensitive) == 0)
                  monitoring = false;
          };
    PollTimer->setSingleShot(true);
    connect(PollTimer, &QTimer::timeout, this, &TFormCal::pollPublic);
    PauseTimer->setSingleShot(true);
    PauseTimer->setInterval(PauseMs);
    connect(PauseTimer, &QTimer::timeout, this, [this] {
        // The step is taken out and the member cleared before the call, because the step may set
        // the next afterPause itself; clearing it afterwards would lose that one.
        const std::function<void()> then = std::move(afterPause);
        afterPause = nullptr;
        if (then)
            then();
    });
}

void TFormCal::SetServerConn(TServerConnection *connection)
{
    FServerConn = connection;
    FastData->SetServerConnection(connection);
    FileManager->SetServerConnection(connection);
    StationTools->SetServerConnection(connection);
}

int TFormCal::currentPage() const
{
    return PageControl->currentIndex();
}

// True on every page after the introduction while the form shows. A new network map then leaves
// the table definitions alone.
bool TFormCal::calibrating() const
{
    return isVisible() && currentPage() != pgIntroduction;
}

void TFormCal::Execute(const QString &station)
{
    // The station and the flags are set before anything is requested, since the handlers check
    // them when the answers come in.
    currStation = station;
    configPending = true;
    filesListed = false;
    fileRead = false;
    stationDefined = false;
    // A program name that is already known spares the wait on ProgramTimer.
    programKnown = !StationTools->GetCurrentProgram(station).isEmpty();
    if (!starting) {
        try {
            FastData->LoadTableDefs(station);
        } catch (const EVmrException &) {
            // The connection is on its way again: its network map asks once it is back.
        }
        FileManager->UpdateFilesList(station);
    }
    showPage(pgIntroduction);
    tryConfigure();
}

// Called whenever a piece of the start arrives; it returns until the file list is there and the
// program is known or its wait has run out. Only a type known to be unsupported goes through at
// once.
void TFormCal::tryConfigure()
{
    if (!configPending)
        return;
    // A datalogger without calibration is told at once: it may have no files to list.
    currType = FastData->GetStationType(currStation);
    // ldiNull stands for a type not known yet, which must not be reported as unsupported here.
    const bool unsupported = currType != ldiNull && !TCalibrationWizard::Supports(currType);
    if (!unsupported && !filesListed)
        return;
    if (!unsupported && !programKnown) {
        // Started only once, so that further events do not keep putting off the end of the wait.
        if (!ProgramTimer->isActive())
            ProgramTimer->start();
        return;
    }
    ProgramTimer->stop();
    // Cleared first, so that an event arriving while ConfigSelf works cannot start it a second
    // time.
    configPending = false;
    ConfigSelf();
}

void TFormCal::ConfigSelf()
{
    CalibrationList.ClearCalibrations();
    // The pointer leads into the list just cleared, so the two have to go together.
    selectedCal = nullptr;
    lbSelectCal->clear();
    lbFields->clear();
    showPage(pgIntroduction);
    BackButton->setEnabled(false);
    setCaptions(false);
    currType = FastData->GetStationType(currStation);
    // A type that is still unknown after the wait ends here too, as Supports refuses it.
    if (!TCalibrationWizard::Supports(currType)) {
        endWithMessage(
            calStr("NOCAL", "Calibration is not supported for the selected logger type."));
        return;
    }
    const QString program = StationTools->GetCurrentProgram(currStation);
    if (program.isEmpty()) {
        endWithMessage(calStr("NOPROGRAM", "Unable to indentify the currently running program."));
        return;
    }
    const qsizetype colon = program.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        endWithMessage(calStr("NODEVICE",
                           "The name of the running program does not say on which "
                           "device it is: ")
            + program);
        return;
    }
    // "CPU:flow.dat" gives the device "CPU" and the file "flow.dat", whose calibrations are in
    // "flow.cal". The name is cut at its first dot, so "flow.v2.dat" gives "flow.cal" as well.
    const QString device = program.left(colon);
    const QString file = program.mid(colon + 1);
    // A program without an extension keeps its calibrations under its whole name.
    programName = file.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".cal");
    // The list is asked for under the device name in capitals and split at any run of line ends;
    // the file is then looked for without regard to case.
    const QStringList files
        = FileManager->GetFileList(currStation, device.toUpper())
              .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    if (!files.contains(programName, Qt::CaseInsensitive)) {
        endWithMessage(calStr("NOCALFILE",
            "The current program does not support calibration. The program must include the "
            "FieldCal instruction.\rPlease check your program and try again."));
        return;
    }
    FileManager->RetrieveFileToMemory(currStation, device, programName);
    // The form shows while the file is still on its way; FileReceived takes the wait cursor off
    // and may enable Next.
    NextButton->setEnabled(false);
    setWaitCursor(true);
    show();
    raise();
}

// Qt stacks override cursors, and each one set needs its own restore. The flag keeps at most one
// on the stack, so callers may switch it off without knowing whether it is on.
void TFormCal::setWaitCursor(bool on)
{
    if (on == waitCursor)
        return;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    waitCursor = on;
}

void TFormCal::endWithMessage(const QString &text)
{
    TMessageBox::information(this, windowTitle(), text);
    // Closing a visible form leads through done to formClose; a form that was never shown has to
    // be reset directly.
    if (isVisible())
        close();
    else
        formClose();
}

void TFormCal::FileReceived(const QString &station, int outcome)
{
    // Outcome 2 changes nothing and leaves the wait cursor on; any other outcome ends the wait.
    if (outcome == 2)
        return;
    setWaitCursor(false);
    QString failure
        = calStr("GETFAILED", "Failed to retrieve the file ") + programName + QLatin1Char(' ');
    if (outcome == 1) {
        QBuffer *memory = FileManager->GetMemoryFile(station);
        if (memory && CalibrationList.Read(memory->data())) {
            // Each type text is listed once, however many calibrations have it. Codes without a
            // name of their own share the one entry for unknown types.
            QStringList types;
            for (qsizetype i = 0; i < CalibrationList.Count(); ++i)
                if (!types.contains(CalibrationList.Item(i)->CalTypeStr()))
                    types.append(CalibrationList.Item(i)->CalTypeStr());
            lbSelectCal->addItems(types);
            lbSelectCal->setCurrentRow(-1);
            fileRead = true;
            NextButton->setEnabled(Ready());
            return;
        }
        // Read refuses a file only for its size, so a memory file that gets here was too large.
        if (memory)
            failure += calStr("TOOLARGE", "The file is too large to be a calibration file.");
    } else {
        // A code without an entry here, such as 7, gives just the general failure text.
        static const std::pair<int, std::pair<const char *, const char *>> reasons[] = {
            {3, {"COMMDISABLED", "Communications are disabled."}},
            {4, {"COMMFAILED", "Communications have failed."}},
            {5, {"BADSECURITY", "The security code was not correct."}},
            {6, {"BADFILENAME", "The filename was not valid."}},
            {8, {"BADTRANSNUM", "An invalid transaction number was specified."}},
        };
        for (const auto &[code, text] : reasons)
            if (code == outcome)
                failure += calStr(text.first, text.second);
    }
    TMessageBox::information(this, windowTitle(), failure);
}

void TFormCal::setCaptions(bool finished)
{
    CancelButton->setText(finished ? calStr("FINISH", "&Finish") : calStr("CANCEL", "&Cancel"));
    NextButton->setText(finished ? calStr("NEWCAL", "&New Cal") : calStr("NEXTSTR", "&Next >"));
}

void TFormCal::NextButtonClick()
{
    // The caption doubles as the state: setCaptions(true) makes Next start a new calibration. The
    // text must come from the same key in both places, or the click would be taken for an ordinary
    // Next.
    if (NextButton->text() == calStr("NEWCAL", "&New Cal")) {
        PageOrder.clear();
        stopMonitoring();
        // After a shunt calibration the user returns to the field list, which still holds the
        // fields of that type; otherwise the choice starts again at the types.
        showPage(lastWasShunt ? pgSelectField : pgSelectCal);
        setCaptions(false);
        BackButton->setEnabled(false);
        NextButton->setEnabled(false);
        return;
    }
    // The call also applies the current page, so it may run only once for each click. A result of
    // -1 keeps the page and leaves PageOrder alone.
    const int page = nextPage();
    if (page < 0)
        return;
    PageOrder.append(page);
    showPage(page);
    BackButton->setEnabled(page != pgIntroduction);
}

// Takes over what the user set on the current page, writes the variables that follow from it and
// returns the next page, or -1 when a choice is missing or there is no page to go to.
int TFormCal::nextPage()
{
    switch (currentPage()) {
    case pgIntroduction: {
        PageOrder.clear();
        lbSelectCal->setCurrentRow(-1);
        int page = pgSelectCal;
        // Lists with a single entry are skipped: one type leads straight to its fields, and one
        // field straight to the first page with a question for it.
        if (lbSelectCal->count() == 1) {
            lbSelectCal->setCurrentRow(0);
            PopulateFieldList();
            page = pgSelectField;
            if (lbFields->count() == 1) {
                lbFields->setCurrentRow(0);
                page = SetSelectedCal();
            }
        }
        // The pages in this range can be left as they stand, while the others wait for a choice or
        // an action. The test relies on the order of the page constants.
        NextButton->setEnabled(page >= pgNumReps && page <= pgNumScans);
        return page;
    }
    case pgSelectCal:
        if (!lbSelectCal->currentItem())
            return -1;
        NextButton->setEnabled(false);
        PopulateFieldList();
        return pgSelectField;
    case pgSelectField: {
        if (!lbFields->currentItem())
            return -1;
        const int page = SetSelectedCal();
        // Past the index page nobody will ask for an index any more, so an alias's own index is
        // written now. The comparison also keeps out -1, for which selectedCal may be null.
        if (page > pgArrayIndex && selectedCal->IsAlias())
            writeVariable(selectedCal->ArrayIndexVariable(), selectedCal->AliasIndex());
        return page;
    }
    case pgNumReps:
        // For an alias of element 3 in an array of 5, the entire array writes 5 repetitions
        // starting at index 1; a single element writes 1 repetition at index 3.
        if (rbEntireArray->isChecked()) {
            selectedCal->SetReps(selectedCal->AliasFieldDim());
            writeVariable(selectedCal->RepVariable(), selectedCal->Reps());
            if (selectedCal->PromptArrayIndex() || selectedCal->IsAlias())
                writeVariable(selectedCal->ArrayIndexVariable(), 1);
        } else {
            selectedCal->SetReps(1);
            writeVariable(selectedCal->RepVariable(), 1);
            if (selectedCal->IsAlias())
                writeVariable(selectedCal->ArrayIndexVariable(), selectedCal->AliasIndex());
        }
        // Only a single repetition needs the question which element is meant; an entire array with
        // one element comes here too.
        if (selectedCal->Reps() == 1 && selectedCal->PromptArrayIndex())
            return pgArrayIndex;
        return sharedStep();
    case pgArrayIndex: {
        selectedCal->SetArrayIndex(seArrayIndex->value());
        writeVariable(selectedCal->ArrayIndexVariable(), selectedCal->ArrayIndex());
        const QStringList shared = modeFields();
        if (shared.isEmpty())
            return afterSharedFields();
        // Only fields with the same mode variable are listed on this path, so related names from
        // an earlier run must not stay in view.
        RelatedSensorsMemo->clear();
        SharedSensorsMemo->setPlainText(shared.join(QLatin1Char('\n')));
        return pgSharedFields;
    }
    case pgSharedFields:
        // SetSelectedCal shows the check box for zero calibrations only, so for other types the
        // page just informs and writes nothing.
        if (cbSharedFields->isVisible()) {
            const QStringList shared
                = SharedSensorsMemo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &name : shared) {
                // The field name joined with the zero type's text is the unique name, so another
                // calibration of the same field is not picked. A ticked box writes the field's
                // full size as its repetitions, an unticked one 0.
                TCalibration *cal
                    = CalibrationList.GetCalibration(name + CalTypeToStr(TCalType::Zero));
                if (cal && cal->CalType() == TCalType::Zero)
                    writeVariable(cal->RepVariable(),
                        cbSharedFields->isChecked() ? cal->AliasFieldDim() : 0, true);
            }
        }
        return afterSharedFields();
    case pgNumScans:
        selectedCal->SetNumScans(seNumScans->value());
        writeVariable(selectedCal->NumScansVariable(), selectedCal->NumScans());
        return ShowCalTab();
    default:
        return -1;
    }
}

// Skips the page of shared sensors when there is neither a field on the same mode variable nor
// another name of this field to show.
int TFormCal::sharedStep()
{
    QStringList related;
    const QStringList shared
        = CalibrationList.GetSharedFields(*selectedCal, related, definedFields);
    if (shared.isEmpty() && related.isEmpty())
        return afterSharedFields();
    SharedSensorsMemo->setPlainText(shared.join(QLatin1Char('\n')));
    RelatedSensorsMemo->setPlainText(related.join(QLatin1Char('\n')));
    return pgSharedFields;
}

// The number of scans is asked for only when the calibration file left it to a variable; otherwise
// the calibration page itself comes next.
int TFormCal::afterSharedFields()
{
    return selectedCal->PromptNumScans() ? int(pgNumScans) : ShowCalTab();
}

QStringList TFormCal::modeFields() const
{
    return CalibrationList.GetModeFields(*selectedCal, definedFields);
}

// Fields that the station's public table lacks are left out, so the list can be empty although the
// file has calibrations of the type.
void TFormCal::PopulateFieldList()
{
    selectedCalType = lbSelectCal->currentItem() ? lbSelectCal->currentItem()->text() : QString();
    lbFields->clear();
    for (qsizetype i = 0; i < CalibrationList.Count(); ++i) {
        const TCalibration *cal = CalibrationList.Item(i);
        if (cal->CalTypeStr() == selectedCalType
            && definedFields.contains(cal->FieldName(), Qt::CaseInsensitive))
            lbFields->addItem(cal->FieldName());
    }
}

int TFormCal::SetSelectedCal()
{
    const QString field = lbFields->currentItem()->text();
    // Field and type text together form the unique name, so a field with both a zero and an offset
    // calibration gives the one of the chosen type.
    selectedCal = CalibrationList.GetCalibration(field + selectedCalType);
    if (!selectedCal) {
        TMessageBox::information(this, windowTitle(),
            calStr("NOCALIBRATION", "No calibration was found for ") + field + QLatin1Char(' ')
                + selectedCalType);
        return -1;
    }
    cbSharedFields->setVisible(selectedCal->CalType() == TCalType::Zero);
    // The size is -1 when the file gave none; the spin box still needs a range of at least 1.
    seArrayIndex->setMaximum(qMax(1, selectedCal->FieldDim()));
    seArrayIndex->setValue(1);
    if (selectedCal->PromptReps())
        return pgNumReps;
    // Fixed repetitions that cover the whole field need no index: 5 of 5 goes on, while 1 of 5
    // asks for it if the index is a variable.
    if (selectedCal->Reps() != selectedCal->FieldDim() && selectedCal->PromptArrayIndex())
        return pgArrayIndex;
    return sharedStep();
}

// The last step before the calibration itself: prepares the page for the type and returns it. Next
// is switched off here, and lastWasShunt is kept for the start of a new calibration.
int TFormCal::ShowCalTab()
{
    NextButton->setEnabled(false);
    lastWasShunt = IsShuntCal(selectedCal->CalType());
    switch (selectedCal->CalType()) {
    case TCalType::Zero:
        SetupZeroTab();
        return pgZeroCal;
    case TCalType::SinglePoint:
        SetupCalTab();
        return pgOffset;
    case TCalType::TwoPoint:
    case TCalType::TwoPointSlope:
        SetupCalTab();
        return pgTwoPoint;
    // This takes the three shunt types and also any type code without a name; lastWasShunt is true
    // only for the former.
    default:
        SetupCalTab();
        return pgShunt;
    }
}

void TFormCal::BackButtonClick()
{
    int page = pgIntroduction;
    // PageOrder ends with the page now showing, so that one is dropped and the one before it
    // shown. With a single entry the way leads to the introduction, and nextPage clears the order
    // there. Variables already written are not taken back.
    if (PageOrder.size() >= 2) {
        PageOrder.removeLast();
        page = PageOrder.last();
    }
    showPage(page);
    NextButton->setEnabled(true);
    BackButton->setEnabled(page != pgIntroduction);
    setCaptions(false);
}

void TFormCal::showPage(int page)
{
    PageControl->setCurrentIndex(page);
}

// Accepting and rejecting both end here, so the reset runs however the dialog is closed.
void TFormCal::done(int result)
{
    formClose();
    TVmrForm::done(result);
}

// Also called by endWithMessage for a form that never showed, so each step has to work when
// nothing was started.
void TFormCal::formClose()
{
    // The timers stop first, so that no delayed step runs on a calibration that is cleared below.
    PauseTimer->stop();
    afterPause = nullptr;
    ProgramTimer->stop();
    // Events that still come in for this start are ignored from here on.
    configPending = false;
    setWaitCursor(false);
    stopMonitoring();
    if (!currStation.isEmpty())
        FastData->FreeTableDefs(currStation);
    definedFields.clear();
    PageOrder.clear();
    CalibrationList.ClearCalibrations();
    // The list owned the calibration, so the pointer must not outlive the clearing above.
    selectedCal = nullptr;
    lbSelectCal->clear();
    lbFields->clear();
    stationDefined = false;
    fileRead = false;
}
