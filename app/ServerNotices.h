#pragma once
// What the hosted server tells its host once: at its start (damaged stored files it set aside,
// stations it named apart) and while it runs (a file kept from under a station's new name, the
// stations of a restored map named apart, the stations of a default network the map put back left
// behind). The server writes a line of fields apart by tabs for each; the window acts on them and
// words them in the user's language.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TServerNotice
{
    // Told lines the window does not know are shown as they come (Other).
    enum Kind { Damaged, NameTaken, NamedApart, DefaultsForgotten, StandingIn, Other };
    Kind kind = Other;
    // A file set aside: its name, the name it has now and their folder (Damaged, NameTaken); the
    // whole line for Other.
    QString file;
    QString name;
    QString folder;
    // The stations whose stored state a damaged file cost.
    QStringList stations;
    // Stations given free names: each name before, then now.
    QList<QPair<QString, QString>> renamed;
    // The devices of a default network that are gone (DefaultsForgotten), or that stand in for
    // the map's stations (StandingIn).
    QList<quint32> ids;
};

QList<TServerNotice> parseServerNotices(const QString &told);
// The notices worded in the user's language, a line or more each; empty when none is to be shown.
QString serverNoticesText(const QList<TServerNotice> &notices);
