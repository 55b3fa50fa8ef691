#pragma once
// One datalogger table that the ports-and-flags window takes values from: the fields it advises,
// its clone while the window works on a clone of the table's area, and where its advise and its
// polls stand.
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

class TBoolTable
{
public:
    explicit TBoolTable(const QString &tableName)
        : TableName(tableName)
    {
    }

    QString TableName;
    // TableName + "_Bool" once the clone was asked for.
    QString CloneName;
    bool Collecting = false;
    bool RestartCollection = false;
    bool CloneDefined = false;
    // The fields to advise, each once.
    QStringList Fields;
    // A poll asked for and not yet answered holds the next one back until this expires.
    QDeadlineTimer pollPending {0};

    // The name its data comes under.
    QString dataName(bool cloning) const { return cloning ? CloneName : TableName; }
    bool named(const QString &name) const
    {
        return name == TableName || (!CloneName.isEmpty() && name == CloneName);
    }
};
