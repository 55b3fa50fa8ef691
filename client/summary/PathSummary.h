#pragma once
// A station's summary as formatted text: the datalogger's name and type, its connection with the
// settings of the link, the datalogger's settings and its collection schedule. Also the short
// explanation of each connection type.
#include "client/compath/ComPathReader.h"

#include <QSet>

class QTextEdit;

// Days, hours, minutes and seconds of an interval; the milliseconds are dropped.
struct TIntervalParts
{
    quint32 days = 0;
    quint32 hours = 0;
    quint32 minutes = 0;
    quint32 seconds = 0;
};

class TPathSummary
{
public:
    explicit TPathSummary(const TComPathReader &reader);

    bool LoggerInfo = false;
    bool Schedule = false;
    bool SettingsPart = false;
    bool ReportStationName = false;
    QString ReportedStationName;
    // The settings lines to write, by their setting ids (70, 55, 6, 4 and 2 have lines).
    QSet<int> Settings;
    // Connection types whose path is not written; the unsupported shapes are always left out.
    QSet<TComType> Excluded;

    // Appends the summary to what the target shows, or replaces it with newSummary; true when
    // the connection part was written.
    bool write(QTextEdit *target, const QString &station, bool newSummary) const;

    // One line each: a 10-point bold heading, an 8-point bold heading indented by two blanks, or
    // 8-point text indented by four.
    static void AddHeading(QTextEdit *edit, const QString &text);
    static void AddMidHeading(QTextEdit *edit, const QString &text);
    static void AddText(QTextEdit *edit, const QString &text);

    static QString getMaxTimeOnlineText(quint32 ms);
    static TIntervalParts parseinterval(quint32 ms);

private:
    void writeConnection(QTextEdit *edit, const TComPath &path) const;
    void writeSettings(QTextEdit *edit, const TComPath &path) const;
    void writeSchedule(QTextEdit *edit, const QString &station) const;

    TComPathReader FReader;
};

// The explanation of a connection type for the connection page, or an empty text.
QString ComTypeToExplain(TComType type);
