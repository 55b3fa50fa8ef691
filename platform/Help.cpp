/*
 * Answers each help request, whether for the table of contents, a context or a keyword, with the
 * same message box; the context and the keyword are ignored.
 */
#include "platform/Help.h"

#include "platform/MessageBox.h"

namespace {

void reportNotInstalled(QWidget *parent)
{
    TMessageBox::information(parent, QStringLiteral("Help"), THelp::notInstalledText());
}

} // namespace

QString THelp::notInstalledText()
{
    return QStringLiteral("Help is not installed on this computer.");
}

void THelp::showTableOfContents(QWidget *parent)
{
    reportNotInstalled(parent);
}

void THelp::showContext(QWidget *parent, int)
{
    reportNotInstalled(parent);
}

void THelp::showKeyword(QWidget *parent, const QString &)
{
    reportNotInstalled(parent);
}
