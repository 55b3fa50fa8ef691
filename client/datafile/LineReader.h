#pragma once
// Reads a text file line by line through a buffer that holds at most one line beyond what was
// read, so a file of any size is streamed. A line ends at LF; a CR before it is dropped, and the
// last line needs no line end. A line longer than the limit is refused rather than buffered.
#include <QFile>
#include <QString>
#include <memory>
#include <string_view>

class TLineReader
{
public:
    enum class TResult { Line, End, Error };

    static constexpr qsizetype defaultMaxLine = 1 << 20;

    explicit TLineReader(const QString &fileName, qsizetype maxLine = defaultMaxLine);
    ~TLineReader();

    // False with errorString() set when the file cannot be opened.
    bool open();
    // The file's size when it was opened.
    qint64 size() const { return m_size; }
    // The next line in line(), valid until the next call; Error with errorString() set when the
    // file cannot be read or the line is too long.
    TResult next();
    std::string_view line() const { return m_line; }
    // Lines returned so far; the line in line() is this one, counted from 1.
    qint64 lineNumber() const { return m_lineNumber; }
    // Bytes of the file taken up by the lines returned so far.
    qint64 consumed() const { return m_consumed; }
    QString errorString() const { return m_error; }

private:
    bool fill();
    TResult tooLong();

    QFile m_file;
    qsizetype m_maxLine;
    qint64 m_size = 0;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    std::string_view m_line;
    qint64 m_lineNumber = 0;
    qint64 m_consumed = 0;
    QString m_error;
};
