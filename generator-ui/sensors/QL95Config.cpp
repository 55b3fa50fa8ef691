/*
 * Lets the user fill the card slots of a modular chassis from a tree of card files, by button,
 * double-click or drag and drop. Execute loads m_slots from the settings or the datalogger, shows
 * it, and copies it to the caller after OK. The edits work on m_slots, after which FillGrid
 * redraws the grid from it, so the grid is a view and holds no state but the current row. CanPlace
 * and CanRemove are the gate for the changes, whether they come from buttons, keys or the mouse.
 */
#include "generator-ui/sensors/QL95Config.h"

#include "generator-ui/shell/GridCellDelegate.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/scriptapi/KzSession.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Under this role a tree node carries its card's file name, which PlaceSelectedCard copies into
// the slot record.
constexpr int cardFileRole = Qt::UserRole;
const QString settingsSection = QStringLiteral("QL95Config");
// Indexed by slot - 1 for the slots below firstCardSlot, so it needs one entry for each of them:
// three while firstCardSlot is 4.
const char *const fixedModules[] = {"7426 Power Supply", "7461 CPU", "7586 A/D Amplifier"};
const QColor installedColour(0, 128, 0);
const QColor placedColour(255, 0, 0);

} // namespace

TQL95Config::TQL95Config(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , LblModules(new QLabel(QStringLiteral("Available QL95X Modules"), this))
    , tvCards(new QTreeWidget(this))
    , LblChassis(new QLabel(QStringLiteral("QL95X"), this))
    , CardGrid(new QTableWidget(slotCount, 2, this))
    , BtnAdd(new QPushButton(QStringLiteral("->"), this))
    , BtnRemove(new QPushButton(QStringLiteral("Remove Module"), this))
    , BtnOK(new QPushButton(QStringLiteral("OK"), this))
    , BtnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , BtnHelp(new QPushButton(QStringLiteral("&Help"), this))
{
    setObjectName(QStringLiteral("QL95Config"));
    setWindowTitle(QStringLiteral("QL95X Configuration"));
    setProperty("HelpContext", helpContext);
    setModal(true);
    tvCards->setObjectName(QStringLiteral("tvCards"));
    tvCards->setHeaderHidden(true);
    tvCards->setRootIsDecorated(false);
    tvCards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvCards->setDragEnabled(true);
    tvCards->setDragDropMode(QAbstractItemView::DragOnly);
    CardGrid->setObjectName(QStringLiteral("CardGrid"));
    CardGrid->setHorizontalHeaderLabels({QStringLiteral("Slot"), QStringLiteral("Module")});
    CardGrid->verticalHeader()->hide();
    CardGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CardGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CardGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CardGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CardGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CardGrid->setItemDelegate(new TGridCellDelegate(CardGrid));
    CardGrid->setColumnWidth(0, 35);
    CardGrid->setColumnWidth(1, 275);
    CardGrid->setAcceptDrops(true);
    CardGrid->viewport()->setAcceptDrops(true);
    // The grid and its viewport are both watched because key presses reach the grid itself, while
    // mouse and drop events reach the viewport.
    CardGrid->installEventFilter(this);
    CardGrid->viewport()->installEventFilter(this);
    BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
    BtnAdd->setToolTip(QStringLiteral("Add Module"));
    BtnRemove->setObjectName(QStringLiteral("BtnRemove"));
    BtnRemove->setToolTip(QStringLiteral("Remove Module"));
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setToolTip(QStringLiteral("exit QL95 configuration and install module"));
    BtnOK->setDefault(true);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));

    auto *grid = new QGridLayout;
    grid->addWidget(LblModules, 0, 0);
    grid->addWidget(tvCards, 1, 0);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(BtnAdd);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(LblChassis, 0, 2);
    grid->addWidget(CardGrid, 1, 2);
    auto *remove = new QHBoxLayout;
    remove->addWidget(BtnRemove);
    remove->addStretch(1);
    grid->addLayout(remove, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {BtnOK, BtnCancel, BtnHelp}) {
        button->setFixedSize(75, 25);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    // A dialog keeps its size: a window that may be resized gets the window manager's grip bar
    // along its bottom edge, a stray line under the buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnAdd, &QPushButton::clicked, this, &TQL95Config::AddClicked);
    connect(BtnRemove, &QPushButton::clicked, this, [this] { ClearSlot(CurrentSlot()); });
    connect(tvCards, &QTreeWidget::itemDoubleClicked, this,
        [this] { PlaceSelectedCard(CurrentSlot()); });
    connect(CardGrid, &QTableWidget::currentCellChanged, this, &TQL95Config::UpdateButtons);
    connect(BtnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { HelpShowContext(helpContext); });
}

int TQL95Config::Execute(
    const TDatalogger &datalogger, TQL95Configuration &configuration, bool fromSettings)
{
    // Records of an earlier run are dropped, so a slot that no entry names starts empty.
    m_slots = {};
    if (fromSettings) {
        const TIniFile &settings = TKzSession::Instance().IniFile();
        // The key's number does not decide the slot: ReadEntry takes that from the entry's own
        // third field. A missing key reads as an empty text, which ReadEntry ignores.
        for (int key = 1; key <= 9; ++key)
            ReadEntry(settings.readString(settingsSection, QStringLiteral("C%1").arg(key)), false);
    } else {
        for (const QString &card : datalogger.Cards)
            ReadEntry(card, true);
    }
    FillTree();
    FillGrid(firstCardSlot);
    if (parentWidget())
        setFont(parentWidget()->font());
    // Measured after the parent's font is taken over, or the width would fit the old font.
    BtnRemove->setFixedWidth(BtnRemove->fontMetrics().horizontalAdvance(BtnRemove->text()) + 20);
    // The grid shows its twelve slots whole.
    const int rowHeight = CardGrid->verticalHeader()->defaultSectionSize();
    // 35 and 275 are the column widths set in the constructor; the two places have to change
    // together, or the grid is cut off or shows a gap.
    CardGrid->setFixedSize(
        35 + 275 + CardGrid->verticalScrollBar()->sizeHint().width() + 2 * CardGrid->frameWidth(),
        CardGrid->horizontalHeader()->sizeHint().height() + slotCount * rowHeight
            + 2 * CardGrid->frameWidth());
    tvCards->setMinimumWidth(220);
    adjustSize();
    if (exec() != 1)
        return -1;
    // The caller's configuration is written at this point and nowhere else, so a cancelled dialog
    // loses the edits made in m_slots.
    configuration = m_slots;
    return 0;
}

// Turns a comma-separated entry into a slot record. The fields are model, short name, slot number
// and, optionally, card file: "7000,Demo,5,DEMO.CRD" goes to index 4. Entries with fewer than
// three fields, or with a slot that is no number from 1 to 12, are ignored. If two entries name
// one slot, the later one replaces the earlier.
void TQL95Config::ReadEntry(const QString &entry, bool installed)
{
    // Empty fields are skipped, not kept as blanks, so the later ones move up: "7000,,5" yields
    // two words and is rejected.
    const QStringList words = entry.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (words.size() < 3)
        return;
    bool number = false;
    const int slot = words[2].trimmed().toInt(&number);
    if (!number || slot < 1 || slot > slotCount)
        return;
    m_slots[slot - 1] = {words[1], words[0], words.value(3), slot, installed};
}

// Lists the cards that have both a short name and a model, in file name order. The current node is
// left unset here; showEvent picks the first one.
void TQL95Config::FillTree()
{
    tvCards->clear();
    const QString folder = Kzmisc::DataFilePath(QString());
    const QStringList files
        = QDir(folder).entryList({QStringLiteral("*.CRD")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // Folder and name are joined without a separator, so the folder's text has to end with
        // one.
        const TIniFile card(folder + file);
        const QString shortName
            = card.readString(QStringLiteral("CardFile"), QStringLiteral("ShortName"));
        const QString model = Kzmisc::RemoveBlanks(
            card.readString(QStringLiteral("CardFile"), QStringLiteral("Device")), 255);
        if (shortName.isEmpty() || model.isEmpty())
            continue;
        // PlaceSelectedCard takes this text apart again at the spaces and treats the first word as
        // the model. A model containing a space would spill over into the short name.
        auto *node = new QTreeWidgetItem(tvCards, {model + QLatin1Char(' ') + shortName});
        node->setData(0, cardFileRole, file);
    }
}

// Redraws the twelve rows from m_slots, so it has to follow each change of a record. New cell
// items belong to the table, which deletes the old ones.
void TQL95Config::FillGrid(int selectSlot)
{
    // The fixed modules' rows are not selected from here: a request for slot 2 selects slot 4.
    const int current = std::max(firstCardSlot, selectSlot);
    CardGrid->clearContents();
    for (int slot = 1; slot <= slotCount; ++slot) {
        const TQL95Slot &record = m_slots[slot - 1];
        auto *module = new QTableWidgetItem;
        if (slot < firstCardSlot)
            module->setText(QLatin1String(fixedModules[slot - 1]));
        else if (record.Occupied())
            module->setText(record.ModuleText());
        if (record.Occupied())
            module->setForeground(record.Installed ? installedColour : placedColour);
        CardGrid->setItem(slot - 1, 0, new QTableWidgetItem(QString::number(slot)));
        CardGrid->setItem(slot - 1, 1, module);
    }
    // The grid signals a change of the current cell only when the cell differs. A card placed in
    // or removed from the row already current gives no signal, hence the explicit UpdateButtons.
    CardGrid->setCurrentCell(current - 1, 0);
    UpdateButtons();
}

void TQL95Config::UpdateButtons()
{
    BtnAdd->setEnabled(CanPlace(CurrentSlot()));
    BtnRemove->setEnabled(CanRemove(CurrentSlot()));
}

int TQL95Config::CurrentSlot() const
{
    return CardGrid->currentRow() + 1;
}

// A slot with a newly placed card still counts as placeable; the question about replacing it is
// left to PlaceSelectedCard and MoveCard. The range test comes first because CurrentSlot and
// SlotAt give 0 when there is no row, which would index before the array.
bool TQL95Config::CanPlace(int slot) const
{
    return slot >= firstCardSlot && slot <= slotCount && !m_slots[slot - 1].Installed;
}

// Shares the range test of CanPlace but starts at slot 1, and additionally wants a card that is
// not installed.
bool TQL95Config::CanRemove(int slot) const
{
    return slot >= 1 && slot <= slotCount && m_slots[slot - 1].Occupied()
        && !m_slots[slot - 1].Installed;
}

bool TQL95Config::AskReplace(const QString &current, const QString &replacement)
{
    // The inner call puts in the module now in the slot and the outer one its replacement, so the
    // message text has to name them in that order.
    const QString text
        = kzmsg::FormatMessage(kzmsg::FormatMessage(kzmsg::LoadMessage(166), current), replacement);
    return TKzSession::Instance().ShowMessage(
               text, TMessageBox::MB_YESNO | TMessageBox::MB_ICONQUESTION)
        == TMessageBox::IDYES;
}

// The tree's current node is the card, whichever way the request came. False means that nothing
// was changed: no node, a slot that takes no card, or a refused replacement.
bool TQL95Config::PlaceSelectedCard(int slot)
{
    const QTreeWidgetItem *node = tvCards->currentItem();
    if (!node || !CanPlace(slot))
        return false;
    TQL95Slot &record = m_slots[slot - 1];
    if (record.Occupied() && !AskReplace(record.ModuleText(), node->text(0)))
        return false;
    // "7000 Demo Card" becomes model "7000" and short name "Demo Card". Runs of spaces shrink to
    // one, because empty parts are skipped.
    const QStringList words = node->text(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    record = {words.mid(1).join(QLatin1Char(' ')).trimmed(), words.value(0),
        node->data(0, cardFileRole).toString(), slot, false};
    FillGrid(slot);
    return true;
}

void TQL95Config::ClearSlot(int slot)
{
    // An installed card is the datalogger's own: the Delete key leaves it as the button does.
    if (!CanRemove(slot))
        return;
    m_slots[slot - 1] = {};
    FillGrid(slot);
}

// Equal slots are turned away first: otherwise the record would be copied onto itself and then
// wiped as the source.
bool TQL95Config::MoveCard(int from, int to)
{
    if (from == to || !CanRemove(from) || !CanPlace(to))
        return false;
    TQL95Slot &source = m_slots[from - 1];
    TQL95Slot &target = m_slots[to - 1];
    if (target.Occupied() && !AskReplace(target.ModuleText(), source.ModuleText()))
        return false;
    // The record is rebuilt rather than copied so that SlotNumber names the new slot. The source
    // is emptied afterwards, as both names refer into m_slots.
    target = {source.ShortName, source.Model, source.CardFile, to, source.Installed};
    source = {};
    FillGrid(to);
    return true;
}

// Slots count from 1 and rows from 0, so row "slot" is the row after the one just filled: after
// slot 4, row 4 is slot 5. Repeated clicks thus fill the chassis downwards and stop moving at slot
// 12.
void TQL95Config::AddClicked()
{
    const int slot = CurrentSlot();
    if (PlaceSelectedCard(slot) && slot < slotCount)
        CardGrid->setCurrentCell(slot, 0);
}

// Looks at the height alone, so both columns count. Below the last row the table answers -1, which
// becomes slot 0, and CanPlace and CanRemove refuse that.
int TQL95Config::SlotAt(const QPoint &viewportPoint) const
{
    return CardGrid->rowAt(viewportPoint.y()) + 1;
}

// A true result keeps the event from the table. Delete is swallowed even where ClearSlot does
// nothing.
bool TQL95Config::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CardGrid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        ClearSlot(CurrentSlot());
        return true;
    }
    if (watched == CardGrid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return GridMouse(event);
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return GridDrop(event);
        default:
            break;
        }
    }
    return TVmrForm::eventFilter(watched, event);
}

// Moves a card between slots by hand: the press arms, the movement starts the drag, the release
// carries it out. This is separate from Qt's drag and drop, which brings cards in from the tree
// through GridDrop.
bool TQL95Config::GridMouse(QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            const int slot = SlotAt(at);
            if (slot > 0)
                CardGrid->setCurrentCell(slot - 1, 0);
            // The start point and slot are noted for any left press, but only a slot that
            // CanRemove accepts arms a drag. An installed card can therefore be selected and not
            // dragged.
            m_drag = {CanRemove(slot), false, at, slot};
            return true;
        }
        return false;
    case QEvent::MouseMove:
        if (!m_drag.armed)
            return false;
        if (!m_drag.dragging) {
            const QPoint moved = at - m_drag.start;
            const int threshold = QApplication::startDragDistance();
            // Until the pointer has left the threshold on one axis, the press remains a click.
            // With a threshold of 10, a move of 10 pixels is still a click and 11 starts the drag.
            if (std::abs(moved.x()) <= threshold && std::abs(moved.y()) <= threshold)
                return true;
            m_drag.dragging = true;
        }
        CardGrid->viewport()->setCursor(SlotAt(at) != m_drag.slot && CanPlace(SlotAt(at))
                ? Qt::DragMoveCursor
                : Qt::ForbiddenCursor);
        return true;
    case QEvent::MouseButtonRelease: {
        const bool dragging = m_drag.dragging;
        const int from = m_drag.slot;
        // The drag state and the cursor are put back before MoveCard, which may open a question;
        // mouse events during it then find no drag going on.
        m_drag = {};
        CardGrid->viewport()->unsetCursor();
        const int to = SlotAt(at);
        if (dragging && to != from && CanPlace(to)) {
            // The target row becomes current before the question, so the user sees which slot is
            // meant. It stays current if the answer is no.
            CardGrid->setCurrentCell(to - 1, 0);
            MoveCard(from, to);
        }
        UpdateButtons();
        return true;
    }
    default:
        return false;
    }
}

// Judges a card dragged over from the tree. True is returned for refusals as well, so that the
// table's own drop handling does not take over.
bool TQL95Config::GridDrop(QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    const int slot = SlotAt(drop->position().toPoint());
    // Qt sends no further move events to a widget that refuses the enter event, so refusing here
    // over a fixed row would block the whole grid.
    if (drop->source() == tvCards && event->type() == QEvent::DragEnter) {
        // Rows are judged as the node moves over them.
        drop->acceptProposedAction();
        return true;
    }
    if (drop->source() != tvCards || !CanPlace(slot)) {
        drop->ignore();
        return true;
    }
    // A copy, because an item view deletes the dragged rows after a move action, and the card
    // should stay on offer for other slots.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop && PlaceSelectedCard(slot))
        CardGrid->setCurrentCell(slot - 1, 0);
    return true;
}

// With the first node made current, the add button has a card to place as soon as the dialog
// opens.
void TQL95Config::showEvent(QShowEvent *event)
{
    TVmrForm::showEvent(event);
    tvCards->setFocus();
    if (tvCards->topLevelItemCount() > 0)
        tvCards->setCurrentItem(tvCards->topLevelItem(0));
}
