#pragma once
// What a device session remembers of the station operations its client runs: the settings it
// follows, the program it is fetching, the programs it is about to name and the polls it runs.
#include "stand-ins/commserver/world/SimPoll.h"
#include "stand-ins/commserver/world/SimTerminal.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <list>
#include <optional>

namespace commserver {

struct TStationSession
{
    // The transaction of the settings enumeration; 0 while the session follows none.
    quint32 settingsTransaction = 0;
    // What the session was last sent of its station's settings and of a running override.
    QByteArray settingsSent;
    QByteArray overrideSent;
    // The session started an override of its station's settings that has not been stopped.
    bool overriding = false;

    // A program going out in fragments, one per continue request.
    struct Transfer
    {
        quint32 transaction = 0;
        QByteArray bytes;
        qsizetype sent = 0;
        qsizetype fragmentSize = 0;
    };
    std::optional<Transfer> transfer;

    // Program file names by the transaction that announced them, until their text arrives.
    QMap<quint32, QString> associating;

    // A poll of the whole station (manual) or of one collect area (selective), until it ends.
    struct Poll
    {
        quint32 transaction = 0;
        bool selective = false;
        // The collect area a selective poll collects.
        QString area;
        TSimPoll collecting;
        // Server time at which the link carries the poll's next step.
        qint64 nextStep = 0;
    };
    std::list<Poll> polls;
    // A terminal session with the device, from its start until it is stopped or its link fails.
    struct Terminal
    {
        quint32 transaction = 0;
        TSimTerminal line;
    };
    std::optional<Terminal> terminal;
};

} // namespace commserver
