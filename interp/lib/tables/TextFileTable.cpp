/*
 * Opens, reads and writes text files for scripts and ties each one to the script variable it was
 * assigned to. A variable's first four bytes hold a handle; File accepts it only if the binding
 * also names that variable's address. Assign makes the binding, after which Reset, Rewrite or
 * Append has to open the file before lines can be read or written. Faults are raised as
 * EInOutError.
 */
#include "interp/lib/tables/TextFileTable.h"

#include "interp/lib/RunTimeError.h"
#include "interp/lib/files/HostPath.h"

#include <QFileInfo>
#include <QtEndian>

namespace interp {

namespace {

constexpr qint64 readChunk = 4096;

} // namespace

void TTextFile::fail(const QString &what) const
{
    throw EInOutError(QStringLiteral("%1: \"%2\"").arg(what, m_name));
}

void TTextFile::open(QIODevice::OpenMode mode, bool mustExist)
{
    if (m_file.isOpen())
        m_file.close();
    // Set before the checks, so any failure below leaves the file closed, even if it was open
    // before.
    m_mode = TMode::Closed;
    if (m_name.isEmpty())
        fail(QStringLiteral("No file name given"));
    const QFileInfo info(m_name);
    if (mustExist && !info.exists())
        fail(QStringLiteral("File not found"));
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("Not a regular file"));
    m_file.setFileName(m_name);
    if (!m_file.open(mode))
        fail(QStringLiteral("Cannot open file (%1)").arg(m_file.errorString()));
    m_mode = mode & QIODevice::ReadOnly ? TMode::Input : TMode::Output;
}

void TTextFile::require(TMode mode)
{
    if (m_mode == TMode::Closed)
        fail(QStringLiteral("File not open"));
    if (m_mode != mode)
        fail(mode == TMode::Input ? QStringLiteral("File not open for input")
                                  : QStringLiteral("File not open for output"));
}

void TTextFile::Reset()
{
    open(QIODevice::ReadOnly, true);
}

void TTextFile::Rewrite()
{
    open(QIODevice::WriteOnly | QIODevice::Truncate, false);
}

void TTextFile::Append()
{
    open(QIODevice::WriteOnly | QIODevice::Append, true);
}

void TTextFile::Close()
{
    if (m_mode == TMode::Closed)
        fail(QStringLiteral("File not open"));
    // Written text may still sit in the buffer, and close returns no result, so flush is what
    // shows a failed write. The file counts as closed even then.
    const bool written = m_mode == TMode::Input || m_file.flush();
    m_file.close();
    m_mode = TMode::Closed;
    if (!written)
        fail(QStringLiteral("Cannot write file (%1)").arg(m_file.errorString()));
}

bool TTextFile::Eof()
{
    require(TMode::Input);
    return m_file.atEnd();
}

std::string TTextFile::ReadLine(size_t maxLength)
{
    require(TMode::Input);
    std::string line;
    char chunk[readChunk];
    for (;;) {
        // Yields at most 4095 bytes, as one place goes to the closing zero; longer lines take
        // several passes.
        const qint64 got = m_file.readLine(chunk, readChunk);
        if (got < 0 && !m_file.atEnd())
            fail(QStringLiteral("Cannot read file (%1)").arg(m_file.errorString()));
        if (got <= 0)
            break;
        const bool ended = chunk[got - 1] == '\n';
        // One character more than the maximum is kept, so a carriage return just behind a full
        // line can still be removed. With a maximum of 3, "abc\r\n" is kept as "abc\r" and
        // returned as "abc". Once the line is full, later pieces add nothing but are still read.
        const size_t keep = std::min(size_t(got) - (ended ? 1 : 0), maxLength + 1 - line.size());
        line.append(chunk, keep);
        if (ended)
            break;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > maxLength)
        line.resize(maxLength);
    return line;
}

void TTextFile::Write(std::string_view text)
{
    require(TMode::Output);
    if (m_file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        fail(QStringLiteral("Cannot write file (%1)").arg(m_file.errorString()));
}

void TTextFile::WriteLine()
{
    // Lines end as on the machines the files are shared with.
    Write("\r\n");
}

uint8_t *TTextFileTable::handleOf(uint32_t variable)
{
    // The whole variable has to lie inside the storage, although the handle takes only four bytes.
    uint8_t *bytes = m_memory.Bytes(variable, variableSize);
    if (!bytes)
        throw EInOutError(
            QStringLiteral("File variable at %1 lies outside the script's storage").arg(variable));
    return bytes;
}

void TTextFileTable::Assign(uint32_t variable, std::string_view fileName)
{
    // Fetched before Release, so an address outside the storage raises the error before any
    // binding changes.
    uint8_t *handle = handleOf(variable);
    Release(variable);
    // Handles are never given out twice, so a copy of an old variable's bytes binds nothing.
    ++m_lastHandle;
    m_files.emplace(
        m_lastHandle, TBinding {variable, std::make_unique<TTextFile>(HostPath(fileName))});
    qToLittleEndian(m_lastHandle, handle);
}

void TTextFileTable::Release(uint32_t variable)
{
    const uint8_t *handle = m_memory.Bytes(variable, variableSize);
    if (!handle)
        return;
    const auto bound = m_files.find(qFromLittleEndian<uint32_t>(handle));
    // Bytes copied from another variable hold a handle bound to a different address; that file
    // stays open.
    if (bound != m_files.end() && bound->second.variable == variable)
        m_files.erase(bound);
}

TTextFile &TTextFileTable::File(uint32_t variable)
{
    const auto found = m_files.find(qFromLittleEndian<uint32_t>(handleOf(variable)));
    if (found == m_files.end() || found->second.variable != variable)
        throw EInOutError(QStringLiteral("File not assigned"));
    return *found->second.file;
}

} // namespace interp
