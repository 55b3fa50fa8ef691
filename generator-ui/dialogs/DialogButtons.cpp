/*
 * Gives a derived settings dialog its frame: the constructor stacks an empty Content layout above
 * the OK, Cancel and Help row, the derived constructor fills Content, and ExecuteWithOwnerFont
 * runs the result modally. The three buttons are wired here, so a derived class needs no
 * connections for them.
 */
#include "generator-ui/dialogs/DialogButtons.h"

#include <QBoxLayout>
#include <QPushButton>

TButtonDialog::TButtonDialog(
    const QString &name, const QString &title, int helpContext, QWidget *parent)
    : TVmrForm(parent, Qt::Dialog)
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , CancelBtn(new QPushButton(QStringLiteral("Cancel"), this))
    , HelpBtn(new QPushButton(QStringLiteral("&Help"), this))
    , Content(new QVBoxLayout)
{
    setObjectName(name);
    setWindowTitle(title);
    setModal(true);
    setProperty("HelpContext", helpContext);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    OKBtn->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *button : {OKBtn, CancelBtn, HelpBtn}) {
        button->setMinimumSize(75, 25);
        row->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    // Made without a parent, Content becomes owned by the dialog's layout here.
    layout->addLayout(Content);
    layout->addLayout(row);
    // A dialog keeps its size: a window that may be resized gets the window manager's grip bar
    // along its bottom edge, a stray line under the buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this,
        [this, helpContext] { HelpShowContext(helpContext); });
}

bool TButtonDialog::ExecuteWithOwnerFont()
{
    // The font goes first because adjustSize measures the content in it; without a parent the
    // dialog keeps its own.
    if (QWidget *owner = parentWidget())
        setFont(owner->font());
    adjustSize();
    return exec() == QDialog::Accepted;
}
