/*
 * Builds the welcome page from labels, a picture and two buttons, and places them by hand without
 * a Qt layout. The constructor sets the texts, loads the picture and sizes the buttons once;
 * Arrange then works out the positions from the present size, and the resize, show and font-change
 * handlers run it again. The buttons carry out nothing themselves but call OnNew and OnOpen, which
 * the owner sets after construction.
 */
#include "generator-ui/shell/Home.h"

#include "model/Kzmisc.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Where the picture and the welcome text begin.

QLabel *wrappedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The button with its hint, shown as a tip and in the main window's status bar.
QPushButton *hintedButton(
    const QString &name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    return button;
}

} // namespace

THome::THome(QWidget *parent)
    : QWidget(parent)
    , ImgLoggers(new QLabel(this))
    , LblWelcome(wrappedLabel(QStringLiteral("LblWelcome"),
          QStringLiteral("Welcome to the Brisklet Programming Wizard.  Brisklet will help you "
                         "generate a datalogger program.  The basic steps are:"),
          this))
    , Lbl1(wrappedLabel(QStringLiteral("Lbl1"), QStringLiteral("1) Create New/Open Program"), this))
    , Lbl2(wrappedLabel(QStringLiteral("Lbl2"), QStringLiteral("2) Select the Sensors"), this))
    , Lbl3(wrappedLabel(QStringLiteral("Lbl3"), QStringLiteral("3) Select the Outputs"), this))
    , Lbl4(wrappedLabel(
          QStringLiteral("Lbl4"), QStringLiteral("4) Finish/Compile the program"), this))
    , LblNew(wrappedLabel(
          QStringLiteral("LblNew"), QStringLiteral("Click New Program to begin."), this))
    , LblOpen(wrappedLabel(QStringLiteral("LblOpen"),
          QStringLiteral("Click Open Program to open an existing Brisklet program."), this))
    , BtnNew(hintedButton(QStringLiteral("BtnNew"), QStringLiteral("New Program"),
          QStringLiteral("Create New Brisklet Program"), this))
    , BtnOpen(hintedButton(QStringLiteral("BtnOpen"), QStringLiteral("Open Program"),
          QStringLiteral("Open Brisklet Program"), this))
{
    setObjectName(QStringLiteral("Home"));
    setProperty("HelpContext", helpContext);
    ImgLoggers->setObjectName(QStringLiteral("ImgLoggers"));
    ImgLoggers->setScaledContents(true);
    // The wizard shows three steps: outputs are chosen with the sensors.
    Lbl3->setText(QStringLiteral("3) Finish/Compile the Program"));
    // Hidden, but Arrange still gives it a place, and that place helps to decide how far down New
    // Program goes.
    Lbl4->hide();
    // Kept at full size because Arrange scales down from it on each run; scaling from the label's
    // last size would never let the picture grow back.
    m_picture.load(Kzmisc::DataFilePath(QStringLiteral("draxton_equip.png")));
    ImgLoggers->setPixmap(m_picture);
    ImgLoggers->resize(m_picture.size());
    // The size hint, raised to at least 100 by 25: a hint of 80 by 30 gives 100 by 30.
    for (QPushButton *button : {BtnNew, BtnOpen})
        button->resize(button->sizeHint().expandedTo(QSize(100, 25)));
    // The handler is looked up at the click, so it may be set later; calling an empty
    // std::function would throw.
    connect(BtnNew, &QPushButton::clicked, this, [this] {
        if (OnNew)
            OnNew();
    });
    connect(BtnOpen, &QPushButton::clicked, this, [this] {
        if (OnOpen)
            OnOpen();
    });
}

void THome::Arrange()
{
    const int width = contentsRect().width();
    const int height = contentsRect().height();
    // At most half the page each way, keeping its proportions: an 800 by 400 picture on a 1000 by
    // 800 page becomes 500 by 250.
    QSize picture = m_picture.size();
    if (picture.width() > width / 2 || picture.height() > height / 2)
        picture.scale(QSize(width / 2, height / 2), Qt::KeepAspectRatio);
    ImgLoggers->setGeometry(QRect(QPoint(margin, margin), picture));
    const int buttonLeft = ImgLoggers->x() + (picture.width() - BtnNew->width()) / 2;

    // QRect::right() is the last pixel inside, hence the 1 before the gap of 8. A picture 500 wide
    // at 16 has its right at 515, so the text starts at 524.
    const int welcomeLeft = ImgLoggers->geometry().right() + 1 + 8;
    const int welcomeWidth = std::min(width - welcomeLeft - 16, 300);
    LblWelcome->setGeometry(
        welcomeLeft, margin, welcomeWidth, LblWelcome->heightForWidth(welcomeWidth));

    const int stepsLeft = welcomeLeft + 40;
    const int stepsWidth = std::max(width - 16 - stepsLeft, 0);
    int top = LblWelcome->geometry().bottom() + 1 + 16;
    // Each step starts 16 pixels below the one before, whose height follows from its text wrapped
    // to this width.
    for (QLabel *step : {Lbl1, Lbl2, Lbl3, Lbl4}) {
        step->setGeometry(stepsLeft, top, stepsWidth, step->heightForWidth(stepsWidth));
        top = step->geometry().bottom() + 1 + 16;
    }
    BtnNew->move(buttonLeft,
        std::max(ImgLoggers->geometry().bottom() + 1 + 30, Lbl4->geometry().bottom() + 1 + 16));
    LblNew->setGeometry(
        welcomeLeft, BtnNew->y(), welcomeWidth, LblNew->heightForWidth(welcomeWidth));
    LblOpen->setGeometry(welcomeLeft, LblNew->geometry().bottom() + 1 + 30, welcomeWidth,
        LblOpen->heightForWidth(welcomeWidth));
    BtnOpen->move(buttonLeft, LblOpen->y());
    // Up in small steps until both fit, but never above the page's top.
    while ((LblOpen->geometry().bottom() >= height || BtnOpen->geometry().bottom() >= height)
        && LblOpen->y() >= 4 && BtnOpen->y() >= 4) {
        // Both move together to stay level. With a page 400 high and a bottom at 407, two steps
        // end at 399.
        LblOpen->move(LblOpen->x(), LblOpen->y() - 4);
        BtnOpen->move(BtnOpen->x(), BtnOpen->y() - 4);
    }
}

void THome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void THome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Arrange();
}

void THome::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The wrapped labels change height with the font even when the page keeps its size.
    if (event->type() == QEvent::FontChange)
        Arrange();
}
