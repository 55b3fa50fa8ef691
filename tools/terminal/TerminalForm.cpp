#include "tools/terminal/TerminalForm.h"

#include "controls/StringLoader.h"
#include "controls/VmrBaudRatePicker.h"
#include "tools/ScreenFit.h"
#include "tools/terminal/Emulator.h"
#include "tools/terminal/TerminalEmulatorMemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString TerminalGroup = QStringLiteral("TerminalEmulatorDialog");
constexpr int TerminalHelpContext = 40;

QString terminalText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), TerminalGroup, QString::fromLatin1(def));
}

} // namespace

TTerminalForm::TTerminalForm(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , Emulator(new TEmulator(this))
{
    setObjectName(QStringLiteral("TerminalEmulatorDialog"));
    setWindowTitle(QStringLiteral("Terminal Emulator"));
    setProperty("HelpContext", TerminalHelpContext);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    QMenu *edit = MainMenu->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    QAction *copy = edit->addAction(QStringLiteral("Copy"), this, &TTerminalForm::Copy);
    copy->setObjectName(QStringLiteral("Copy1"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction *paste = edit->addAction(QStringLiteral("Paste"), this, &TTerminalForm::Paste);
    paste->setObjectName(QStringLiteral("Paste1"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ActiveLabel = new QLabel(GroupBox1);
    ActiveLabel->setObjectName(QStringLiteral("ActiveLabel"));
    TerminalMemo = new TTerminalEmulatorMemo(GroupBox1);
    TerminalMemo->setObjectName(QStringLiteral("TerminalMemo"));
    auto *groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->addWidget(ActiveLabel);
    groupLayout->addWidget(TerminalMemo, 1);

    auto *deviceLabel = new QLabel(QStringLiteral("Select Device"), this);
    deviceLabel->setObjectName(QStringLiteral("DeviceLabel"));
    DeviceComboBox = new QComboBox(this);
    DeviceComboBox->setObjectName(QStringLiteral("DeviceComboBox"));
    DeviceComboBox->setEditable(false);
    DeviceComboBox->setMinimumWidth(160);
    auto *rateLabel = new QLabel(QStringLiteral("Baud Rate"), this);
    rateLabel->setObjectName(QStringLiteral("BaudRateLabel"));
    BaudRatePicker = new TVmrBaudRatePicker(this);
    BaudRatePicker->setObjectName(QStringLiteral("BaudRatePicker"));
    AllCapsCheckBox = new QCheckBox(QStringLiteral("All Caps Mode"), this);
    AllCapsCheckBox->setObjectName(QStringLiteral("AllCapsCheckBox"));
    PauseCheckBox = new QCheckBox(QStringLiteral("Pause"), this);
    PauseCheckBox->setObjectName(QStringLiteral("PauseCheckBox"));
    OpenTerminalButton = new QPushButton(QStringLiteral("Open Terminal"), this);
    OpenTerminalButton->setObjectName(QStringLiteral("OpenTerminalButton"));
    ClearButton = new QPushButton(QStringLiteral("Clear"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    for (QPushButton *button : {OpenTerminalButton, ClearButton, HelpButton})
        button->setAutoDefault(false);

    auto *panel = new QGridLayout;
    panel->addWidget(deviceLabel, 0, 0);
    panel->addWidget(DeviceComboBox, 0, 1);
    panel->addWidget(AllCapsCheckBox, 0, 2);
    panel->addWidget(OpenTerminalButton, 0, 3);
    panel->addWidget(rateLabel, 1, 0);
    panel->addWidget(BaudRatePicker, 1, 1);
    panel->addWidget(PauseCheckBox, 1, 2);
    panel->addWidget(ClearButton, 1, 3);
    panel->addWidget(HelpButton, 1, 4);
    panel->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(panel);
    for (QWidget *child : findChildren<QWidget *>())
        child->setProperty("HelpContext", TerminalHelpContext);
    resizeWithinScreen(this, QSize(558, 506));

    TerminalMemo->SetEmulator(Emulator);
    TerminalMemo->SetPortComboBox(DeviceComboBox);
    TerminalMemo->SetBaudRatePicker(BaudRatePicker);
    TerminalMemo->OnEmulationStarted = [this](QObject *) { started(); };
    TerminalMemo->OnEmulationFailed = [this](QObject *, quint32) { stop(); };
    TerminalMemo->OnEmulationStopped = [this](QObject *) { stopped(); };
    TerminalMemo->OnMapChanged = [this](QObject *) { mapChanged(); };
    connect(OpenTerminalButton, &QPushButton::clicked, this, &TTerminalForm::OpenTerminalClick);
    connect(ClearButton, &QPushButton::clicked, this, &TTerminalForm::ClearClick);
    connect(AllCapsCheckBox, &QCheckBox::clicked, this, &TTerminalForm::AllCapsClick);
    connect(PauseCheckBox, &QCheckBox::clicked, this, &TTerminalForm::PauseClick);
    connect(
        HelpButton, &QPushButton::clicked, this, [this] { HelpShowContext(TerminalHelpContext); });
    fillForm(this);

    AllCapsCheckBox->setChecked(true);
    TerminalMemo->SetUpperCase(true);
    TerminalMemo->setEnabled(false);
    setActiveLabel(false);
}

void TTerminalForm::setActiveLabel(bool active)
{
    ActiveLabel->setText(active ? terminalText("STR_ACTIVE", "Active")
                                : terminalText("STR_NOTACTIVE", "Not Active"));
    ActiveLabel->setStyleSheet(active ? QStringLiteral("color: green; font-weight: bold")
                                      : QStringLiteral("color: red; font-weight: bold"));
}

void TTerminalForm::OpenTerminalClick()
{
    if (FEmulatorActive) {
        stop();
        return;
    }
    if (DeviceComboBox->count() == 0)
        return;
    OpenTerminalButton->setEnabled(false);
    TerminalMemo->SetSelectedDevice(DeviceComboBox->currentText());
    TerminalMemo->StartTerminalEmulation();
}

void TTerminalForm::started()
{
    OpenTerminalButton->setEnabled(true);
    OpenTerminalButton->setText(terminalText("STR_CLOSETERMINAL", "Close Terminal"));
    setActiveLabel(true);
    AllCapsCheckBox->setEnabled(true);
    FEmulatorActive = true;
    TerminalMemo->setEnabled(true);
    TerminalMemo->setFocus();
}

void TTerminalForm::stop()
{
    TerminalMemo->StopTerminalEmulation();
    TerminalMemo->setEnabled(false);
    OpenTerminalButton->setEnabled(true);
    OpenTerminalButton->setText(terminalText("STR_OPENTERMINAL", "Open Terminal"));
    setActiveLabel(false);
    FEmulatorActive = false;
}

void TTerminalForm::stopped()
{
    OpenTerminalButton->setEnabled(true);
    OpenTerminalButton->setText(terminalText("STR_OPENTERMINAL", "Open Terminal"));
    setActiveLabel(false);
    FEmulatorActive = false;
    TerminalMemo->setEnabled(false);
    AllCapsCheckBox->setEnabled(false);
}

void TTerminalForm::mapChanged()
{
    const QString selected = TerminalMemo->SelectedDevice();
    if (DeviceComboBox->currentText().compare(selected, Qt::CaseInsensitive) == 0)
        return;
    const int index = DeviceComboBox->findText(selected, Qt::MatchFixedString);
    if (index >= 0) {
        DeviceComboBox->setCurrentIndex(index);
    } else {
        TerminalMemo->SetSelectedDevice(QString());
        DeviceComboBox->setCurrentIndex(-1);
    }
}

void TTerminalForm::AllCapsClick()
{
    TerminalMemo->SetUpperCase(AllCapsCheckBox->isChecked());
    if (FEmulatorActive)
        TerminalMemo->setFocus();
}

void TTerminalForm::ClearClick()
{
    TerminalMemo->clear();
    if (TerminalMemo->isEnabled())
        TerminalMemo->setFocus();
}

void TTerminalForm::PauseClick()
{
    if (PauseCheckBox->isChecked()) {
        TerminalMemo->setReadOnly(true);
        return;
    }
    TerminalMemo->ShowLoggedData();
    ClearButton->setEnabled(true);
    OpenTerminalButton->setEnabled(true);
    AllCapsCheckBox->setEnabled(true);
    if (TerminalMemo->isEnabled())
        TerminalMemo->setFocus();
    TerminalMemo->viewport()->update();
}

void TTerminalForm::Copy()
{
    TerminalMemo->copy();
}

void TTerminalForm::Paste()
{
    TerminalMemo->SendData(
        QApplication::clipboard()->text().replace(QLatin1String("\r\n"), QLatin1String("\r")));
}

void TTerminalForm::showEvent(QShowEvent *event)
{
    OpenTerminalButton->setEnabled(true);
    TVmrForm::showEvent(event);
}

void TTerminalForm::hideEvent(QHideEvent *event)
{
    if (FEmulatorActive)
        stop();
    TVmrForm::hideEvent(event);
}
