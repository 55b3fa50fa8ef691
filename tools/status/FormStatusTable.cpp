/*
 * Shows chosen fields of one station's status table and keeps their values current through a data
 * collector. Execute selects the station and requests its table definitions; their arrival fills
 * the rows from the settings and starts one data advise, whose blocks then update the values. The
 * flag collecting guards against a second advise, and StatusDefinedFlag lets a reopened window
 * fill its rows at once. Field choice, sorting and value changes work on the same rows, and
 * closing stops the advise and stores the layout before the rows go.
 */
#include "tools/status/FormStatusTable.h"

#include "client/collector/DataCollector.h"
#include "controls/StringLoader.h"
#include "messaging/server/ServerConnection.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tools/CrlfLines.h"
#include "tools/NamedWidgets.h"
#include "tools/status/FormStatusFields.h"
#include "tools/status/StatusTableTexts.h"
#include "tools/status/StatusText.h"
#include "tools/status/StatusValueWriter.h"
#include "tools/status/ViewValueDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString StatusSection = QStringLiteral("Status");
const QString FileMark = QStringLiteral("FileMark");
const QString TextFilter = QStringLiteral("Text File (*.txt)");
const QString CsvFilter = QStringLiteral("Comma Seperated Values (*.csv)");

} // namespace

TFormStatusTable::TFormStatusTable(QWidget *parent)
    : TVmrForm(parent)
    , FDataCollector(new TDataCollector(this))
    , FViewValueDialog(new TViewValueDialog(this))
    , FFormStatusFields(new TFormStatusFields)
{
    setObjectName(QStringLiteral("FormStatusTable"));
    setWindowTitle(QStringLiteral("Status Table Values"));
    lvStatus = named(new QTreeWidget(this), "lvStatus");
    lvStatus->setColumnCount(2);
    lvStatus->setHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Value")});
    lvStatus->setRootIsDecorated(false);
    // Every row is one line: the view then need not measure each changed row of a block.
    lvStatus->setUniformRowHeights(true);
    lvStatus->setAlternatingRowColors(true);
    lvStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvStatus->setColumnWidth(0, 175);
    lvStatus->setColumnWidth(1, 175);
    lvStatus->header()->setSectionsClickable(true);
    lvStatus->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu = named(new QMenu(this), "PopupMenu");
    const auto item = [this](const char *name, const char *caption, auto slot) {
        QAction *action = named(PopupMenu->addAction(QString::fromLatin1(caption)), name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    item("miSelectFields", "&Select Fields...", &TFormStatusTable::SelectFields);
    item("miViewValue", "&View/Modify Value...", &TFormStatusTable::ViewValue);
    PopupMenu->addSeparator();
    item("miSave", "&Save to File...", &TFormStatusTable::SaveToFile);
    item("miPrint", "&Print Table", &TFormStatusTable::PrintTable)->setData(1);
    PopupMenu->addSeparator();
    item("miRefresh", "&Refresh Values", &TFormStatusTable::RefreshValues);
    SelectFieldsButton
        = named(new QPushButton(QStringLiteral("&Select Fields..."), this), "SelectFieldsButton");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SelectFieldsButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvStatus, 1);
    layout->addLayout(buttons);
    resize(395, 363);
    connect(SelectFieldsButton, &QPushButton::clicked, this, &TFormStatusTable::SelectFields);
    connect(lvStatus, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu->popup(lvStatus->viewport()->mapToGlobal(at)); });
    connect(
        lvStatus->header(), &QHeaderView::sectionClicked, this, &TFormStatusTable::SortByColumn);
    connect(lvStatus, &QTreeWidget::itemDoubleClicked, this, &TFormStatusTable::ViewValue);

    // One record, the newest, is all the viewer needs: dataArrived reads each value from record
    // index 0.
    FDataCollector->SetMaxRecs(1);
    FDataCollector->SetOrderOpt(TOrderOpt::RealTime);
    FDataCollector->SetStartOpt(TStartOpt::AtNewest);
    FDataCollector->SetGetTableDefs(false);
    FDataCollector->SetShowTemporaryTables(true);
    FDataCollector->OnMapChanged = [this](QObject *, int) { mapChanged(); };
    FDataCollector->OnTableDefinitions
        = [this](QObject *, const QString &station, const QString &table, int code) {
              tableDefinitions(station, table, code);
          };
    FDataCollector->OnData = [this](QObject *, const QString &station, const QString &table, int) {
        dataArrived(station, table);
    };
    FDataCollector->OnDataAdviseFailed
        = [this](QObject *, const QString &station, const QString &table, int) {
              adviseEnded(station, table);
          };
    // A stopped advise is treated like a failed one, so both clear the rows and allow a new start.
    FDataCollector->OnDataAdviseStopped = FDataCollector->OnDataAdviseFailed;
    FDataCollector->OnTablePolled
        = [this](QObject *, const QString &station, const QString &table, int code) {
              if (station.compare(currStation, Qt::CaseInsensitive) == 0)
                  tablePolled(code);
              Q_UNUSED(table);
          };
    FDataCollector->OnError
        = [this](QObject *, int code, const QString &message) { collectorError(code, message); };
    FDataCollector->OnVariableSet
        = [this](QObject *, const QString &station, const QString &, const QString &field,
              int code) { variableSet(station, field, code); };
    FViewValueDialog->OnValueSet = [this](QObject *, const QString &table, const QString &field,
                                       const QString &value) { valueApplied(table, field, value); };
    // The chooser needs this pointer to deliver its answer and to enable the viewer again when it
    // hides.
    FFormStatusFields->SetFormStatusTable(this);
    fillForm(this);
}

TFormStatusTable::~TFormStatusTable()
{
    // The chooser was created without a parent, so Qt's ownership does not delete it along with
    // the viewer.
    delete FFormStatusFields;
}

void TFormStatusTable::Execute(
    TServerConnection *connection, const QString &station, TIniFile *iniFile)
{
    lvStatus->clear();
    numSorts = 0;
    // The connection is bound just once; a later call with another connection keeps the first.
    if (!FDataCollector->ServerConnection()) {
        FDataCollector->SetServerConnection(connection);
        if (connection && connection->GetConnected())
            FDataCollector->Connect();
    }
    // For a new station the old definitions are released and both flags reset, and the rows stay
    // empty until tableDefinitions reports success. The settings file is also taken over here, so
    // calling again for the same station keeps the earlier one. Station names differing in case
    // alone count as the same station.
    if (station.compare(currStation, Qt::CaseInsensitive) != 0) {
        if (!currStation.isEmpty())
            FDataCollector->FreeTableDefinitions(currStation);
        currStation = station;
        StatusDefinedFlag = false;
        collecting = false;
        FDataCollector->LoadTableDefinitions(currStation);
        setIniFile(iniFile);
        // Without a stored placement the window keeps its centred first place.
        if (iniFile && iniFile->valueExists(StatusSection, QStringLiteral("left")))
            LoadSizeInfo(StatusSection);
    }
    // On reopening for the same station no new definitions are requested, so the rows are rebuilt
    // here. This also restarts the advise that closeViewer stopped, since putFields ends in
    // startAdvise.
    if (StatusDefinedFlag)
        fieldsFromIniFile();
    FShowing = true;
    show();
}

bool TFormStatusTable::isStatus(const QString &station, const QString &table) const
{
    return station.compare(currStation, Qt::CaseInsensitive) == 0
        && table.compare(StatusTableName, Qt::CaseInsensitive) == 0;
}

void TFormStatusTable::mapChanged()
{
    if (!currStation.isEmpty())
        FDataCollector->LoadTableDefinitions(currStation);
}

void TFormStatusTable::tableDefinitions(const QString &station, const QString &table, int code)
{
    // Code 1 is the one result taken as success; with any other the viewer keeps waiting with its
    // present rows.
    if (code != 1 || !isStatus(station, table))
        return;
    StatusDefinedFlag = true;
    fieldsFromIniFile();
    startAdvise();
}

QStringList TFormStatusTable::statusFields() const
{
    return crlfLines(FDataCollector->GetExpandedFields(currStation, StatusTableName));
}

// The settings hold the hidden fields, not the shown ones, so a field that is new in the table
// appears by default. With fields A, B, C, NumFields 1 and Field_0 = B, the rows become A and C.
// Without a NumFields entry nothing is hidden; without a settings file everything is, and the list
// stays empty until the user chooses fields.
void TFormStatusTable::fieldsFromIniFile()
{
    const QStringList all = statusFields();
    QStringList hidden;
    if (TIniFile *ini = iniFile()) {
        lvStatus->setColumnWidth(
            0, ini->readInteger(StatusSection, QStringLiteral("ColWidth_0"), 175));
        lvStatus->setColumnWidth(
            1, ini->readInteger(StatusSection, QStringLiteral("ColWidth_1"), 175));
        const int count = ini->readInteger(StatusSection, QStringLiteral("NumFields"), 0);
        for (int i = 0; i < count; ++i) {
            // A missing key falls back to the field at the same position in the table, or to an
            // empty name past its end. Empty names and names the table no longer has are dropped.
            const QString name
                = ini->readString(StatusSection, QStringLiteral("Field_%1").arg(i), all.value(i));
            if (!name.isEmpty() && all.contains(name))
                hidden.append(name);
        }
    } else {
        hidden = all;
    }
    QStringList shown;
    for (const QString &name : all)
        if (!hidden.contains(name))
            shown.append(name);
    putFields(shown);
}

// Replaces all rows, leaving the value column blank until the next block arrives. The given order
// is kept in origFieldList so that SortByColumn can return to it. Callers that replace rows while
// an advise is already running poll the table themselves to get values soon.
void TFormStatusTable::putFields(const QStringList &fields)
{
    lvStatus->clear();
    QList<QTreeWidgetItem *> rows;
    for (const QString &name : fields)
        if (name != FileMark)
            rows.append(new QTreeWidgetItem(QStringList {name, QString()}));
    lvStatus->addTopLevelItems(rows);
    origFieldList = fields;
    startAdvise();
}

// Can be called repeatedly: while an advise runs it does nothing, and after a failed start the
// flag stays false, so the next call tries again.
void TFormStatusTable::startAdvise()
{
    if (!collecting)
        collecting = FDataCollector->StartDataAdvise(currStation, StatusTableName);
}

// Only the blocks of this station's "Status" fill the rows: another table's block would put its
// values, or blanks, under the status fields' names.
void TFormStatusTable::dataArrived(const QString &station, const QString &table)
{
    if (!isStatus(station, table))
        return;
    for (int i = 0; i < lvStatus->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = lvStatus->topLevelItem(i);
        // The value is looked up by the field name in the row, not by position, so sorting and
        // field choice don't disturb the match.
        const QString value = StatusText::FormatValue(
            FDataCollector->GetDataValue(currStation, StatusTableName, row->text(0), 0));
        row->setText(1, value);
        // The row last opened in the value editor passes its fresh value on to it.
        if (i == viewIndex)
            FViewValueDialog->SetDataValue(value);
    }
    // Comes last, after the values of this block have been read.
    FDataCollector->ContinueDataAdvise(currStation, StatusTableName);
}

void TFormStatusTable::adviseEnded(const QString &station, const QString &table)
{
    if (!isStatus(station, table))
        return;
    // Without this reset startAdvise would believe the advise still runs and never start another.
    collecting = false;
    lvStatus->clear();
}

void TFormStatusTable::RefreshValues()
{
    startAdvise();
}

void TFormStatusTable::tablePolled(int code)
{
    // Codes 1 and 10 pass silently; every other code is shown as a failed poll.
    if (code != 1 && code != 10)
        TMessageBox::warning(this, QString(),
            statusTableText("POLLFAILED", "Attempt to poll the Status table has failed."));
}

void TFormStatusTable::collectorError(int code, const QString &message)
{
    // Just these two codes reach the owner's handler, and only if one is set; other collector
    // errors are ignored here. For -4 the text ends in "Error code of -4" when the default wording
    // is used.
    if ((code == -4 || code == -22) && OnError)
        OnError(this,
            message + QLatin1String(". ") + statusTableText("ERRORCODE", "Error code of ")
                + QString::number(code));
}

// Follows the order on screen, so a saved or printed list keeps the current sorting.
QList<QPair<QString, QString>> TFormStatusTable::Rows() const
{
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < lvStatus->topLevelItemCount(); ++i)
        rows.append({lvStatus->topLevelItem(i)->text(0), lvStatus->topLevelItem(i)->text(1)});
    return rows;
}

QStringList TFormStatusTable::ShownFields() const
{
    QStringList names;
    for (const auto &row : Rows())
        names.append(row.first);
    return names;
}

void TFormStatusTable::SelectFields()
{
    const QStringList tables = crlfLines(FDataCollector->GetTables(currStation));
    if (!tables.contains(StatusTableName, Qt::CaseInsensitive)) {
        TMessageBox::information(this, QString(),
            statusTableText("NOSTATUSTABLE",
                "No Status table was found in the table definitions.\rPlease update the table "
                "definitions for ")
                    .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                + QLatin1Char('"') + currStation + QLatin1String("\"."));
        return;
    }
    // Disabling the viewer keeps the user from changing the rows while the chooser is open, though
    // the chooser is shown without blocking. Its hide handler undoes this, so the viewer must not
    // be disabled on a path that doesn't show it, such as the early return above.
    setEnabled(false);
    FFormStatusFields->Populate(
        FDataCollector->GetExpandedFields(currStation, StatusTableName), ShownFields());
    FFormStatusFields->show();
    FFormStatusFields->raise();
}

void TFormStatusTable::FieldsChosen(const QStringList &fields)
{
    // An empty choice leaves the rows as they are, yet the settings are still written. Otherwise
    // the new rows start blank, and the poll fetches values for them.
    if (!fields.isEmpty()) {
        putFields(fields);
        startAdvise();
        FDataCollector->PollTable(currStation, StatusTableName, false);
    }
    writeIniFile();
}

void TFormStatusTable::SortByColumn(int column)
{
    ColumnToSort = column;
    // Only clicks on the name column are counted, because the increment is skipped for other
    // columns. Every third one, such as the 3rd or 6th, restores the order the fields were given
    // in; as this creates new blank rows, a poll follows.
    if (column == 0 && ++numSorts % 3 == 0) {
        putFields(origFieldList);
        FDataCollector->PollTable(currStation, StatusTableName, false);
        return;
    }
    QList<QTreeWidgetItem *> rows;
    // Taking the items out hands their ownership to this list; clearing the tree would delete them
    // instead.
    while (lvStatus->topLevelItemCount())
        rows.append(lvStatus->takeTopLevelItem(0));
    const bool reversed = sameColumn;
    // Values are compared as text without regard to case, so "10" sorts before "9". The stable
    // sort leaves rows with equal text in their previous order.
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        const int order = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        return reversed ? order > 0 : order < 0;
    });
    lvStatus->addTopLevelItems(rows);
    sameColumn = column == lastColumn ? !sameColumn : false;
    lastColumn = column;
}

void TFormStatusTable::ViewValue()
{
    QTreeWidgetItem *row = lvStatus->currentItem();
    // The current row counts only while it is also selected; otherwise the index becomes -1 and no
    // row feeds the editor. It is set before the editor opens so that blocks arriving meanwhile
    // can update the value shown there.
    viewIndex = row && row->isSelected() ? lvStatus->indexOfTopLevelItem(row) : -1;
    if (viewIndex < 0)
        return;
    FViewValueDialog->Execute(StatusTableName, row->text(0), this, row->text(1));
}

void TFormStatusTable::valueApplied(
    const QString &table, const QString &field, const QString &value)
{
    TStatusValueWriter writer(*FDataCollector, this);
    // When the write is accepted, the list stays locked under a wait cursor until variableSet
    // brings the result. When it is not, nothing is locked, as no result would come to release it.
    if (writer.Write(currStation, table, field, value)) {
        lvStatus->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TFormStatusTable::variableSet(const QString &station, const QString &field, int code)
{
    if (station.compare(currStation, Qt::CaseInsensitive) != 0)
        return;
    // Each restore removes one level from the application's cursor stack, so it is tied to the
    // lock set in valueApplied. Unlocking comes before the warning, which would otherwise appear
    // under the wait cursor.
    if (!lvStatus->isEnabled()) {
        lvStatus->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    if (code != 1)
        TMessageBox::warning(this, QString(), TStatusValueWriter::FailureText(field, code));
    startAdvise();
}

void TFormStatusTable::writeIniFile()
{
    TIniFile *ini = iniFile();
    if (!ini)
        return;
    // Erasing first removes leftovers of a longer list: going from three hidden fields to one
    // would otherwise leave Field_1 and Field_2 behind. It also drops the stored placement, so
    // SaveSizeInfo has to follow it.
    ini->eraseSection(StatusSection);
    ini->writeInteger(StatusSection, QStringLiteral("ColWidth_0"), lvStatus->columnWidth(0));
    ini->writeInteger(StatusSection, QStringLiteral("ColWidth_1"), lvStatus->columnWidth(1));
    SaveSizeInfo(StatusSection);
    // The hidden fields are those of the table that have no row, so this must run while the rows
    // still exist.
    const QStringList shown = ShownFields();
    QStringList hidden;
    for (const QString &name : statusFields())
        if (!shown.contains(name))
            hidden.append(name);
    ini->writeInteger(StatusSection, QStringLiteral("NumFields"), int(hidden.size()));
    for (qsizetype i = 0; i < hidden.size(); ++i)
        ini->writeString(StatusSection, QStringLiteral("Field_%1").arg(i), hidden[i]);
}

void TFormStatusTable::SaveToFile()
{
    QString filter = selectedSaveFilter.isEmpty() ? TextFilter : selectedSaveFilter;
    const QString fileName = TCommonDialogs::getSaveFileName(
        this, QString(), QString(), TextFilter + QLatin1String(";;") + CsvFilter, &filter);
    if (fileName.isEmpty())
        return;
    QString target = fileName;
    // A name without a suffix gets the one of the chosen filter: "status" becomes "status.csv"
    // under the CSV filter, while "status.v2" is kept. The layout written follows the filter, not
    // the suffix.
    if (QFileInfo(target).suffix().isEmpty())
        target += filter == CsvFilter ? QLatin1String(".csv") : QLatin1String(".txt");
    SaveList(target, filter == CsvFilter);
    // The next save starts from the first filter again.
    selectedSaveFilter.clear();
}

bool TFormStatusTable::SaveList(const QString &fileName, bool csv)
{
    const QString out
        = StatusText::Layout(csv ? StatusText::TLayout::Csv : StatusText::TLayout::Text, Rows());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was. The text is stored in the local 8-bit encoding.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out.toLocal8Bit()) < 0 || !file.commit()) {
        TMessageBox::warning(this, QString(),
            statusTableText("FILEERROR", "Unable to write to the file ") + fileName);
        return false;
    }
    return true;
}

void TFormStatusTable::PrintTable()
{
    // Prints to the default printer without asking. The fixed-width font keeps text that is padded
    // with spaces aligned.
    QPrinter printer;
    QTextDocument document;
    document.setPlainText(StatusText::Layout(StatusText::TLayout::Text, Rows()));
    document.setDefaultFont(QFont(QStringLiteral("Monospace")));
    document.print(&printer);
}

void TFormStatusTable::closeViewer()
{
    // Closing a dialog can come through here twice, from closeEvent and then from done. The second
    // pass must stop here: the rows are gone by then, and writing the settings again would record
    // every field as hidden.
    if (!FShowing)
        return;
    FDataCollector->StopDataAdvise(currStation, StatusTableName);
    FDataCollector->StopStationPoll(currStation);
    collecting = false;
    // Has to precede the clearing of the rows, from which the shown fields are read.
    writeIniFile();
    lvStatus->clear();
    numSorts = 0;
    FShowing = false;
}

void TFormStatusTable::closeEvent(QCloseEvent *event)
{
    closeViewer();
    TVmrForm::closeEvent(event);
}

// Escape ends a dialog without a close event.
void TFormStatusTable::done(int result)
{
    closeViewer();
    TVmrForm::done(result);
}

// Embedded in a tab the viewer is hidden while another tab shows: it keeps its advise then.
void TFormStatusTable::hideEvent(QHideEvent *event)
{
    // The chooser is a separate window without a parent, so it would stay open after the viewer
    // disappears. Closing it also enables the viewer again for its next showing.
    if (FFormStatusFields->isVisible())
        FFormStatusFields->close();
    TVmrForm::hideEvent(event);
}
