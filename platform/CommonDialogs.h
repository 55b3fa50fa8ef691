#pragma once
// The platform's file, folder, font and text-query dialogs behind hooks that tests set to answer
// them without a display, like TMessageBox::AnswerHook. An empty file name, or no font, is a
// cancel. A hook answers a request for several files (OpenFiles) with their names, one a line.
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

class TCommonDialogs
{
public:
    enum Kind { OpenFile, SaveFile, Folder, OpenFiles };
    struct FileRequest
    {
        Kind kind;
        QString caption;
        QString folder;
        QString filter; // as QFileDialog takes it: "Programs (*.dld);;All files (*)"
        QString selectedFilter; // the filter chosen first; a hook's answer leaves it chosen
        QString defaultSuffix; // what a name typed without an extension gets, without the "."
    };

    static inline std::function<QString(const FileRequest &)> FileAnswerHook;
    static inline std::function<std::optional<QFont>(const QFont &initial)> FontAnswerHook;
    struct TextRequest
    {
        QString caption;
        QString prompt;
        QString text; // what the field holds when the box opens
    };
    static inline std::function<std::optional<QString>(const TextRequest &)> TextAnswerHook;

    // selectedFilter, when given, chooses the first filter shown and receives the user's choice.
    // A name typed without an extension is looked for with defaultSuffix ("kzw") in any letter
    // case when one is given, before the dialog refuses it as missing.
    static QString getOpenFileName(QWidget *parent, const QString &caption,
        const QString &folder = {}, const QString &filter = {}, QString *selectedFilter = nullptr,
        const QString &defaultSuffix = {});
    // Several existing files; none when the user cancels.
    static QStringList getOpenFileNames(QWidget *parent, const QString &caption,
        const QString &folder = {}, const QString &filter = {}, QString *selectedFilter = nullptr);
    static QString getSaveFileName(QWidget *parent, const QString &caption,
        const QString &folder = {}, const QString &filter = {}, QString *selectedFilter = nullptr);
    // A program to run, as Windows' "Applications (*.exe)" filter finds one: programs here carry
    // no extension, so its first filter lists the files the user may run (and the folders), the
    // second all files. A hook is asked with ProgramsFilter as the filter.
    static QString getOpenProgramName(
        QWidget *parent, const QString &caption, const QString &file = {});
    static inline const QString ProgramsFilter = QStringLiteral("Applications (*);;All Files (*)");
    static QString getExistingDirectory(
        QWidget *parent, const QString &caption, const QString &folder = {});
    static std::optional<QFont> getFont(
        QWidget *parent, const QFont &initial, const QString &title = {});
    // A box that asks for one line of text; no text when the user cancels.
    static std::optional<QString> getText(QWidget *parent, const TextRequest &request);
};
