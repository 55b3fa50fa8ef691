#pragma once
// The keypad security codes of a generated program: the three-level dialog of the bigger models
// and the one-code dialog of the small ones. The model says which one shows and with which texts
// (model/program/ProgramSettings.h); these only take the codes.
#include "generator-ui/dialogs/DialogButtons.h"

#include <array>

class QLabel;
class QLineEdit;
struct TSecurityRequest;

class TPSQL7 : public TButtonDialog
{
public:
    static constexpr int helpContext = 302;

    explicit TPSQL7(QWidget *parent = nullptr);

    // Shows the request's caption, texts and codes; true after OK with the entered codes in it.
    bool Execute(TSecurityRequest &request);

    // Level 2 takes keys only while level 1 has a code, level 3 only while both have one.
    void QState();
    // Whether the entered codes can be confirmed: all 0, all different, or only level 1 set.
    // Codes that are no number become "0000" first. OK with other codes keeps the dialog open,
    // as the datalogger's own keypad refuses them, without a message.
    bool FormCloseQuery();

    std::array<QLineEdit *, 3> Codes;
    // Three text lines per level.
    std::array<std::array<QLabel *, 3>, 3> LevelLines;

private:
    void OKBtnClick();
    bool m_settingState = false;
};

class TPSQL3 : public TButtonDialog
{
public:
    static constexpr int helpContext = 302;

    explicit TPSQL3(QWidget *parent = nullptr);

    // The one code is the request's third; true after OK.
    bool Execute(TSecurityRequest &request);

    QLineEdit *Code;
};
