#include "platform/CommonDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QScreen>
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

} // namespace

QString TCommonDialogs::getOpenFileName(QWidget *parent, const QString &caption,
    const QString &folder, const QString &filter, QString *selectedFilter,
    const QString &defaultSuffix)
{
    if (FileAnswerHook)
        return FileAnswerHook({OpenFile, caption, folder, filter,
            selectedFilter ? *selectedFilter : QString(), defaultSuffix});
    // The static dialog takes no default suffix: without one a name typed bare is "not found".
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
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
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, selectedFilter);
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
