/*
 * Builds the windows in which the user picks run, restart or stop options, and turns the ticks
 * into values that the caller reads once the window has closed. Execute fills a window through
 * prepare and then shows it; the stop window is filled with SetFileName and shown by the caller.
 * The choice is worked out in accept, before the base class closes the window, so the results
 * count only after an accepted dialog. The mapping from ticks to action sits in the actionFor
 * functions, which depend on their arguments alone.
 */
#include "tools/filecontrol/RunOptionForms.h"

#include "tools/NamedWidgets.h"

#include "controls/StringLoader.h"
#include "messaging/wire/TessaroDevice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Used by both the run options and the restart window.
constexpr int RunOptionsHelp = 261;
constexpr int StopOptionsHelp = 262;

// The label is created without a parent; the layout it is added to hands it to the window, which
// then owns it.
QLabel *centredLabel(const char *name)
{
    auto *label = named(new QLabel, name);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// OK (default), Cancel and Help in a row at the bottom of the window.
QHBoxLayout *buttonRow(
    TVmrForm *form, QPushButton *&ok, QPushButton *&cancel, QPushButton *&help, int helpContext)
{
    ok = named(new QPushButton(QStringLiteral("OK")), "BtnOK");
    cancel = named(new QPushButton(QStringLiteral("Cancel")), "BtnCancel");
    help = named(new QPushButton(QStringLiteral("&Help")), "BtnHelp");
    ok->setDefault(true);
    // accept is virtual, so the connection to QDialog::accept still runs the form's own override,
    // where the choice is stored.
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    // Form and help number are captured by value, because the lambda runs long after this function
    // has returned.
    QObject::connect(help, &QPushButton::clicked, form,
        [form, helpContext] { form->HelpShowContext(helpContext); });
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    return row;
}

// Must be called at the end of a constructor: the form needs its layout by then, as form->layout()
// is null before. SetFixedSize ties the window to the size its contents ask for, so the user
// cannot resize it.
void fixDialog(TVmrForm *form)
{
    form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint);
    form->layout()->setSizeConstraint(QLayout::SetFixedSize);
    fillForm(form);
}

QString runOptionsText(const char *key, const char *text)
{
    return getStr(QLatin1String(key), QStringLiteral("RunOptionsForm"), QLatin1String(text));
}

} // namespace

TFormRunOptions::TFormRunOptions(QWidget *parent)
    : TVmrForm(parent)
    , lblFileName(centredLabel("lblFileName"))
    , cbRunNow(named(new QCheckBox(QStringLiteral("Run Now")), "cbRunNow"))
    , rbKeepData(
          named(new QRadioButton(QStringLiteral("Do not erase the card data files")), "rbKeepData"))
    , rbEraseData(named(
          new QRadioButton(QStringLiteral("Erase all card data files created by:")), "rbEraseData"))
    , lblCurrentProgram(named(new QLabel, "lblCurrentProgram"))
    , cbRunOnPowerUp(named(new QCheckBox(QStringLiteral("Run On Power-up")), "cbRunOnPowerUp"))
{
    setObjectName(QStringLiteral("RunOptionsForm"));
    setWindowTitle(QStringLiteral("Select Run Options"));
    // Set once here and not again in prepare, so a window that is shown repeatedly keeps the last
    // card choice.
    rbKeepData->setChecked(true);
    auto *group = named(new QGroupBox, "gbRunNow");
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(cbRunNow);
    auto *card = new QVBoxLayout;
    card->setContentsMargins(20, 0, 0, 0);
    card->addWidget(rbKeepData);
    card->addWidget(rbEraseData);
    lblCurrentProgram->setContentsMargins(20, 0, 0, 0);
    card->addWidget(lblCurrentProgram);
    choices->addLayout(card);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFileName);
    layout->addWidget(group);
    layout->addWidget(cbRunOnPowerUp);
    layout->addLayout(buttonRow(this, BtnOK, BtnCancel, BtnHelp, RunOptionsHelp));
    connect(cbRunNow, &QCheckBox::toggled, this, &TFormRunOptions::runNowToggled);
    // Picking a card option also ticks Run Now. The connection uses clicked, which setChecked does
    // not emit, so a selection made by code does not tick the box.
    for (QRadioButton *choice : {rbKeepData, rbEraseData})
        connect(choice, &QRadioButton::clicked, cbRunNow, [this] { cbRunNow->setChecked(true); });
    fixDialog(this);
}

void TFormRunOptions::prepare(const QString &fileName, const QString &currentProgram, bool runNow,
    bool runOnPowerUp, bool cardOptions, bool newProgram, int deviceType)
{
    // Stored before the boxes are set, because setChecked on Run Now may call runNowToggled, which
    // reads it.
    this->cardOptions = cardOptions;
    FFileName = fileName;
    lblFileName->setText(fileName);
    cbRunOnPowerUp->setChecked(runOnPowerUp);
    FRunOnPowerUp = runOnPowerUp;
    // For these types erasing covers all card files, so no program is named as their creator.
    if (deviceType == ldiQL85 || deviceType == ldiQL95X) {
        lblCurrentProgram->clear();
        rbEraseData->setText(runOptionsText("ALLFILES", "Erase all card data files"));
    } else {
        rbEraseData->setText(
            runOptionsText("PROGRAMFILES", "Erase all card data files created by:"));
        lblCurrentProgram->setText(currentProgram);
    }
    // A new program starts with Run Now ticked and free to change. For a file already on the
    // device, the box shows whether it is running and is locked if it is. The card options then
    // start disabled and become available through runNowToggled when the user ticks Run Now.
    bool cardChoice;
    if (newProgram) {
        cbRunNow->setChecked(true);
        cbRunNow->setEnabled(true);
        cardChoice = true;
    } else {
        cbRunNow->setChecked(runNow);
        cbRunNow->setEnabled(!runNow);
        cardChoice = cbRunNow->isEnabled() && cbRunNow->isChecked() && !currentProgram.isEmpty();
    }
    const bool offered = cardOptions && cardChoice;
    rbKeepData->setEnabled(offered);
    rbEraseData->setEnabled(offered);
    lblCurrentProgram->setEnabled(offered);
}

int TFormRunOptions::Execute(const QString &fileName, const QString &currentProgram, bool runNow,
    bool runOnPowerUp, bool cardOptions, bool newProgram, int deviceType)
{
    prepare(fileName, currentProgram, runNow, runOnPowerUp, cardOptions, newProgram, deviceType);
    return exec();
}

void TFormRunOptions::runNowToggled()
{
    const bool offered = cbRunNow->isChecked() && cardOptions;
    rbKeepData->setEnabled(offered);
    rbEraseData->setEnabled(offered);
    lblCurrentProgram->setEnabled(offered);
}

// Erasing counts only while the card choice is enabled, so an old selection in a greyed button has
// no effect. Run Now, power-up and erase together give raRunAlwaysEraseCard; with the card choice
// disabled, the same ticks give raRunAlways.
int TFormRunOptions::actionFor(bool cardChoiceEnabled, bool powerUp, bool runNow, bool erase)
{
    const bool eraseCard = cardChoiceEnabled && erase;
    if (!runNow)
        return powerUp ? raPowerUpOnly : raNone;
    if (powerUp)
        return eraseCard ? raRunAlwaysEraseCard : raRunAlways;
    return eraseCard ? raRunNowEraseCard : raRunNow;
}

// The group selects the set of texts, so the file control window can ask for the wording under its
// own name. Actions that start no program give an empty string, which callers take to mean that no
// confirmation is needed.
QString TFormRunOptions::warningFor(int action, const QString &group)
{
    const auto lookUp = [&group](const char *key, const char *text) {
        return getStr(QLatin1String(key), group, QLatin1String(text));
    };
    switch (action) {
    case raRunAlways:
    case raRunNow:
        return lookUp("LOOSEDATA2",
            "All internal data for this datalogger will be erased\r      Are you sure that you "
            "wish to proceed?");
    case raRunAlwaysEraseCard:
    case raRunNowEraseCard:
        return lookUp("LOOSEDARDNDATA2",
            "All internal data and card data files for this datalogger will be erased.\r        "
            "            Are you sure that you wish to proceed?");
    default:
        return QString();
    }
}

void TFormRunOptions::accept()
{
    FRunOnPowerUp = cbRunOnPowerUp->isChecked();
    // A ticked but disabled Run Now marks a program that is already running; it must not count as
    // a request to start it again.
    FAction = actionFor(rbEraseData->isEnabled(), FRunOnPowerUp,
        cbRunNow->isChecked() && cbRunNow->isEnabled(), rbEraseData->isChecked());
    FMsgStr = warningFor(FAction);
    TVmrForm::accept();
}

TFormRestartOptions::TFormRestartOptions(QWidget *parent)
    : TVmrForm(parent)
    , lblProgram(centredLabel("lblProgram"))
    , cbRestart(named(new QCheckBox(QStringLiteral("Restart Program")), "cbRestart"))
    , rbKeepData(named(new QRadioButton(QStringLiteral("Do not erase data files")), "rbKeepData"))
    , rbEraseData(named(new QRadioButton(QStringLiteral("Erase data files")), "rbEraseData"))
    , cbRunOnPowerUp(named(new QCheckBox(QStringLiteral("Run On Power-up")), "cbRunOnPowerUp"))
{
    setObjectName(QStringLiteral("RestartOptionsForm"));
    setWindowTitle(QStringLiteral("Select Run Options"));
    rbKeepData->setChecked(true);
    auto *group = named(new QGroupBox, "rgErase");
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(rbKeepData);
    choices->addWidget(rbEraseData);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblProgram);
    layout->addWidget(cbRestart);
    layout->addWidget(group);
    layout->addWidget(cbRunOnPowerUp);
    layout->addLayout(buttonRow(this, BtnOK, BtnCancel, BtnHelp, RunOptionsHelp));
    connect(cbRestart, &QCheckBox::toggled, this, &TFormRestartOptions::restartToggled);
    // As in the run options window, picking what to do with the data files implies the restart.
    for (QRadioButton *choice : {rbKeepData, rbEraseData})
        connect(choice, &QRadioButton::clicked, cbRestart, [this] { cbRestart->setChecked(true); });
    fixDialog(this);
}

void TFormRestartOptions::prepare(const QString &programName, bool runOnPowerUp)
{
    lblProgram->setText(programName);
    FProgramName = programName;
    cbRunOnPowerUp->setChecked(runOnPowerUp);
    cbRestart->setChecked(false);
    // Called directly because toggled is emitted only on a change: if the box was already
    // unticked, the line above triggers nothing and the buttons would keep their former state.
    restartToggled();
}

int TFormRestartOptions::Execute(const QString &programName, bool runOnPowerUp)
{
    prepare(programName, runOnPowerUp);
    return exec();
}

void TFormRestartOptions::restartToggled()
{
    rbKeepData->setEnabled(cbRestart->isChecked());
    rbEraseData->setEnabled(cbRestart->isChecked());
}

// keepName reports whether the action applies to the named program. A restart that keeps the data,
// without power-up, gives raRestart and no name. With neither restart nor power-up, the result is
// raPowerUpOnly without a name, which clears the power-up setting. The erase choice is ignored
// unless a restart is wanted.
int TFormRestartOptions::actionFor(bool restart, bool erase, bool powerUp, bool &keepName)
{
    keepName = powerUp || (restart && erase);
    if (!restart)
        return raPowerUpOnly;
    if (!erase)
        return raRestart;
    return powerUp ? raRunAlwaysEraseCard : raRunNowEraseCard;
}

void TFormRestartOptions::accept()
{
    eraseFiles = rbEraseData->isChecked();
    FRunOnStart = cbRunOnPowerUp->isChecked();
    FRunNow = cbRestart->isChecked();
    bool keepName = true;
    FAction = actionFor(FRunNow, eraseFiles, FRunOnStart, keepName);
    // The caller sends ProgramName as it stands, so an empty name is part of the result. The next
    // prepare fills it again.
    if (!keepName)
        FProgramName.clear();
    TVmrForm::accept();
}

TFormStopOptions::TFormStopOptions(QWidget *parent)
    : TVmrForm(parent)
    , lblProgram(centredLabel("lblProgram"))
    , rbStop(named(new QRadioButton(QStringLiteral(
                       "Stop the program (Run options unchanged. Do not erase data files.)")),
          "rbStop"))
    , rbClear(named(new QRadioButton(QStringLiteral(
                        "Clear the program (Run options cleared. Erase data files on card.)")),
          "rbClear"))
{
    setObjectName(QStringLiteral("StopOptionsForm"));
    setWindowTitle(QStringLiteral("Stop Options"));
    // Only the first showing is sure to start with this choice; later ones keep what was selected
    // last.
    rbStop->setChecked(true);
    auto *group = named(new QGroupBox(QStringLiteral("Stop Options")), "rgStopOptions");
    auto *choices = new QVBoxLayout(group);
    choices->addWidget(rbStop);
    choices->addWidget(rbClear);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblProgram);
    layout->addWidget(group);
    layout->addLayout(buttonRow(this, BtnOK, BtnCancel, BtnHelp, StopOptionsHelp));
    fixDialog(this);
}

// Takes the place of prepare for this window and has to be called before each exec, or the name
// shown is the former one.
void TFormStopOptions::SetFileName(const QString &name)
{
    FFileName = name;
    lblProgram->setText(name);
}

void TFormStopOptions::accept()
{
    // Erasing goes with clearing the program; the caller reads this flag to decide between a stop
    // that clears and a pause.
    FEraseFiles = rbClear->isChecked();
    TVmrForm::accept();
}
