#include "tools/wizard/FormStationNameChange.h"

#include "controls/StringLoader.h"
#include "tools/NamedWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormStationNameChange::TFormStationNameChange(QWidget *parent)
    : TVmrForm(parent)
{
    setObjectName(QStringLiteral("FormStationNameChange"));
    setWindowTitle(QStringLiteral("FormStationNameChange"));
    auto *layout = new QVBoxLayout(this);
    for (const auto &[name, text] : {std::pair {"LblWarning",
                                         "Warning: If a program that writes to a card is currently "
                                         "running in the datalogger, you must use File Control to "
                                         "stop the program and delete the data files on the card "
                                         "before you rename the station."},
             std::pair {"LblFailing",
                 "Failing to stop the program will result in unusable data "
                 "on the card or the name change to fail."}}) {
        auto *label = named(new QLabel(QLatin1String(text)), name);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    BtnContinue = named(new QPushButton(QStringLiteral("Continue")), "BtnContinue");
    BtnFileControl = named(new QPushButton(QStringLiteral("File Control...")), "BtnFileControl");
    BtnCancel = named(new QPushButton(QStringLiteral("Cancel")), "BtnCancel");
    BtnHelp = named(new QPushButton(QStringLiteral("Help")), "BtnHelp");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {BtnContinue, BtnFileControl, BtnCancel, BtnHelp}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(BtnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnFileControl, &QPushButton::clicked, this, [this] {
        if (OnFileControlClick)
            OnFileControlClick();
    });
    fillForm(this);
    resize(420, 170);
}
