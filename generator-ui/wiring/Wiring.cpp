/*
 * Holds what the wiring views have in common: collecting texts and lines into pages, measuring
 * text, and painting the finished pages. A view's Draw fills the pages through AddText and
 * AddLine; after that they go either to the screen picture through ShowOnScreen or to a painter
 * through PrintPages. The presence of a printer decides the scale, the font metrics and the page
 * height, so layout and painting use the same device. The page list is kept non-empty, which the
 * Add methods rely on.
 */
#include "generator-ui/wiring/Wiring.h"

#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/WiringImage.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/scriptapi/KzSession.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace {

// Printer pixels per inch that make one screen pixel of the layout.
constexpr double screenPixelsPerInch = 85;

// Yellow, aqua, lime, silver and orange wires fade into the white page without an edge.
bool needsOutline(const QColor &colour)
{
    // Weighted brightness from 0 to 255: lime gives 0.587 * 255 = 149.7 and gets an edge, gray
    // gives 128 and does not.
    return 0.299 * colour.red() + 0.587 * colour.green() + 0.114 * colour.blue() >= 140;
}

const QColor outlineColour(64, 64, 64);

} // namespace

TWiring::TWiring(
    TDevice *device, const QString &fontName, const QString &programFileName, TASPrinter *printer)
    : Device(device)
    , ProgramFileName(programFileName)
    , FontName(fontName)
    , m_printer(printer)
{
    if (m_printer) {
        m_printer->SetUnits(2);
        // Setup takes over the printer's current resolution, which ComputeScale later divides; a
        // view made before a change of printer settings would keep stale metrics.
        m_printer->Setup();
        m_printer->SetUnits(2);
    }
    ClearPages();
}

TWiring::~TWiring() = default;

bool TWiring::Print()
{
    if (!m_printer)
        return false;
    // Laying out only fills the page list, so it can run before the painter opens the print job.
    Draw();
    QPainter painter(&m_printer->Device());
    if (!painter.isActive())
        return false;
    PrintPages(painter);
    return true;
}

void TWiring::PrintPages(QPainter &painter)
{
    for (qsizetype at = 0; at < m_pages.size(); ++at) {
        if (at > 0 && m_printer)
            m_printer->Device().newPage();
        PaintPage(painter, m_pages[at], m_font);
    }
}

void TWiring::ComputeScale()
{
    if (m_printer) {
        // At 600 pixels per inch the scale is about 7.06, so a layout step of 20 becomes 141
        // printer pixels.
        ScaleX = m_printer->PixelsPerInchX / screenPixelsPerInch;
        ScaleY = m_printer->PixelsPerInchY / screenPixelsPerInch;
    } else {
        ScaleX = 1;
        ScaleY = 1;
    }
}

void TWiring::DrawGround(int &x, int y)
{
    const int pen = std::max(1, int(std::lround(ScaleY / 2)));
    const QFontMetrics metrics = Metrics();
    // With an H 10 wide and a font height of 16, w is 17: a stem at x + 8, then bars from 0 to 17,
    // 3 to 14 and 6 to 11 at y + 8, y + 12 and y + 16. x then moves on by 21, where the caller can
    // put its text.
    const int w = int(std::lround(metrics.horizontalAdvance(QLatin1Char('H')) * 1.7));
    const int h = metrics.height();
    const int w2 = w / 2;
    const int h2 = h / 2;
    const auto line = [&](int xa, int ya, int xb, int yb) {
        AddLine(QPoint(xa, ya), QPoint(xb, yb), Qt::black, pen);
    };
    line(x + w2, y, x + w2, y + h2);
    line(x, y + h2, x + w, y + h2);
    const int m1 = (w - int(std::lround(w / 3.0 * 2))) / 2;
    line(x + m1, y + h2 + h2 / 2, x + w - m1, y + h2 + h2 / 2);
    const int m2 = (w - w / 3) / 2;
    line(x + m2, y + h2 + 2 * (h2 / 2), x + w - m2, y + h2 + 2 * (h2 / 2));
    x += int(std::lround(w * 1.25));
}

void TWiring::PaintPage(QPainter &painter, const TWiringPage &page, const QFont &font)
{
    painter.save();
    painter.setFont(font);
    // Items store a text's top edge while drawText expects the baseline; the ascent is taken from
    // the device being painted.
    const int ascent = QFontMetrics(font, painter.device()).ascent();
    for (const TWiringItem &item : page) {
        if (item.kind == TWiringItem::Line && needsOutline(item.colour)) {
            // The edge is painted first and three times as wide, so the wire drawn over it leaves
            // one pen width of dark on either side.
            painter.setPen(QPen(outlineColour, 3 * item.penWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(item.from, item.to);
        }
        painter.setPen(QPen(item.colour, item.penWidth, Qt::SolidLine, Qt::FlatCap));
        if (item.kind == TWiringItem::Line)
            painter.drawLine(item.from, item.to);
        else
            painter.drawText(item.from.x(), item.from.y() + ascent, item.text);
    }
    painter.restore();
}

bool TWiring::IsGround(const QString &text)
{
    return text.compare(QLatin1String("Ground"), Qt::CaseInsensitive) == 0;
}

QString TWiring::DeviceTitle(const TDevice &device)
{
    const auto *attached = dynamic_cast<const TMultiplexer *>(&device);
    if (attached && attached->InstanceNumber > 0)
        return QStringLiteral("%1 (%2)").arg(device.Name).arg(attached->InstanceNumber);
    return device.Name;
}

TDatalogger *TWiring::CurrentDatalogger()
{
    return TKzSession::Instance().CurrentDatalogger;
}

void TWiring::SetFontHeight(int pixels)
{
    m_font = QFont(FontName);
    // QFont refuses a pixel size of 0 or less, which a very small scale could round to.
    m_font.setPixelSize(std::max(1, pixels));
    m_font.setStyle(QFont::StyleNormal);
    m_font.setWeight(QFont::Normal);
}

QFontMetrics TWiring::Metrics() const
{
    // Printer metrics keep measured widths equal to the printed ones; screen metrics would
    // misplace whatever follows a text.
    if (m_printer)
        return QFontMetrics(m_font, &m_printer->Device());
    return QFontMetrics(m_font);
}

void TWiring::AddText(int x, int y, const QString &text)
{
    TWiringItem item;
    item.from = QPoint(x, y);
    item.text = text;
    m_pages.last().append(item);
}

void TWiring::AddLine(const QPoint &from, const QPoint &to, const QColor &colour, int penWidth)
{
    TWiringItem item;
    item.kind = TWiringItem::Line;
    item.from = from;
    item.to = to;
    item.colour = colour;
    item.penWidth = penWidth;
    m_pages.last().append(item);
}

void TWiring::ClearPages()
{
    // One empty page rather than none, because AddText and AddLine write to the last page.
    m_pages = {TWiringPage()};
}

int TWiring::PageHeight() const
{
    return m_printer ? m_printer->PageHeight() : 0;
}

QPoint TWiring::PageNumberPosition(int x, int y) const
{
    return m_printer ? m_printer->TextOutAt(x, y) : QPoint(x, y);
}

QString TWiring::ProgramName() const
{
    // Backslashes are turned first, since QFileInfo splits at them only on Windows:
    // folder\name.ext gives name.ext on either kind of system.
    return QFileInfo(QString(ProgramFileName).replace(QLatin1Char('\\'), QLatin1Char('/')))
        .fileName();
}

void TWiring::ShowOnScreen()
{
    // Image is null for a view made for the printer. Only the first page is shown, as a screen
    // view has no page height to break at.
    if (Image)
        Image->SetPicture(m_pages.first(), m_pictureSize, m_font);
}
