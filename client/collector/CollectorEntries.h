#pragma once
// What the data collector keeps per station, table and field. Entries are shared: a handler holds
// the entry it works on while it fires events, and a screen may keep a field it was handed, so an
// entry dropped by a reloaded definition or a freed station is never touched after its end.
#include "messaging/wire/TessaroDevice.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TDataCollector;
class TDevBrokerProxy;
class TDevSettingsProxy;
struct TStation;
struct TTable;

// One value slot of an advised element: one value per record of the latest block.
struct TData
{
    QVariantList ValueList;
};

struct TField
{
    // Empty once the table is gone.
    std::weak_ptr<TTable> myOwner;
    // Transaction of the latest variable write or read on this field.
    quint32 TransNum = 0;
    QString Description;
    quint32 FDataType = 0;
    QString Units;
    QString Process;
    QList<qint32> FDimSize;
    QList<qint32> FPieceSize;
    // Start subscript of each piece, one number per line.
    QStringList FPieceStartIdx;
    qint32 NumAliases = 0;
    QStringList FAliasName;
    QStringList FAliasStartIdx;
    QList<qint32> FAliasSize;
    qint32 FNumDims = 0;
    qint32 FNumPieces = 0;
    QString FName;
    quint32 FOrigDataType = 0;
    // Subscript text of the latest variable read.
    QString FGetVarStartIdx;
    // Made by a variable read before the definition was known.
    bool FTemporary = false;
    // Value slots by subscript text ("0" for a scalar), in the order the advise listed them.
    QList<QPair<QString, std::shared_ptr<TData>>> FDataList;
    quint32 FModifyingCmd = 0;
    // Pending variable writes: element text and transaction number.
    QList<QPair<QString, quint32>> transactionList;
    // Pending variable reads: transaction number and start subscript, so that reads of one field
    // that overlap each find their answer.
    QList<QPair<quint32, QString>> readList;

    // The slot of that subscript text, none when the field has none.
    TData *slot(const QString &subscript) const;
};

// The one data advise a table may run. Each advise carries its own transaction and its own stop
// request, so neither a reset nor a definition request of the table, nor a stop of another
// table's advise, can end it.
struct TTableAdvise
{
    quint32 TransNum = 0;
    // A stop was asked for: the next notification ends the advise.
    bool Stopping = false;
    // The fields whose values the records carry, in record order (set by the start answer).
    QList<std::shared_ptr<TField>> Collected;
};

struct TTable : std::enable_shared_from_this<TTable>
{
    // None once the station let the table go.
    TStation *myOwner = nullptr;
    // Transaction of the latest definition request.
    quint32 DefTransNum = 0;
    // Transaction of the latest table reset.
    quint32 ResetTransNum = 0;
    quint32 QueryTransNum = 0;
    quint32 PollingTransNum = 0;
    quint32 FormatTransNum = 0;
    quint32 CacheTransNum = 0;
    bool PollingActive = false;
    QString FName;
    // Nanoseconds between records.
    qint64 Interval = 0;
    quint32 Size = 0;
    quint32 OriginalSize = 0;
    // The collect area a table poll polls.
    QString CollectArea;
    bool HaveDefs = false;
    bool GettingDefs = false;
    // Names of the advised fields, one per line.
    QString FCollectedFields;
    TTableAdvise Advise;

    // Case-insensitive; the first match wins.
    std::shared_ptr<TField> field(const QString &name) const;
    // The field of that name, appended when missing.
    std::shared_ptr<TField> addField(const QString &name);
    const QList<std::shared_ptr<TField>> &fields() const { return FieldList; }
    // Keeps only these of the fields, in their order.
    void keepFields(const QList<std::shared_ptr<TField>> &kept);

private:
    QList<std::shared_ptr<TField>> FieldList;
    // The first field of each case-folded name: screens look fields up by name for every value
    // of every block, where comparing each name without regard to case cost most of the time.
    QHash<QString, std::shared_ptr<TField>> FieldIndex;
};

struct TStation
{
    TDataCollector *myOwner = nullptr;
    std::unique_ptr<TDevBrokerProxy> DataBroker;
    std::unique_ptr<TDevSettingsProxy> DeviceProxy;
    QList<std::shared_ptr<TTable>> TableList;
    QString stationName;
    TDeviceTypeId stnType = ldiNull;
    // Transaction of the running manual poll.
    quint32 pollTransNum = 0;
    bool PollActive = false;
    quint32 ObjId = 0;

    ~TStation();
    std::shared_ptr<TTable> table(const QString &name) const;
    // The table of that name, appended (with its collect area) when missing.
    std::shared_ptr<TTable> addTable(const QString &name);
    // Closes both sessions; their objects go once the current event is handled.
    void closeSessions();
};
