// The wizard's data file pages: which of the station's collect areas scheduled collection
// takes, and the file each writes. Nothing reaches the server before Finish.
#include "tools/wizard/FormZephWizard.h"

#include "client/areas/CollectAreaManager.h"
#include "controls/ValueWithoutEvent.h"
#include "tools/NamedWidgets.h"
#include "tools/RemoteFileDialog.h"
#include "tools/wizard/WizardTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The position in this list plus one is the option number kept in OutputOption: "Append to File"
// sits at index 1 and is stored as 2. The methods that show and read the boxes convert by that
// offset, so the order of the entries must stay.
const QStringList Options {QStringLiteral("No Output File"), QStringLiteral("Append to File"),
    QStringLiteral("Overwrite File")};
// The keys under which the two storage areas are looked up in Areas. Index 0 belongs to the first
// group on the page and index 1 to the second.
const QString FinalStorage[2]
    = {QStringLiteral("final_storage_1"), QStringLiteral("final_storage_2")};
// By the filter chosen, counted from 1; the last is "All Files".
const QStringList Extensions {
    QStringLiteral(".dat"), QStringLiteral(".csv"), QStringLiteral(".txt"), QStringLiteral(".prn")};

// Used for the table page and for both storage groups, so one conversion between index and option
// number fits all of these boxes. The box has no parent until a page layout takes it in.
QComboBox *optionBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->addItems(Options);
    return box;
}

// The field takes the spare width through its stretch of 1, and the button keeps its own size. The
// layout makes both children of the new row.
QWidget *fileRow(QLineEdit *edit, QPushButton *browse)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    return row;
}

} // namespace

// Builds the table page for pgTables and the storage page for any other number. wireDataFilePages
// uses the members set here without testing them, so both pages have to be built before it runs.
QWidget *TFormZephWizard::buildDataFilePages(int number)
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    if (number == pgTables) {
        sheet->setObjectName(QStringLiteral("TabSheetTables"));
        clbTables = named(new QListWidget, "clbTables");
        EditTableFile = named(new QLineEdit, "EditTableFile");
        BtnTableBrowse = named(new QPushButton(QStringLiteral("...")), "BtnTableBrowse");
        cbTableOption = optionBox(QStringLiteral("cbTableOption"));
        cbTableScheduled
            = named(new QCheckBox(QStringLiteral("Table Collected During Data Collection")),
                "cbTableScheduled");
        BtnGetTableDefs
            = named(new QPushButton(QStringLiteral("&Get Table Definitions")), "BtnGetTableDefs");
        LblTableDefsOld = named(
            new QLabel(QStringLiteral("Table Definitions are out of date.")), "LblTableDefsOld");
        layout->addWidget(clbTables, 1);
        layout->addWidget(cbTableScheduled);
        layout->addWidget(namedLabel("LblTableFile", "Output File Name:", EditTableFile));
        layout->addWidget(fileRow(EditTableFile, BtnTableBrowse));
        layout->addWidget(namedLabel("LblTableOption", "File Option:", cbTableOption));
        layout->addWidget(cbTableOption);
        layout->addWidget(LblTableDefsOld);
        layout->addWidget(BtnGetTableDefs);
        return sheet;
    }
    sheet->setObjectName(QStringLiteral("TabSheetFS"));
    for (int i = 0; i < 2; ++i) {
        // Object names and captions count from 1 while the arrays count from 0: i = 0 gives
        // "GroupFS1" and "EditFSFile1".
        const QString n = QString::number(i + 1);
        GroupFS[i] = new QGroupBox(QStringLiteral("Final Storage Area ") + n);
        GroupFS[i]->setObjectName(QStringLiteral("GroupFS") + n);
        EditFSFile[i] = new QLineEdit;
        EditFSFile[i]->setObjectName(QStringLiteral("EditFSFile") + n);
        BtnFSBrowse[i] = new QPushButton(QStringLiteral("..."));
        BtnFSBrowse[i]->setObjectName(QStringLiteral("BtnFSBrowse") + n);
        cbFSOption[i] = optionBox(QStringLiteral("cbFSOption") + n);
        cbFSScheduled[i] = new QCheckBox(QStringLiteral("Enabled for Scheduled Collection"));
        cbFSScheduled[i]->setObjectName(QStringLiteral("cbFSScheduled") + n);
        // A starting value only: the first area begins as scheduled, the second does not.
        // fillFSPage replaces it with the server's setting once the area is known.
        cbFSScheduled[i]->setChecked(i == 0);
        auto *group = new QVBoxLayout(GroupFS[i]);
        group->addWidget(fileRow(EditFSFile[i], BtnFSBrowse[i]));
        group->addWidget(cbFSOption[i]);
        group->addWidget(cbFSScheduled[i]);
        layout->addWidget(GroupFS[i]);
    }
    layout->addStretch();
    return sheet;
}

// The edit fields are tied to textEdited, activated and clicked, which Qt raises for the user's
// actions and not for values set by code. Filling a page from Areas therefore does not write back
// into Areas.
void TFormZephWizard::wireDataFilePages()
{
    FCollectAreaManager->OnSettingsReceived
        = [this](QObject *, const QString &logger, const QString &area) {
              areaSettingsReceived(logger, area);
          };
    FCollectAreaManager->OnAreaDeleted
        = [this](QObject *, const QString &logger, const QString &area, qint32) {
              if (logger.compare(FStationName, Qt::CaseInsensitive) != 0
                  || !TTessaroDevice::IsTableBased(FLgrType))
                  return;
              // applyAreas sends whatever Areas holds, so a deleted area has to leave the map
              // first. The list is then rebuilt from what remains.
              Areas.remove(area);
              fillTablePage();
          };
    connect(clbTables, &QListWidget::currentRowChanged, this, &TFormZephWizard::showSelectedArea);
    // A check box can be clicked in a row that is not the current one, so the area is found by the
    // item's own text. The contains test matters because the subscript would otherwise insert an
    // empty area.
    connect(clbTables, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (Areas.contains(item->text()))
            Areas[item->text()].scheduled = item->checkState() == Qt::Checked;
        showSelectedArea();
    });
    // setChecked does not raise clicked, so the change has to be stored by calling tableAreaEdited
    // directly.
    connect(clbTables, &QListWidget::itemDoubleClicked, this, [this] {
        cbTableScheduled->setChecked(!cbTableScheduled->isChecked());
        tableAreaEdited();
    });
    connect(EditTableFile, &QLineEdit::textEdited, this, &TFormZephWizard::tableAreaEdited);
    connect(cbTableOption, &QComboBox::activated, this, &TFormZephWizard::tableAreaEdited);
    connect(cbTableScheduled, &QCheckBox::clicked, this, &TFormZephWizard::tableAreaEdited);
    // browseDataFile fills the field without an event, so its true result is the signal to store
    // the new name.
    connect(BtnTableBrowse, &QPushButton::clicked, this, [this] {
        if (browseDataFile(EditTableFile))
            tableAreaEdited();
    });
    for (int i = 0; i < 2; ++i) {
        connect(EditFSFile[i], &QLineEdit::textEdited, this, &TFormZephWizard::fsAreaEdited);
        connect(cbFSOption[i], &QComboBox::activated, this, &TFormZephWizard::fsAreaEdited);
        connect(cbFSScheduled[i], &QCheckBox::clicked, this, &TFormZephWizard::fsAreaEdited);
        connect(BtnFSBrowse[i], &QPushButton::clicked, this, [this, i] {
            if (browseDataFile(EditFSFile[i]))
                fsAreaEdited();
        });
    }
}

// The server's settings of an area are taken once; what the user changes afterwards stays.
void TFormZephWizard::areaSettingsReceived(const QString &logger, const QString &area)
{
    if (logger.compare(FStationName, Qt::CaseInsensitive) != 0)
        return;
    // Only areas with persistence 1 or 2 are taken. An area already in the map is skipped, which
    // is what keeps the user's edits when settings arrive again.
    const qint32 persistence = FCollectAreaManager->ViewPersistence(logger, area);
    if ((persistence != 1 && persistence != 2) || Areas.contains(area))
        return;
    TAreaInfo info;
    info.areaName = area;
    info.OutputFileName = FCollectAreaManager->GetExtendedDataFileOutputName(logger, area);
    info.scheduled = FCollectAreaManager->GetScheduleEnabled(logger, area);
    // The pages use the option minus one as a list index, so it is held within 1 to 3 here: an
    // answer of 0 becomes 1 and shows index 0, an answer of 7 becomes 3 and shows index 2.
    info.OutputOption = quint32(qBound(1, FCollectAreaManager->GetDataFileOption(logger, area), 3));
    Areas.insert(area, info);
    if (TTessaroDevice::IsTableBased(FLgrType))
        fillTablePage();
    else
        fillFSPage();
}

void TFormZephWizard::fillTablePage()
{
    // An entry chosen below the first stays chosen; otherwise the first entry is.
    const QString selected
        = clbTables->currentRow() > 0 ? clbTables->currentItem()->text() : QString();
    {
        // Clearing, checking and choosing rows would raise the list's signals, and their handlers
        // would work on a half-filled list. The call of showSelectedArea after this block does
        // their work once.
        const QSignalBlocker blocker(clbTables);
        clbTables->clear();
        for (const TAreaInfo &area : std::as_const(Areas)) {
            auto *item = new QListWidgetItem(area.areaName, clbTables);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(area.scheduled ? Qt::Checked : Qt::Unchecked);
        }
        // If the earlier choice is gone, row 0 is taken. In an empty list that leaves no current
        // item, which showSelectedArea allows for.
        const auto found = clbTables->findItems(selected, Qt::MatchExactly);
        clbTables->setCurrentRow(
            !selected.isEmpty() && !found.isEmpty() ? clbTables->row(found.first()) : 0);
    }
    showSelectedArea();
}

// Brings the fields and the current row's check box in line with Areas. The map is the source; the
// controls only mirror it.
void TFormZephWizard::showSelectedArea()
{
    const QListWidgetItem *item = clbTables->currentItem();
    cbTableScheduled->setEnabled(item != nullptr);
    const TAreaInfo area = item ? Areas.value(item->text()) : TAreaInfo();
    ValueWithoutEvent::setText(EditTableFile, area.OutputFileName);
    ValueWithoutEvent::setItemIndex(cbTableOption, int(area.OutputOption) - 1);
    ValueWithoutEvent::setChecked(cbTableScheduled, area.scheduled);
    if (item) {
        // Without the blocker, setCheckState could raise itemChanged, whose handler calls this
        // method again.
        const QSignalBlocker blocker(clbTables);
        clbTables->currentItem()->setCheckState(area.scheduled ? Qt::Checked : Qt::Unchecked);
    }
    const bool scheduled = item && area.scheduled;
    cbTableOption->setEnabled(scheduled);
    // The file can be edited only for a scheduled area with an option above 1. With option 1, "No
    // Output File", the option box stays open but the name and the browse button are closed.
    EditTableFile->setEnabled(scheduled && area.OutputOption > 1);
    BtnTableBrowse->setEnabled(scheduled && area.OutputOption > 1);
}

void TFormZephWizard::tableAreaEdited()
{
    const QListWidgetItem *item = clbTables->currentItem();
    if (!item || !Areas.contains(item->text()))
        return;
    // The reference points into the map, so the assignments below change the stored area itself.
    // showSelectedArea then updates which fields are open.
    TAreaInfo &area = Areas[item->text()];
    area.OutputFileName = EditTableFile->text();
    area.OutputOption = quint32(cbTableOption->currentIndex() + 1);
    area.scheduled = cbTableScheduled->isChecked();
    showSelectedArea();
}

void TFormZephWizard::fillFSPage()
{
    // The second group is shown only for logger types that have FS2. An area that has not arrived
    // leaves its fields as they are.
    const bool second = TTessaroDevice::getFSAreas(FLgrType).testFlag(FS2);
    GroupFS[1]->setVisible(second);
    for (int i = 0; i < 2; ++i) {
        const auto found = Areas.constFind(FinalStorage[i]);
        if (found == Areas.cend())
            continue;
        ValueWithoutEvent::setText(EditFSFile[i], found->OutputFileName);
        ValueWithoutEvent::setItemIndex(cbFSOption[i], int(found->OutputOption) - 1);
        ValueWithoutEvent::setChecked(cbFSScheduled[i], found->scheduled);
    }
}

void TFormZephWizard::fsAreaEdited()
{
    // Both groups are read back whichever one was edited. An area absent from Areas is not created
    // here, so applyAreas does not send settings for it.
    for (int i = 0; i < 2; ++i) {
        if (!Areas.contains(FinalStorage[i]))
            continue;
        TAreaInfo &area = Areas[FinalStorage[i]];
        area.OutputFileName = EditFSFile[i]->text();
        area.OutputOption = quint32(cbFSOption[i]->currentIndex() + 1);
        area.scheduled = cbFSScheduled[i]->isChecked();
    }
}

// A name typed without an extension takes the one of the filter chosen.
bool TFormZephWizard::browseDataFile(QLineEdit *field)
{
    FRemoteFileDialog->Title = wizText("STR_DataFile", "final_storage_2");
    FRemoteFileDialog->Filter
        = QStringLiteral("Data File (*.dat)|*.dat|CSV File (*.csv)|*.csv|Text File "
                         "(*.txt)|*.txt|All Files (*.*)|*.*");
    // The same dialog object serves each browse button, so filter, name and folder are set anew on
    // every call.
    FRemoteFileDialog->FilterIndex = 1;
    FRemoteFileDialog->FileName = field->text();
    FRemoteFileDialog->InitialDir
        = field->text().isEmpty() ? QString() : QFileInfo(field->text()).path();
    if (!FRemoteFileDialog->execute())
        return false;
    // Only the last part of the path is tested for a dot. With filter 2, "data.v2/out" becomes
    // "data.v2/out.csv", although the folder name holds a dot.
    QString name = FRemoteFileDialog->FileName;
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += Extensions.value(FRemoteFileDialog->FilterIndex - 1, Extensions.last());
    ValueWithoutEvent::setText(field, name);
    return true;
}

void TFormZephWizard::applyAreas()
{
    // Called from ApplySchedule. Sends name, schedule flag and option of each area in the map,
    // changed by the user or not.
    for (const TAreaInfo &area : std::as_const(Areas)) {
        FCollectAreaManager->SetDataFileOutputName(
            FStationName, area.areaName, area.OutputFileName);
        FCollectAreaManager->SetScheduleEnabled(FStationName, area.areaName, area.scheduled);
        FCollectAreaManager->SetDataFileOption(
            FStationName, area.areaName, qint32(area.OutputOption));
    }
}
