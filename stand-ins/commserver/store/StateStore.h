#pragma once
// Where the stand-in server keeps its state between runs: files in its working folder. Every
// file goes through here, so how state is read, written and guarded is decided in one place:
// one server per folder (a lock), a file is replaced only by a complete new one, and a damaged
// file is set aside under a new name, never overwritten or deleted.
#include "messaging/wire/WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <type_traits>

namespace commserver {

class TStateStore
{
public:
    // A reader takes the file line by line (see nextLine). One that reads a file whole or not at
    // all (std::optional<T> (QIODevice &)) gives none for a damaged file; one of a file whose lines
    // each belong to one item (T (QIODevice &, TDamage &)) gives what it could read, less the
    // items whose lines it could not, and tells which those were.
    template<typename T> using Writer = QByteArray (*)(const T &);

    // What a reader of a file of items found damaged: whether any line was, and the ids of the
    // items that cost (a damaged line that hides whose it is costs no item that can be told).
    struct TDamage
    {
        bool any = false;
        QSet<quint32> items;
    };

    // The largest file the server writes is a station's program, which it takes up to the size
    // a whole file travels in and keeps as it came, alone in its file: what it took, a restart
    // finds. A larger file is damaged, and it is never read into memory.
    static constexpr qint64 MaxFileSize = WholeFile::MaxSize;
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
    // damaged one is set aside (see notices()) and replaced by value, which then holds what could
    // be read of it. Whether value now holds what was stored goes to stored, when given. Returns
    // an error text, empty on success.
    template<typename T, typename Read>
    QString load(
        const char *fileName, T &value, Read reader, Writer<T> write, bool *stored = nullptr)
    {
        bool whole = false;
        const QString error = read(fileName, value, reader, &whole);
        if (stored)
            *stored = whole;
        if (error.isEmpty() && !whole)
            save(fileName, write(value));
        return error;
    }

    // Reads a stored file into value; whether it was there and read whole goes to whole, when
    // given. A damaged one is set aside (see notices()), and value holds what could be read of
    // it. Returns an error text, empty on success.
    template<typename T, typename Read>
    QString read(const char *fileName, T &value, Read reader, bool *whole = nullptr)
    {
        QFile file(path(fileName));
        QString error;
        if (whole)
            *whole = false;
        switch (openForReading(file, error)) {
        case Found::Missing:
            return {};
        case Found::Unreadable:
            return error;
        case Found::Contents:
            break;
        }
        bool damaged = file.size() > MaxFileSize;
        TDamage lines;
        if (!damaged) {
            if constexpr (std::is_invocable_v<Read, QIODevice &, TDamage &>) {
                value = reader(file, lines);
                damaged = lines.any;
            } else {
                std::optional<T> contents = reader(file);
                damaged = !contents;
                if (contents)
                    value = std::move(*contents);
            }
        }
        if (whole)
            *whole = !damaged;
        return damaged ? setAside(file, lines.items) : QString();
    }

    // The next line of a stored file, without its line end. Every line the server writes ends
    // with one: a line longer than any stored line can be is Damaged (and read past), and so is
    // a last line without its line end, which a file cut short leaves.
    enum class Line { Read, Damaged, End };
    static Line nextLine(QIODevice &file, QByteArray &line);
    // As nextLine for a file that is damaged as a whole by a damaged line: false at its end and
    // at a damaged line (damaged is then set).
    static bool readLine(QIODevice &file, QByteArray &line, bool &damaged);
    // Reads a file of items by id, each a line of its own and the lines after it, into a map:
    // readItemLine reads a line (its fields) into the items and keeps the id of the item it
    // belongs to; false when it cannot. A line that cannot be read costs its item only, which
    // goes with the rest of its lines (and is told in damage).
    template<typename Items>
    static Items readItems(QIODevice &file, TDamage &damage,
        bool (*readItemLine)(const QList<QByteArray> &, Items &, std::optional<quint32> &))
    {
        Items items;
        std::optional<quint32> current;
        QByteArray line;
        for (Line got; (got = nextLine(file, line)) != Line::End;) {
            if (got == Line::Read
                && (line.isEmpty() || readItemLine(line.split(' '), items, current)))
                continue;
            damage.any = true;
            if (current) {
                items.remove(*current);
                damage.items.insert(*current);
            }
            current.reset();
        }
        return items;
    }
    // A value as a stored line carries it: in hexadecimal, "-" for an empty one. Reading it back
    // gives none for a field that is not that: QByteArray::fromHex would skip what is no
    // hexadecimal digit and take the rest for a value that was never stored.
    static QByteArray hexOrDash(const QByteArray &bytes);
    static std::optional<QByteArray> fromHexOrDash(const QByteArray &field);
    // As fromHexOrDash for a field that carries an empty value as nothing.
    static std::optional<QByteArray> fromHex(const QByteArray &field);

    // Sets aside a stored file that was read whole but holds what cannot be kept as it is (see
    // notices()); an error text when it cannot.
    QString setAside(const char *fileName);

    // Replaces the stored file with contents, written completely and flushed to disk before it
    // takes the old one's name. False (the old file untouched) when it could not.
    bool save(const char *fileName, const QByteArray &contents) const;

    // Whether the store holds its folder: what is saved then goes there.
    bool isOpen() const { return m_lock >= 0; }

    // Removes the stored file; true when it is gone (or never was).
    bool remove(const char *fileName) const;

    // A damaged file set aside: its name, the name it has now, the folder of both and, for a file
    // of items, the ids of the items whose lines could not be read.
    struct TSetAside
    {
        QString file;
        QString name;
        QString folder;
        QSet<quint32> items;
    };
    // What the user is to be told once about the last open: which files were set aside, where.
    const QList<TSetAside> &notices() const { return m_notices; }

private:
    enum class Found { Missing, Contents, Unreadable };
    Found openForReading(QFile &file, QString &error) const;
    QString path(const char *fileName) const;
    // Renames a damaged file to a name of its own beside it; an error text when it cannot.
    QString setAside(QFile &file, const QSet<quint32> &items);

    QString m_folder;
    int m_lock = -1;
    QList<TSetAside> m_notices;
};

} // namespace commserver
