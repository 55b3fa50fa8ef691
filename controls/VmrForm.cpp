#include "controls/VmrForm.h"

#include "platform/Help.h"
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
#include <QUrl>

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
    QRect normal = normalGeometry();
    if (!normal.isValid())
        normal = geometry();
    return {normal.x(), normal.y(), normal.width(), normal.height(), stateOf(windowState())};
}

void TVmrForm::applySizeInfo(const TFormPlacement &placement)
{
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // A damaged settings file must not leave a window too small to see.
    const QSize size = placement.width > 0 && placement.height > 0
        ? QSize(placement.width, placement.height)
        : geometry().size();
    setGeometry(QRect(QPoint(placement.left, placement.top), size));
    forceWindowOnMonitor();
    // The frame is only known once the window exists; check again then.
    checkOnMonitorAtShow = !isVisible();
    if (placement.windowState == TFormPlacement::Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TVmrForm::forceWindowOnMonitor()
{
    QList<QRect> monitors;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        monitors.append(screen->geometry());
    const QRect frame = frameGeometry();
    const QRect onScreen = forcedOntoMonitors(frame, monitors);
    if (onScreen != frame)
        move(onScreen.topLeft());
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

void TVmrForm::SaveSizeInfo(const QString &section)
{
    SaveSizeInfo(inifile, section);
}

void TVmrForm::SaveSizeInfo(TIniFile *file, const QString &section)
{
    if (!file)
        return;
    const TFormPlacement placement = sizeInfo();
    file->writeInteger(section, QStringLiteral("left"), placement.left);
    file->writeInteger(section, QStringLiteral("top"), placement.top);
    file->writeInteger(section, QStringLiteral("width"), placement.width);
    file->writeInteger(section, QStringLiteral("height"), placement.height);
    file->writeInteger(section, QStringLiteral("WindowState"), placement.windowState);
}

void TVmrForm::LoadSizeInfo(const QString &section)
{
    LoadSizeInfo(inifile, section);
}

void TVmrForm::LoadSizeInfo(TIniFile *file, const QString &section)
{
    if (!file)
        return;
    TFormPlacement placement = sizeInfo();
    placement.left = file->readInteger(section, QStringLiteral("left"), placement.left);
    placement.top = file->readInteger(section, QStringLiteral("top"), placement.top);
    placement.width = file->readInteger(section, QStringLiteral("width"), placement.width);
    placement.height = file->readInteger(section, QStringLiteral("height"), placement.height);
    placement.windowState
        = file->readInteger(section, QStringLiteral("WindowState"), placement.windowState);
    applySizeInfo(placement);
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
    if (checkOnMonitorAtShow) {
        checkOnMonitorAtShow = false;
        forceWindowOnMonitor();
    }
    if (AfterFormShowFired)
        return;
    AfterFormShowFired = true;
    QMetaObject::invokeMethod(this, &TVmrForm::afterFormShow, Qt::QueuedConnection);
}
