#pragma once
// Which handler serves which message on which kind of session. Every family of messages (one
// file per kind of object the server offers) adds its routes here; a message without a route
// is rejected as unsupported.
#include "messaging/wire/WholeFile.h"
#include "stand-ins/commserver/protocol/Session.h"
#include "stand-ins/commserver/world/SimStations.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <utility>

namespace commserver {

class TRequest;
class TServerProtocol;
class TServerState;

using THandler = void (*)(TRequest &);

// Whether a route serves a session that has not logged on.
enum class Access { LoggedOn, Anyone };

// The largest body a message may carry; none of a frame that claims more is buffered. Commands
// carry a few names and numbers; the ones that carry a whole file in one message (a program, a
// file for a logger's storage) get room for the largest file clients send, and nothing else
// does, so a hostile peer cannot make every connection hold that much.
enum class BodyLimit : quint32 {
    Command = 1024 * 1024,
    WholeFile = WholeFile::MaxMessageBody,
};

struct TRoute
{
    THandler handler = nullptr;
    Access access = Access::LoggedOn;
    BodyLimit limit = BodyLimit::Command;
};

class TRouteTable
{
public:
    // Every family's routes, built once.
    static const TRouteTable &all();

    // A second route for the same kind and type is a programming fault.
    void add(SessionKind kind, quint32 type, THandler handler, Access access = Access::LoggedOn,
        BodyLimit limit = BodyLimit::Command);
    // None when the kind of session has no route for the type.
    const TRoute *find(SessionKind kind, quint32 type) const;
    // The largest body any route of the type accepts (a command's for a type without route).
    quint32 bodyLimit(quint32 type) const;

private:
    std::map<std::pair<SessionKind, quint32>, TRoute> m_routes;
    std::map<quint32, quint32> m_bodyLimits;
};

// The families, each in a file of its own: server sessions, device sessions, the server's
// offers for building communication paths, data brokers, and the collect areas of device
// sessions.
namespace ServerFamily {
void addRoutes(TRouteTable &routes);
}
namespace DeviceFamily {
void addRoutes(TRouteTable &routes);
// Sends the session the settings of its station when it follows them.
void sendSettings(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
// What goes wrong when the server talks to the request's station now (None for no station).
TSimFailure stationFailure(TRequest &request);
// The override the session started ends with it.
void sessionEnded(const TServerProtocol &connection, const TSession &session);
} // namespace DeviceFamily
// The files on a logger's storage devices.
namespace FileFamily {
void addRoutes(TRouteTable &routes);
// Whether the request's station can keep a program of that name and size it is sent, asked
// before the send changes anything: one with a file system keeps the program it compiled on its
// "CPU" under the name it was sent (see loadSentProgram), so the name must be one it takes and
// the program must fit, in place of a file of that name.
enum class SentProgram { Kept, BadName, NoRoom };
SentProgram canKeepSentProgram(TRequest &request, const QString &name, qint64 size);
// Changes the request's station by load, which loads the program sent to it and tells whether it
// compiled. One that compiled on a logger with a file system runs only once it is kept on its
// "CPU" under the name it was sent, as the one program running: whether it fits is judged as it
// is stored, under the files' one lock and within the change of the station, so that no file
// stored in between takes its room after it was found. True when the station's change was
// stored; a program not kept (no room, or files that could not be stored) leaves the station as
// it was.
bool loadSentProgram(TRequest &request, const QString &name, const QByteArray &program,
    const std::function<bool(TSimStation &, TDeviceTypeId)> &load);
} // namespace FileFamily
// The network lock, backup and restore.
namespace ConfigurationFamily {
void addRoutes(TRouteTable &routes);
// Tells the session that held the connection's lock when the server ended it.
void tellEndedLock(TServerProtocol &connection);
} // namespace ConfigurationFamily
// The server's list of phone modem types.
namespace ModemFamily {
void addRoutes(TRouteTable &routes);
// Sends the session the changes of the modem list it has not heard of, when it follows it.
void sendChanges(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
} // namespace ModemFamily
// The folders of the computer the server runs on, for choosing where it writes.
namespace RemoteFilesFamily {
void addRoutes(TRouteTable &routes);
}
// The warning and failure messages of a device's link.
namespace LinkFamily {
void addRoutes(TRouteTable &routes);
}
// Terminal sessions with a device.
namespace TerminalFamily {
void addRoutes(TRouteTable &routes);
}
// Polls of a station or of one of its collect areas, on device sessions.
namespace PollFamily {
void addRoutes(TRouteTable &routes);
// Takes the steps of the session's polls that are due, each with its progress, and ends the
// polls that are done.
void advancePolls(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
// When the next step of one of the session's polls is due; none when it runs no poll.
std::optional<qint64> nextStepDue(const TSession &session);
// A session that ends while its polls run gives up the files they were rewriting.
void sessionEnded(TServerProtocol &connection, const TSession &session);
} // namespace PollFamily
// Variables of a logger's tables, read and written, and table resets, on device sessions.
namespace VariableFamily {
void addRoutes(TRouteTable &routes);
}
namespace PathListsFamily {
void addRoutes(TRouteTable &routes);
}
namespace DataBrokerFamily {
void addRoutes(TRouteTable &routes);
// Sends a block to each of the session's advises that waits for records the clock has produced.
void deliverRecords(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
// When the next record that one of the session's waiting advises needs is due; none when no
// advise waits for the clock.
std::optional<qint64> nextRecordDue(const TServerState &state, const TSession &session);
// Lists the station's tables again, each as added, when they changed since the session last
// had them listed.
void announceTableChanges(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
} // namespace DataBrokerFamily
// The list of the server's data brokers, and sessions on its statistics broker.
namespace StatisticsBrokerFamily {
// The name under which the list gives the statistics broker; an open request for a data broker
// of this name opens a session on it.
inline const QString BrokerName = QStringLiteral("__Tessaro_____statistics__");
void addRoutes(TRouteTable &routes);
// Tells the session of statistics tables added and gone since it last heard, and sends its
// waiting advises the records they can have now.
void sendChanges(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
} // namespace StatisticsBrokerFamily
// The packet network: its routers' names and links, and neighbour searches on its ports.
namespace PacketNetworkFamily {
void addRoutes(TRouteTable &routes);
// Whether the name is the global router, which the server keeps while its settings ask for one.
bool isGlobalRouter(const TServerState &state, const QString &name);
// Tells the session of router names and links that came or went since it last heard.
void sendChanges(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
// Ends the session's neighbour search when it has listened long enough.
void endListenedSearch(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
// When the session's neighbour search ends; none when it runs none.
std::optional<qint64> searchEnds(const TSession &session);
} // namespace PacketNetworkFamily
namespace CollectAreaFamily {
void addRoutes(TRouteTable &routes);
// Sends the session what changed in the collect areas it follows since it last heard.
void sendChanges(TServerProtocol &connection, quint32 sessionNumber, TSession &session);
// Removes the temporary areas the session made.
void sessionEnded(TServerProtocol &connection, quint32 sessionNumber, const TSession &session);
} // namespace CollectAreaFamily

} // namespace commserver
