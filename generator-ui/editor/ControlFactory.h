#pragma once
// The one builder of attribute edit controls. Every control it makes goes into one column:
// labels right-aligned against x 312, the edited control from x 320, rows 8 pixels apart. The
// caller sets the three settings (Controls, Parent, OnChange) before creating controls; they
// apply to every control created until they change.
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TOvcSimpleFieldX;
class TRadioGroup;

class TControlFactory
{
public:
    using TControlList = QList<QWidget *>;
    struct TBounds
    {
        int Left;
        int Right;
    };

    static constexpr int labelRight = 312;
    static constexpr int controlLeft = 320;
    static constexpr int rowGap = 8;
    static constexpr int editWidth = 300;
    static constexpr int numberFieldWidth = 124;
    static constexpr int buttonWidth = 90;

    // Not owned: the caller owns the list and the controls in it.
    TControlList *Controls = nullptr;
    QWidget *Parent = nullptr;
    // Becomes the change or click event of every new control; empty for none.
    std::function<void()> OnChange;
    // The current datalogger model: a real-value field is one character longer on some.
    QString LoggerModel;

    QLabel *CreateLabel(const QString &caption);
    QLineEdit *CreateEdit(const QString &text);
    TOvcSimpleFieldX *CreateNumberField(int kind, const QString &text);
    // items: comma-separated words; index from 1, 0 selects nothing.
    QComboBox *CreateComboBox(const QString &items, int index);
    QCheckBox *CreateCheckBox(const QString &caption, bool state);
    TRadioGroup *CreateRadioGroup(const QString &caption, const QString &items, int index);
    QPushButton *CreateButton(const QString &caption);

    // Centres the list's controls on one line at top and moves top below it; no list, nothing.
    static void AlignRow(const TControlList *list, int &top);
    void AlignRow(int &top) const { AlignRow(Controls, top); }
    static void AlignLabelAndControl(QWidget *label, QWidget *control, int &top);
    // The smallest left edge (never more than 320) and the largest right edge (from 0).
    static TBounds GetBounds(const TControlList &list);
    TBounds GetBounds() const;
    static void ShiftAll(const TControlList &list, int dx);
    void ShiftAll(int dx);
    void ShiftControlsRightOf(const QWidget *control, int dx);
    // Twice the widest item + 24; a widened box pushes the rest of its row to the right.
    void FitComboBoxWidth(QComboBox *combo);

    // Real-value fields take one character more on these models.
    static bool HasLongRealField(const QString &model);

private:
    void Add(QWidget *control);
    void Changed() const;
};

// The process-wide factory.
TControlFactory &ControlFactory();
