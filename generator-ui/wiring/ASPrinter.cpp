/*
 * Converts between device pixels, logical units and user units, and wraps one shared QPrinter
 * whose page measures feed that conversion. Setup reads the resolution and then the page metrics,
 * so it has to run before units other than pixels mean anything. A position passes from user units
 * through LogicalPosition and LogicalToDevice to TextOutAt, which yields device pixels. The
 * mapping mode is shared state: the stored offsets and sizes are in the units of the mode that was
 * set when they were computed.
 */
#include "generator-ui/wiring/ASPrinter.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

void TPrinterUnits::SetUnits(int choice)
{
    static constexpr int modes[] = {HighEnglish, HighMetric, TextMode, Twips};
    // Returns before either mode is touched, so a rejected choice leaves PreviousMappingMode alone
    // too.
    if (choice < 0 || choice > 3)
        return;
    PreviousMappingMode = MappingMode;
    MappingMode = modes[choice];
}

int TPrinterUnits::LogicalPerInch() const
{
    switch (MappingMode) {
    case HighMetric:
        return 2540;
    case HighEnglish:
        return 1000;
    case Twips:
        return 1440;
    default:
        return 0;
    }
}

double TPrinterUnits::DeviceToUnits(double pixels, bool horizontal) const
{
    const int perInch = horizontal ? PixelsPerInchX : PixelsPerInchY;
    // Text mode has no logical units per inch, and a resolution of 0 cannot be a divisor; both
    // give the pixels back unchanged.
    if (MappingMode == TextMode || perInch <= 0)
        return pixels;
    // Rounded to a whole logical unit before scaling: 300 pixels at 600 per inch are 1270 in high
    // metric, returned as 12.7, or 500 in high English, returned as 0.5.
    const double logical = std::round(pixels / perInch * LogicalPerInch());
    if (MappingMode == HighMetric)
        return logical / 100;
    if (MappingMode == HighEnglish)
        return logical / 1000;
    return logical;
}

int TPrinterUnits::UnitsToLogical(double value) const
{
    if (MappingMode == HighMetric)
        return int(std::lround(value * 100));
    if (MappingMode == HighEnglish)
        return int(std::lround(value * 1000));
    return int(std::lround(value));
}

QPoint TPrinterUnits::LogicalPosition(double x, double y) const
{
    const int logicalX = UnitsToLogical(x) - UnitsToLogical(OffsetX);
    if (MappingMode == TextMode)
        return {logicalX, UnitsToLogical(y) - UnitsToLogical(OffsetY)};
    // With an offset of 5 and y = 20 in high metric this is 500 - 2000 = -1500; LogicalToDevice
    // negates it again into a positive pixel row.
    return {logicalX, UnitsToLogical(OffsetY) - UnitsToLogical(y)};
}

QPoint TPrinterUnits::LogicalToDevice(const QPoint &logical) const
{
    // LogicalPerInch is 0 in text mode, so this return also protects the divisions below.
    if (MappingMode == TextMode)
        return logical;
    const double perInch = LogicalPerInch();
    return {int(std::lround(logical.x() * PixelsPerInchX / perInch)),
        int(std::lround(-logical.y() * PixelsPerInchY / perInch))};
}

void TPrinterUnits::UpdatePageMetrics(const TDevicePage &page)
{
    OffsetX = DeviceToUnits(page.offset.x(), true);
    OffsetY = DeviceToUnits(page.offset.y(), false);
    PaperWidth = DeviceToUnits(page.paper.width(), true);
    PaperHeight = DeviceToUnits(page.paper.height(), false);
    PrintableWidth = DeviceToUnits(page.printable.width(), true);
    PrintableHeight = DeviceToUnits(page.printable.height(), false);
    RightMargin = PaperWidth - PrintableWidth - OffsetX;
    BottomMargin = PaperHeight - PrintableHeight - OffsetY;
}

TASPrinter::TASPrinter()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

TASPrinter::~TASPrinter() = default;

TASPrinter &TASPrinter::Printer()
{
    // A printer outliving the application would talk to a print system already gone.
    static TASPrinter *printer = nullptr;
    if (!printer) {
        printer = new TASPrinter;
        // Runs while the application object is destroyed. Clearing the pointer makes a later call
        // build a new printer instead of returning a deleted one.
        qAddPostRoutine([] {
            delete printer;
            printer = nullptr;
        });
    }
    return *printer;
}

void TASPrinter::SetUnits(int choice)
{
    // The base method is hidden, not overridden: a call through TPrinterUnits changes the mode
    // without refreshing the metrics.
    TPrinterUnits::SetUnits(choice);
    const QRectF paper = m_printer->paperRect(QPrinter::DevicePixel);
    const QRectF printable = m_printer->pageRect(QPrinter::DevicePixel);
    UpdatePageMetrics({printable.topLeft() - paper.topLeft(), paper.size(), printable.size()});
}

void TASPrinter::Setup()
{
    // Set directly first, so that SetUnits(2) records text mode as the previous mode as well.
    MappingMode = TextMode;
    PixelsPerInchX = m_printer->logicalDpiX();
    PixelsPerInchY = m_printer->logicalDpiY();
    SetUnits(2);
}

QPoint TASPrinter::TextOutAt(double x, double y) const
{
    // The text must stay on the page even where the driver's margin is wider than the position
    // asked for.
    const QPoint at = LogicalToDevice(LogicalPosition(x, y));
    return {std::max(0, at.x()), std::max(0, at.y())};
}

int TASPrinter::PageWidth() const
{
    return int(m_printer->pageRect(QPrinter::DevicePixel).width());
}

int TASPrinter::PageHeight() const
{
    return int(m_printer->pageRect(QPrinter::DevicePixel).height());
}

bool TASPrinter::ExecuteDialog(QWidget *parent)
{
    // The printer is shared between jobs, so a range chosen for an earlier one would otherwise
    // still be set.
    m_printer->setPrintRange(QPrinter::AllPages);
    if (DialogHook)
        return DialogHook(*m_printer);
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}
