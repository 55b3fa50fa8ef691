#pragma once
// The troubleshooting program the link wizard and the communication failure window start: its
// file name beside ours, which is also the name it joins the inter-application server under.
#include <QString>

#include <csignal>

inline const QString Diagnostor = QStringLiteral("Diagnostor");

// Whether the copy this program started (by its process id) still runs, so that a second click
// starts no second one.
inline bool stillRunning(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}
