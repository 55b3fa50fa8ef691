#pragma once
// A statistics table as the statistics tools keep it: its fields, keyed by the column titles
// screens ask for, and the last record's values. Distinct from the data collector's tables.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TVmrStream;

namespace Statistics {

struct TField
{
    // The server's data type code.
    qint32 FFieldType = 0;
    // The field's key: the column's title when the server's description names a status column,
    // else that description.
    QString FDescription;
    // The description as the server gave it (the name when it gave none), untranslated.
    QString FServerDescription;
    QString FName;
    // Empty until the first record.
    QVariant FStatValue;
    QString FUnits;
    QString FProcess;
};

class TTable
{
public:
    explicit TTable(const QString &name);

    QString FName;
    // In order of arrival.
    QList<std::shared_ptr<TField>> statFields;
    // The data advise's transaction; 0 before one started.
    quint32 FTransNum = 0;
    bool FHistorical = false;
    bool FActive = false;
    bool FSendDescription = true;
    qint64 FLastTimeStamp = 0;

    // The station a table name belongs to: up to "_hist" for a history table, up to "_std" for
    // another, else the whole name.
    static QString stationOf(const QString &tableName);
    QString station() const { return stationOf(FName); }

    // The field whose key (or untranslated description) is the text, without regard to case;
    // else the one whose name is the text exactly; else none.
    TField *GetField(const QString &key) const;
    // Reads the field list of a start acknowledgement, the status columns' titles and server
    // names given in pairs. False when the list was cut short or claims more than it holds.
    bool UpdateFields(TVmrStream &msg, const QStringList &titles, const QStringList &names);
    // Reads one record into the fields' values; false when it was cut short.
    bool ReadData(TVmrStream &msg);
};

} // namespace Statistics
