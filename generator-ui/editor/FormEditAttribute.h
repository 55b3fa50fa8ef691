#pragma once
// The attribute options dialog of custom sensors: the designer changes an attribute's caption,
// default value, choices, unit and whether the sensor's user sees it. Nothing reaches the
// attribute before OK.
#include "controls/VmrForm.h"

#include <memory>

class QPushButton;
class QScrollArea;
class TEditControl;
class TEditableAttribute;
class TWidgetControlList;

class TFormEditAttribute : public TVmrForm
{
    Q_OBJECT

public:
    // Where the first row starts, and the height of the button panel below the rows, for this
    // form and the pages that lay out their rows as it does.
    static constexpr int firstTop = 12;
    static constexpr int buttonPanelHeight = 38;

    explicit TFormEditAttribute(QWidget *parent = nullptr);
    ~TFormEditAttribute() override;

    // True when the user left with OK; the attribute then holds what the dialog showed.
    bool Execute(TEditableAttribute *attribute);

    QScrollArea *ScrollBox;
    QWidget *PnlBackBottom;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;

    // The rows of the attribute being edited; each is none unless its class calls for it.
    TEditControl *CaptionEdit = nullptr;
    TEditControl *ValueField = nullptr;
    TEditControl *OptionCombo = nullptr;
    TEditControl *OptionRadio = nullptr;
    TEditControl *CheckedBox = nullptr;
    TEditControl *UnitsField = nullptr;
    TEditControl *UnitsCombo = nullptr;
    TEditControl *UnitsText = nullptr;
    TEditControl *VisibleBox = nullptr;

private:
    void BuildRows();
    // A label and its control at the running top, aligned as one row.
    TEditControl *AddRow(const QString &caption, const std::function<TEditControl *()> &create);
    // A control at the running top; the top then moves below every control so far.
    TEditControl *AddBlock(TEditControl *control);
    void LayoutForm();
    // False, with the failing field focused and the reason shown, when the value or unit text
    // would store something the attribute cannot hold.
    bool CheckValues();
    void StoreValues();
    void FreeControls();

    TEditableAttribute *m_attribute = nullptr;
    std::unique_ptr<TWidgetControlList> m_controls;
    QWidget *m_rows;
    int m_top = 0;
};
