#pragma once
// The output file of a merge, which either takes the whole merge or stays as it was: a new file
// is written under a temporary name and renamed over the target when complete; an appended file
// is cut back to its old length (or removed, when the merge made it) if the merge fails. What is
// appended to a file cut in its last line (a merge killed midway, a copy cut short) starts on a
// line of its own; the cut line stays as it is.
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
    QString m_fileName;
    std::unique_ptr<QSaveFile> m_replacement;
    std::unique_ptr<QFile> m_appended;
    bool m_existed = false;
    qint64 m_oldSize = 0;
    // What the appended file's last line lacks of its end, written before the first new line.
    QByteArray m_lineEndOwed;
    QString m_error;
};
