#pragma once
// "QL95X Configuration": the user places measurement cards into slots 4 to 12 of the modular
// datalogger's chassis (slots 1 to 3 hold its fixed modules). Cards the datalogger already holds
// are shown but cannot be moved, replaced or removed; new ones may be dragged to other slots.
#include "controls/VmrForm.h"

#include <array>

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class TDatalogger;

struct TQL95Slot
{
    QString ShortName;
    QString Model;
    QString CardFile;
    // The slot's number while it holds a card, else 0.
    int SlotNumber = 0;
    // The datalogger holds the card already.
    bool Installed = false;

    bool Occupied() const { return SlotNumber != 0; }
    QString ModuleText() const { return Model + QLatin1Char(' ') + ShortName; }
};

// Slots 1 to 12 at indexes 0 to 11.
using TQL95Configuration = std::array<TQL95Slot, 12>;

class TQL95Config : public TVmrForm
{
    Q_OBJECT
public:
    static constexpr int helpContext = 41000;

    static constexpr int slotCount = 12;
    static constexpr int firstCardSlot = 4;

    explicit TQL95Config(QWidget *parent = nullptr);

    // 0 with the configuration filled after OK, -1 (the configuration untouched) otherwise. A
    // new program starts from the cards of the settings file; otherwise the datalogger's cards
    // are shown as installed.
    int Execute(
        const TDatalogger &datalogger, TQL95Configuration &configuration, bool fromSettings);

    // Slots are counted from 1.
    bool CanPlace(int slot) const;
    bool CanRemove(int slot) const;
    // The card of the tree's current node into the slot (asking before it replaces one).
    bool PlaceSelectedCard(int slot);
    void ClearSlot(int slot);
    // A new card to another slot (asking before it replaces one); the source slot is emptied.
    bool MoveCard(int from, int to);
    // The slot of the grid's current row; 0 without one.
    int CurrentSlot() const;
    const TQL95Configuration &Slots() const { return m_slots; }

    QLabel *LblModules;
    QTreeWidget *tvCards;
    QLabel *LblChassis;
    QTableWidget *CardGrid;
    QPushButton *BtnAdd;
    QPushButton *BtnRemove;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ReadEntry(const QString &entry, bool installed);
    void FillTree();
    void FillGrid(int selectSlot);
    void UpdateButtons();
    bool AskReplace(const QString &current, const QString &replacement);
    void AddClicked();
    int SlotAt(const QPoint &viewportPoint) const;
    bool GridMouse(QEvent *event);
    bool GridDrop(QEvent *event);

    TQL95Configuration m_slots;
    struct
    {
        bool armed = false;
        bool dragging = false;
        QPoint start;
        int slot = 0;
    } m_drag;
};
