#pragma once
// The help service. The programs ship no help files on this system, so every help request -
// the help command, a form's context help by number or keyword - tells the user plainly that
// help is not installed, in the user's language, through TMessageBox (tests answer it with
// TMessageBox::AnswerHook).
#include <QString>

class QWidget;

class THelp
{
public:
    static void showTableOfContents(QWidget *parent);
    static void showContext(QWidget *parent, int context);
    static void showKeyword(QWidget *parent, const QString &keyword);

    static QString notInstalledText();
};
