/*
 * Asks for input location numbers as typed text and turns them into a list without duplicates.
 * Each showing starts with an empty field and an empty list; OK runs the text through
 * ParseSelection, which fills selections, and then closes the window. The caller has to read
 * GetInLocsSelection before the window is shown again, because showEvent clears the list.
 * ParseSelection is static and touches no widget, so it works without a window.
 */
#include "app/monitor/FormInLocsSelection.h"

#include "controls/StringLoader.h"
#include "platform/MessageBox.h"
#include "tools/NamedWidgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString InLocsGroup = QStringLiteral("FormInLocsSelection");

// Takes one item and drops it silently when it is no number, lies outside 1..MaxInLoc or is
// already listed. The text is rebuilt from the value, so "007" and " 7" both become "7" and count
// as the same number.
void acceptNumber(const QString &token, QStringList &numbers)
{
    bool number = false;
    const qint64 value = token.trimmed().toLongLong(&number);
    const QString text = QString::number(value);
    if (number && value >= 1 && value <= TFormInLocsSelection::MaxInLoc && !numbers.contains(text))
        numbers.append(text);
}

// Reads one bound of a range. Unlike a single item it must be a number: on failure error is filled
// and the caller stops reading. The limits 1..MaxInLoc are not tested here, since the walk in
// ParseSelection clips to them.
bool bound(const QString &token, qint64 &value, QString &error)
{
    bool number = false;
    value = token.trimmed().toLongLong(&number);
    if (!number)
        error = getStr(QStringLiteral("STR_NotANumber"), InLocsGroup,
            QStringLiteral("'%1' is not a valid input location number."))
                    .arg(token.trimmed());
    return number;
}

} // namespace

TFormInLocsSelection::TFormInLocsSelection(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , SelectionEdit(named(new QLineEdit, "SelectionEdit"))
    , OkButton(named(new QPushButton(QStringLiteral("OK")), "OkButton"))
    , CancelButton(named(new QPushButton(QStringLiteral("Cancel")), "CancelButton"))
{
    setObjectName(InLocsGroup);
    setWindowTitle(QStringLiteral("Select Input Locations"));
    resize(413, 220);
    auto *intro = named(
        new QLabel(QStringLiteral(
            "This window allows you to select the input location numbers that you wish to view. "
            "You "
            "may select both individual locations and specify a range of location IDs. To select "
            "input locations by their associated labels, return to the \"Add Selection\" window.")),
        "LblIntro");
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: navy;"));
    auto *caption = namedLabel("LblShow", "Show these input location IDs:", SelectionEdit);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto *example = named(new QLabel(QStringLiteral("example:  11-15,25")), "LblExample");
    OkButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(caption);
    layout->addWidget(SelectionEdit);
    layout->addWidget(example);
    layout->addStretch(1);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &TFormInLocsSelection::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    fillForm(this);
}

void TFormInLocsSelection::showEvent(QShowEvent *event)
{
    SelectionEdit->clear();
    selections.clear();
    SelectionEdit->setFocus();
    TVmrForm::showEvent(event);
}

bool TFormInLocsSelection::ParseSelection(const QString &text, QStringList &numbers, QString &error)
{
    numbers.clear();
    QString token;
    QString rangeStart;
    bool rangeOpen = false;
    // The added '*' closes the last item, which has no separator of its own; a '*' typed by the
    // user separates like a comma. "11-15,25" is cut into 11 at '-', 15 at ',' and 25 at the added
    // '*'.
    for (const QChar character : text + QLatin1Char('*')) {
        if (character != QLatin1Char('-') && character != QLatin1Char(',')
            && character != QLatin1Char('*')) {
            token += character;
            continue;
        }
        if (rangeOpen) {
            qint64 start = 0;
            qint64 end = 0;
            if (!bound(rangeStart, start, error) || !bound(token, end, error))
                return false;
            // Held to the numbers there are before the walk, however far the text reaches.
            for (qint64 n = qMax<qint64>(start, 1); n <= qMin(end, MaxInLoc); ++n)
                acceptNumber(QString::number(n), numbers);
            rangeOpen = false;
        }
        // The end of one range can open the next: "1-3-5" walks 1..3 at the second '-' and 3..5 at
        // the end, giving 1 to 5 with 3 listed once.
        if (character == QLatin1Char('-')) {
            qint64 start = 0;
            if (!bound(token, start, error))
                return false;
            rangeStart = token;
            rangeOpen = true;
        } else {
            // After "11-15" the token is still 15, which the walk has listed already; the
            // duplicate test in acceptNumber keeps it from appearing twice.
            acceptNumber(token, numbers);
        }
        token.clear();
    }
    return true;
}

void TFormInLocsSelection::OkButtonClick()
{
    // An empty field counts as a valid answer: selections is still empty from showEvent, so the
    // caller gets no numbers and the user no warning.
    if (SelectionEdit->text().isEmpty()) {
        accept();
        return;
    }
    QString error;
    // A bound that is no number ends the reading: the user hears why, and the numbers read
    // before it are shown all the same.
    if (!ParseSelection(SelectionEdit->text(), selections, error))
        TMessageBox::warning(this, windowTitle(), error);
    accept();
}
