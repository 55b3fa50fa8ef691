/*
 * Lets the user pick a folder from a tree that lists folders only. Execute builds the window on
 * the stack, hands it the start folder, title and required file, and reads the folder back after
 * it closes. The tree's current index is the one record of the choice: getDirectory reads it, and
 * a change of it rechecks the OK button and rewrites the caption. Since QFileSystemModel loads in
 * the background, followCurrent keeps the start folder in view until the user presses a key or
 * button or turns the wheel.
 */
#include "controls/DirectoryDialog.h"

#include "controls/StringLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

TFormDirectorydialog::TFormDirectorydialog(QWidget *parent)
    : TVmrForm(parent)
    , BtnOK(new QPushButton(QStringLiteral("OK"), this))
    , BtnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , BtnRefresh(new QPushButton(QStringLiteral("Refresh"), this))
    , LblCurrentDirectory(new QLabel(QStringLiteral("Current Directory:"), this))
    , tree(new QTreeView(this))
    , model(new QFileSystemModel(this))
{
    setObjectName(QStringLiteral("FormDirectorydialog"));
    setWindowTitle(QStringLiteral("Select a Folder"));
    setMinimumSize(320, 240);
    resize(340, 400);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnRefresh->setObjectName(QStringLiteral("BtnRefresh"));
    LblCurrentDirectory->setObjectName(QStringLiteral("LblCurrentDirectory"));
    BtnOK->setDefault(true);

    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The model is read-only by default; without this the names could not be edited and neither
    // newFolder nor rename would work.
    model->setReadOnly(false);
    model->setRootPath(QDir::rootPath());
    tree->setModel(model);
    // Column 0 is the name; size, type and date are hidden.
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
    tree->header()->hide();
    // Only the edit key starts a rename from the tree itself, so a click on a selected folder does
    // not.
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Keys arrive at the tree, but mouse and wheel events at its viewport, so both are watched.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    // Folders are read and sorted in the background.
    connect(
        model, &QFileSystemModel::directoryLoaded, this, &TFormDirectorydialog::keepCurrentInView);
    connect(
        model, &QAbstractItemModel::layoutChanged, this, &TFormDirectorydialog::keepCurrentInView);

    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("&New Folder"), this, &TFormDirectorydialog::newFolder);
    menu->addAction(QStringLiteral("&Rename"), this, &TFormDirectorydialog::rename);
    connect(tree, &QWidget::customContextMenuRequested, this,
        [this, menu](const QPoint &at) { menu->popup(tree->viewport()->mapToGlobal(at)); });
    // Must follow setModel, which gives the tree a new selection model.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        checkIncludeFile();
        updateCurrentDirectoryCaption();
    });
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFormDirectorydialog::Refresh);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnRefresh);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(LblCurrentDirectory);
    layout->addWidget(tree, 1);
    layout->addLayout(buttons);
    fillForm(this);
}

// Empty when no folder is current. A root such as "/" already ends in a slash and gets no second
// one, so callers can append a file name directly.
QString TFormDirectorydialog::getDirectory() const
{
    const QString path = model->filePath(tree->currentIndex());
    if (path.isEmpty())
        return {};
    return path.endsWith(u'/') ? path : path + u'/';
}

void TFormDirectorydialog::setDirectory(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QModelIndex index = model->index(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    followCurrent = true;
    // Opens the folders above from the inside out, so that the row can be shown.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
        tree->expand(above);
    tree->setCurrentIndex(index);
    tree->scrollTo(index);
    tree->expand(index);
}

// Runs after each folder load, each new sort and each show, since any of them can shift the rows.
void TFormDirectorydialog::keepCurrentInView()
{
    if (!followCurrent)
        return;
    // Later: once the view has laid out what the model changed, and knows its own size.
    QTimer::singleShot(0, this,
        [this] { tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter); });
}

bool TFormDirectorydialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The event is only noted and still goes on to the tree.
    if (type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::KeyPress)
        followCurrent = false;
    if (watched == tree && type == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5) {
        // The key press has just turned following off; setDirectory inside Refresh turns it on
        // again.
        Refresh();
        return true;
    }
    return TVmrForm::eventFilter(watched, event);
}

void TFormDirectorydialog::setMustIncludeFile(const QString &file)
{
    FMustIncludeFile = file;
    checkIncludeFile();
}

// With no required file OK stays enabled. Otherwise folder "/data/" and file "a.cfg" enable it
// only when "/data/a.cfg" is a file; a folder of that name does not count.
void TFormDirectorydialog::checkIncludeFile()
{
    BtnOK->setEnabled(
        FMustIncludeFile.isEmpty() || QFileInfo(getDirectory() + FMustIncludeFile).isFile());
}

// The text is cut in the middle to fit the label's present width, so it has to be redone on
// resize.
void TFormDirectorydialog::updateCurrentDirectoryCaption()
{
    const QFontMetrics metrics(LblCurrentDirectory->font());
    LblCurrentDirectory->setText(metrics.elidedText(
        QDir::toNativeSeparators(getDirectory()), Qt::ElideMiddle, LblCurrentDirectory->width()));
}

void TFormDirectorydialog::Refresh()
{
    const QString current = getDirectory();
    // Setting the same root again would change nothing, so the root goes to the empty path and
    // back. The current folder is saved first and selected again after.
    model->setRootPath(QString());
    model->setRootPath(QDir::rootPath());
    setDirectory(current);
    // The current folder may be the same as before, with no change signal, while its files have
    // changed.
    checkIncludeFile();
}

// Returns the full path, not the bare name. An existing file takes a name just as a folder does.
QString TFormDirectorydialog::getnewFolderName(const QString &folder)
{
    const QString base = QDir(folder).filePath(QStringLiteral("NewFolder"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u'_' + QString::number(n);
    return name;
}

void TFormDirectorydialog::newFolder()
{
    const QString current = getDirectory();
    if (current.isEmpty())
        return;
    const QString name = getnewFolderName(current);
    // The folder is on disk before its name is edited, so leaving the editor early keeps it as
    // NewFolder. A failure ends here without a message.
    if (!QDir().mkpath(name))
        return;
    const QModelIndex index = model->index(name);
    tree->setCurrentIndex(index);
    tree->edit(index);
}

void TFormDirectorydialog::rename()
{
    tree->edit(tree->currentIndex());
}

void TFormDirectorydialog::resizeEvent(QResizeEvent *event)
{
    TVmrForm::resizeEvent(event);
    updateCurrentDirectoryCaption();
}

// setDirectory ran before the window was laid out, so the caption is fitted again to the label's
// real width.
void TFormDirectorydialog::showEvent(QShowEvent *event)
{
    TVmrForm::showEvent(event);
    checkIncludeFile();
    updateCurrentDirectoryCaption();
    keepCurrentInView();
}

TDirectoryDialog::TDirectoryDialog(QObject *owner)
    : QObject(owner)
{
}

// The form dies on return and the QPointer turns null with it, so the folder must be read before
// then. With no folder selected, Directory becomes empty.
bool TDirectoryDialog::Execute(QWidget *parent)
{
    TFormDirectorydialog form(parent);
    FForm = &form;
    form.setDirectory(Directory);
    if (!Caption.isEmpty())
        form.setWindowTitle(Caption);
    form.setMustIncludeFile(MustIncludeFile);
    const bool ok = form.exec() == QDialog::Accepted;
    Directory = form.getDirectory();
    return ok;
}
