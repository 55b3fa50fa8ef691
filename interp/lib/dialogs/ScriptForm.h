#pragma once
// The window of a dialog a script built: a dialog with the script's controls, each known by its
// control id. Handlers run script routines; whatever they raise is kept until the modal loop has
// ended and raised again there, so no exception crosses the event loop.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <functional>

namespace interp {

class TBasicParser;

// What every control of a script's dialog adds to its kind.
class THTRPControl
{
public:
    explicit THTRPControl(uint16_t controlId)
        : ControlId(controlId)
    {
    }
    virtual ~THTRPControl() = default;
    const uint16_t ControlId;
};

template<class Base> class THTRPControlOf : public Base, public THTRPControl
{
public:
    THTRPControlOf(QWidget *form, uint16_t controlId)
        : Base(form)
        , THTRPControl(controlId)
    {
    }
};

using THTRPEdit = THTRPControlOf<QLineEdit>;
using THTRPCheckBox = THTRPControlOf<QCheckBox>;
using THTRPBitBtn = THTRPControlOf<QPushButton>;
using THTRPStatic = THTRPControlOf<QLabel>;

class THTRPForm : public QDialog
{
public:
    THTRPForm(QWidget *parent, const std::string &screenName, TBasicParser &engine);

    const std::string &ScreenName() const { return m_screenName; }
    TBasicParser &ScriptEngine() const { return m_engine; }

    // Runs when the window is shown, once.
    std::function<void()> OnShow;
    // Runs when a control is clicked or its text changes, with the control's id.
    std::function<void(uint16_t controlId)> OnControl;

    THTRPEdit *AddEdit(uint16_t id);
    THTRPCheckBox *AddCheckBox(uint16_t id, const QString &caption);
    THTRPBitBtn *AddButton(uint16_t id, const QString &caption);
    THTRPStatic *AddStatic(uint16_t id, const QString &text);

    void SetEditText(uint16_t id, const QString &text);
    QString GetEditText(uint16_t id) const;
    void SetCheckState(uint16_t id, bool checked);
    bool GetCheckState(uint16_t id) const;
    // The last control with the id; none when there is none.
    QWidget *FindControl(uint16_t id) const;

    // The modal loop; what a handler raised is raised here, after the window has closed.
    int Execute();

protected:
    void showEvent(QShowEvent *event) override;

private:
    template<class Control> QList<Control *> controls(uint16_t id) const;
    // Runs a handler; a fault, or a script that was stopped, ends the dialog.
    void run(const std::function<void()> &handler);
    void controlChanged(uint16_t id);

    std::string m_screenName;
    TBasicParser &m_engine;
    std::exception_ptr m_fault;
    bool m_shown = false;
    // A control's routine that changes the control's own text does not run itself again.
    bool m_inControlHandler = false;
};

} // namespace interp
