/*
 * Joins the conflict lines into one CRLF-separated text for the derived window's MessageBox,
 * ignoring its answer.
 */
#include "model/scriptapi/KzWindow.h"

#include "platform/MessageBox.h"

void TKzWindow::ShowVersionConflict(const QStringList &lines)
{
    MessageBox(lines.join(QLatin1String("\r\n")), QStringLiteral("Error--Version Conflict"),
        TMessageBox::MB_OK);
}
