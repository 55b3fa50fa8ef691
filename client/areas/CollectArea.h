#pragma once
// One collect area of a logger as the collect area manager knows it: its persistence, the
// transactions that identify its settings enumeration and its latest clone, and the copy of its
// settings from the server's latest settings notification. Each setting's id is named beside it.
#include <QList>
#include <QString>
#include <QStringList>

class TVmrStream;

// A transaction record (number, area name) or an input-location label (id, label).
struct TGenericRec
{
    qint32 Number = 0;
    QString Name;
};

class TCollectArea
{
public:
    qint32 FPersistence = 0;
    QString FName;
    // The running settings enumeration's transaction; 0 while none runs.
    quint32 FTransNum = 0;
    bool FCacheData = false; // 15
    bool FScheduleEnabled = false; // 2
    bool FFsCollectAllOnFirstPoll = false; // 9
    qint32 FDataFileOutputFormat = 0; // 19
    qint32 FFsArea = 0; // 3
    qint32 FFsCurrentLoc = 0; // 12
    qint32 FDataFileQxaHeaderFormat = 0; // 20
    quint32 FTableLastRecNo = 0; // 13
    qint32 FFsMaxArraysToPoll = 0; // 11
    qint32 FDataFileTimeStampResolution = 0; // 18
    qint32 FFsCollectMode = 0; // 8
    qint32 FFsArraysToCollectOnFirstPoll = 0; // 10
    qint32 FFsOutputFormat = 0; // 6
    qint32 FDataFileOption = 0; // 16
    QList<TGenericRec> FInlocIds; // 14: label with its id
    QStringList FTablesWritten; // 1
    QString FDataFileOutputName; // 17
    QString FExtendedDataFileOutputName; // 21
    bool FUseDefaultDataFileOutputName = false; // 22
    quint32 FFSValuesToPoll = 0; // 23
    quint32 FTableCollectMode = 0; // 24
    bool FTableCollectAllOnFirstPoll = false; // 25
    quint32 FTableRecordsToCollectOnFirstPoll = 0; // 26
    quint32 FTableMaxRecordsToPoll = 0; // 27
    quint32 FTableFileFormat = 0; // 28
    // The latest clone command's transaction.
    quint32 FClonedTransNum = 0;
    quint32 FTableFileFormatOptions = 0; // 30
    quint32 FLoggerTableNum = 0; // 29

    // Applies a settings notification's settings (read from the stream's position: a count, then
    // per setting its id, size and value). Known ids are read by their own encoding, others are
    // skipped by their size. Counts are bounded by what the body still holds.
    void ReadSettings(TVmrStream &body);
};
