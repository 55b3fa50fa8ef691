#pragma once
// A session of one connection: what it talks to and what its client may do there, and what it
// started there (which ends with it).
#include "stand-ins/commserver/protocol/CollectAreaSession.h"
#include "stand-ins/commserver/protocol/FileSession.h"
#include "stand-ins/commserver/protocol/PacketNetworkSession.h"
#include "stand-ins/commserver/protocol/StationSession.h"
#include "stand-ins/commserver/protocol/StatisticsSession.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <optional>

namespace commserver {

// What a session talks to: the server itself, or one object of the network that a server
// session opened. Each kind has its own family of messages.
enum class SessionKind { Server, Device, DataBroker, Router, StatisticsBroker };

// The elements of one field that a data advise delivers: their indices in the field, in order.
struct TAdvisedField
{
    qsizetype field = 0;
    QList<qint32> elements;
};

// One data advise of a data-broker session: which records of which fields go out next, one
// block at a time, the next only after the client asked for it.
struct TDataAdvise
{
    // The logger's table, and the clone's name when the advise watches a clone of it.
    QString table;
    QString clone;
    QList<TAdvisedField> fields;
    quint32 maxRecords = 1;
    bool realTime = false;
    // The next record to deliver, counted in the table as it was when its record 0 fell on
    // tableOrigin: a reset table numbers its records from 0 again.
    quint32 next = 0;
    qint64 tableOrigin = 0;
    // A block went out and the client has not yet asked for the next one.
    bool awaitingContinue = false;
};

struct TSession
{
    SessionKind kind = SessionKind::Server;
    // The name of the device, station or router, as the network map spells it now, and its
    // device id, which a new name leaves as it is.
    QString object;
    quint32 objectId = 0;
    bool loggedOn = false;
    bool administrator = false;
    bool followsNetworkMap = false;
    bool followsSettings = false;
    // The modem list: followed once listed, and the last change the session heard of.
    bool followsModems = false;
    quint64 modemsSeen = 0;
    QString user;
    QString application;
    TStationSession station;
    TCollectAreaSession areas;
    TFileSession files;
    TStatisticsSession statistics;
    TPacketNetworkSession packet;
    // The data advises running on a data-broker session, by transaction.
    std::map<quint32, TDataAdvise> advises;
    // A data-broker session whose client had the table list: the transaction it asked with, and
    // the station's table generation it was told of.
    std::optional<quint32> tableListTransaction;
    quint64 tablesSeen = 0;
    // The station's own tables the session's list last told of.
    QStringList tablesListed;
    // The tables of temporary areas the session's table list has told of, with their layouts.
    QMap<QString, QByteArray> areaTablesSeen;
};

} // namespace commserver
