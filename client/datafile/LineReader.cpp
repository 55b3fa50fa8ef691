#include "client/datafile/LineReader.h"

#include <algorithm>
#include <cstring>

namespace {

// What one read asks for; the buffer starts this large (or at the file's size when that is
// smaller) and grows only for a line that does not fit.
constexpr qsizetype readSize = 256 * 1024;

} // namespace

TLineReader::TLineReader(const QString &fileName, qsizetype maxLine)
    : m_file(fileName)
    , m_maxLine(maxLine)
{
}

TLineReader::~TLineReader() = default;

bool TLineReader::open()
{
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    m_size = m_file.size();
    m_capacity = std::clamp<qint64>(m_size + 1, 64, readSize);
    m_buffer = std::make_unique<char[]>(size_t(m_capacity));
    return true;
}

bool TLineReader::fill()
{
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, size_t(m_end - m_begin));
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_capacity) {
        // A line longer than the buffer: grow up to the limit with its CR LF.
        const qsizetype grown = std::min(m_maxLine + 2, m_capacity * 2);
        auto buffer = std::make_unique<char[]>(size_t(grown));
        std::memcpy(buffer.get(), m_buffer.get(), size_t(m_end));
        m_buffer = std::move(buffer);
        m_capacity = grown;
    }
    const qint64 got = m_file.read(m_buffer.get() + m_end, m_capacity - m_end);
    if (got < 0) {
        m_error = m_file.errorString();
        return false;
    }
    m_atEnd = got == 0;
    m_end += got;
    return true;
}

TLineReader::TResult TLineReader::tooLong()
{
    m_error
        = QStringLiteral("Line %1 is longer than %2 bytes").arg(m_lineNumber + 1).arg(m_maxLine);
    return TResult::Error;
}

TLineReader::TResult TLineReader::next()
{
    qsizetype searched = 0;
    for (;;) {
        const char *start = m_buffer.get() + m_begin;
        const qsizetype pending = m_end - m_begin;
        const auto *lf = static_cast<const char *>(
            std::memchr(start + searched, '\n', size_t(pending - searched)));
        if (lf || m_atEnd) {
            if (!lf && pending == 0)
                return TResult::End;
            const qsizetype length = lf ? lf - start : pending;
            std::string_view line(start, size_t(length));
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (qsizetype(line.size()) > m_maxLine)
                return tooLong();
            const qsizetype taken = lf ? length + 1 : length;
            m_line = line;
            m_begin += taken;
            m_consumed += taken;
            ++m_lineNumber;
            return TResult::Line;
        }
        // What is buffered is already too long for one line: reading on would not help.
        if (pending > m_maxLine + 1)
            return tooLong();
        searched = pending;
        if (!fill())
            return TResult::Error;
    }
}
