/*
 * Shows the wiring of one device at a time in a scrollable picture and prints the same view on
 * request. RebuildTabs turns the session's datalogger and its attached devices into tabs, and
 * CurrentDevice maps the selected tab back to a device, so both depend on one order: tab 0 is the
 * datalogger, tab n the attached device at index n - 1. Redraw and Print combine that device with
 * the main window's page and build a short-lived view for it. A tab change by the user redraws
 * through the signal; code that refills or moves the tabs blocks it.
 */
#include "generator-ui/wiring/FormWiring.h"

#include "controls/ValueWithoutEvent.h"
#include "generator-ui/shell/Main.h"
#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/WiringDiagram.h"
#include "generator-ui/wiring/WiringImage.h"
#include "generator-ui/wiring/WiringText.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/program/Program.h"
#include "platform/MessageBox.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

TFormWiring::TFormWiring(TMain &main, QWidget *parent)
    : QWidget(parent)
    , m_main(main)
{
    setObjectName(QStringLiteral("FormWiring"));
    tcWiring = new QTabBar(this);
    tcWiring->setObjectName(QStringLiteral("tcWiring"));
    tcWiring->setExpanding(false);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setBackgroundRole(QPalette::Base);
    QPalette white = ScrollBox->palette();
    white.setColor(QPalette::Base, Qt::white);
    ScrollBox->setPalette(white);
    ScrollBox->setFocusPolicy(Qt::StrongFocus);
    // Created without a parent because setWidget hands ownership to the scroll area.
    WiringImage = new TWiringImage;
    ScrollBox->setWidget(WiringImage);
    WiringImage->OnClick = [this] { ValueWithoutEvent::setFocusToControl(ScrollBox); };
    BtnPrint = new QPushButton(QStringLiteral("Print"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(tcWiring);
    layout->addWidget(ScrollBox, 1);
    layout->addSpacing(8);
    layout->addWidget(BtnPrint, 0, Qt::AlignLeft);

    connect(tcWiring, &QTabBar::currentChanged, this, [this] { Redraw(); });
    connect(BtnPrint, &QPushButton::clicked, this, &TFormWiring::Print);
}

void TFormWiring::ShowPage()
{
    setFont(m_main.font());
    // The rebuild blocks the tab bar's signal, so the drawing has to be asked for explicitly
    // afterwards.
    RebuildTabs();
    Redraw();
}

void TFormWiring::RebuildTabs()
{
    // Read before the tabs are removed, since the selection is restored by its text. On an empty
    // bar the text is empty.
    const QString shown = tcWiring->tabText(tcWiring->currentIndex());
    // Removing and adding tabs changes the current index; unblocked, each change would redraw from
    // a half-filled bar.
    const QSignalBlocker quiet(tcWiring);
    while (tcWiring->count() > 0)
        tcWiring->removeTab(0);
    const TDatalogger *datalogger = m_main.Session().CurrentDatalogger;
    if (!datalogger)
        return;
    tcWiring->addTab(datalogger->DisplayName);
    for (const auto &attached : datalogger->Multiplexers) {
        tcWiring->addTab(attached->InstanceNumber > 0
                ? QStringLiteral("%1 %2").arg(attached->InstanceNumber).arg(attached->Name)
                : attached->Name);
    }
    // The last tab is the fallback when the earlier text is gone: with two attached devices keep
    // starts at 2. If several tabs carry the same text, the last of them wins.
    int keep = tcWiring->count() - 1;
    for (int tab = 0; tab < tcWiring->count(); ++tab) {
        if (tcWiring->tabText(tab) == shown)
            keep = tab;
    }
    tcWiring->setCurrentIndex(keep);
}

TDevice *TFormWiring::CurrentDevice() const
{
    TDatalogger *datalogger = m_main.Session().CurrentDatalogger;
    // An index of -1 (no tabs) or 0 means the datalogger, which may itself be null.
    if (!datalogger || datalogger->Multiplexers.empty() || tcWiring->currentIndex() <= 0)
        return datalogger;
    const size_t index = size_t(tcWiring->currentIndex() - 1);
    // The device list can have shrunk since the tabs were built; the datalogger then stands in.
    if (index >= datalogger->Multiplexers.size())
        return datalogger;
    return datalogger->Multiplexers[index].get();
}

void TFormWiring::ShowDevice(const TDevice *device)
{
    RebuildTabs();
    const TDatalogger *datalogger = m_main.Session().CurrentDatalogger;
    if (!datalogger)
        return;
    // A device that is not among the attached ones, null included, selects the datalogger's tab.
    int tab = 0;
    for (size_t at = 0; at < datalogger->Multiplexers.size(); ++at) {
        if (datalogger->Multiplexers[at].get() == device)
            tab = int(at) + 1;
    }
    // The blocker inside RebuildTabs ended with that call, so the index change here needs its own.
    const QSignalBlocker quiet(tcWiring);
    tcWiring->setCurrentIndex(tab);
}

namespace {

QString programFileName(TMain &main)
{
    const TProgram *program = main.Session().CurrentProgram;
    return program ? program->Filename : QString();
}

} // namespace

void TFormWiring::Redraw()
{
    TDevice *device = CurrentDevice();
    const QString fontName = m_main.Session().FontName;
    const int page = m_main.CurrentPage();
    ScrollBox->verticalScrollBar()->setValue(0);
    if (!device || (page != TMain::DiagramPage && page != TMain::TextPage)) {
        WiringImage->Clear();
    } else if (page == TMain::DiagramPage) {
        setProperty("HelpContext", 298);
        // The view lives only until the end of this statement; Draw must hand its result to
        // WiringImage before that.
        TWiring::CreateForScreen<TWiringDiagram>(
            device, WiringImage, fontName, programFileName(m_main))
            ->Draw();
    } else {
        setProperty("HelpContext", 299);
        TWiring::CreateForScreen<TWiringText>(
            device, WiringImage, fontName, programFileName(m_main))
            ->Draw();
    }
    m_main.ShowDeviceCaption(device);
}

void TFormWiring::Print()
{
    TDevice *device = CurrentDevice();
    const int page = m_main.CurrentPage();
    if (!device || (page != TMain::DiagramPage && page != TMain::TextPage))
        return;
    TASPrinter &printer = TASPrinter::Printer();
    // The dialog comes before the view is created, because the view's constructor reads the
    // resolution and page size the user may just have changed.
    if (!printer.ExecuteDialog(this))
        return;
    const QString fontName = m_main.Session().FontName;
    const bool printed = page == TMain::DiagramPage
        ? TWiring::CreateForPrinter<TWiringDiagram>(
            device, fontName, programFileName(m_main), printer)
              ->Print()
        : TWiring::CreateForPrinter<TWiringText>(device, fontName, programFileName(m_main), printer)
              ->Print();
    if (!printed) {
        TMessageBox::warning(this, QStringLiteral("Print"),
            QStringLiteral("The printer could not be started; nothing was printed."));
    }
}
