#pragma once
// The per-model "Integration" and "Supports" menus: a datalogger definition file may describe
// them in its section "MENU" as a caption, a help context and up to five entries, each a caption
// and a key; an entry written with a leading "&" is the default. Before a program opens, the
// check makes sure the menu has a choice.
#include <QList>
#include <QString>

class TDatalogger;

struct TIntegrationMenu
{
    struct TEntry
    {
        QString caption;
        QString key;
        bool isDefault = false;
    };

    // "Caption,help context,first entry,key|second entry,key|...".
    static TIntegrationMenu Parse(const QString &description);
    // The description of the menu in the datalogger's definition file; empty without one.
    static QString Description(const TDatalogger &datalogger, const QString &menuName);

    // The last entry that is the default or whose caption is the choice (without regard to
    // case); -1 when there is none.
    int ChosenEntry(const QString &choice) const;

    QString caption;
    int helpContext = 0;
    QList<TEntry> entries;
};

class TDynamicMenuArbitrator
{
public:
    // True when the menu needs no choice, a stored choice names one of its entries, or a choice
    // is made now. The choosing dialog is still to come: until then the entry it would offer
    // first (the default, else the first) is taken and stored as OK would.
    static bool Check(const TDatalogger &datalogger, const QString &menuName);
};
