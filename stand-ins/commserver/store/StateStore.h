#pragma once
// Where the stand-in server keeps its state between runs: files in its working folder. Every
// file goes through here, so how state is read, written and guarded is decided in one place.
#include <QByteArray>
#include <QString>

#include <optional>

namespace commserver {

class TStateStore
{
public:
    template<typename T> using Reader = std::optional<T> (*)(const QByteArray &);
    template<typename T> using Writer = QByteArray (*)(const T &);

    // Takes the folder (created when missing). An empty name keeps nothing. Returns an error
    // text, empty on success.
    QString open(const QString &folder);

    // Reads a stored file into value; a missing file is written from value instead. Returns an
    // error text, empty on success.
    template<typename T>
    QString load(const char *fileName, T &value, Reader<T> read, Writer<T> write)
    {
        QByteArray contents;
        QString error;
        switch (readAll(fileName, contents, error)) {
        case Found::Missing:
            save(fileName, write(value));
            return {};
        case Found::Unreadable:
            return error;
        case Found::Contents:
            break;
        }
        std::optional<T> stored = read(contents);
        if (!stored)
            return QStringLiteral("The file %1 is damaged").arg(path(fileName));
        value = std::move(*stored);
        return {};
    }

    // Replaces the stored file with contents.
    void save(const char *fileName, const QByteArray &contents) const;

private:
    enum class Found { Missing, Contents, Unreadable };
    Found readAll(const char *fileName, QByteArray &contents, QString &error) const;
    QString path(const char *fileName) const;

    QString m_folder;
};

} // namespace commserver
