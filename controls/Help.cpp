/*
 * Answers the three kinds of help request with one and the same information box: the context
 * number and the keyword are ignored, and only the parent is passed on to reportNotInstalled,
 * which gets its caption and text through getStr.
 */
#include "controls/Help.h"

#include "controls/StringLoader.h"
#include "platform/MessageBox.h"

namespace {

const QString HelpGroup = QStringLiteral("Help");

void reportNotInstalled(QWidget *parent)
{
    TMessageBox::information(parent,
        getStr(QStringLiteral("STR_HelpCaption"), HelpGroup, QStringLiteral("Help")),
        THelp::notInstalledText());
}

} // namespace

QString THelp::notInstalledText()
{
    return getStr(QStringLiteral("STR_NotInstalled"), HelpGroup,
        QStringLiteral("Help is not installed on this computer."));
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
