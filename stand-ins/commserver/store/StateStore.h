#pragma once
// Where the stand-in server keeps its state between runs: files in its working folder. Every
// file goes through here, so how state is read, written and guarded is decided in one place.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <optional>

namespace commserver {

class TStateStore
{
public:
    // A reader takes the file line by line (see readLine) and gives none for a damaged file.
    template<typename T> using Reader = std::optional<T> (*)(QIODevice &);
    template<typename T> using Writer = QByteArray (*)(const T &);

    // No network this server could hold writes more than this; a larger file is damaged, and
    // it is never read into memory.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
    // One stored line at most (a device with a very long name takes a few hundred bytes).
    static constexpr qint64 MaxLineLength = 64 * 1024;

    // Takes the folder (created when missing). An empty name keeps nothing. Returns an error
    // text, empty on success.
    QString open(const QString &folder);

    // Reads a stored file into value; a missing file is written from value instead. Returns an
    // error text, empty on success.
    template<typename T>
    QString load(const char *fileName, T &value, Reader<T> read, Writer<T> write)
    {
        QFile file(path(fileName));
        QString error;
        switch (openForReading(file, error)) {
        case Found::Missing:
            save(fileName, write(value));
            return {};
        case Found::Unreadable:
            return error;
        case Found::Contents:
            break;
        }
        std::optional<T> stored;
        if (file.size() <= MaxFileSize)
            stored = read(file);
        if (!stored)
            return QStringLiteral("The file %1 is damaged").arg(file.fileName());
        value = std::move(*stored);
        return {};
    }

    // The next line of a stored file without its line end: false at the end of the file, and
    // when the line is longer than any stored line can be (damaged is then set).
    static bool readLine(QIODevice &file, QByteArray &line, bool &damaged);

    // Replaces the stored file with contents.
    void save(const char *fileName, const QByteArray &contents) const;

private:
    enum class Found { Missing, Contents, Unreadable };
    Found openForReading(QFile &file, QString &error) const;
    QString path(const char *fileName) const;

    QString m_folder;
};

} // namespace commserver
