/*
 * Lets the user pick one of the precompiler names that kzbasic lists and stores the pick. Execute
 * fills the combo box and then runs the dialog modally; the button handlers end it through done,
 * with 1 for OK and 2 for Cancel, and Execute reports true only for 1. The current datalogger is
 * reached through the session singleton and may be null, which both reading and storing allow for.
 */
#include "generator-ui/results/TarbasicCompilers.h"

#include "model/devices/Datalogger.h"
#include "model/generate/Kzbasic.h"
#include "model/scriptapi/KzSession.h"

#include <QComboBox>
#include <QPushButton>

namespace {

} // namespace

TTarbasicCompilers::TTarbasicCompilers(QWidget *parent)
    : TOKRightDlg(parent)
    , HelpBtn(new QPushButton(QStringLiteral("&Help"), this))
    , CompilerListCombo(new QComboBox(this))
{
    setObjectName(QStringLiteral("TarbasicCompilers"));
    setWindowTitle(QStringLiteral("QL1 Compilers"));
    setProperty("HelpContext", helpContext);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(300, 68, 75, 25);
    CompilerListCombo->setObjectName(QStringLiteral("CompilerListCombo"));
    CompilerListCombo->setGeometry(16, 16, 260, 24);
    // The buttons close through these, so that OK stores the choice first.
    OKBtn->disconnect(this);
    CancelBtn->disconnect(this);
    connect(OKBtn, &QPushButton::clicked, this, &TTarbasicCompilers::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TTarbasicCompilers::CancelBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TTarbasicCompilers::HelpBtnClick);
}

QString TTarbasicCompilers::GetCompilerPath(const QString &fileName)
{
    return kzbasic::GetCompilerPath(fileName);
}

bool TTarbasicCompilers::Execute()
{
    const QStringList names = kzbasic::CompilerNames();
    CompilerListCombo->clear();
    CompilerListCombo->addItems(names);
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    const qsizetype current
        = datalogger ? names.indexOf(kzbasic::ListedName(datalogger->TarbasicPreComp)) : -1;
    // A missing datalogger and a name that is not listed both give -1 here, and both fall back to
    // the first entry.
    CompilerListCombo->setCurrentIndex(current >= 0 ? int(current) : 0);
    // An empty list leaves OK disabled, so no empty name can be stored through it.
    OKBtn->setEnabled(!names.isEmpty());
    return exec() == 1;
}

void TTarbasicCompilers::OKBtnClick()
{
    const QString chosen = CompilerListCombo->currentText();
    if (TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger)
        datalogger->TarbasicPreComp = chosen;
    // Stored even without a current datalogger.
    kzbasic::SavePrecompilerChoice(chosen);
    done(1);
}

void TTarbasicCompilers::CancelBtnClick()
{
    done(2);
}

void TTarbasicCompilers::HelpBtnClick()
{
    HelpShowContext(helpContext);
}
