/*
 * Shows the datalogger models in a picture list and hands back the one accepted. Execute loads the
 * models afresh on each call, sorts indexes rather than the models themselves, and lets each row
 * carry its model's index, which leads back to the model after the dialog closes. showEvent fixes
 * the size and centres the dialog on its owner's window just before it appears.
 */
#include "generator-ui/sensors/DeviceChoices.h"

#include "generator-ui/shell/ImageComboBox.h"
#include "model/devices/DeviceModel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

} // namespace

TDeviceChoices::TDeviceChoices(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog)
    , GroupModel(new QGroupBox(QStringLiteral("Datalogger Model"), this))
    , ChoicesComboBox(new TImageComboBox(GroupModel))
    , BtnOK(new QPushButton(QStringLiteral("OK"), this))
    , BtnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , BtnHelp(new QPushButton(QStringLiteral("Help"), this))
{
    setObjectName(QStringLiteral("DeviceChoices"));
    setWindowTitle(QStringLiteral("Select Datalogger Model"));
    setProperty("HelpContext", helpContext);
    setModal(true);
    ChoicesComboBox->setObjectName(QStringLiteral("ChoicesComboBox"));
    ChoicesComboBox->setMinimumWidth(260);
    auto *group = new QVBoxLayout(GroupModel);
    group->addWidget(ChoicesComboBox);
    BtnOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {BtnOK, BtnCancel, BtnHelp}) {
        button->setFixedSize(75, 25);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupModel);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // A dialog keeps its size: a window that may be resized gets the window manager's grip bar
    // along its bottom edge, a stray line under the buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { HelpShowContext(helpContext); });
}

int TDeviceChoices::Execute(const QString &lastModel, TChoice &choice)
{
    // Emptied first, so that a cancelled dialog cannot leave an earlier choice with the caller.
    choice = {};
    TDeviceModel models(TDeviceModel::Dataloggers);
    ChoicesComboBox->clear();
    ChoicesComboBox->SetImages(models.Images, TDeviceModel::imageSize);
    QList<int> order(models.Names.size());
    std::iota(order.begin(), order.end(), 0);
    // Only the indexes are sorted; models keeps its own order. With the display names "B" and "a",
    // order becomes {1, 0}. Equal names keep the order they have in models.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return models.DisplayNames[a].compare(models.DisplayNames[b], Qt::CaseInsensitive) < 0;
    });
    int selected = 0;
    for (const int model : std::as_const(order)) {
        // The count before the item is added is the row it will get. If several rows match
        // lastModel, the last one is selected; if none does, row 0 stays selected.
        if (models.DisplayNames[model].compare(lastModel, Qt::CaseInsensitive) == 0)
            selected = ChoicesComboBox->count();
        ChoicesComboBox->AddItem(models.DisplayNames[model], model, model);
    }
    ChoicesComboBox->setCurrentIndex(order.isEmpty() ? -1 : selected);
    if (parentWidget())
        setFont(parentWidget()->font());
    const bool chosen = exec() == QDialog::Accepted && ChoicesComboBox->currentIndex() >= 0;
    if (chosen) {
        // The row number would pick the wrong model after sorting, so the index stored with the
        // row is used. It has to be read before the list is cleared below.
        models.Select(ChoicesComboBox->currentData().toInt());
        choice = {models.CurrentName, models.CurrentFile, models.CurrentDisplayName};
    }
    ChoicesComboBox->clear();
    return chosen ? 0 : -1;
}

void TDeviceChoices::showEvent(QShowEvent *event)
{
    // The size must be settled before centring, because frameGeometry is measured from it. Without
    // a parent the position is left alone.
    adjustSize();
    if (QWidget *owner = parentWidget()) {
        QRect placed = frameGeometry();
        placed.moveCenter(owner->window()->frameGeometry().center());
        move(placed.topLeft());
    }
    TVmrForm::showEvent(event);
}
