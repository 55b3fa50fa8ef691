#pragma once
// The per-model "Integration" and "Supports" menus: a datalogger definition file may describe
// them in its section "MENU" as a caption, a help context and up to five entries, each a caption
// and a key; an entry written with a leading "&" is the default.
#include "generator-ui/dialogs/OKBottomDlg.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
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

// The choice of an entry of such a menu, asked before a program of the model opens when no
// stored choice names one of its entries.
class TDynamicMenuArbitrator : public TOKBottomDlg
{
public:
    explicit TDynamicMenuArbitrator(QWidget *parent = nullptr);

    // True when the menu needs no choice, a stored choice names one of its entries, or the user
    // chose one now (which is stored for the model); false when the user cancelled.
    bool Check(const TDatalogger &datalogger, const QString &menuName);

    QLabel *Prompt;
    QComboBox *SubMenus;
    QPushButton *HelpBtn;

private:
    void PlaceQuestion();
};
