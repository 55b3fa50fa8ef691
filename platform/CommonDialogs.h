#pragma once
// The platform's file, folder and font dialogs behind hooks that tests set to answer them
// without a display, like TMessageBox::AnswerHook. An empty file name, or no font, is a cancel.
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

class TCommonDialogs
{
public:
    enum Kind { OpenFile, SaveFile, Folder };
    struct FileRequest
    {
        Kind kind;
        QString caption;
        QString folder;
        QString filter; // as QFileDialog takes it: "Programs (*.dld);;All files (*)"
    };

    static inline std::function<QString(const FileRequest &)> FileAnswerHook;
    static inline std::function<std::optional<QFont>(const QFont &initial)> FontAnswerHook;

    static QString getOpenFileName(QWidget *parent, const QString &caption,
        const QString &folder = {}, const QString &filter = {});
    static QString getSaveFileName(QWidget *parent, const QString &caption,
        const QString &folder = {}, const QString &filter = {});
    static QString getExistingDirectory(
        QWidget *parent, const QString &caption, const QString &folder = {});
    static std::optional<QFont> getFont(
        QWidget *parent, const QFont &initial, const QString &title = {});
};
