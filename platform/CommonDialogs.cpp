#include "platform/CommonDialogs.h"

#include "platform/Paths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace {

// Qt's own dialog opens narrower than its columns: on a small screen Size, Type and Date were cut
// off. It takes a roomy size the screen can hold, and the name column gives way to the others.
void fitFileDialogToScreen(QFileDialog &dialog)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size();
        dialog.resize(
            QSize(760, 480).boundedTo(QSize(room.width() * 9 / 10, room.height() * 9 / 10)));
    }
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

// Leaves out the files the user may not run while the programs filter is chosen.
class TProgramsOnly : public QSortFilterProxyModel
{
public:
    bool programsOnly = true;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (!programsOnly)
            return true;
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

// Qt's dialog gives a name typed without an extension its default suffix in one letter case only:
// "ql1a" was "ql1a.KZW / File not found." beside the "ql1a.kzw" it listed. Here the name stands
// for its file with the suffix in any case.
class TOpenFileDialog : public QFileDialog
{
public:
    TOpenFileDialog(QWidget *parent, const QString &caption, const QString &folder,
        const QString &filter, const QString &defaultSuffix)
        : QFileDialog(parent, caption, folder, filter)
        , m_suffix(defaultSuffix)
    {
        setFileMode(QFileDialog::ExistingFile);
        setDefaultSuffix(m_suffix);
    }

protected:
    void accept() override
    {
        // The name as typed, then the suffix of the file it stands for.
        setDefaultSuffix({});
        const QString typed = selectedFiles().value(0);
        const QString found = typed.isEmpty() ? typed : Paths::withExtension(typed, m_suffix);
        setDefaultSuffix(found == typed ? m_suffix : QFileInfo(found).suffix());
        QFileDialog::accept();
    }

private:
    QString m_suffix;
};

} // namespace

QString TCommonDialogs::getOpenFileName(QWidget *parent, const QString &caption,
    const QString &folder, const QString &filter, QString *selectedFilter,
    const QString &defaultSuffix)
{
    if (FileAnswerHook)
        return FileAnswerHook({OpenFile, caption, folder, filter,
            selectedFilter ? *selectedFilter : QString(), defaultSuffix});
    // The static dialog takes no default suffix: without one a name typed bare is "not found".
    TOpenFileDialog dialog(parent, caption, folder, filter, defaultSuffix);
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    fitFileDialogToScreen(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

QStringList TCommonDialogs::getOpenFileNames(QWidget *parent, const QString &caption,
    const QString &folder, const QString &filter, QString *selectedFilter)
{
    if (FileAnswerHook)
        return FileAnswerHook(
            {OpenFiles, caption, folder, filter, selectedFilter ? *selectedFilter : QString(), {}})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter, selectedFilter);
}

QString TCommonDialogs::getSaveFileName(QWidget *parent, const QString &caption,
    const QString &folder, const QString &filter, QString *selectedFilter)
{
    if (FileAnswerHook)
        return FileAnswerHook(
            {SaveFile, caption, folder, filter, selectedFilter ? *selectedFilter : QString(), {}});
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Choosing a filter in a save dialog gives the proposed name the filter's extension, so the
    // name is proposed after the filter: a file retrieved as "Default.dld" is proposed as itself.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    const QFileInfo proposed(folder);
    if (proposed.isDir() || folder.endsWith(QLatin1Char('/'))) {
        dialog.setDirectory(folder);
    } else {
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

QString TCommonDialogs::getOpenProgramName(
    QWidget *parent, const QString &caption, const QString &file)
{
    if (FileAnswerHook)
        return FileAnswerHook({OpenFile, caption, file, ProgramsFilter, {}, {}});
    QFileDialog dialog(parent, caption);
    // Owned by the dialog.
    auto *programs = new TProgramsOnly;
    programs->setParent(&dialog);
    // The filter of programs is a model of our own, which the desktop's dialogs do not take.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setProxyModel(programs);
    const QStringList filters = ProgramsFilter.split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    QObject::connect(&dialog, &QFileDialog::filterSelected, programs, [&](const QString &chosen) {
        programs->programsOnly = chosen == filters.first()
            || filters.first().startsWith(chosen + QStringLiteral(" ("));
        programs->invalidate();
    });
    const QFileInfo proposed(file);
    if (file.isEmpty() || proposed.isDir()) {
        dialog.setDirectory(file);
    } else {
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QString TCommonDialogs::getExistingDirectory(
    QWidget *parent, const QString &caption, const QString &folder)
{
    if (FileAnswerHook)
        return FileAnswerHook({Folder, caption, folder, {}, {}, {}});
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

std::optional<QFont> TCommonDialogs::getFont(
    QWidget *parent, const QFont &initial, const QString &title)
{
    if (FontAnswerHook)
        return FontAnswerHook(initial);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent, title);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QString> TCommonDialogs::getText(QWidget *parent, const TextRequest &request)
{
    if (TextAnswerHook)
        return TextAnswerHook(request);
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, request.caption, request.prompt, QLineEdit::Normal, request.text, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}
