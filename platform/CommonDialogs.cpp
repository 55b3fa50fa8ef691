#include "platform/CommonDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>

QString TCommonDialogs::getOpenFileName(QWidget *parent, const QString &caption,
    const QString &folder, const QString &filter, QString *selectedFilter)
{
    if (FileAnswerHook)
        return FileAnswerHook(
            {OpenFile, caption, folder, filter, selectedFilter ? *selectedFilter : QString()});
    return QFileDialog::getOpenFileName(parent, caption, folder, filter, selectedFilter);
}

QStringList TCommonDialogs::getOpenFileNames(QWidget *parent, const QString &caption,
    const QString &folder, const QString &filter, QString *selectedFilter)
{
    if (FileAnswerHook)
        return FileAnswerHook(
            {OpenFiles, caption, folder, filter, selectedFilter ? *selectedFilter : QString()})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter, selectedFilter);
}

QString TCommonDialogs::getSaveFileName(QWidget *parent, const QString &caption,
    const QString &folder, const QString &filter, QString *selectedFilter)
{
    if (FileAnswerHook)
        return FileAnswerHook(
            {SaveFile, caption, folder, filter, selectedFilter ? *selectedFilter : QString()});
    return QFileDialog::getSaveFileName(parent, caption, folder, filter, selectedFilter);
}

QString TCommonDialogs::getExistingDirectory(
    QWidget *parent, const QString &caption, const QString &folder)
{
    if (FileAnswerHook)
        return FileAnswerHook({Folder, caption, folder, {}, {}});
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
