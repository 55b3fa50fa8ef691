/*
 * Takes keypad codes in two dialogs, copying them from the request into the fields and back only
 * after OK. In the three-level dialog each text change runs QState, which clears and locks the
 * levels above a zero code, and OK goes through FormCloseQuery, which can keep the dialog open.
 * The one-code dialog has no such rules and only turns an unreadable code into "0000".
 */
#include "generator-ui/dialogs/SecurityDialogs.h"

#include "generator-ui/dialogs/IntegerValidator.h"
#include "model/program/ProgramSettings.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// A code that is no number counts as 0.
int codeValue(const QLineEdit *field)
{
    return field->text().trimmed().toInt();
}

// Tells an entered 0 from text that is no number, which codeValue cannot, as it gives 0 for both.
bool isNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

QLineEdit *codeField(QWidget *parent, QValidator *validator)
{
    auto *field = new QLineEdit(parent);
    field->setMaxLength(4);
    field->setValidator(validator);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    return field;
}

} // namespace

TPSQL7::TPSQL7(QWidget *parent)
    : TButtonDialog(
        QStringLiteral("PSQL7"), QStringLiteral("QL7 Program Security"), helpContext, parent)
{
    auto *levels = new QGridLayout;
    auto *digits
        = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    // Each level takes three grid rows: the second one starts at row 3, with its texts in rows 3,
    // 4 and 5.
    for (int level = 0; level < 3; ++level) {
        auto *label = new QLabel(QStringLiteral("Level %1:").arg(level + 1), this);
        Codes[level] = codeField(this, digits);
        Codes[level]->setObjectName(QStringLiteral("Code%1").arg(level + 1));
        levels->addWidget(label, level * 3, 0);
        levels->addWidget(Codes[level], level * 3, 1);
        for (int line = 0; line < 3; ++line) {
            LevelLines[level][line] = new QLabel(this);
            levels->addWidget(LevelLines[level][line], level * 3 + line, 2);
        }
        connect(Codes[level], &QLineEdit::textChanged, this, &TPSQL7::QState);
    }
    levels->setColumnStretch(2, 1);
    Content->addLayout(levels);
    for (const char *note :
        {"Level 2 will not accept keystrokes until level 1 has a non-zero value.",
            "Level 3 will not accept keystrokes until level 2 has a non-zero value."})
        Content->addWidget(new QLabel(QLatin1String(note), this));
    // The direct way from OK to accept has to go, or the dialog would close whatever
    // FormCloseQuery says.
    disconnect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(OKBtn, &QPushButton::clicked, this, &TPSQL7::OKBtnClick);
}

bool TPSQL7::Execute(TSecurityRequest &request)
{
    setWindowTitle(request.caption);
    // Levels must be filled from the lowest up: each changed text runs QState, which would turn a
    // higher code into "0000" while the one below it is still 0.
    for (int level = 0; level < 3; ++level) {
        for (int line = 0; line < 3; ++line) {
            LevelLines[level][line]->setText(request.levelLines[level][line]);
            LevelLines[level][line]->setVisible(line < 2 || level == 2 || request.extraLines);
        }
        Codes[level]->setText(request.codes[level]);
    }
    // A text equal to the old one sends no change signal, so the locks are set here in any case.
    QState();
    if (!ExecuteWithOwnerFont())
        return false;
    for (int level = 0; level < 3; ++level)
        request.codes[level] = Codes[level]->text();
    return true;
}

void TPSQL7::QState()
{
    // Setting a field's text changes it again.
    if (m_settingState)
        return;
    m_settingState = true;
    // Everything is unlocked first and then locked again as needed. With 0, 1234 and 5678 both
    // higher codes become "0000"; with 1234, 0 and 5678 only the third does.
    for (QLineEdit *field : Codes)
        field->setEnabled(true);
    const bool noFirst = codeValue(Codes[0]) == 0;
    if (noFirst) {
        Codes[1]->setText(QStringLiteral("0000"));
        Codes[1]->setEnabled(false);
    }
    if (noFirst || codeValue(Codes[1]) == 0) {
        Codes[2]->setText(QStringLiteral("0000"));
        Codes[2]->setEnabled(false);
    }
    m_settingState = false;
}

bool TPSQL7::FormCloseQuery()
{
    for (QLineEdit *field : Codes) {
        if (!isNumber(field->text()))
            field->setText(QStringLiteral("0000"));
    }
    const int codes[] = {codeValue(Codes[0]), codeValue(Codes[1]), codeValue(Codes[2])};
    // Two zeros would fail the comparison below, so this case is let through first. Codes compare
    // as numbers: 1111, 2222, 0 passes, while 1, 0001, 0 does not.
    if (codes[1] == 0 && codes[2] == 0)
        return true;
    return codes[0] != codes[1] && codes[0] != codes[2] && codes[1] != codes[2];
}

void TPSQL7::OKBtnClick()
{
    if (FormCloseQuery())
        accept();
}

TPSQL3::TPSQL3(QWidget *parent)
    : TButtonDialog(
        QStringLiteral("PSQL3"), QStringLiteral("QL3 Program Security"), helpContext, parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Security Code"), this));
    Code = codeField(this, new TIntegerValidator(0, 9999, this));
    Code->setObjectName(QStringLiteral("Code"));
    row->addWidget(Code);
    row->addStretch(1);
    Content->addLayout(row);
}

bool TPSQL3::Execute(TSecurityRequest &request)
{
    setWindowTitle(request.caption);
    Code->setText(request.codes[2]);
    const bool ok = ExecuteWithOwnerFont();
    // An empty field becomes "0000" even after Cancel, but the request takes the text only after
    // OK.
    if (!isNumber(Code->text()))
        Code->setText(QStringLiteral("0000"));
    if (ok)
        request.codes[2] = Code->text();
    return ok;
}
