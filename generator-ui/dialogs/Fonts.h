#pragma once
// "Set Font": the choice of the font the generator's windows are shown in, among the screen's
// fonts, previewed on the dialog while the user chooses.
#include "generator-ui/dialogs/DialogButtons.h"

#include <QComboBox>

// The screen's font names, sorted, with the current one chosen; a choice previews the font on the
// dialog that holds the list.
class TFontList : public QComboBox
{
public:
    TFontList(QDialog &preview, QWidget *parent);

    // Lists the fonts anew with the name chosen (the screen's stand-in for a font it lacks) and
    // shows the dialog in it.
    void Fill(const QString &current);
};

class Tfonts : public TButtonDialog
{
public:
    explicit Tfonts(QWidget *parent = nullptr);

    // The font name chosen with OK; empty after Cancel.
    QString Execute(const QString &current);

    TFontList *cbFont;
};
