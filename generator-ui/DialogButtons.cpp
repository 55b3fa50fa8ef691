/*
 * Adds a right-aligned OK, Cancel and Help row to a form that brings its own layout, and runs such
 * a form modally. The row has to be in the layout before the form runs, because the form is sized
 * to its content just before it opens.
 */
#include "generator-ui/DialogButtons.h"

#include "controls/VmrForm.h"

#include <QBoxLayout>
#include <QPushButton>

TDialogButtons::TDialogButtons(TVmrForm *form, QBoxLayout *layout, int helpContext)
    : OK(new QPushButton(QStringLiteral("OK"), form))
    , Cancel(new QPushButton(QStringLiteral("Cancel"), form))
    , Help(new QPushButton(QStringLiteral("&Help"), form))
{
    OK->setObjectName(QStringLiteral("OKBtn"));
    Cancel->setObjectName(QStringLiteral("CancelBtn"));
    Help->setObjectName(QStringLiteral("HelpBtn"));
    OK->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *button : {OK, Cancel, Help}) {
        button->setMinimumSize(75, 25);
        row->addWidget(button);
    }
    layout->addLayout(row);
    form->setProperty("HelpContext", helpContext);
    QObject::connect(OK, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, form, &QDialog::reject);
    QObject::connect(Help, &QPushButton::clicked, form,
        [form, helpContext] { form->HelpShowContext(helpContext); });
}

bool ExecuteWithOwnerFont(TVmrForm *form)
{
    // adjustSize measures in the current font, so the owner's font has to be set before it.
    if (QWidget *owner = form->parentWidget())
        form->setFont(owner->font());
    form->adjustSize();
    return form->exec() == QDialog::Accepted;
}
