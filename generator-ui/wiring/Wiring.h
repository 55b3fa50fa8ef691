#pragma once
// What the wiring views share. A view lays out what it shows as pages of texts and lines in
// device pixels; the screen's picture and the printer paint the same pages, so what is laid out
// can be checked without a window or a printer.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class TASPrinter;
class TDatalogger;
class TDevice;
class TWiringImage;

struct TWiringItem
{
    enum Kind { Text, Line };
    Kind kind = Text;
    // A text's top left corner; a line's ends.
    QPoint from;
    QPoint to;
    QString text;
    QColor colour = Qt::black;
    int penWidth = 1;
};
using TWiringPage = QList<TWiringItem>;

class TWiring
{
public:
    virtual ~TWiring();
    TWiring(const TWiring &) = delete;
    TWiring &operator=(const TWiring &) = delete;

    // A view drawn into the wiring page's picture.
    template<class View>
    static std::unique_ptr<View> CreateForScreen(TDevice *device, TWiringImage *image,
        const QString &fontName, const QString &programFileName)
    {
        std::unique_ptr<View> view(new View(device, fontName, programFileName, nullptr));
        view->Image = image;
        return view;
    }
    // A view drawn on the program's printer.
    template<class View>
    static std::unique_ptr<View> CreateForPrinter(TDevice *device, const QString &fontName,
        const QString &programFileName, TASPrinter &printer)
    {
        return std::unique_ptr<View>(new View(device, fontName, programFileName, &printer));
    }

    // Lays out the view and, on the screen, hands it to the picture.
    virtual void Draw() = 0;
    // Prints the view as a document of its own; false when the printer could not be started.
    bool Print();
    // Prints the view's pages into a document the caller runs, each page after a new one.
    void PrintPages(QPainter &painter);

    bool Printing() const { return m_printer != nullptr; }
    TDevice *Device = nullptr;
    QString ProgramFileName;
    QString FontName;
    TWiringImage *Image = nullptr;
    double ScaleX = 1;
    double ScaleY = 1;
    int LeftMarginBase = 0;
    int LeftMargin = 0;

    const QList<TWiringPage> &Pages() const { return m_pages; }
    // The size the screen's picture takes.
    QSize PictureSize() const { return m_pictureSize; }
    const QFont &Font() const { return m_font; }

    void ComputeScale();
    // Draws the ground symbol at (x, y); x moves past it.
    void DrawGround(int &x, int y);
    // Paints one page's items in the view's font.
    static void PaintPage(QPainter &painter, const TWiringPage &page, const QFont &font);

    static bool IsGround(const QString &text);
    // The device's name as the titles show it, with the instance of an attached device.
    static QString DeviceTitle(const TDevice &device);
    static TDatalogger *CurrentDatalogger();

protected:
    TWiring(TDevice *device, const QString &fontName, const QString &programFileName,
        TASPrinter *printer);

    // The font of the given pixel height in the view's font name.
    void SetFontHeight(int pixels);
    QFontMetrics Metrics() const;
    int TextWidth(const QString &text) const { return Metrics().horizontalAdvance(text); }
    void AddText(int x, int y, const QString &text);
    void AddLine(const QPoint &from, const QPoint &to, const QColor &colour, int penWidth);
    // The layout starts again on one empty page.
    void ClearPages();
    void StartPage() { m_pages.append(TWiringPage()); }
    int PageNumber() const { return int(m_pages.size()); }
    int PageHeight() const;
    TASPrinter *Printer() const { return m_printer; }
    // Where the page's number goes, from a position given from the paper's corner.
    QPoint PageNumberPosition(int x, int y) const;
    // The laid-out first page goes to the screen's picture, at the picture size.
    void ShowOnScreen();
    QSize m_pictureSize;
    // The name part of the program's file.
    QString ProgramName() const;

private:
    TASPrinter *m_printer;
    QFont m_font;
    QList<TWiringPage> m_pages;
};
