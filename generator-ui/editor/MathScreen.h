#pragma once
// "Expressions": the user's calculations of a program, one "name = formula" line each, edited
// beside the measurement names they may use and checked before they are taken: by the expression
// translator for Pelmic dataloggers, by the datalogger's precompiler for Tarbasic ones. The user
// leaves with OK only after a clean check; Cancel puts back the calculations and the program's
// input locations as they were when the screen opened, also those a check made.
#include "controls/VmrForm.h"
#include "model/devices/InLocCollection.h"

#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TAttribute;
class TKzInLocCollection;
class TSensor;

class TMathScreen : public TVmrForm
{
    Q_OBJECT
public:
    static constexpr int helpContext = 102;

    explicit TMathScreen(QWidget *parent = nullptr);
    ~TMathScreen() override;

    // Edits the user calculations of the entry; true when the user left with OK.
    bool Execute(TSensor &entry);
    void LoadExpressions();
    void ArrangeControls();
    // The editor's lines as the entry's expressions; the translator's temporaries, the locations
    // only the former lines named and those an earlier check made that nothing keeps go.
    void StoreExpressions();
    // True when no error was found; an error is shown and the caret put where it lies, and a
    // clean check is announced when asked.
    bool CheckExpressions(bool announceSuccess);
    void RefreshMeasurements();

    QWidget *PnlTop;
    QLabel *Prompt1;
    QLabel *Prompt2;
    QLabel *prompt3;
    QPlainTextEdit *editor;
    QPlainTextEdit *InLocList;
    QPlainTextEdit *Functions;
    QPushButton *Check;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;
    QWidget *PnlBottom;
    QPlainTextEdit *Comments;
    QLabel *IndicatorPanel;
    QMenu *EditPopUp;
    QAction *PopupCut;
    QAction *PopupCopy;
    QAction *PopupPaste;

    void CheckClick();
    void OKBtnClick();
    // As Escape and the window's close button do.
    void CancelBtnClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int margin = 12;
    static constexpr int gap = 8;
    // Buttons are at least the standard size, and wide enough for their caption in the font shown.
    static QSize buttonSize(const QPushButton *button);

    // Where an error lies: a 1-based line and column of the editor.
    struct TErrorPlace
    {
        QString text;
        int line = 1;
        int column = 1;
    };
    // Through the translator, which gives each line's result a location; the locations it makes,
    // also for a line it refuses, are noted for the next store.
    bool CheckPelmic(TErrorPlace &error);
    bool TranslateLines(TKzInLocCollection &locations, TErrorPlace &error);
    bool CheckTarbasic(TErrorPlace &error);
    // No line writes its result over a measurement it does not read.
    bool CheckResults(TErrorPlace &error);
    void ShowError(const TErrorPlace &error);
    void PlaceCaret(int line, int column);
    void RemoveExpressions();
    void Restore();
    void ShowPopup(QPlainTextEdit *source, const QPoint &at);
    void editorShowStatus();
    void MarkProgramModified();

    TSensor *m_entry = nullptr;
    std::vector<std::unique_ptr<TAttribute>> m_expressionBackup;
    std::vector<TInloc> m_inLocBackup;
    QStringList m_checkMade;
};
