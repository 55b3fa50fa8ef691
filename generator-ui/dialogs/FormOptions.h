#pragma once
// "Options": the window font, the working directory for program files, whether Finish offers to
// send the program, and whether custom sensor files may be made. The menu item is hidden in this
// edition; the dialog still works.
#include "generator-ui/dialogs/DialogButtons.h"

class QCheckBox;
class QLineEdit;
class TDirectoryDialog;
class TFontList;

class TFormOptions : public TButtonDialog
{
public:
    explicit TFormOptions(QWidget *parent = nullptr);

    // Shows the font name and the session's settings; OK takes them into the session, a new
    // working directory also into the settings file. True after OK; rebuildTree tells whether the
    // sensors page must list its sensor files anew.
    bool Execute(const QString &fontName, bool &rebuildTree);
    QString FontName() const;

    TFontList *cbFont;
    QLineEdit *EditWorkDir;
    QPushButton *BtnWorkDir;
    QCheckBox *cbSendProgram;
    QCheckBox *cbSensorEditing;
    TDirectoryDialog *DirectoryDialog;

private:
    void BtnWorkDirClick();
};
