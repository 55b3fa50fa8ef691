#pragma once
// The dialogs scripts define and show: CREATEFORM declares a screen, the ADD commands put
// controls on it, FORMDIALOG shows it modally and gives the values entered back to the script's
// variables on OK, and the DLG commands act on the dialog shown last while it is open.
#include "interp/lib/dialogs/DialogTables.h"

#include <QRect>

#include <vector>

class QWidget;

namespace interp {

class TBasicParser;
class THTRPForm;

class TScriptDialogs
{
public:
    // The library's own error numbers, known once it has been added to its engine.
    struct TErrors
    {
        int screenNotFound = 0;
        int commaExpected = 0;
    };

    // A screen holds at most this many controls, numbered from 1.
    static constexpr int maxControls = 253;
    // Dialogs and controls are kept within these pixels, whatever a script asks for.
    static constexpr int maxPixels = 4096;

    explicit TScriptDialogs(const TErrors &errors)
        : m_errors(errors)
    {
    }

    void CreateForm(TBasicParser &engine);
    void AddControl(TBasicParser &engine, uint8_t kind);
    void FormDialog(TBasicParser &engine);

    enum TDlgQuery { Enabled, Visible, Text, Check };
    enum TDlgAction { Enable, Disable, Show, Hide, SetText, SetCheck };
    void DlgQuery(TBasicParser &engine, TDlgQuery query);
    void DlgAction(TBasicParser &engine, TDlgAction action);

    TSCREENS &Screens() { return m_screens; }
    TFRMCONTROLS &Controls() { return m_controls; }
    // The dialog the DLG commands act on; none when no dialog is open.
    THTRPForm *TopDialog() const { return m_open.empty() ? nullptr : m_open.back(); }

private:
    struct TControlDef
    {
        uint16_t id;
        uint8_t kind;
        QRect geometry;
        std::string caption;
        std::string source;
        std::string target;
    };

    // Reads a screen's name and finds its row; the error of a missing screen when there is none.
    bool readScreen(TBasicParser &engine, std::string &name);
    std::vector<TControlDef> controlsOf(const std::string &screen);
    void fill(TBasicParser &engine, THTRPForm &form, const std::vector<TControlDef> &defs);
    void readBack(
        TBasicParser &engine, const THTRPForm &form, const std::vector<TControlDef> &defs);
    // The control a DLG command names, after reading its number; false when no dialog is open
    // (the arguments are then read and passed over) or the number could not be read.
    bool dlgControl(TBasicParser &engine, QWidget *&control);

    const TErrors &m_errors;
    TSCREENS m_screens;
    TFRMCONTROLS m_controls;
    std::vector<THTRPForm *> m_open;
};

} // namespace interp
