#include "client/datafile/MergeOutput.h"

#include "platform/AppendedLines.h"

#include <QFileInfo>

#include <utility>

TMergeOutput::TMergeOutput(const QString &fileName)
    : m_fileName(fileName)
{
}

TMergeOutput::~TMergeOutput()
{
    discard();
}

bool TMergeOutput::open(bool append)
{
    if (!append) {
        m_replacement = std::make_unique<QSaveFile>(m_fileName);
        // Unbuffered, so that every write meets the disc in write() and a failure there says why.
        if (m_replacement->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        m_error = m_replacement->errorString();
        m_replacement.reset();
        return false;
    }
    const QFileInfo old(m_fileName);
    m_existed = old.exists();
    m_appended = std::make_unique<QFile>(m_fileName);
    if (m_appended->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_oldSize = m_appended->size();
        m_lineEndOwed = AppendedLines::lineEndOwed(m_fileName, m_oldSize);
        return true;
    }
    m_error = m_appended->errorString();
    m_appended.reset();
    return false;
}

bool TMergeOutput::write(const char *data, qint64 size)
{
    // Only a merge that adds lines ends a cut last line: one that adds none leaves the file so.
    if (size > 0 && !m_lineEndOwed.isEmpty()) {
        const QByteArray lineEnd = std::exchange(m_lineEndOwed, QByteArray());
        if (!write(lineEnd.constData(), lineEnd.size()))
            return false;
    }
    QFileDevice *file
        = m_replacement ? static_cast<QFileDevice *>(m_replacement.get()) : m_appended.get();
    // A disc that fills up midway takes part of the bytes and names no reason; the write of the
    // rest is the one that fails with the system's reason ("No space left on device").
    while (size > 0) {
        const qint64 written = file->write(data, size);
        if (written <= 0) {
            m_error = file->errorString();
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TMergeOutput::commit()
{
    if (m_replacement) {
        const bool done = m_replacement->commit();
        if (!done)
            m_error = m_replacement->errorString();
        m_replacement.reset();
        return done;
    }
    if (m_appended->flush()) {
        m_appended.reset();
        return true;
    }
    m_error = m_appended->errorString();
    discard();
    return false;
}

void TMergeOutput::discard()
{
    if (m_replacement) {
        m_replacement->cancelWriting();
        m_replacement.reset();
    }
    if (m_appended) {
        if (m_existed)
            m_appended->resize(m_oldSize);
        m_appended.reset();
        if (!m_existed)
            QFile::remove(m_fileName);
    }
}
