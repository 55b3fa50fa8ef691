/*
 * Shows read-only explanations of a version problem, with OK and Help. The shared base lays out
 * the form and its ShowLines blocks until the form is closed; the two derived forms supply size,
 * help context and object names, and get their wording from the VersionConflict functions of the
 * model.
 */
#include "generator-ui/dialogs/VersionDialogs.h"

#include "model/program/VersionConflict.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int formWidth = 509;

} // namespace

TVersionDialog::TVersionDialog(int height, int memoHeight, int helpContext, QWidget *parent)
    : TOKRightDlg(parent)
    , HelpBtn(new QPushButton(QStringLiteral("&Help"), this))
    , Memo(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Error--Version Conflict"));
    setProperty("HelpContext", helpContext);
    // Replaces the size set by the base dialog, so the buttons have to be placed again for the
    // wider form.
    setFixedSize(formWidth, height);
    const int right = formWidth - (OKBtn->width() + 9);
    OKBtn->move(right, 8);
    // Cancel is only hidden: Escape still closes the form through reject.
    CancelBtn->hide();
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(right, 38, OKBtn->width(), OKBtn->height());
    Memo->setReadOnly(true);
    Memo->setGeometry(16, 16, 393, memoHeight);
    Memo->setProperty("HelpContext", helpContext);
    // The help context is captured by value, since the parameter is gone by the time the button is
    // clicked.
    connect(HelpBtn, &QPushButton::clicked, this,
        [this, helpContext] { HelpShowContext(helpContext); });
}

void TVersionDialog::ShowLines(const QStringList &lines)
{
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
    exec();
}

TVersionConflict::TVersionConflict(QWidget *parent)
    : TVersionDialog(223, 193, 308, parent)
{
    setObjectName(QStringLiteral("VersionConflict"));
    Memo->setObjectName(QStringLiteral("feedback"));
}

void TVersionConflict::ShowSensorConflict(const TSensor &sensor, const QString &detectedVersion)
{
    ShowConflict(VersionConflict::SensorLines(sensor, detectedVersion));
}

void TVersionConflict::ShowOutputConflict(
    const TMeasurementBase &output, const QString &detectedVersion)
{
    ShowConflict(VersionConflict::OutputLines(output, detectedVersion));
}

void TVersionConflict::ShowConflict(const QStringList &lines)
{
    // The font must be set before ShowLines, which returns only after the form has closed.
    if (parentWidget())
        setFont(parentWidget()->font());
    ShowLines(lines);
}

TNoOpen::TNoOpen(QWidget *parent)
    : TVersionDialog(179, 145, 309, parent)
{
    setObjectName(QStringLiteral("NoOpen"));
    Memo->setObjectName(QStringLiteral("FeedBack"));
}

void TNoOpen::Execute(const QString &fileName, const QString &version)
{
    ShowLines(VersionConflict::NoOpenLines(fileName, version));
}
