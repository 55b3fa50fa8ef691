#pragma once
// The editable attributes' rows made of widgets: each attribute's control list builds through
// the control factory onto the editor's scroll box and frees its widgets when it goes.
#include "generator-ui/editor/ControlFactory.h"
#include "model/measurements/EditControls.h"

#include <QPointer>

#include <vector>

class TWidgetControl : public TEditControl
{
public:
    explicit TWidgetControl(QWidget *widget);

    QWidget *Widget() const { return m_widget; }

    QString Text() const override;
    void SetText(const QString &text) override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
    QStringList Items() const override;
    void SetItems(const QStringList &items) override;
    bool Checked() const override;
    void SetChecked(bool checked) override;
    QRect Bounds() const override;
    void SetLeft(int left) override;
    void SetEnabled(bool enabled) override;
    bool Focus() override;
    void SetBold(bool bold) override;
    void SetDigitLimit(int digits) override;
    void SetMaxLength(int length) override;

private:
    // The scroll box may already have freed it.
    QPointer<QWidget> m_widget;
};

class TWidgetControlList : public TEditControlList
{
public:
    TWidgetControlList(QWidget *parent, const QString &loggerModel);
    ~TWidgetControlList() override;

    const TControlFactory::TControlList &Widgets() const { return m_widgets; }

    void SetOnChange(std::function<void()> handler) override { m_onChange = std::move(handler); }
    TEditControl *CreateLabel(const QString &caption) override;
    TEditControl *CreateNumberField(int kind, const QString &text) override;
    TEditControl *CreateComboBox(const QString &items, int index) override;
    TEditControl *CreateCheckBox(const QString &caption, bool checked) override;
    TEditControl *CreateRadioGroup(
        const QString &caption, const QString &items, int index) override;
    TEditControl *CreateButton(const QString &caption) override;
    TEditControl *CreateEdit(const QString &text);
    void AlignRow(int &top) override;
    void FitComboBoxWidth(TEditControl *combo) override;
    int Count() const override { return int(m_controls.size()); }
    TEditControl *At(int index) const override { return m_controls.at(size_t(index)).get(); }

private:
    // The shared factory set to this list.
    TControlFactory &Factory();
    TEditControl *Keep(QWidget *widget);

    QPointer<QWidget> m_parent;
    QString m_loggerModel;
    std::function<void()> m_onChange;
    TControlFactory::TControlList m_widgets;
    std::vector<std::unique_ptr<TWidgetControl>> m_controls;
};

// Rows on a scroll box's widget.
class TWidgetEditorHost : public TEditorHost
{
public:
    explicit TWidgetEditorHost(QWidget *parent)
        : m_parent(parent)
    {
    }

    bool Custom = false;
    // The current datalogger model, which sizes real-value fields.
    QString LoggerModel;

    std::unique_ptr<TEditControlList> NewControlList() override
    {
        return std::make_unique<TWidgetControlList>(m_parent, LoggerModel);
    }
    bool CustomSensorMode() const override { return Custom; }

private:
    QWidget *m_parent;
};
