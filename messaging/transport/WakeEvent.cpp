/*
 * Sleeps in one poll() on an eventfd and, if asked, a socket; wakes add up in the eventfd's
 * counter, so one sent before wait() still ends it.
 */
#include "messaging/transport/WakeEvent.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TWakeEvent::TWakeEvent()
    : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

TWakeEvent::~TWakeEvent()
{
    if (fd >= 0)
        ::close(fd);
}

void TWakeEvent::wake()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

TWakeEvent::TResult TWakeEvent::wait(int socket, short events, int timeoutMs)
{
    // poll() skips an entry with a negative descriptor and leaves its revents 0.
    pollfd fds[2] = {{fd, POLLIN, 0}, {events ? socket : -1, events, 0}};
    int result;
    do
        result = ::poll(fds, 2, timeoutMs);
    while (result < 0 && errno == EINTR);
    if (result < 0)
        return {true, false, 0};
    const bool woken = fds[0].revents != 0;
    if (woken) {
        // One read resets the whole count, so three wakes end one wait.
        quint64 count;
        [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
    }
    return {false, woken, fds[1].revents};
}
