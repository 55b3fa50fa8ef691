/*
 * Lets the user browse the server's folders and choose files there, over a session of the dialog's
 * own. Once the session opens, the disc list is requested; its answer requests the first folder,
 * and from then on navigation goes through listDirectory and comes back in ListDirectoryFilesAck.
 * Requests carry a number, and an answer that does not bear the latest number of its kind is
 * dropped. Listings land in FElements, of which the model shows the rows that pass the filter. The
 * result is put together from CurrDir and the file name field, which selecting and typing both
 * change.
 */
#include "tools/RemoteFileDialog.h"

#include "tools/NamedWidgets.h"

#include "controls/StringLoader.h"
#include "controls/ValueWithoutEvent.h"
#include "messaging/core/Trace.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/server/VmrClientBase.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString RemoteFileGroup = QStringLiteral("RemoteFileDialog");
// The look-in box shows folders indented; this role holds the bare name. It has to be
// Qt::UserRole, where QComboBox::addItem stores its user data.
constexpr int CaptionRole = Qt::UserRole;
// Outcomes in the server's answers. Listed also stands for success when a folder was created.
enum : quint32 { Listed = 1, DoesNotExist = 2, NotADirectory = 3 };

// A free function, because TRemoteFileDialog needs these texts before a form exists.
QString textOf(const char *key, const char *defaultText)
{
    return getStr(QLatin1String(key), RemoteFileGroup, QLatin1String(defaultText));
}

QToolButton *toolButton(const char *name, const char *hint, QStyle::StandardPixmap icon)
{
    auto *made = named(new QToolButton, name);
    made->setToolTip(QLatin1String(hint));
    made->setIcon(made->style()->standardIcon(icon));
    made->setAutoRaise(true);
    return made;
}

} // namespace

// The folder's elements that the filter lets through, as rows of the views; texts are made
// when a view asks for them, so a large folder costs one reset.
class TRemoteElementModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the list, not a copy, so the list must outlive the use of the model,
    // and show() has to follow whenever its elements are replaced or reordered.
    TRemoteElementModel(const QList<TRemoteElement> &elements, QObject *parent)
        : QAbstractTableModel(parent)
        , FElements(elements)
        , FFolderIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
        , FFileIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
    {
    }

    void show(QList<qsizetype> rows)
    {
        // The reset also empties the selection that the two views share, and does so without a
        // selectionChanged signal.
        beginResetModel();
        FRows = std::move(rows);
        endResetModel();
    }

    const TRemoteElement *element(int row) const
    {
        // Translates a view row into an element: with FRows {0, 3, 5}, row 1 is element 3 and row
        // 3 gives null.
        return row >= 0 && row < FRows.size() ? &FElements[FRows[row]] : nullptr;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat. Reporting rows below a valid index would make the tree view see
        // children under each entry.
        return parent.isValid() ? 0 : int(FRows.size());
    }

    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::size(Headers));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const TRemoteElement *shown = element(index.row());
        if (!shown)
            return {};
        if (role == Qt::DisplayRole)
            return RemoteFiles::columnText(*shown, TRemoteColumn(index.column()));
        // The icon goes with the name column, which is also the one the list view shows.
        if (role == Qt::DecorationRole && index.column() == 0)
            return shown->folder ? FFolderIcon : FFileIcon;
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
            || section >= int(std::size(Headers)))
            return {};
        return QLatin1String(Headers[section]);
    }

private:
    // A column's position is cast to TRemoteColumn in data() and headerClicked, so the order here
    // must follow that enumeration.
    static constexpr const char *Headers[]
        = {"Name", "Size", "Type", "Date Modified", "Date Created", "Attributes"};

    const QList<TRemoteElement> &FElements;
    // Positions in FElements, in display order. They mean nothing after that list is sorted or
    // replaced, until show() brings new ones.
    QList<qsizetype> FRows;
    QIcon FFolderIcon;
    QIcon FFileIcon;
};

// The dialog's own server session: a clone of the main session, which needs no log-on.
class TRemoteFileSession : public TVmrClientBase
{
public:
    std::function<void()> OnOpened;

protected:
    // The log-on answer serves as the sign that the session is open; its arguments are not looked
    // at.
    void LogOnAck(quint32, bool, bool) override
    {
        if (OnOpened)
            OnOpened();
    }
};

TFormRemoteFileDialog::TFormRemoteFileDialog(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , cbLookIn(new QComboBox)
    , BtnDirUp(toolButton("BtnDirUp", "Up One Level", QStyle::SP_FileDialogToParent))
    , BtnDirNew(toolButton("BtnDirNew", "Create New Folder", QStyle::SP_FileDialogNewFolder))
    , BtnView(toolButton("BtnView", "View Menu", QStyle::SP_FileDialogDetailedView))
    , LvElements(new QListView)
    , LvDetails(new QTreeView)
    , EditFileName(new QLineEdit)
    , cbFilter(new QComboBox)
    , BtnOpen(new QPushButton(QStringLiteral("&Open")))
    , BtnCancel(new QPushButton(QStringLiteral("&Cancel")))
    , FServer(std::make_unique<TRemoteFileSession>())
    , FServerConnection(new TServerConnection(this))
    , FModel(new TRemoteElementModel(FElements, this))
    , FViews(new QStackedWidget)
{
    setObjectName(QStringLiteral("FormRemoteFileDialog"));
    setWindowTitle(QStringLiteral("Select File"));
    cbLookIn->setObjectName(QStringLiteral("cbLookIn"));
    cbLookIn->setEditable(true);
    // Typed paths must not become entries, because lookInChosen works out a folder from the
    // position of the rows.
    cbLookIn->setInsertPolicy(QComboBox::NoInsert);
    cbLookIn->setMaxVisibleItems(20);
    LvElements->setObjectName(QStringLiteral("LvElements"));
    LvDetails->setObjectName(QStringLiteral("LvDetails"));
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    BtnOpen->setObjectName(QStringLiteral("BtnOpen"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnOpen->setDefault(true);

    auto *viewMenu = new QMenu(this);
    // An action group is exclusive by default, so checking one view unchecks the others.
    auto *views = new QActionGroup(viewMenu);
    miIcons = viewMenu->addAction(QStringLiteral("&Icons"));
    miList = viewMenu->addAction(QStringLiteral("&List"));
    miDetails = viewMenu->addAction(QStringLiteral("&Details"));
    for (QAction *view : {miIcons, miList, miDetails}) {
        view->setCheckable(true);
        views->addAction(view);
    }
    miIcons->setObjectName(QStringLiteral("miIcons"));
    miList->setObjectName(QStringLiteral("miList"));
    miDetails->setObjectName(QStringLiteral("miDetails"));
    BtnView->setMenu(viewMenu);
    BtnView->setPopupMode(QToolButton::InstantPopup);

    // Both views show one model and share one selection.
    LvElements->setModel(FModel);
    LvDetails->setModel(FModel);
    // Has to come after setModel, which gives the view a selection model of its own; a view
    // refuses one that belongs to a different model.
    LvDetails->setSelectionModel(LvElements->selectionModel());
    LvDetails->setRootIsDecorated(false);
    LvDetails->setUniformRowHeights(true);
    // Clicks are wanted but not the view's own sorting: the dialog sorts FElements itself and
    // refills the rows.
    LvDetails->header()->setSectionsClickable(true);
    LvDetails->header()->setSortIndicatorShown(false);
    for (QAbstractItemView *view :
        {static_cast<QAbstractItemView *>(LvElements), static_cast<QAbstractItemView *>(LvDetails)})
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FViews->addWidget(LvElements);
    FViews->addWidget(LvDetails);

    auto *top = new QHBoxLayout;
    top->addWidget(namedLabel("Label1", "Look in:", cbLookIn));
    top->addWidget(cbLookIn, 1);
    top->addWidget(BtnDirUp);
    top->addWidget(BtnDirNew);
    top->addWidget(BtnView);
    auto *bottom = new QGridLayout;
    bottom->addWidget(namedLabel("Label2", "File Name:", EditFileName), 0, 0);
    bottom->addWidget(EditFileName, 0, 1);
    bottom->addWidget(BtnOpen, 0, 2);
    bottom->addWidget(namedLabel("Label3", "Files of Type:", cbFilter), 1, 0);
    bottom->addWidget(cbFilter, 1, 1);
    bottom->addWidget(BtnCancel, 1, 2);
    bottom->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FViews, 1);
    layout->addLayout(bottom);
    resize(560, 380);

    // Asks the server for the parent of CurrDir instead of cutting the path here; the listing
    // brings the resulting path along.
    connect(BtnDirUp, &QToolButton::clicked, this, [this] { listDirectory(CurrDir, true); });
    connect(BtnDirNew, &QToolButton::clicked, this, &TFormRemoteFileDialog::newFolderClicked);
    connect(miIcons, &QAction::triggered, this, [this] { setView(vsIcon); });
    connect(miList, &QAction::triggered, this, [this] { setView(vsList); });
    connect(miDetails, &QAction::triggered, this, [this] { setView(vsReport); });
    connect(cbLookIn, &QComboBox::activated, this, &TFormRemoteFileDialog::lookInChosen);
    connect(cbLookIn->lineEdit(), &QLineEdit::returnPressed, this,
        [this] { listDirectory(cbLookIn->currentText()); });
    connect(cbFilter, &QComboBox::currentIndexChanged, this, &TFormRemoteFileDialog::filterChosen);
    // textEdited fires for the user's typing and not for text set by code. It makes Open go by the
    // text, even with a folder still selected.
    connect(EditFileName, &QLineEdit::textEdited, this, [this] { LastAction = typed; });
    connect(LvElements->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TFormRemoteFileDialog::selectionChanged);
    connect(LvElements, &QListView::activated, this, &TFormRemoteFileDialog::entryActivated);
    connect(LvDetails, &QTreeView::activated, this, &TFormRemoteFileDialog::entryActivated);
    connect(LvDetails->header(), &QHeaderView::sectionClicked, this,
        &TFormRemoteFileDialog::headerClicked);
    connect(BtnOpen, &QPushButton::clicked, this, &TFormRemoteFileDialog::openClicked);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    fillForm(this);

    ValueWithoutEvent::setText(cbLookIn, QString());
    ValueWithoutEvent::setText(EditFileName, QString());
    ValueWithoutEvent::setItemIndex(cbFilter, -1);
    FServer->OnOpened = [this] { sessionOpened(); };
    FServer->SetServerConnection(FServerConnection);
    // The session starts here, before Prepare is called. ListDiscsAck uses the CurrDir that
    // Prepare sets, so Prepare has to follow construction before answers are handled.
    FServer->Connect();
}

TFormRemoteFileDialog::~TFormRemoteFileDialog()
{
    // The session is a member and goes first, whereas the connection is a child deleted later by
    // the QObject base. Detaching here parts them while both still exist.
    FServer->SetServerConnection(nullptr);
}

QString TFormRemoteFileDialog::text(const char *key, const char *defaultText) const
{
    return textOf(key, defaultText);
}

void TFormRemoteFileDialog::sessionOpened()
{
    TVmrTessaroProxy *server = FServer->Server();
    // The handlers are set before the first command goes out, so its answer cannot be missed.
    server->OnListDiscsAck = [this](quint32 tran, TVmrMsg *msg) { ListDiscsAck(tran, msg); };
    server->OnListDirectoryFilesAck = [this](quint32 tran, quint32 outcome, TVmrMsg *msg) {
        ListDirectoryFilesAck(tran, outcome, msg);
    };
    server->OnCreateDirectoryAck = [this](quint32 tran, quint32 outcome, TVmrMsg *msg) {
        CreateDirectoryAck(tran, outcome, msg);
    };
    // The counter is shared by the three kinds of request, while each kind remembers its own
    // latest number.
    FDiscsTrans = FTransNum++;
    server->ListDiscsCmd(FDiscsTrans);
}

void TFormRemoteFileDialog::Prepare(const TSetup &setup)
{
    // "/data/logs/a.dat" has its last slash at 10 and gives "a.dat"; without a slash the position
    // is -1 and the whole text is the name. The folder part is not used, as the starting folder
    // comes from initialDir.
    const qsizetype slash = setup.fileName.lastIndexOf(QLatin1Char('/'));
    const QString name = setup.fileName.mid(slash + 1);
    ValueWithoutEvent::setText(EditFileName, name);
    ElementToSelect = name;
    CurrDir = setup.initialDir;
    const QStringList parts = setup.filter.split(QLatin1Char('|'));
    QStringList descriptions;
    filters.clear();
    // The filter holds pairs of description and pattern: "Text|*.txt|All|*.*" gives two entries. A
    // last part without a partner is left out, and an empty filter gives no entries.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        descriptions << parts[i];
        filters << parts[i + 1];
    }
    // Filling the box would otherwise call filterChosen, which requests a listing.
    cbFilter->blockSignals(true);
    cbFilter->clear();
    cbFilter->addItems(descriptions);
    // The caller counts filters from 1, so 2 means row 1; zero and negative values are taken as
    // the first.
    const int chosen = qMax(setup.filterIndex, 1) - 1;
    if (chosen < descriptions.size()) {
        cbFilter->setCurrentIndex(chosen);
        currFilter = filters[chosen].toUpper();
    } else {
        currFilter = QStringLiteral("*.*");
    }
    cbFilter->blockSignals(false);
    setView(vsList);
    if (!setup.title.isEmpty())
        setWindowTitle(setup.title);
    if (!setup.okButtonCaption.isEmpty())
        BtnOpen->setText(setup.okButtonCaption);
    FMultiSelect = setup.multiSelect;
    const auto mode = setup.multiSelect ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection;
    LvElements->setSelectionMode(mode);
    LvDetails->setSelectionMode(mode);
}

void TFormRemoteFileDialog::setView(TViewStyle style)
{
    const bool details = style == vsReport;
    FViews->setCurrentWidget(details ? static_cast<QWidget *>(LvDetails) : LvElements);
    if (!details) {
        const bool icons = style == vsIcon || style == vsSmallIcon;
        // QListView leaves flow, wrapping and grid alone on a mode change once they have been set
        // by hand, so each switch between icons and list sets them again. An empty grid size turns
        // the grid off.
        LvElements->setViewMode(icons ? QListView::IconMode : QListView::ListMode);
        LvElements->setFlow(icons ? QListView::LeftToRight : QListView::TopToBottom);
        LvElements->setWrapping(true);
        LvElements->setResizeMode(QListView::Adjust);
        LvElements->setGridSize(icons ? QSize(96, 64) : QSize());
        LvElements->setIconSize(icons ? QSize(32, 32) : QSize(16, 16));
        LvElements->setSpacing(icons ? 0 : 2);
    }
    (details ? miDetails : style == vsList ? miList : miIcons)->setChecked(true);
}

// Does nothing until the session is open. A later request overrides an earlier one: if 4 and 5 are
// both under way, the answer to 4 is dropped. The path is kept for the messages about a failure.
void TFormRemoteFileDialog::listDirectory(const QString &path, bool parent)
{
    if (!FServer->Server())
        return;
    FRequestedPath = path;
    FListTrans = FTransNum++;
    FServer->Server()->ListDirectoryFilesCmd(FListTrans, path, parent);
}

void TFormRemoteFileDialog::ListDiscsAck(quint32 tran, TVmrMsg *msg)
{
    if (tran != FDiscsTrans)
        return;
    const quint32 count = msg->readUInt4();
    DriveList.clear();
    // A disc takes at least its name's count and three numbers.
    for (quint32 i = 0; i < count && msg->remaining() >= 24 && !msg->overrun(); ++i) {
        DriveList << msg->readAsciiString().left(255);
        // The three numbers are read only to reach the next disc. With the count before the name
        // they take 4 + 4 + 8 + 8 bytes, the 24 tested above.
        msg->readUInt4();
        msg->readInt8();
        msg->readInt8();
    }
    // A message that ended too early gives no discs at all, not a partial list.
    if (msg->overrun())
        DriveList.clear();
    fillLookIn();
    // Without a folder to start in, the first disc is shown.
    listDirectory(CurrDir.isEmpty() ? DriveList.value(0) : CurrDir);
}

// Answers both plain browsing and the test of a typed path; a testPath that is not empty marks the
// latter. A test that finds no folder closes the dialog with the text as a file name, whichever
// failure was reported.
void TFormRemoteFileDialog::ListDirectoryFilesAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (tran != FListTrans)
        return;
    if (outcome == Listed) {
        std::optional<TRemoteListing> listing = RemoteFiles::readListing(*msg);
        if (listing) {
            // The typed text was a folder. It is opened, and its name must not stay behind as a
            // file name.
            if (!testPath.isEmpty())
                ValueWithoutEvent::setText(EditFileName, QString());
            showListing(std::move(*listing));
        } else {
            showMessage(text("STR_BadAnswer", "The server's answer could not be read."));
        }
    } else if (!testPath.isEmpty()) {
        // What was typed is no folder: it names a file there.
        const qsizetype slash = testPath.lastIndexOf(QLatin1Char('/'));
        // "/data/x.csv" splits into "/data" and "x.csv". For "/x.csv" the slash is at 0 and the
        // part before it empty, so the root is set explicitly. chosenFiles joins the two again.
        CurrDir = slash == 0 ? QStringLiteral("/") : testPath.left(slash);
        ValueWithoutEvent::setText(EditFileName, testPath.mid(slash + 1));
        testPath.clear();
        accept();
        return;
    } else if (outcome == DoesNotExist) {
        showMessage(FRequestedPath + text("STR_NotExist", " does not exist."));
    } else if (outcome == NotADirectory) {
        // A translation may come without the leading blank, so one is added where it is missing.
        const QString reason = text("STR_NotDirectory", "is not a directory.");
        showMessage(FRequestedPath + (reason.startsWith(QLatin1Char(' ')) ? "" : " ") + reason);
    }
    // Text has precedence after an answer, unless the wanted entry is among the rows. A folder
    // just created is selected this way, so that Open enters it.
    LastAction = typed;
    if (!ElementToSelect.isEmpty() && shownNames().contains(ElementToSelect)) {
        selectEntries({ElementToSelect});
        LastAction = ItemSelected;
    }
    // Otherwise the next failed listing would be taken for a typed file name.
    testPath.clear();
    if (outcome == Listed && OnListed)
        OnListed();
}

void TFormRemoteFileDialog::CreateDirectoryAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (tran != FCreateTrans)
        return;
    if (outcome == Listed) {
        // The new folder is not added locally; the listing is fetched again, and ElementToSelect,
        // set by newFolderClicked, picks it out.
        listDirectory(CurrDir);
        return;
    }
    showMessage(text("STR_UnableToCreateDir", "Unable to Create Directory") + QStringLiteral("\r\n")
        + msg->readAsciiString());
}

void TFormRemoteFileDialog::showListing(TRemoteListing listing)
{
    // The path comes from the answer, not from the request: going up a level, the request named
    // the folder below.
    CurrDir = listing.path;
    FElements = std::move(listing.elements);
    // A new listing is shown by name, as it is kept while it arrives.
    sortColumn = -1;
    sortForward = true;
    // Sorting has to come before fillElements, because the rows are positions in the sorted list.
    RemoteFiles::sortElements(FElements, TRemoteColumn::Name, true);
    fillElements();
    fillLookIn();
}

void TFormRemoteFileDialog::fillElements()
{
    // "*.*" means no filter, so names without a dot are shown too.
    const QString patterns = currFilter == QLatin1String("*.*") ? QString() : currFilter;
    QList<qsizetype> rows;
    rows.reserve(FElements.size());
    for (qsizetype i = 0; i < FElements.size(); ++i)
        if (patterns.isEmpty() || RemoteFiles::passesFilter(FElements[i], patterns))
            rows << i;
    FModel->show(std::move(rows));
    LvDetails->resizeColumnToContents(0);
}

// Lists the discs and, under the one that CurrDir lies on, the chain of folders down to it. For
// the parts D, a, b the rows are "D", "a" after 3 blanks and "b" after 6, with the last selected.
// The other discs stay without folders.
void TFormRemoteFileDialog::fillLookIn()
{
    cbLookIn->blockSignals(true);
    cbLookIn->clear();
    const QIcon disc = style()->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QStringList parts = RemoteFiles::pathParts(CurrDir);
    int selected = -1;
    for (const QString &drive : DriveList) {
        cbLookIn->addItem(disc, drive, drive);
        if (parts.isEmpty() || drive != parts.first())
            continue;
        selected = cbLookIn->count() - 1;
        for (qsizetype depth = 1; depth < parts.size(); ++depth) {
            cbLookIn->addItem(
                folder, QString(int(depth) * 3, QLatin1Char(' ')) + parts[depth], parts[depth]);
            selected = cbLookIn->count() - 1;
        }
    }
    cbLookIn->setCurrentIndex(selected);
    // Has to follow setCurrentIndex, which puts the row's indented text into the edit field.
    cbLookIn->setEditText(CurrDir);
    cbLookIn->blockSignals(false);
}

void TFormRemoteFileDialog::lookInChosen(int index)
{
    // The entry's folders from its disc down.
    QStringList path;
    // fillLookIn writes one chain of folders below a disc, so the rows above a folder, up to its
    // disc, are its parents. Choosing "b" in the chain D, a, b collects all three in that order.
    for (int i = index; i >= 0; --i) {
        path.prepend(cbLookIn->itemData(i, CaptionRole).toString());
        // A disc's text equals its stored name, while a folder's text is indented. A folder that
        // has the same name as a disc therefore does not end the walk.
        if (DriveList.contains(path.first()) && cbLookIn->itemText(i) == path.first())
            break;
    }
    QString folder = path.value(0);
    for (qsizetype i = 1; i < path.size(); ++i)
        folder = RemoteFiles::joinPath(folder, path[i]);
    listDirectory(folder);
}

void TFormRemoteFileDialog::filterChosen(int index)
{
    currFilter
        = index >= 0 && index < filters.size() ? filters[index].toUpper() : QStringLiteral("*.*");
    // The folder is requested again, so the new filter is applied to a fresh listing.
    listDirectory(CurrDir);
}

const TRemoteElement *TFormRemoteFileDialog::elementAt(const QModelIndex &index) const
{
    return index.isValid() ? FModel->element(index.row()) : nullptr;
}

// Copies the selected files into the file name field, from which the result is later read. Folders
// are skipped, and while the current entry is a folder the field keeps its text.
void TFormRemoteFileDialog::selectionChanged()
{
    LastAction = ItemSelected;
    QStringList files;
    for (const QModelIndex &index : LvElements->selectionModel()->selectedRows())
        if (const TRemoteElement *element = elementAt(index); element && !element->folder)
            files << element->name;
    const TRemoteElement *current = elementAt(LvElements->selectionModel()->currentIndex());
    if (!current || current->folder)
        return;
    // One name goes in bare, and none empties the field. Two or more are quoted and parted by a
    // blank, as in "a.dat" "b.dat", so that names containing blanks stay distinguishable.
    if (files.size() < 2) {
        ValueWithoutEvent::setText(EditFileName, files.value(0));
        return;
    }
    for (QString &name : files)
        name = QLatin1Char('"') + name + QLatin1Char('"');
    ValueWithoutEvent::setText(EditFileName, files.join(QLatin1Char(' ')));
}

// A folder is entered; a file closes the dialog, with the name taken from the field and not from
// the index.
void TFormRemoteFileDialog::entryActivated(const QModelIndex &index)
{
    const TRemoteElement *element = elementAt(index);
    if (!element)
        return;
    if (element->folder)
        listDirectory(RemoteFiles::joinPath(CurrDir, element->name));
    else
        accept();
}

// Tries a selected folder first, then text that typedPath turns into a path, then a plain name.
// Typing after a selection sets LastAction and so skips the first. The selection is tested as
// well, because an entry can stay current after being deselected.
void TFormRemoteFileDialog::openClicked()
{
    const TRemoteElement *current = elementAt(LvElements->selectionModel()->currentIndex());
    if (LastAction == ItemSelected && current && current->folder
        && LvElements->selectionModel()->isSelected(LvElements->selectionModel()->currentIndex())) {
        entryActivated(LvElements->selectionModel()->currentIndex());
        return;
    }
    const QString typedText = EditFileName->text();
    if (const std::optional<QString> path = RemoteFiles::typedPath(typedText, CurrDir)) {
        // Whether the path is a folder is for the server to say; ListDirectoryFilesAck then opens
        // it or accepts it as a file.
        testPath = *path;
        listDirectory(*path);
        return;
    }
    // With an empty field the dialog stays open.
    if (!typedText.isEmpty())
        accept();
}

void TFormRemoteFileDialog::newFolderClicked()
{
    const std::optional<QString> name = TCommonDialogs::getText(this,
        {text("STR_NewDirectory", "New Directory"),
            text("STR_EnterDirName", "Enter the name for the new directory"), QString()});
    if (!name || name->isEmpty() || !FServer->Server())
        return;
    // Remembered before the command is sent, for the listing that follows a successful answer.
    ElementToSelect = *name;
    FCreateTrans = FTransNum++;
    FServer->Server()->CreateDirectoryCmd(FCreateTrans, RemoteFiles::joinPath(CurrDir, *name));
}

void TFormRemoteFileDialog::headerClicked(int column)
{
    sortByColumn(TRemoteColumn(column));
}

void TFormRemoteFileDialog::sortByColumn(TRemoteColumn column)
{
    // The list starts by name, so a first click on "Name" reverses it; another column starts
    // ascending.
    const int sortedBy = sortColumn < 0 ? int(TRemoteColumn::Name) : sortColumn;
    // After a new listing, a click on "Name" gives descending order; a click on "Size" then gives
    // ascending, and a second one descending.
    sortForward = int(column) == sortedBy ? !sortForward : true;
    sortColumn = int(column);
    RemoteFiles::sortElements(FElements, column, sortForward);
    // Sorting moved the elements, so the old row positions must be replaced before the views use
    // them.
    fillElements();
}

void TFormRemoteFileDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        listDirectory(CurrDir);
        return;
    }
    // Other keys go to the base class, which leaves the dialog's usual keys working.
    TVmrForm::keyPressEvent(event);
}

void TFormRemoteFileDialog::showMessage(const QString &message)
{
    TMessageBox::show(this, {QMessageBox::NoIcon, windowTitle(), message});
}

// The names come in row order, so an index in this list is a row of the model; openEntry and
// selectEntries rely on that.
QStringList TFormRemoteFileDialog::shownNames() const
{
    QStringList names;
    for (int row = 0; row < FModel->rowCount(); ++row)
        names << FModel->element(row)->name;
    return names;
}

void TFormRemoteFileDialog::openEntry(const QString &name)
{
    // Takes the first row with this name; a name that is not shown is ignored.
    const int row = int(shownNames().indexOf(name));
    if (row >= 0)
        entryActivated(FModel->index(row, 0));
}

void TFormRemoteFileDialog::selectEntries(const QStringList &names)
{
    QItemSelectionModel *selection = LvElements->selectionModel();
    selection->clearSelection();
    const QStringList shown = shownNames();
    // Selects each row bearing the name, duplicates included, and adds to the rows before it.
    // Whole rows are selected because selectedRows(), used by selectionChanged, counts a row only
    // when all its columns are selected.
    for (const QString &name : names)
        for (qsizetype row = shown.indexOf(name); row >= 0; row = shown.indexOf(name, row + 1))
            selection->setCurrentIndex(FModel->index(int(row), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Goes by the text of the field, so typed names count as much as selected ones. Names are joined
// to CurrDir, the folder last listed or split off a typed path.
QStringList TFormRemoteFileDialog::chosenFiles() const
{
    QStringList files;
    for (const QString &name : RemoteFiles::chosenNames(EditFileName->text(), FMultiSelect))
        files << RemoteFiles::joinPath(CurrDir, name);
    return files;
}

int TFormRemoteFileDialog::chosenFilterIndex() const
{
    // Counts from 1 like the index passed in; 0 means that no filter is chosen.
    return cbFilter->currentIndex() + 1;
}

TRemoteFileDialog::TRemoteFileDialog(QObject *owner)
    : QObject(owner)
    , Title(textOf("STR_SelectFile", "Select File"))
    , OKButtonCaption(textOf("STR_Open", "&Open"))
{
}

bool TRemoteFileDialog::execute()
{
    TFormRemoteFileDialog form(qobject_cast<QWidget *>(parent()));
    form.Prepare({FileName, Filter, FilterIndex, InitialDir, Title, OKButtonCaption, MultiSelect});
    // finished comes on acceptance and on rejection, while exec is still running. OnClose
    // therefore sees the old FileName, which is replaced further down.
    QObject::connect(&form, &QDialog::finished, this, [this] {
        if (OnClose)
            OnClose(this);
    });
    if (OnShowing)
        OnShowing(form);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Several files are separated by line ends. After a cancel neither this nor FilterIndex is
    // changed.
    FileName = form.chosenFiles().join(QStringLiteral("\r\n"));
    if (form.chosenFilterIndex() > 0)
        FilterIndex = form.chosenFilterIndex();
    return true;
}
