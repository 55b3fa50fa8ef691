/*
 * Tells a widget application from a plain QCoreApplication, or from none at all, by a cast that
 * gives null for both.
 */
#include "interp/lib/dialogs/UserInterface.h"

#include "interp/lib/RunTimeError.h"

#include <QApplication>

namespace interp {

void RequireUserInterface()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw ERunTimeError(QStringLiteral("This program has no user interface to show a box in"));
}

QWidget *ActiveWindow()
{
    return QApplication::activeWindow();
}

} // namespace interp
