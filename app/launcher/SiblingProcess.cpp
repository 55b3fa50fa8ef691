#include "app/launcher/SiblingProcess.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The C library's own declarations of these lack C linkage in C++ on this system.
int pidfdOpen(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSendSignal(int pidfd, int signal)
{
    return int(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

} // namespace

TSiblingProcess::TSiblingProcess(
    const QString &program, const QStringList &arguments, QObject *parent)
    : QObject(parent)
{
    std::vector<QByteArray> texts {QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // A group of its own keeps the terminal's interrupt of the main application from reaching
    // it; the signal dispositions and mask the main application set for itself are not the
    // program's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int result = posix_spawn(&m_pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        m_pid = 0;
        m_error = QString::fromLocal8Bit(std::strerror(result));
        return;
    }
    m_pidfd = pidfdOpen(m_pid);
    if (m_pidfd < 0) {
        // Without a way to watch it the process counts as ended, so the next command starts
        // the program again rather than never.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_ended = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
    connect(m_ended, &QSocketNotifier::activated, this, &TSiblingProcess::reap);
}

TSiblingProcess::~TSiblingProcess()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

void TSiblingProcess::terminate()
{
    if (m_pidfd >= 0)
        pidfdSendSignal(m_pidfd, SIGTERM);
}

void TSiblingProcess::reap()
{
    m_ended->setEnabled(false);
    siginfo_t info {};
    waitid(P_PIDFD, id_t(m_pidfd), &info, WEXITED | WNOHANG);
    ::close(m_pidfd);
    m_pidfd = -1;
}
