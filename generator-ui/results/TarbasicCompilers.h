#pragma once
// "QL1 Compilers": the choice among the Tarbasic precompilers in their folder. The one chosen
// becomes the current datalogger's precompiler and the one new programs start with.
#include "generator-ui/dialogs/OKBottomDlg.h"

class QComboBox;

class TTarbasicCompilers : public TOKRightDlg
{
public:
    static constexpr int helpContext = 305;

    explicit TTarbasicCompilers(QWidget *parent = nullptr);

    // Where the precompiler of that name is looked for; "" gives the folder.
    static QString GetCompilerPath(const QString &fileName);
    // True when the user chose OK.
    bool Execute();

    QPushButton *HelpBtn;
    QComboBox *CompilerListCombo;

    void OKBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();
};
