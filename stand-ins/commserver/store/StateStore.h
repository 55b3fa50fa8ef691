#pragma once
// Where the stand-in server keeps its state between runs: files in its working folder. Every
// file goes through here, so how state is read, written and guarded is decided in one place:
// one server per folder (a lock), a file is replaced only by a complete new one, and a damaged
// file is set aside under a new name, never overwritten or deleted.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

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

    static constexpr const char *LockFile = "ServerState.lock";

    TStateStore() = default;
    ~TStateStore();
    TStateStore(const TStateStore &) = delete;
    TStateStore &operator=(const TStateStore &) = delete;

    // Takes the folder (created when missing) and locks it for this server while it is open.
    // An empty name keeps nothing. Returns an error text, empty on success.
    QString open(const QString &folder);
    // Releases the folder.
    void close();

    // Reads a stored file into value; a missing file is written from value instead, and a
    // damaged one is set aside (see notices()) and replaced by value. Whether value now holds
    // what was stored goes to stored, when given. Returns an error text, empty on success.
    template<typename T>
    QString load(
        const char *fileName, T &value, Reader<T> read, Writer<T> write, bool *stored = nullptr)
    {
        QFile file(path(fileName));
        QString error;
        if (stored)
            *stored = false;
        switch (openForReading(file, error)) {
        case Found::Missing:
            save(fileName, write(value));
            return {};
        case Found::Unreadable:
            return error;
        case Found::Contents:
            break;
        }
        std::optional<T> contents;
        if (file.size() <= MaxFileSize)
            contents = read(file);
        if (contents) {
            value = std::move(*contents);
            if (stored)
                *stored = true;
            return {};
        }
        error = setAside(file);
        if (error.isEmpty())
            save(fileName, write(value));
        return error;
    }

    // The next line of a stored file without its line end: false at the end of the file, and
    // when the line is longer than any stored line can be (damaged is then set).
    static bool readLine(QIODevice &file, QByteArray &line, bool &damaged);
    // The next line that is not empty, split at its blanks; as readLine otherwise.
    static bool readFields(QIODevice &file, QList<QByteArray> &fields, bool &damaged);
    // A value as a stored line carries it: in hexadecimal, "-" for an empty one.
    static QByteArray hexOrDash(const QByteArray &bytes);
    static QByteArray fromHexOrDash(const QByteArray &field);

    // Replaces the stored file with contents, written completely and flushed to disk before it
    // takes the old one's name. False (the old file untouched) when it could not.
    bool save(const char *fileName, const QByteArray &contents) const;

    // Removes the stored file; true when it is gone (or never was).
    bool remove(const char *fileName) const;

    // What the user is to be told once about the last open: which files were set aside, where.
    const QStringList &notices() const { return m_notices; }

private:
    enum class Found { Missing, Contents, Unreadable };
    Found openForReading(QFile &file, QString &error) const;
    QString path(const char *fileName) const;
    // Renames a damaged file to a name of its own beside it; an error text when it cannot.
    QString setAside(QFile &file);

    QString m_folder;
    int m_lock = -1;
    QStringList m_notices;
};

} // namespace commserver
