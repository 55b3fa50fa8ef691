/*
 * Asks which parts to print and returns the answer as a sum of Choice flags. Execute loads the
 * boxes from the settings file, runs the dialog and, only when it is accepted, writes the boxes
 * back while it collects the flags. One local table ties each box to its key and flag, so loading
 * and storing cannot drift apart.
 */
#include "generator-ui/wiring/DiagramSelection.h"

#include "platform/IniFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QVBoxLayout>

namespace {

const QString section = QStringLiteral("print");

} // namespace

TDiagramSelection::TDiagramSelection(QWidget *parent)
    : TOKBottomDlg(parent)
    , cbResults(new QCheckBox(QStringLiteral("Results"), Bevel1))
    , cbSummary(new QCheckBox(QStringLiteral("Summary"), Bevel1))
    , cbWiringDiagram(new QCheckBox(QStringLiteral("Wiring Diagram"), Bevel1))
    , cbWiringText(new QCheckBox(QStringLiteral("Wiring Text"), Bevel1))
    , cbCode(new QCheckBox(QStringLiteral("Code"), Bevel1))
{
    setObjectName(QStringLiteral("DiagramSelection"));
    setWindowTitle(QStringLiteral("Print"));
    cbResults->setObjectName(QStringLiteral("cbResults"));
    cbSummary->setObjectName(QStringLiteral("cbSummary"));
    cbWiringDiagram->setObjectName(QStringLiteral("cbWiringDiagram"));
    cbWiringText->setObjectName(QStringLiteral("cbWiringText"));
    cbCode->setObjectName(QStringLiteral("cbCode"));
    // Hidden, left out of the layout and absent from Execute's table, so this box never affects
    // the result.
    cbCode->hide();
    auto *layout = new QVBoxLayout(Bevel1);
    layout->setContentsMargins(24, 16, 16, 16);
    for (QCheckBox *box : {cbResults, cbSummary, cbWiringDiagram, cbWiringText})
        layout->addWidget(box);
    layout->addStretch();
}

int TDiagramSelection::Execute(const QString &settingsFileName)
{
    struct TBox
    {
        QCheckBox *box;
        const char *key;
        int flag;
    };
    const TBox boxes[] = {{cbResults, "results", Results}, {cbSummary, "summary", Summary},
        {cbWiringDiagram, "wiring_diagram", WiringDiagram},
        {cbWiringText, "wiring_text", WiringText}};
    TIniFile settings(settingsFileName);
    // A key missing from the file reads as true, so a first run starts with the four boxes
    // checked.
    for (const TBox &entry : boxes)
        entry.box->setChecked(settings.readBool(section, QLatin1String(entry.key), true));
    if (parentWidget())
        setFont(parentWidget()->font());
    if (exec() != 1)
        return 0;
    int flags = 0;
    settings.update([&] {
        // Results and Wiring Diagram checked give 1 | 8 = 9. Unchecked boxes are written too,
        // otherwise they would come back checked next time.
        for (const TBox &entry : boxes) {
            if (entry.box->isChecked())
                flags |= entry.flag;
            settings.writeBool(section, QLatin1String(entry.key), entry.box->isChecked());
        }
    });
    return flags;
}
