#pragma once
// A program sent to a station as the program generator sends it, through a client of its own on
// the program's connection, while the window under test watches the station.
#include "client/station/StationTools.h"
#include "messaging/server/ServerConnection.h"
#include "tests/support/WaitFor.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ProgramSend {

// The generator's program for the QL5TD with one text of it changed, written to path; empty
// when it could not be written.
inline QString relabelledGolden(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile generated(QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/QL5TD.DLD"));
    QFile file(path);
    if (!generated.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly)
        || file.write(generated.readAll().replace(from, to)) < 0)
        return {};
    return file.fileName();
}

// Sends the file to the station once the client has the server's map, and waits for the send
// to succeed.
inline testing::AssertionResult send(
    TServerConnection &connection, const QString &station, const QString &file)
{
    TStationTools tools;
    bool mapped = false;
    int code = -1;
    tools.OnMapChanged = [&](QObject *, int) { mapped = true; };
    tools.OnFileSent = [&](QObject *, const QString &sentTo, int sent) {
        if (sentTo == station)
            code = sent;
    };
    tools.SetServerConnection(&connection);
    testing::AssertionResult result = waitFor([&] { return mapped; });
    if (!result)
        result << " (no network map)";
    else if (!tools.SendProgramToStation(station, file))
        result = testing::AssertionFailure()
            << "the send to " << station.toStdString() << " was not taken";
    else if (!(result = waitFor([&] { return code == 0; }, 20000)))
        result << " (the send ended with " << code << ")";
    tools.SetServerConnection(nullptr);
    return result;
}

} // namespace ProgramSend
