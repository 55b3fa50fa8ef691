/*
 * Asks for a number of copies and keeps it between 0 and the given maximum. Execute sets the range
 * and texts, has Arrange lay out the controls around them, and runs the dialog; OK goes through
 * Confirm, which decides whether it may close. The spin box cuts down typed numbers that are too
 * large, so Confirm has only zero left to deal with.
 */
#include "generator-ui/sensors/GetReps.h"

#include "platform/MessageBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// A typed count above the maximum becomes the maximum at once instead of being refused.
class TRepsSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

    // Rewrites the text before the base class judges it: with a maximum of 4, typing 12 turns into
    // "4" with the cursor after it. Text that is not a number goes to the base class unchanged.
    QValidator::State validate(QString &input, int &position) const override
    {
        bool number = false;
        const qlonglong typed = input.toLongLong(&number);
        if (number && typed > maximum()) {
            input = QString::number(maximum());
            position = int(input.size());
        }
        return QSpinBox::validate(input, position);
    }
};

} // namespace

TGetReps::TGetReps(QWidget *parent)
    : TOKBottomDlg(parent)
    , Prompt(new QLabel(this))
    , Assist(new QLabel(this))
    , SpinEdit(new TRepsSpinBox(this))
    , BtnHelp(new QPushButton(QStringLiteral("&Help"), this))
{
    setObjectName(QStringLiteral("GetReps"));
    setProperty("HelpContext", helpContext);
    Prompt->setObjectName(QStringLiteral("Prompt"));
    Assist->setObjectName(QStringLiteral("Assist"));
    SpinEdit->setObjectName(QStringLiteral("SpinEdit"));
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnHelp->setFixedSize(OKBtn->size());
    // OK checks the count before it closes.
    OKBtn->disconnect();
    connect(OKBtn, &QPushButton::clicked, this, &TGetReps::Confirm);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { HelpShowContext(helpContext); });
}

int TGetReps::Execute(int kind, const QString &name, int maximum, int initial, bool roomKnown)
{
    if (kind != Sensors && kind != Outputs)
        return 0;
    // The range comes before the value, since setValue clamps to the range in force. A negative
    // maximum counts as 0.
    SpinEdit->setRange(0, std::max(0, maximum));
    SpinEdit->setValue(initial);
    if (kind == Sensors) {
        setWindowTitle(QStringLiteral("Multiple Sensors"));
        Prompt->setText(QStringLiteral("How many %1 sensors do you want to add?").arg(name));
        Assist->setText(roomKnown
                ? QStringLiteral("(There is room for %1 adjacent sensors.)").arg(maximum)
                : QString());
    } else {
        setWindowTitle(QStringLiteral("Multiple Outputs"));
        Prompt->setText(QStringLiteral("How many %1 outputs do you want to add?").arg(name));
        Assist->clear();
    }
    if (parentWidget())
        setFont(parentWidget()->font());
    Arrange();
    SpinEdit->selectAll();
    SpinEdit->setFocus();
    return exec() == 1 ? SpinEdit->value() : 0;
}

// Places everything from the current text sizes, so it must run after the texts and the font are
// set. QRect's right() and bottom() name the last pixel inside, hence each + 1 to reach the edge.
void TGetReps::Arrange()
{
    for (QLabel *label : {Prompt, Assist})
        label->adjustSize();
    SpinEdit->adjustSize();
    const int top = 20;
    Prompt->move(20, top + (SpinEdit->height() - Prompt->height()) / 2);
    SpinEdit->move(Prompt->geometry().right() + 1 + gap, top);
    Assist->move(20, SpinEdit->geometry().bottom() + 1 + 10);
    // Wide enough for the longer of the two rows with its margin, and at least 300.
    const int width = std::max(
        {SpinEdit->geometry().right() + 1 + 30, Assist->geometry().right() + 1 + 20, 300});
    Bevel1->setGeometry(gap, gap, width - 2 * gap, Assist->geometry().bottom() + 1 + 15 - gap);
    const int buttonsTop = Bevel1->geometry().bottom() + 1 + 8;
    // The buttons are placed from the right edge leftwards, each relative to the one before, so
    // this order matters.
    BtnHelp->move(width - gap - BtnHelp->width(), buttonsTop);
    CancelBtn->move(BtnHelp->x() - gap - CancelBtn->width(), buttonsTop);
    OKBtn->move(CancelBtn->x() - gap - OKBtn->width(), buttonsTop);
    setFixedSize(width, buttonsTop + OKBtn->height() + 8);
}

void TGetReps::Confirm()
{
    // Zero is accepted only when the maximum is 0, where no other value can be entered; otherwise
    // the user is told the range and the dialog stays open.
    if (SpinEdit->maximum() == 0 || SpinEdit->value() != 0) {
        done(1);
        return;
    }
    TMessageBox::information(this, windowTitle(),
        QStringLiteral("Enter a value between 1 and %1").arg(SpinEdit->maximum()));
    SpinEdit->setFocus();
}
