#pragma once
// The output file of a merge, which either takes the whole merge or stays as it was: a new file
// is written under a temporary name and renamed over the target when complete; an appended file
// is cut back to its old length (or removed, when the merge made it) if the merge fails. An
// appended file that ends in part of a line (a merge killed midway) loses that part first.
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <memory>

class TMergeOutput
{
public:
    explicit TMergeOutput(const QString &fileName);
    // Discards what was written unless commit() succeeded.
    ~TMergeOutput();

    // False with errorString() set when the file cannot be opened.
    bool open(bool append);
    // False with errorString() set when the bytes cannot be written.
    bool write(const char *data, qint64 size);
    // Makes what was written the file's content; false with errorString() set when that fails,
    // leaving the file as it was.
    bool commit();
    // Puts the file back as it was before open().
    void discard();
    QString errorString() const { return m_error; }

private:
    // Where the old file's last whole line ends.
    qint64 wholeLinesEnd() const;

    QString m_fileName;
    std::unique_ptr<QSaveFile> m_replacement;
    std::unique_ptr<QFile> m_appended;
    bool m_existed = false;
    qint64 m_oldSize = 0;
    QString m_error;
};
