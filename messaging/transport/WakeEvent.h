#pragma once
// How a socket thread sleeps: until its socket is ready, another thread wakes it, or a time limit
// passes. Nothing in between, so an idle thread costs no wake-ups.
#include <QtGlobal>

class TWakeEvent
{
public:
    TWakeEvent();
    ~TWakeEvent();
    TWakeEvent(const TWakeEvent &) = delete;
    TWakeEvent &operator=(const TWakeEvent &) = delete;

    // Ends the current or next wait; any thread may call it.
    void wake();

    struct TResult
    {
        bool failed; // the wait itself failed
        bool woken; // wake() was called since the last wait (and is now consumed)
        short ready; // the socket's events, 0 when it was not ready
    };
    // Waits on the socket for events (none: no socket), at most timeoutMs (-1: no limit).
    TResult wait(int socket, short events, int timeoutMs = -1);

private:
    int fd;
};
