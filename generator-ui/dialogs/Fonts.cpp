/*
 * Lets the user pick a font family by name and see it at once: a change of the list's text sets
 * the font of the dialog it was given. Execute fills the list, runs the dialog and returns the
 * name, or an empty string after Cancel.
 */
#include "generator-ui/dialogs/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TFontList::TFontList(QDialog &preview, QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("cbFont"));
    setMinimumWidth(200);
    connect(this, &QComboBox::currentTextChanged, &preview, [&preview](const QString &name) {
        // Clearing the list in Fill leaves an empty text, which names no font.
        if (name.isEmpty())
            return;
        QFont shown = preview.font();
        shown.setFamily(name);
        preview.setFont(shown);
    });
}

void TFontList::Fill(const QString &current)
{
    QStringList names = QFontDatabase::families();
    names.sort(Qt::CaseInsensitive);
    clear();
    addItems(names);
    int found = findText(current, Qt::MatchFixedString);
    // A font the screen lacks is shown in the one put in its place, which OK then keeps.
    if (found < 0)
        found = findText(QFontInfo(QFont(current)).family(), Qt::MatchFixedString);
    // The match ignores case; with neither name found, -1 becomes 0 and the first font is taken.
    setCurrentIndex(std::max(found, 0));
}

Tfonts::Tfonts(QWidget *parent)
    : TButtonDialog(QStringLiteral("fonts"), QStringLiteral("Set Font"), 306, parent)
{
    cbFont = new TFontList(*this, this);
    HelpBtn->setText(QStringLiteral("Help"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Font"), this));
    row->addWidget(cbFont, 1);
    Content->addLayout(row);
}

QString Tfonts::Execute(const QString &current)
{
    cbFont->Fill(current);
    return ExecuteWithOwnerFont() ? cbFont->currentText() : QString();
}
