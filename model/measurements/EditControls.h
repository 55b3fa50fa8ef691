#pragma once
// The sensor editor's controls as the attributes see them. An editable attribute builds, places,
// reads and writes its own row of controls, yet the model holds no widgets: it works through
// these interfaces, which the editor's window implements with its controls.
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A row's extent, edges included as the controls report them.
struct TControlBounds
{
    int Left;
    int Top;
    int Right;
    int Bottom;
};

// One control of a row.
class TEditControl
{
public:
    virtual ~TEditControl() = default;

    // An edit's or label's text, a drop-down list's selected entry, a radio group's selected item
    // (empty when none), a check box's caption.
    virtual QString Text() const = 0;
    // Setters fire no change event: only the user's edits do.
    virtual void SetText(const QString &text) = 0;
    // A drop-down list's or radio group's selection, from 0; -1 for none.
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int index) = 0;
    // A drop-down list's or radio group's entries; setting replaces them, selecting nothing.
    virtual QStringList Items() const = 0;
    virtual void SetItems(const QStringList &items) = 0;
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool checked) = 0;

    virtual QRect Bounds() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // False, changing nothing, when the control or one of its parents cannot take the focus.
    virtual bool Focus() = 0;
    virtual void SetBold(bool bold) = 0;
    // An entry field's limits on what typing may bring in.
    virtual void SetDigitLimit(int digits) = 0;
    virtual void SetMaxLength(int length) = 0;
};

// The controls of one attribute; freeing the list frees them.
class TEditControlList
{
public:
    virtual ~TEditControlList() = default;

    // The change or click event of controls made from now on; empty for none.
    virtual void SetOnChange(std::function<void()> handler) = 0;

    virtual TEditControl *CreateLabel(const QString &caption) = 0;
    // Kinds: 6 real, 7 integer, 9 name, 11 free text.
    virtual TEditControl *CreateNumberField(int kind, const QString &text) = 0;
    // Comma-separated items; the index from 1, 0 selecting nothing.
    virtual TEditControl *CreateComboBox(const QString &items, int index) = 0;
    virtual TEditControl *CreateCheckBox(const QString &caption, bool checked) = 0;
    virtual TEditControl *CreateRadioGroup(const QString &caption, const QString &items, int index)
        = 0;
    virtual TEditControl *CreateButton(const QString &caption) = 0;

    // Lays the controls out as one row at top and moves top below it.
    virtual void AlignRow(int &top) = 0;
    // Sizes a drop-down list to its entries, pushing what lies right of it.
    virtual void FitComboBoxWidth(TEditControl *combo) = 0;

    virtual int Count() const = 0;
    virtual TEditControl *At(int index) const = 0;
};

// Where an editor puts the rows of its attributes.
class TEditorHost
{
public:
    virtual ~TEditorHost() = default;

    virtual std::unique_ptr<TEditControlList> NewControlList() = 0;
    // The editor also edits the sensor's definition: hidden attributes show, each row gets an
    // "Edit..." button.
    virtual bool CustomSensorMode() const = 0;
};
