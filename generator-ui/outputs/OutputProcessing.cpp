// The outputs page's processing column and outputs grid: buttons that store the selected
// measurements in the table, the table's limit on the QL1 Series, label and resolution edits in
// the grid, removing outputs and reordering them by dragging.
#include "generator-ui/outputs/OutputScreen.h"

#include "controls/ValueWithoutEvent.h"
#include "generator-ui/shell/GridHelpers.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/Main.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <iterator>
#include <set>
#include <typeinfo>

namespace {

// The attribute whose permissions count: an array element answers for its array.
const TAttribute *permissionsOf(const TAttribute *attribute)
{
    // A null attribute fails the cast and comes back as null, which lets UpdateProcessingButtons
    // tell a row without a measurement. An element whose BaseArray() is null answers for itself.
    if (const auto *element = dynamic_cast<const TArrayElementAttribute *>(attribute))
        return element->BaseArray() ? element->BaseArray() : attribute;
    return attribute;
}

// The labels the table's outputs store.
int CountTableValues(int table)
{
    // The collected outputs land in the program's shared OutputList, so the list read below is the
    // one for this table only after this call. The sum counts labels, not outputs: two outputs
    // with three labels and one label count as 4.
    Kzmisc::CollectTableOutputs(table);
    int count = 0;
    for (const TOutput *output : TKzSession::Instance().CurrentProgram->OutputList)
        count += int(output->OutputLabels.size());
    return count;
}

// A later output of one processing takes the first one's settings, attribute by attribute: the
// editor opened for the first only, so what the user chose there holds for every output. A
// reference location is an option list too, yet it keeps the location it names, not its place.
void CopySettings(const TOutput &model, TOutput &output)
{
    // The two outputs may differ in the number of attributes, so the shorter list sets the range
    // and the rest of the longer one keeps its own values.
    const int count = std::min(model.Attributes.Count(), output.Attributes.Count());
    for (int i = 0; i < count; ++i) {
        const TAttribute *from = model.Attributes.GetItem(i);
        TAttribute *to = output.Attributes.GetItem(i);
        // The exact types must match. This skips positions where the outputs differ in kind, and
        // it is what makes the static_cast in the option branch below valid.
        if (typeid(*from) != typeid(*to))
            continue;
        // The reference location is tested here, before the option branch, because it would match
        // TOptionAttribute too. Its value is copied, while a plain option list takes over the
        // index only.
        if (dynamic_cast<const TIntegerAttribute *>(from)
            || dynamic_cast<const TFloatAttribute *>(from)
            || dynamic_cast<const TBooleanAttribute *>(from)
            || dynamic_cast<const TReferenceMemLocAttribute *>(from))
            to->SetValue(from->GetValue());
        else if (const auto *option = dynamic_cast<const TOptionAttribute *>(from))
            static_cast<TOptionAttribute *>(to)->OptionsIndex = option->OptionsIndex;
    }
    // AddOutput built the labels from the output's own settings, before these were copied, so they
    // are built again from the settings it has now.
    output.BuildFinalStorageLabels();
}

} // namespace

// Rebuilds three lists that share one index: ProcessingList[i] holds the file,
// ProcessingButtons[i] the button and action i of OutputOverride the menu item. The other methods
// look a processing up by that index alone, so an entry has to be added to or removed from all
// three together.
void TOutputScreen::CreateOutputProcessingButtons()
{
    for (QPushButton *button : ProcessingButtons)
        delete button;
    ProcessingButtons.clear();
    ProcessingList.clear();
    OutputOverride->clear();
    // The lists are already empty here, so a page without a datalogger shows no buttons rather
    // than those of the former one.
    const TDatalogger *logger = GetDatalogger();
    if (!logger)
        return;
    const QDir folder(TKzSession::Instance().ProgramFolder());
    for (const QString &name : folder.entryList(
             {QStringLiteral("*.OUT"), QStringLiteral("*.out")}, QDir::Files, QDir::Name)) {
        // Only definition files that validate with 0 for this datalogger get a button, so the set
        // depends on the datalogger as well as on the folder.
        if (TKzSession::Instance().ValidateDefinitionFile(*logger, name) != 0)
            continue;
        const QString shortName
            = TIniFile(folder.filePath(name))
                  .readString(QStringLiteral("OutputFile"), QStringLiteral("ShortName"));
        // An entry is the caption, a comma and the file name. "Average,AVG.OUT" gives the caption
        // "Average" as section 0, and ProcessingClick takes everything after the first comma,
        // "AVG.OUT", as the file.
        ProcessingList << shortName + QLatin1Char(',') + name;
    }
    ProcessingList.removeDuplicates();
    // The sorting has to be finished before the buttons are made, because each click handler below
    // captures the index i and would otherwise open another entry's file.
    ProcessingList.sort(Qt::CaseInsensitive);
    for (int i = 0; i < ProcessingList.size(); ++i) {
        const QString caption = ProcessingList[i].section(QLatin1Char(','), 0, 0);
        auto *button = new QPushButton(caption, this);
        button->setObjectName(caption);
        QFont font = button->font();
        font.setPointSize(8);
        button->setFont(font);
        button->setEnabled(false);
        button->show();
        connect(button, &QPushButton::clicked, this, [this, i] { ProcessingClick(i); });
        ProcessingButtons.push_back(button);
        QAction *item = OutputOverride->addAction(caption);
        connect(item, &QAction::triggered, this, [this, i] { ProcessingClick(i); });
    }
    UpdateProcessingButtons();
}

// Enables the processings that all selected measurements allow, by intersecting the sets of button
// indexes row by row. With one row allowing buttons 0, 1 and 3 and the next 1, 3 and 4, buttons 1
// and 3 are enabled. An empty selection leaves the set empty and so disables every button.
void TOutputScreen::UpdateProcessingButtons()
{
    if (ProcessingButtons.empty())
        return;
    QList<int> rows;
    for (const QTableWidgetSelectionRange &range : SourceGrid->selectedRanges()) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows << row;
    }
    // The selected ranges need not come in row order, and the loop below treats the first row it
    // meets as the top one.
    std::sort(rows.begin(), rows.end());
    std::set<int> enabled;
    bool first = true;
    for (int row : rows) {
        const TAttribute *attribute
            = permissionsOf(kzInitGrids::ObjectAs<TAttribute>(SourceGrid, row, 1));
        if (!attribute) {
            // Without a measurement on the selection's top row no processing applies.
            if (first)
                break;
            continue;
        }
        std::set<int> allowed;
        for (int i = 0; i < int(ProcessingButtons.size()); ++i) {
            // A processing is recognised by its button's caption, the ShortName from the
            // definition file. ProcessingClick passes the same text when it asks again for each
            // row.
            if (attribute->AllowsOutput(ProcessingButtons[i]->text()))
                allowed.insert(i);
        }
        if (first) {
            // The first measurement starts the set. Intersecting with the empty starting set
            // instead would leave nothing enabled.
            enabled = allowed;
        } else {
            std::set<int> both;
            std::set_intersection(enabled.begin(), enabled.end(), allowed.begin(), allowed.end(),
                std::inserter(both, both.begin()));
            enabled = both;
        }
        first = false;
    }
    for (int i = 0; i < int(ProcessingButtons.size()); ++i) {
        ProcessingButtons[i]->setEnabled(enabled.count(i) > 0);
        // The menu item is taken by position without a test for null, so the menu must hold one
        // action per button in the same order, as CreateOutputProcessingButtons adds them.
        OutputOverride->actions().value(i)->setEnabled(enabled.count(i) > 0);
    }
}

// Adds one output of the chosen processing for each selected row, then applies the table limit and
// shows the result. Buttons and menu items both come here, with the shared index as the tag. The
// first output added becomes the model whose settings the later ones take.
void TOutputScreen::ProcessingClick(int tag)
{
    const int t = SelectedTable();
    TDatalogger *logger = GetDatalogger();
    if (t < 0 || !logger || !TKzSession::Instance().IsProgramOpen() || tag < 0
        || tag >= ProcessingList.size())
        return;
    m_main.SetHourglass(true);
    QPushButton *button = ProcessingButtons[tag];
    // The button stays disabled while the outputs are added. There is no return between here and
    // the place that enables it again, so a new early exit would have to restore both the button
    // and the hourglass.
    button->setEnabled(false);
    const QString fileName = ProcessingList[tag].section(QLatin1Char(','), 1);
    const QString processing = button->text();
    // The count is taken before anything is added, because EnforceOutputLimit needs it to tell the
    // user how many values are new.
    const int before = CountTableValues(t);
    QList<int> rows;
    for (const QTableWidgetSelectionRange &range : SourceGrid->selectedRanges()) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    TOutput *model = nullptr;
    for (int row : rows) {
        TAttribute *attribute = kzInitGrids::ObjectAs<TAttribute>(SourceGrid, row, 1);
        if (attribute && !permissionsOf(attribute)->AllowsOutput(processing)) {
            // The two nested calls fill in one value each, first the measurement and then the
            // processing. Any answer but Yes skips this row only, and the loop goes on with the
            // next.
            const QString question = kzmsg::FormatMessage(
                kzmsg::FormatMessage(kzmsg::LoadMessage(106), attribute->DisplayValue()),
                processing);
            if (m_main.MessageBox(
                    question, QString(), TMessageBox::MB_YESNO | TMessageBox::MB_ICONEXCLAMATION)
                != TMessageBox::IDYES)
                continue;
        }
        TSensor *sensor = kzInitGrids::ObjectAs<TSensor>(SourceGrid, row, 0);
        if (!sensor)
            continue;
        // A null result ends the whole loop, whether the file was missing, did not validate or its
        // editor was cancelled. Outputs added for earlier rows stay. The last argument is true
        // until a first output exists, so the editor opens at most for that one.
        TOutput *output = AddOutput(fileName, t, *logger, sensor, attribute, model == nullptr);
        if (!output)
            break;
        if (model)
            CopySettings(*model, *output);
        else
            model = output;
    }
    // The limit comes first since it may delete outputs, including the model, whose pointers must
    // not be used after this call. Only then is the grid filled, and the last output is looked for
    // in the filled grid.
    EnforceOutputLimit(before);
    RefillOutputGrid();
    SelectLastOutput();
    m_main.SetHourglass(false);
    // A disabled widget does not take the focus, so the button is enabled before setFocus.
    // UpdateActions then sets its state anew from the selection.
    button->setEnabled(true);
    button->setFocus();
    UpdateActions();
}

// Checks the definition file, creates the output and has the sensor keep it. Returns null when no
// output remains, and the pointer returned is not owned by the caller: DeleteOutput is the way to
// end its life.
TOutput *TOutputScreen::AddOutput(const QString &fileName, int table, TDatalogger &datalogger,
    TSensor *sensor, TAttribute *attribute, bool first)
{
    const QString path = Kzmisc::DataFilePath(fileName);
    if (!QFileInfo::exists(path)) {
        m_main.MessageBox(kzmsg::LoadMessage(14) + path, QString(),
            TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
        return nullptr;
    }
    // Without a measurement the source is set to an empty text, so the value of the row handled
    // before does not linger in the keywords.
    TKzSession::Instance().KeyWords.SetSource(attribute ? attribute->GetValue() : QString());
    if (TKzSession::Instance().ValidateDefinitionFile(datalogger, fileName) != 0)
        return nullptr;
    TOutput *output = Kzscript::AddOutput(
        *sensor, std::make_unique<TOutput>(fileName, sensor, attribute, table));
    if (!output)
        return nullptr;
    // The mark tells EnforceOutputLimit which outputs are new, so that it can drop these and keep
    // the ones that were there before.
    if (Kzmisc::IsQL1Series(datalogger.Name))
        output->Accepted = false;
    if (first && output->CanEdit && output->HasEditableAttributes()) {
        // A cancelled editor takes the new output away again. The program is not marked modified
        // on this path, as that happens further down.
        if (!EditOutputFields(*output)) {
            DeleteOutput(sensor, output);
            return nullptr;
        }
    }
    output->BuildFinalStorageLabels();
    TKzSession::Instance().CurrentProgram->Modified = true;
    return output;
}

// Erasing the entry destroys the output, since the sensor holds it by an owning pointer. After a
// true result the caller's pointer is dangling and must not be used. False is returned for a null
// output only.
bool TOutputScreen::DeleteOutput(TSensor *sensor, TOutput *output)
{
    if (!output)
        return false;
    if (sensor) {
        const auto held = std::find_if(sensor->Outputs.begin(), sensor->Outputs.end(),
            [output](const auto &item) { return item.get() == output; });
        if (held != sensor->Outputs.end()) {
            sensor->Outputs.erase(held);
            return true;
        }
    }
    // An output no sensor holds belongs to no one else either.
    delete output;
    return true;
}

// Keeps a QL1 Series table at 16 values or fewer by dropping the outputs not yet accepted, then
// accepts those left. With 14 values before and 3 added, the total of 17 is refused and the
// message gets 3, the datalogger's name and 14. A total of exactly 16 passes.
void TOutputScreen::EnforceOutputLimit(int before)
{
    const int t = SelectedTable();
    const TDatalogger *logger = GetDatalogger();
    if (!logger || !Kzmisc::IsQL1Series(logger->Name) || t < 0)
        return;
    const int total = CountTableValues(t);
    if (total > 16) {
        QString text = kzmsg::LoadMessage(147);
        for (const QString &value :
            {QString::number(total - before), logger->DisplayName, QString::number(before)})
            text = kzmsg::FormatMessage(text, value);
        m_main.MessageBox(text, QString(), TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
        // The loop runs over a copy of the pointer list, from the last output back, so deleting
        // does not depend on what happens to OutputList meanwhile.
        std::vector<TOutput *> outputs = TKzSession::Instance().CurrentProgram->OutputList;
        for (auto it = outputs.rbegin(); it != outputs.rend(); ++it) {
            if (!(*it)->Accepted)
                DeleteOutput((*it)->ParentSensor(), *it);
        }
    }
    // OutputList is collected again because it may still hold pointers to the outputs just
    // deleted. Marking the rest as accepted protects them from being dropped the next time the
    // limit is exceeded.
    Kzmisc::CollectTableOutputs(t);
    for (TOutput *output : TKzSession::Instance().CurrentProgram->OutputList)
        output->Accepted = true;
}

void TOutputScreen::RefillOutputGrid()
{
    kzInitGrids::FillOutputGrid(DestinationGrid, SelectedTable());
    PlaceOutputEditors(DestinationGrid->currentRow());
}

void TOutputScreen::SelectLastOutput()
{
    // An empty grid gives -1 here. The loop below is then skipped and the final call asks for row
    // 0.
    int row = DestinationGrid->rowCount() - 1;
    DestinationGrid->setCurrentCell(row, 0);
    // Up to the first row of the last output.
    while (row > 0) {
        // A row whose first cell is a single blank, or that has no sensor, belongs to the output
        // above. If rows 6 and 7 are such rows of an output starting at row 5, the search goes
        // from 7 to 5.
        const QTableWidgetItem *item = DestinationGrid->item(row, 0);
        if (kzInitGrids::ObjectAs<TSensor>(DestinationGrid, row, 0) && item
            && item->text() != QLatin1String(" "))
            break;
        --row;
    }
    DestinationGrid->setCurrentCell(std::max(0, row), 0);
}

// Lays the label editor over column 3 and the resolution box over column 5 of the given row, or
// hides both when the row has no output. A row of -1 counts as having none. A first cell with a
// single blank is not empty, so an output's later label rows get the editors too.
void TOutputScreen::PlaceOutputEditors(int row)
{
    const QTableWidgetItem *item = row >= 0 ? DestinationGrid->item(row, 0) : nullptr;
    if (item && !item->text().isEmpty()
        && kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1)) {
        Kzmisc::PlaceEditInGrid(DestinationGrid, EditOutputLabel, 3, row);
        if (DestinationGrid->columnCount() > 5)
            Kzmisc::PlaceComboInGrid(DestinationGrid, cbResolution, 5, row);
        else
            cbResolution->hide();
    } else {
        EditOutputLabel->hide();
        cbResolution->hide();
    }
}

// Writes the editor's text to the grid and to the output's label. It works on the current row, so
// it has to run before the current cell moves on.
void TOutputScreen::CommitOutputLabel()
{
    const int row = DestinationGrid->currentRow();
    TOutput *output = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1);
    if (!output)
        return;
    const QString text = EditOutputLabel->text();
    if (QTableWidgetItem *item = DestinationGrid->item(row, 3))
        item->setText(text);
    // The label's place among the output's rows.
    int k = 0;
    // Each row above with the same output adds one to k, rows without an output are passed over,
    // and another output ends the count. For an output in rows 4 to 6, row 6 finds two rows above
    // it and so edits OutputLabels[2].
    for (int above = row - 1; above >= 0; --above) {
        const TOutput *shown = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, above, 1);
        if (shown == output)
            ++k;
        else if (shown)
            break;
    }
    // An unchanged text leaves the program unmodified, which matters because this method runs each
    // time the editor loses the focus.
    if (k < output->OutputLabels.size() && output->OutputLabels[k] != text) {
        output->OutputLabels[k] = text;
        output->FSLabelChanged = true;
        MarkModified();
    }
}

void TOutputScreen::ResolutionSelect(int index)
{
    const int row = DestinationGrid->currentRow();
    TOutput *output = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1);
    const TDatalogger *logger = GetDatalogger();
    if (!output || !logger)
        return;
    // The choice is read from the item's text rather than from its position, so any text other
    // than the low label counts as high resolution.
    const bool low = cbResolution->itemText(index) == logger->LowResolutionLabel;
    output->Resolution = low ? TOutput::LowResolution : TOutput::HighResolution;
    if (QTableWidgetItem *item = DestinationGrid->item(row, 5))
        item->setText(low ? logger->LowResolutionLabel : logger->HighResolutionLabel);
    MarkModified();
}

void TOutputScreen::EditOutput()
{
    const int row = DestinationGrid->currentRow();
    const int column = DestinationGrid->currentColumn();
    TOutput *output = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1);
    if (!output || !EditOutputFields(*output))
        return;
    output->BuildFinalStorageLabels();
    // Editing can change how many label rows an output takes, so the row number is no guide after
    // the refill. The ID is kept to find the output again.
    const int id = output->OutputID;
    RefillOutputGrid();
    // The output's first row again, looked for from the former row upwards.
    int found = std::min(row, DestinationGrid->rowCount() - 1);
    // The search goes on upwards after a match until the row above has another ID. From row 9, an
    // output now in rows 6 to 8 is met at 8 and followed to 6. Without a match the former row, cut
    // to the grid's end, stays.
    for (int at = found; at >= 0; --at) {
        const TOutput *shown = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, at, 1);
        if (shown && shown->OutputID == id) {
            found = at;
            const TOutput *previous = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, at - 1, 1);
            if (!previous || previous->OutputID != id)
                break;
        }
    }
    DestinationGrid->setCurrentCell(std::max(0, found), std::max(0, column));
}

void TOutputScreen::RemoveSelectedOutput()
{
    int row = DestinationGrid->currentRow();
    TSensor *sensor = kzInitGrids::ObjectAs<TSensor>(DestinationGrid, row, 0);
    TOutput *output = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1);
    if (!sensor || !output)
        return;
    // The output is gone after this call, while the grid refers to it until the refill below.
    // Nothing in between may look up the row's output.
    DeleteOutput(sensor, output);
    EditOutputLabel->hide();
    cbResolution->hide();
    RefillOutputGrid();
    // The former row may lie past the end of the shorter grid, so it is cut to the last row and
    // then moved up past rows whose first cell holds the first kind of object value.
    row = std::min(row, DestinationGrid->rowCount() - 1);
    while (row >= 1 && kzInitGrids::ObjectAt(DestinationGrid, row, 0).index() == 0)
        --row;
    DestinationGrid->setRowCount(DestinationGrid->rowCount() + 1);
    DestinationGrid->setCurrentCell(std::max(0, row), 0);
    ValueWithoutEvent::setFocusToControl(DestinationGrid);
    MarkModified();
    UpdateActions();
}

// Gives the dragged output the target's OutputID and shifts the outputs between by one. With IDs
// 1, 2 and 3 in rows 0 to 2, dragging row 2 to row 0 turns 1 into 2 and 2 into 3, and the dragged
// one gets 1. Returns false, with nothing changed, for default outputs, for sensors of different
// devices and for a drop on itself.
bool TOutputScreen::MoveOutput(int startRow, int targetRow)
{
    TOutput *dragged = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, startRow, 1);
    TOutput *target = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, targetRow, 1);
    if (!dragged || !target || dragged->IsDefaultOutput || target->IsDefaultOutput
        || !dragged->ParentSensor() || !target->ParentSensor()
        || dragged->ParentSensor()->Device != target->ParentSensor()->Device
        || dragged->OutputID == target->OutputID)
        return false;
    // The target's ID is read before the loop, since the target is the first output the loop
    // shifts.
    const int newId = target->OutputID;
    // The outputs between make room, each by one place however many label rows it shows: a
    // move per row would push an output of several labels past the ones after it.
    std::set<TOutput *> moved = {dragged};
    const int step = targetRow < startRow ? 1 : -1;
    for (int row = targetRow; row != startRow; row += step) {
        TOutput *shown = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1);
        // The set admits an output once, so only its first row met shifts it. It starts with the
        // dragged output, whose own label rows are thus left alone.
        if (shown && moved.insert(shown).second)
            shown->OutputID += step;
    }
    dragged->OutputID = newId;
    MarkModified();
    RefillOutputGrid();
    return true;
}

// Notes a possible drag on the pressed row and prepares the ghost's text. Nothing moves yet:
// DragMove starts the drag once the mouse has gone far enough, and DropOutput ends either state.
void TOutputScreen::ArmDrag(QMouseEvent *event)
{
    const int row = DestinationGrid->rowAt(event->position().toPoint().y());
    TOutput *output = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1);
    if (!output)
        return;
    m_dragArmed = true;
    m_dragRow = row;
    m_dragOutput = output;
    m_dragStart = event->position().toPoint();
    // The ghost shows the output's first row.
    int first = row;
    while (first > 0) {
        const QTableWidgetItem *item = DestinationGrid->item(first, 1);
        if (item && !item->text().trimmed().isEmpty())
            break;
        --first;
    }
    const auto cell = [&](int column) {
        const QTableWidgetItem *item = DestinationGrid->item(first, column);
        return item ? item->text() : QString();
    };
    Ghost->setText(cell(0) + QStringLiteral(" | ") + cell(1) + QStringLiteral(" |  ") + cell(2)
        + QStringLiteral(" |  ") + cell(3) + QStringLiteral(" |  ") + cell(4));
    Ghost->resize(
        Ghost->fontMetrics().horizontalAdvance(Ghost->text()) + 30, Ghost->sizeHint().height());
}

void TOutputScreen::DragMove(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (!m_dragging) {
        const QPoint moved = at - m_dragStart;
        // Both distances must stay within the platform's drag distance for the move to be ignored.
        // Once the drag has begun this test is no longer made, so returning to the start does not
        // cancel it.
        if (std::abs(moved.x()) <= QApplication::startDragDistance()
            && std::abs(moved.y()) <= QApplication::startDragDistance())
            return;
        m_dragging = true;
        EditOutputLabel->hide();
        cbResolution->hide();
    }
    const TOutput *target
        = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, DestinationGrid->rowAt(at.y()), 1);
    // The cursor is only a hint. MoveOutput decides at the drop and also compares the sensors'
    // devices.
    const bool refused = m_dragOutput->IsDefaultOutput || !target || target->IsDefaultOutput;
    DestinationGrid->viewport()->setCursor(refused ? Qt::ForbiddenCursor : Qt::DragMoveCursor);
    // The ghost is a child of the page, so the point goes from the viewport to the screen and then
    // to the page. The ghost sits 5 pixels to the left of the pointer, centred on its height.
    const QPoint ghostAt = mapFromGlobal(DestinationGrid->viewport()->mapToGlobal(at))
        - QPoint(Ghost->width() + 5, Ghost->height() / 2);
    Ghost->move(ghostAt);
    Ghost->raise();
    Ghost->show();
}

// Ends a press on the grid and tells whether it was a drag, so that the event filter keeps a
// drag's release from the grid.
bool TOutputScreen::DropOutput(QMouseEvent *event)
{
    const bool dragged = m_dragging;
    if (dragged) {
        const int row = DestinationGrid->rowAt(event->position().toPoint().y());
        // m_dragging is still set here, which keeps the currentCellChanged handler from placing
        // the editors in the middle of the drop.
        if (row >= 0)
            DestinationGrid->setCurrentCell(row, DestinationGrid->currentColumn());
        MoveOutput(m_dragRow, row);
    }
    m_dragArmed = false;
    m_dragging = false;
    m_dragOutput = nullptr;
    DestinationGrid->viewport()->unsetCursor();
    Ghost->hide();
    if (!dragged)
        PlaceOutputEditors(DestinationGrid->currentRow());
    return dragged;
}

// Receives the events of both grids, their viewports and the label editor. Mouse events of the
// outputs grid drive the drag, the others commit labels or remove outputs. Returning true stops
// the event, so a press returns false and still selects its cell.
bool TOutputScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DestinationGrid->viewport()) {
        // The viewport also gets paint, resize, hover and other events, which are no mouse events.
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton)
                ArmDrag(mouse);
            break;
        case QEvent::MouseMove:
            // A move event carries no single button of its own, so the held ones are tested. The
            // armed flag leaves out moves whose press hit no output.
            if (m_dragArmed && (mouse->buttons() & Qt::LeftButton))
                DragMove(mouse);
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton && m_dragArmed)
                return DropOutput(mouse);
            break;
        default:
            break;
        }
        return false;
    }
    if (event->type() == QEvent::FocusOut && watched == EditOutputLabel) {
        CommitOutputLabel();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == EditOutputLabel && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        CommitOutputLabel();
        // The label was committed for the current row first. Moving the current cell then places
        // the editor on the next row, and only after that is it given the focus. On the last
        // output row the editor stays where it is.
        const int next = DestinationGrid->currentRow() + 1;
        if (kzInitGrids::ObjectAs<TOutput>(DestinationGrid, next, 1)) {
            DestinationGrid->setCurrentCell(next, 3);
            ValueWithoutEvent::setFocusToControl(EditOutputLabel);
        }
        return true;
    }
    if (watched == DestinationGrid && key == Qt::Key_Delete && ActionRemoveOutput->isEnabled()) {
        RemoveSelectedOutput();
        return true;
    }
    return false;
}
