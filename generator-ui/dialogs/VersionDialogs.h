#pragma once
// "Error--Version Conflict": why the generator cannot go on because of a version. The first
// form shows a definition file whose version differs from the one the program recorded; the
// second a program file made by a newer generator. Both only inform.
#include "generator-ui/dialogs/OKBottomDlg.h"

class QPlainTextEdit;
class QPushButton;
class TSensor;
class TMeasurementBase;

class TVersionDialog : public TOKRightDlg
{
public:
    QPushButton *HelpBtn;

protected:
    TVersionDialog(int height, int memoHeight, int helpContext, QWidget *parent);
    // Fills the memo and shows the form modally.
    void ShowLines(const QStringList &lines);

    QPlainTextEdit *Memo;
};

class TVersionConflict : public TVersionDialog
{
public:
    explicit TVersionConflict(QWidget *parent = nullptr);

    void ShowSensorConflict(const TSensor &sensor, const QString &detectedVersion);
    void ShowOutputConflict(const TMeasurementBase &output, const QString &detectedVersion);
    // Takes the main window's font first.
    void ShowConflict(const QStringList &lines);

    QPlainTextEdit *feedback() const { return Memo; }
};

class TNoOpen : public TVersionDialog
{
public:
    explicit TNoOpen(QWidget *parent = nullptr);

    // The form keeps its own font.
    void Execute(const QString &fileName, const QString &version);

    QPlainTextEdit *FeedBack() const { return Memo; }
};
