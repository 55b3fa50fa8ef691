#pragma once
// The base of the system's forms: size and position kept in the settings file, kept on the
// visible screens, context help, bringing itself to the foreground, and events for the first
// show and for changes between minimised, maximised and normal.
//
// A form builds its widgets in its constructor and then calls fillForm(this) (StringLoader.h),
// so the translation runs before any text the form sets itself. The form's objectName is the
// group of its texts, each widget's objectName the start of its keys.
//
// Being a QDialog, a form closes on Escape (reject()); a form that must stay, such as a main
// window, overrides reject().
#include <QDialog>
#include <QRect>

class TIniFile;

struct TFormPlacement
{
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int windowState = Normal;
};

class TVmrForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVmrForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The first form of the process that still lives: the one with its own task-bar button.
    bool isMainForm() const;

    // The last position and size while neither minimised nor maximised, with the current state.
    TFormPlacement sizeInfo() const;
    // Applies a stored placement, brings it back onto a screen and restores the state; a
    // stored minimised state opens the form normal.
    void applySizeInfo(const TFormPlacement &placement);
    void forceWindowOnMonitor();

    // The settings file that placement is kept in; owned by the form's user, may be none.
    void setIniFile(TIniFile *file) { inifile = file; }
    TIniFile *iniFile() const { return inifile; }
    // Keys "left", "top", "width", "height" and "WindowState" of the section; nothing happens
    // without a settings file.
    void SaveSizeInfo(const QString &section);
    void SaveSizeInfo(TIniFile *file, const QString &section);
    void LoadSizeInfo(const QString &section);
    void LoadSizeInfo(TIniFile *file, const QString &section);

    bool BringToFront();
    // F1 shows the help of the focused widget or of its nearest parent that has one, named by
    // the widget properties "HelpKeyword" or "HelpContext" (non-zero); without one, nothing.
    void showContextHelp();
    void HelpShowContext(int context);
    void HelpShowTableOfContents();
    // The message box with the Windows flags, answering an ID... value.
    int MessageBox(const QString &text, const QString &caption, unsigned flags);

    // Starts a program, or opens a document with the desktop's program for it; not waited for.
    static void ExecuteFile(const QString &file, const QString &parameters, const QString &folder);

    // The application's main window (its main form), as the main application
    // asks a program it started to hide, restore or show it: restoring and showing also bring
    // it to the foreground.
    static TVmrForm *MainForm();
    static void HideMainForm();
    static void RestoreMainForm();
    static void ShowMainForm();

signals:
    // Once in the form's life, after it was first shown and the show has been handled.
    void afterFormShow();
    void minimized();
    void maximized();
    void restored();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int newWindowState = TFormPlacement::Normal;
    bool AfterFormShowFired = false;
    TIniFile *inifile = nullptr;
};

// Restores a minimised window, raises and activates it; true when it is the active window.
// The window system activates asynchronously, so a window that was not active before may
// only become so after the call has returned.
bool ForceForegroundWindow(QWidget *window);

// Where a window of the rectangle goes so that it lies within the union of the screens: moved
// up and then down, left and then right, so a window larger than all screens keeps its top-left
// corner visible.
QRect forcedOntoMonitors(const QRect &window, const QList<QRect> &monitors);

// The placement of any top-level window as the form base keeps it. Position and size are those of
// the inside of the window (without the frame that the window manager adds), stored and applied
// as that same rectangle, so a window comes back exactly where it was.
TFormPlacement windowPlacement(const QWidget *window);
// Applies the placement, keeps the window's frame on the screens (again once the window manager
// has framed it, when the frame is first known) and restores the state; a stored minimised state
// opens the window normal.
void applyWindowPlacement(QWidget *window, const TFormPlacement &placement);
// Moves the window so that its frame, as far as it is known yet, lies within the screens.
void forceWindowOnMonitor(QWidget *window);
// Keys "left", "top", "width", "height" and "WindowState" of the section; a key that is missing
// keeps the window's own value.
void saveWindowPlacement(TIniFile &file, const QString &section, const QWidget *window);
void loadWindowPlacement(const TIniFile &file, const QString &section, QWidget *window);
