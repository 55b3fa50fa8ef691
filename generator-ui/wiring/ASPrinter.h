#pragma once
// The program's printer: a QPrinter that can place text in a chosen mapping mode and knows the
// page in the user's units, with the unprintable margins the driver reports. The unit math lives
// in TPrinterUnits so it can be checked without a printer.
#include <QPoint>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

class TPrinterUnits
{
public:
    enum Mode { TextMode = 1, HighMetric = 3, HighEnglish = 5, Twips = 6 };

    // What the driver reports, in device pixels.
    struct TDevicePage
    {
        QPointF offset;
        QSizeF paper;
        QSizeF printable;
    };

    int MappingMode = TextMode;
    int PreviousMappingMode = TextMode;
    double OffsetX = 0;
    double OffsetY = 0;
    double RightMargin = 0;
    double BottomMargin = 0;
    double PaperWidth = 0;
    double PaperHeight = 0;
    double PrintableWidth = 0;
    double PrintableHeight = 0;
    int PixelsPerInchX = 0;
    int PixelsPerInchY = 0;

    // 0 high English, 1 high metric, 2 text, 3 twips; any other choice keeps the mode.
    void SetUnits(int choice);
    double DeviceToUnits(double pixels, bool horizontal) const;
    int UnitsToLogical(double value) const;
    // Where a point given in user units from the paper's corner lands in logical units of the
    // printable area; y grows upwards outside text mode.
    QPoint LogicalPosition(double x, double y) const;
    // The device pixel of a logical point.
    QPoint LogicalToDevice(const QPoint &logical) const;
    void UpdatePageMetrics(const TDevicePage &page);

private:
    int LogicalPerInch() const;
};

class TASPrinter : public TPrinterUnits
{
public:
    TASPrinter();
    ~TASPrinter();
    TASPrinter(const TASPrinter &) = delete;
    TASPrinter &operator=(const TASPrinter &) = delete;

    // The one printer of the program; it goes when the application does.
    static TASPrinter &Printer();

    QPrinter &Device() { return *m_printer; }
    void SetUnits(int choice);
    void Setup();
    // The device pixel where text placed at a point given in user units from the paper's corner
    // is written.
    QPoint TextOutAt(double x, double y) const;
    // The printable page in device pixels.
    int PageWidth() const;
    int PageHeight() const;

    // The printer dialog with the page range set to all pages; false when cancelled. Tests
    // answer it through DialogHook instead.
    bool ExecuteDialog(QWidget *parent);
    static inline std::function<bool(QPrinter &)> DialogHook;

private:
    std::unique_ptr<QPrinter> m_printer;
};
