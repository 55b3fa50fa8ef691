#include "controls/VmrForm.h"

#include "controls/Help.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {

// The first form that still lives: the application's main window.
QPointer<TVmrForm> theMainForm;

int stateOf(Qt::WindowStates states)
{
    if (states & Qt::WindowMinimized)
        return TFormPlacement::Minimized;
    if (states & Qt::WindowMaximized)
        return TFormPlacement::Maximized;
    return TFormPlacement::Normal;
}

} // namespace

TVmrForm::TVmrForm(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (!theMainForm)
        theMainForm = this;
}

TFormPlacement TVmrForm::sizeInfo() const
{
    return windowPlacement(this);
}

void TVmrForm::applySizeInfo(const TFormPlacement &placement)
{
    applyWindowPlacement(this, placement);
}

void TVmrForm::forceWindowOnMonitor()
{
    ::forceWindowOnMonitor(this);
}

void TVmrForm::SaveSizeInfo(const QString &section)
{
    SaveSizeInfo(inifile, section);
}

void TVmrForm::SaveSizeInfo(TIniFile *file, const QString &section)
{
    if (file)
        saveWindowPlacement(*file, section, this);
}

void TVmrForm::LoadSizeInfo(const QString &section)
{
    LoadSizeInfo(inifile, section);
}

void TVmrForm::LoadSizeInfo(TIniFile *file, const QString &section)
{
    if (file)
        loadWindowPlacement(*file, section, this);
}

QRect forcedOntoMonitors(const QRect &window, const QList<QRect> &monitors)
{
    if (monitors.isEmpty())
        return window;
    QRect all;
    for (const QRect &monitor : monitors)
        all = all.united(monitor);
    QRect placed = window;
    if (placed.bottom() > all.bottom())
        placed.moveBottom(all.bottom());
    if (placed.top() < all.top())
        placed.moveTop(all.top());
    if (placed.right() > all.right())
        placed.moveRight(all.right());
    if (placed.left() < all.left())
        placed.moveLeft(all.left());
    return placed;
}

namespace {

// Checks the window against the screens once more when the window manager has framed it: the
// frame is known only once the window is shown, and the window system's first exposure (or the
// manager's move) of the window tells that it is there. Without a window manager there is no
// frame, and the check at the show is the last one.
const QString FrameCheckName = QStringLiteral("frameCheck");

class TFrameCheck : public QObject
{
public:
    explicit TFrameCheck(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(FrameCheckName);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_done)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (watched != m_window)
                break;
            forceWindowOnMonitor(m_window);
            // The window system shows the window once the manager has framed it; a window that
            // comes back at the same place is not moved again.
            if (QWindow *handle = m_window->windowHandle())
                handle->installEventFilter(this);
            // A window manager frames a shown window within moments.
            QTimer::singleShot(2000, this, [this] { finish(); });
            break;
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->isVisible() && m_window->frameGeometry() != m_window->geometry()) {
                forceWindowOnMonitor(m_window);
                finish();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void finish()
    {
        m_done = true;
        deleteLater();
    }

    QWidget *m_window;
    bool m_done = false;
};

} // namespace

TFormPlacement windowPlacement(const QWidget *window)
{
    QRect normal = window->normalGeometry();
    if (!normal.isValid())
        normal = window->geometry();
    return {
        normal.x(), normal.y(), normal.width(), normal.height(), stateOf(window->windowState())};
}

void applyWindowPlacement(QWidget *window, const TFormPlacement &placement)
{
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // A damaged settings file must not leave a window too small to see.
    const QSize size = placement.width > 0 && placement.height > 0
        ? QSize(placement.width, placement.height)
        : window->geometry().size();
    // The inside of the window, as it was stored: moving the window would place its frame there.
    window->setGeometry(QRect(QPoint(placement.left, placement.top), size));
    forceWindowOnMonitor(window);
    const bool framed = window->isVisible() && window->frameGeometry() != window->geometry();
    if (!framed && !window->findChild<QObject *>(FrameCheckName, Qt::FindDirectChildrenOnly))
        new TFrameCheck(window);
    if (placement.windowState == TFormPlacement::Maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void forceWindowOnMonitor(QWidget *window)
{
    QList<QRect> monitors;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        monitors.append(screen->geometry());
    const QRect frame = window->frameGeometry();
    const QRect onScreen = forcedOntoMonitors(frame, monitors);
    // The inside moves with the frame, and is placed as itself.
    if (onScreen != frame)
        window->setGeometry(window->geometry().translated(onScreen.topLeft() - frame.topLeft()));
}

void saveWindowPlacement(TIniFile &file, const QString &section, const QWidget *window)
{
    const TFormPlacement placement = windowPlacement(window);
    file.writeInteger(section, QStringLiteral("left"), placement.left);
    file.writeInteger(section, QStringLiteral("top"), placement.top);
    file.writeInteger(section, QStringLiteral("width"), placement.width);
    file.writeInteger(section, QStringLiteral("height"), placement.height);
    file.writeInteger(section, QStringLiteral("WindowState"), placement.windowState);
}

void loadWindowPlacement(const TIniFile &file, const QString &section, QWidget *window)
{
    TFormPlacement placement = windowPlacement(window);
    placement.left = file.readInteger(section, QStringLiteral("left"), placement.left);
    placement.top = file.readInteger(section, QStringLiteral("top"), placement.top);
    placement.width = file.readInteger(section, QStringLiteral("width"), placement.width);
    placement.height = file.readInteger(section, QStringLiteral("height"), placement.height);
    placement.windowState
        = file.readInteger(section, QStringLiteral("WindowState"), placement.windowState);
    applyWindowPlacement(window, placement);
}

bool ForceForegroundWindow(QWidget *window)
{
    if (!window)
        return false;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

bool TVmrForm::BringToFront()
{
    return ForceForegroundWindow(this);
}

void TVmrForm::showContextHelp()
{
    for (QWidget *widget = focusWidget() ? focusWidget() : this; widget;
         widget = widget->parentWidget()) {
        const QString keyword = widget->property("HelpKeyword").toString();
        if (!keyword.isEmpty()) {
            THelp::showKeyword(this, keyword);
            return;
        }
        if (const int context = widget->property("HelpContext").toInt()) {
            HelpShowContext(context);
            return;
        }
        if (widget == this)
            return;
    }
}

void TVmrForm::HelpShowContext(int context)
{
    THelp::showContext(this, context);
}

void TVmrForm::HelpShowTableOfContents()
{
    THelp::showTableOfContents(this);
}

int TVmrForm::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return TMessageBox::messageBox(this, text, caption, flags);
}

void TVmrForm::ExecuteFile(const QString &file, const QString &parameters, const QString &folder)
{
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable())
        QProcess::startDetached(file, QProcess::splitCommand(parameters), folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool TVmrForm::isMainForm() const
{
    return theMainForm == this;
}

TVmrForm *TVmrForm::MainForm()
{
    return theMainForm;
}

void TVmrForm::HideMainForm()
{
    if (theMainForm)
        theMainForm->hide();
}

void TVmrForm::RestoreMainForm()
{
    if (!theMainForm)
        return;
    theMainForm->showNormal();
    theMainForm->BringToFront();
}

void TVmrForm::ShowMainForm()
{
    if (!theMainForm)
        return;
    theMainForm->show();
    theMainForm->BringToFront();
}

// A key event rather than a shortcut: a form placed inside another form would make a shortcut
// of the window ambiguous, while the key goes to the innermost form around the focus.
void TVmrForm::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::HelpContents)) {
        showContextHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TVmrForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const int state = stateOf(windowState());
    if (state == newWindowState)
        return;
    newWindowState = state;
    if (state == TFormPlacement::Minimized)
        emit minimized();
    else if (state == TFormPlacement::Maximized)
        emit maximized();
    else
        emit restored();
}

void TVmrForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (AfterFormShowFired)
        return;
    AfterFormShowFired = true;
    QMetaObject::invokeMethod(this, &TVmrForm::afterFormShow, Qt::QueuedConnection);
}
