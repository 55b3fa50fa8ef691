/*
 * Builds two modal dialog shells that differ in size and in where their buttons sit. The base
 * constructor creates, sizes and wires both buttons; each derived constructor hands its client
 * size up and then moves the buttons into place. Centring waits for the show event, so a size that
 * a further derived dialog sets in its own constructor still counts.
 */
#include "generator-ui/dialogs/OKBottomDlg.h"

#include "generator-ui/dialogs/ButtonSize.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TOKDlgBase::TOKDlgBase(const QSize &clientSize, QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
    , CancelBtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OKBtn->setFixedSize(buttonSize);
    CancelBtn->setFixedSize(buttonSize);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, &TOKDlgBase::reject);
    setModal(true);
    setFixedSize(clientSize);
}

void TOKDlgBase::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    TVmrForm::showEvent(event);
}

TOKBottomDlg::TOKBottomDlg(QWidget *parent)
    : TOKDlgBase(QSize(313, 214), parent)
    , Bevel1(new QFrame(this))
{
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 297, 161);
    // QRect::bottom() is one less than the true lower edge, hence the 1: 168 + 1 + 10 puts the
    // buttons at 179.
    const int top = Bevel1->geometry().bottom() + 1 + 10;
    OKBtn->move(79, top);
    CancelBtn->move(159, top);
}

TOKRightDlg::TOKRightDlg(QWidget *parent)
    : TOKDlgBase(QSize(384, 179), parent)
{
    OKBtn->move(300, 8);
    CancelBtn->move(300, 38);
}
