#pragma once
// "Print": what the results page prints, remembered in the settings file's section [print].
#include "generator-ui/dialogs/OKBottomDlg.h"

class QCheckBox;

class TDiagramSelection : public TOKBottomDlg
{
public:
    enum Choice { Results = 1, Summary = 2, WiringDiagram = 8, WiringText = 16 };

    explicit TDiagramSelection(QWidget *parent = nullptr);

    // The choices checked; 0 when cancelled, which stores nothing.
    int Execute(const QString &settingsFileName);

    QCheckBox *cbResults;
    QCheckBox *cbSummary;
    QCheckBox *cbWiringDiagram;
    QCheckBox *cbWiringText;
    QCheckBox *cbCode;
};
