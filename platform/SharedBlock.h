#pragma once
// A named block of memory shared between processes (POSIX shared memory).
//
// Windows removed a named mapping when its last process closed it, so a crashed program never
// left one behind. POSIX objects outlive their processes, so the block carries an owner: the
// process that created (or took over) the block holds an exclusive file lock on it for as long
// as it keeps it open. The kernel drops that lock when the owner ends, however it ends, so a
// block whose lock is free belongs to nobody: opening it finds nothing, and creating it takes it
// over with fresh, zero-filled content. The owner's process id is kept beside the content.
#include <QString>
#include <QtGlobal>

class SharedBlock
{
public:
    SharedBlock() = default;
    ~SharedBlock();
    SharedBlock(const SharedBlock &) = delete;
    SharedBlock &operator=(const SharedBlock &) = delete;

    // Maps the block of a live owner; false when there is none (missing, or its owner ended).
    bool open(const QString &name, qsizetype size);
    // Maps the block, creating it (or taking over a dead owner's block) when needed.
    bool create(const QString &name, qsizetype size);
    // Unmaps; the owner also removes the name, as the last close did on Windows.
    void close();

    bool isMapped() const { return m_data != nullptr; }
    bool isOwner() const { return m_owner; }
    void *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    // Process id of the block's owner, 0 when not mapped.
    qint64 ownerProcessId() const;

    // The POSIX name of a Windows object name: without "Global\", with one leading '/', and
    // prefixed with $ORVANE_SHM_NAMESPACE and '_' when that is set.
    static QByteArray systemName(const QString &name);

private:
    bool map(int fd, qsizetype size);

    int m_fd = -1;
    void *m_data = nullptr;
    qsizetype m_size = 0;
    bool m_owner = false;
    QByteArray m_name;
};
