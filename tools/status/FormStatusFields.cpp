/*
 * Lists the fields of a status table for multiple selection and reports the chosen names to the
 * table viewer. The viewer disables itself, calls Populate and then shows this window; OK gathers
 * the selection, passes it on and closes. However the window goes away, its hide handler enables
 * the viewer again, so a cancelled choice does not leave it locked.
 */
#include "tools/status/FormStatusFields.h"

#include "controls/StringLoader.h"
#include "tools/status/FormStatusTable.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFormStatusFields::TFormStatusFields(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormStatusFields"));
    setWindowTitle(QStringLiteral("Status Fields"));
    lbFields = new QListWidget(this);
    lbFields->setObjectName(QStringLiteral("lbFields"));
    lbFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbFields->setProperty("HelpContext", 410);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setProperty("HelpContext", 411);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setProperty("HelpContext", 412);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbFields, 1);
    layout->addLayout(buttons);
    resize(215, 359);
    connect(ok, &QPushButton::clicked, this, &TFormStatusFields::OK);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto *selectAll = new QShortcut(QKeySequence::SelectAll, lbFields);
    connect(selectAll, &QShortcut::activated, lbFields, &QListWidget::selectAll);
    fillForm(this);
}

void TFormStatusFields::Populate(const QString &allFields, const QStringList &shown)
{
    lbFields->clear();
    selectedIndex = -1;
    // Names are matched against shown with exact case. The row of the first match is kept so that
    // a long list opens scrolled to it; without a match the index stays -1 and no scrolling is
    // done.
    for (const QString &name : allFields.split(QLatin1String("\r\n"), Qt::SkipEmptyParts)) {
        if (name.compare(QLatin1String("FileMark"), Qt::CaseInsensitive) == 0)
            continue;
        auto *item = new QListWidgetItem(name, lbFields);
        if (shown.contains(name)) {
            item->setSelected(true);
            if (selectedIndex < 0)
                selectedIndex = lbFields->row(item);
        }
    }
    if (selectedIndex >= 0)
        lbFields->scrollToItem(lbFields->item(selectedIndex));
    lbFields->setFocus();
}

// Walks the rows instead of asking for the selection, so the names come out in list order whatever
// order the user clicked them in. An empty selection is handed over too; the viewer then keeps its
// rows.
void TFormStatusFields::OK()
{
    fieldList.clear();
    for (int i = 0; i < lbFields->count(); ++i)
        if (lbFields->item(i)->isSelected())
            fieldList.append(lbFields->item(i)->text());
    if (FFormStatusTable)
        FFormStatusTable->FieldsChosen(fieldList);
    close();
}

void TFormStatusFields::hideEvent(QHideEvent *event)
{
    if (FFormStatusTable)
        FFormStatusTable->setEnabled(true);
    TVmrForm::hideEvent(event);
}
