#include "controls/VmrForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QUrl>

namespace {

bool aFormWasCreated = false;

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
    isMainform = !aFormWasCreated;
    aFormWasCreated = true;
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
    setGeometry(placement.left, placement.top, placement.width, placement.height);
    forceWindowOnMonitor();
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

void TVmrForm::ExecuteFile(const QString &file, const QString &parameters, const QString &folder)
{
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable())
        QProcess::startDetached(file, QProcess::splitCommand(parameters), folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TVmrForm::HideClient()
{
    hide();
}

void TVmrForm::RestoreClient()
{
    showNormal();
    BringToFront();
}

void TVmrForm::ShowClient()
{
    show();
    BringToFront();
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
