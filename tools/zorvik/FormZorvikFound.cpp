#include "tools/zorvik/FormZorvikFound.h"

#include "controls/StringLoader.h"
#include "tools/NamedWidgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFormZorvikFound::TFormZorvikFound(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZorvikFound"));
    setWindowTitle(QStringLiteral("Communication Failed"));
    Label1
        = named(new QLabel(QStringLiteral("Communication failed with the datalogger.")), "Label1");
    Label2 = named(new QLabel(QStringLiteral(
                       "One or more devices with the following Zorvik addresses have been found "
                       "on the specified communication link.  Select an address and click "
                       "\"Apply Zorvik Address\" to apply the Zorvik address and attempt the "
                       "communication test again.")),
        "Label2");
    Label2->setWordWrap(true);
    // A window's smallest size does not follow a wrapped text's height: keep the width at which
    // the explanation reads well, and the height it needs there.
    Label2->setMinimumWidth(360);
    Label2->setMinimumHeight(Label2->heightForWidth(360));
    cbZorvik = named(new QComboBox, "cbZorvik");
    cbZorvik->setMinimumWidth(120);
    Label3 = namedLabel("Label3", "Zorvik Address:", cbZorvik);
    BtnApply = named(new QPushButton(QStringLiteral("&Apply Zorvik Address")), "BtnApply");
    BtnApply->setDefault(true);
    Button1 = named(new QPushButton(QStringLiteral("Do Not Apply Address")), "Button1");

    auto *address = new QHBoxLayout;
    address->addStretch();
    address->addWidget(Label3);
    address->addWidget(cbZorvik);
    address->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnApply);
    buttons->addWidget(Button1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addStretch();
    layout->addLayout(address);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(406, 184);

    connect(BtnApply, &QPushButton::clicked, this, &TFormZorvikFound::BtnApplyClick);
    connect(Button1, &QPushButton::clicked, this, &TFormZorvikFound::BtnCancelClick);
    fillForm(this);
}

void TFormZorvikFound::showEvent(QShowEvent *event)
{
    ApplyClicked = false;
    QDialog::showEvent(event);
}

void TFormZorvikFound::BtnApplyClick()
{
    ApplyClicked = true;
    accept();
}

void TFormZorvikFound::BtnCancelClick()
{
    reject();
}
