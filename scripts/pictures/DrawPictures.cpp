// Paints the main application's pictures into data/: the two datalogger types, the tool-bar
// commands, the company logo and a sensor picture. Run through scripts/draw-pictures.sh; the
// PNGs are committed.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cstdio>
#include <functional>

namespace {

// Set by main from its argument before the first save, which puts it in front of every name.
QString target;

// Gives paint an antialiasing painter on a transparent picture of the given size and writes the
// result as a PNG below target. A failure is reported here and returned, so the caller can go on
// with the other pictures.
bool save(const QString &name, const QSize &size, const std::function<void(QPainter &)> &paint)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    // Painting ends before the pixmap is written; otherwise the painter would stay active on it
    // until the function returns.
    painter.end();
    const QString file = target + '/' + name;
    // The name may hold a folder, such as pictures/ or images/, and QPixmap::save creates none. If
    // this fails, the save below fails too and reports it.
    QDir().mkpath(QFileInfo(file).path());
    if (picture.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

// A datalogger seen from the front: case, display, terminal strip and a status lamp. The two
// types differ in colour and in the number of terminals.
void logger(QPainter &p, const QColor &body, int terminals, const QString &label)
{
    // The gradient is laid in picture coordinates, from just above the case (top 10.5) to just
    // below it (bottom 64.5), so it has to move with the case.
    QLinearGradient shade(0, 8, 0, 68);
    shade.setColorAt(0, body.lighter(130));
    shade.setColorAt(1, body.darker(125));
    p.setPen(QPen(body.darker(170), 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(5.5, 10.5, 64, 54), 6, 6);
    // Mounting tabs.
    p.setBrush(body.darker(140));
    // The tabs reach down to 11.5, one unit over the top edge of the case at 10.5, so no gap shows
    // between them.
    p.drawRect(QRectF(13.5, 5.5, 10, 6));
    p.drawRect(QRectF(51.5, 5.5, 10, 6));
    // Display.
    p.setPen(QPen(QColor(30, 40, 40), 1));
    p.setBrush(QColor(170, 205, 160));
    // Edges at half units run through the middle of a pixel row or column, which keeps a pen of
    // width 1 sharp under antialiasing.
    p.drawRoundedRect(QRectF(12.5, 17.5, 38, 17), 2, 2);
    p.setPen(QColor(40, 70, 40));
    QFont font("DejaVu Sans", 7, QFont::Bold);
    // Replaces the point size given above, so the height of the label does not depend on the
    // screen's resolution.
    font.setPixelSize(10);
    p.setFont(font);
    p.drawText(QRectF(12.5, 17.5, 38, 17), Qt::AlignCenter, label);
    // Status lamp and key.
    p.setPen(QPen(QColor(20, 90, 20), 1));
    p.setBrush(QColor(80, 220, 80));
    p.drawEllipse(QPointF(60, 22), 3.5, 3.5);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(220, 220, 215));
    p.drawRoundedRect(QRectF(55.5, 29.5, 9, 6), 1.5, 1.5);
    // Terminal strip.
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(60, 140, 60));
    p.drawRect(QRectF(10.5, 44.5, 54, 14));
    // The strip's 54 units are shared out evenly, with each terminal in the middle of its share.
    // With 8 terminals the pitch is 6.75, the first centre lies at 13.875 and the radius is 1.89;
    // with 12 the pitch is 4.5 and the radius 1.26, so neighbours stay apart in both.
    const double pitch = 54.0 / terminals;
    p.setBrush(QColor(200, 200, 200));
    for (int i = 0; i < terminals; ++i)
        p.drawEllipse(QPointF(10.5 + pitch * (i + 0.5), 51.5), pitch * 0.28, pitch * 0.28);
}

// The edge is derived from the colour passed in, mostly that of the shape itself; white paper
// passes a light grey instead, where 230 becomes about 144.
QPen outline(const QColor &colour)
{
    return QPen(colour.darker(160), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A plug and its socket, apart or joined.
void plug(QPainter &p, bool joined)
{
    const QColor metal(190, 190, 195);
    const QColor body = joined ? QColor(50, 160, 60) : QColor(200, 70, 50);
    // Half the gap moves the right-hand part. Apart, it starts at 16.5 while the prongs end at
    // 14.5, which leaves 2 units open; joined, it starts at 14.5 and the prongs touch it.
    const double gap = joined ? 0 : 4;
    p.setPen(outline(body));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 8.5, 7, 7), 1.5, 1.5);
    p.drawRoundedRect(QRectF(14.5 + gap / 2, 8.5, 7, 7), 1.5, 1.5);
    p.setPen(outline(metal));
    p.setBrush(metal);
    p.drawRect(QRectF(9.5, 9.5, 5 - gap / 2 + gap / 2, 1.8));
    p.drawRect(QRectF(9.5, 12.7, 5 - gap / 2 + gap / 2, 1.8));
    p.setPen(QPen(body.darker(140), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.5, 12), QPointF(2.5, 12));
    p.drawLine(QPointF(21.5 + gap / 2, 12), QPointF(23.5, 12));
}

// A small datalogger badge as the base of the add, delete and edit commands.
void badge(QPainter &p)
{
    const QColor body(70, 110, 160);
    p.setPen(outline(body));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 4.5, 15, 12), 2, 2);
    p.setBrush(QColor(200, 225, 195));
    // The painter is left without a pen and with the display's brush, so whoever draws on top of
    // the badge sets its own first.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(4, 7, 10, 4));
}

// The badge with a round sign in its corner, white mark on colour.
void badgeWithSign(QPainter &p, const QColor &colour, const std::function<void()> &mark)
{
    badge(p);
    p.setPen(QPen(colour.darker(170), 1));
    p.setBrush(colour);
    // The circle's centre is (17, 17), and the marks passed in are drawn around that point, so
    // moving the circle means moving them as well.
    p.drawEllipse(QRectF(11.5, 11.5, 11, 11));
    // This pen stays in force for mark, which therefore only has to draw its strokes.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    mark();
}

void addSign(QPainter &p)
{
    badgeWithSign(p, QColor(60, 190, 60), [&] {
        p.drawLine(QPointF(17, 14), QPointF(17, 20));
        p.drawLine(QPointF(14, 17), QPointF(20, 17));
    });
}

void deleteSign(QPainter &p)
{
    badgeWithSign(p, QColor(215, 55, 45), [&] {
        p.drawLine(QPointF(14.5, 14.5), QPointF(19.5, 19.5));
        p.drawLine(QPointF(19.5, 14.5), QPointF(14.5, 19.5));
    });
}

void editSign(QPainter &p)
{
    badge(p);
    // A pencil across the corner.
    p.save();
    // Moving first and turning second puts the origin at (16, 16) and lets the pencil be drawn
    // lying flat along the x axis. The turn takes the point of the tip from (-11, 0) to about
    // (8.2, 23.8), at the lower left, and the other end to the upper right. The painter's state is
    // saved around this, so the turn does not outlast the pencil.
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(outline(QColor(230, 180, 40)));
    p.setBrush(QColor(240, 190, 50));
    p.drawRect(QRectF(-7, -2, 11, 4));
    p.setBrush(QColor(235, 140, 140));
    p.drawRect(QRectF(4, -2, 3, 4));
    QPainterPath tip;
    // The tip starts on the shaft's left edge at -7 and shares its full height from -2 to 2, so
    // the two meet without a step.
    tip.moveTo(-7, -2);
    tip.lineTo(-11, 0);
    tip.lineTo(-7, 2);
    tip.closeSubpath();
    p.setBrush(QColor(240, 220, 180));
    p.drawPath(tip);
    p.restore();
}

// The three sibling programs: a graph, a table of values and a script page.
void graphSign(QPainter &p)
{
    p.setPen(outline(QColor(230, 230, 230)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 19, 17));
    p.setPen(QPen(QColor(40, 90, 190), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Both curves keep between 4 and 20 across and 7 and 17 down, inside the sheet's frame even
    // with the width of the pen.
    p.drawPolyline(QPolygonF({{4, 17}, {8, 11}, {12, 14}, {16, 7}, {20, 9}}));
    p.setPen(QPen(QColor(200, 60, 50), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{4, 13}, {9, 15}, {14, 10}, {20, 14}}));
}

void tableSign(QPainter &p)
{
    p.setPen(outline(QColor(200, 200, 200)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 19, 17));
    p.setBrush(QColor(90, 140, 90));
    p.drawRect(QRectF(2.5, 3.5, 19, 4));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // y takes 11, 15 and 19, so the rules lie at 11.5, 15.5 and 19.5, in steps of 4 from the
    // header's lower edge at 7.5.
    for (int y = 11; y < 20; y += 4)
        p.drawLine(QPointF(3, y + 0.5), QPointF(21, y + 0.5));
    p.drawLine(QPointF(9.5, 8), QPointF(9.5, 20));
    p.drawLine(QPointF(15.5, 8), QPointF(15.5, 20));
}

void scriptSign(QPainter &p)
{
    p.setPen(outline(QColor(220, 220, 200)));
    p.setBrush(QColor(255, 252, 235));
    p.drawRect(QRectF(4.5, 2.5, 15, 19));
    p.setPen(QPen(QColor(120, 60, 150), 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int row = 0; row < 5; ++row) {
        const double y = 6 + row * 3;
        // Odd rows are indented by 2 and the middle row is shorter, like lines of code: the rows
        // end at 15, 17, 12, 17 and 15, all within the page's right edge at 19.5.
        const double indent = row % 2 ? 9 : 7;
        p.drawLine(QPointF(indent, y), QPointF(indent + (row == 2 ? 5 : 8), y));
    }
}

// The maker's mark: a rising curve in a circle, then the name.
void logo(QPainter &p)
{
    const QColor blue(25, 70, 140);
    const QColor teal(20, 150, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(QRectF(6, 6, 52, 52));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath wave;
    wave.moveTo(14, 42);
    wave.cubicTo(24, 42, 26, 20, 34, 22);
    wave.cubicTo(40, 24, 42, 34, 50, 16);
    // drawPath also fills an open path, as if its ends were joined, so the blue brush has to go
    // before the curve is drawn.
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.setPen(QPen(teal, 3));
    // Angles count in sixteenths of a degree, counterclockwise from three o'clock: the arc runs
    // from 200 to 340 degrees, below the disc. Its radius of 29 against the disc's 26 leaves a
    // thin gap between them.
    p.drawArc(QRectF(3, 3, 58, 58), 200 * 16, 140 * 16);
    QFont name("DejaVu Sans", 20, QFont::Bold);
    name.setPixelSize(30);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(name);
    p.setPen(blue);
    p.drawText(QRectF(68, 4, 188, 38), Qt::AlignLeft | Qt::AlignVCenter, "DRAXTON");
    QFont line("DejaVu Sans", 8);
    line.setPixelSize(11);
    line.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(line);
    p.setPen(teal);
    p.drawText(QRectF(70, 40, 186, 18), Qt::AlignLeft | Qt::AlignVCenter, "FIELD DATA SYSTEMS");
}

// A climate station as the sensor editor shows it: a mast with a screened thermometer, a rain
// cloud and a snow stake.
void climateStation(QPainter &p)
{
    // Covers the whole picture, so this one has no transparent parts; the rectangle repeats the
    // size main passes to save.
    p.fillRect(QRectF(0, 0, 75, 50), Qt::white);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawLine(QPointF(24, 12), QPointF(24, 47));
    p.drawLine(QPointF(16, 47), QPointF(32, 47));
    // Radiation screen: stacked white plates.
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(QColor(245, 245, 245));
    for (int plate = 0; plate < 4; ++plate)
        p.drawRect(QRectF(26.5, 18.5 + plate * 4, 14, 3));
    // Thermometer bulb beside the mast.
    p.setPen(QPen(QColor(200, 60, 50), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 16), QPointF(8, 34));
    p.setBrush(QColor(200, 60, 50));
    p.drawEllipse(QPointF(8, 37), 3, 3);
    // Cloud with rain.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 170, 195));
    // The three shapes overlap and have no pen, so they merge into one cloud without inner lines.
    p.drawEllipse(QRectF(44, 6, 14, 10));
    p.drawEllipse(QRectF(52, 3, 16, 13));
    p.drawRoundedRect(QRectF(44, 10, 26, 7), 3, 3);
    p.setPen(QPen(QColor(60, 110, 190), 1.2, Qt::SolidLine, Qt::RoundCap));
    // The drops start at 48, 54, 60 and 66, below the cloud, and each slants 2 units to the left
    // as it falls.
    for (int drop = 0; drop < 4; ++drop)
        p.drawLine(QPointF(48 + drop * 6, 20), QPointF(46 + drop * 6, 25));
    // Snow stake with two level marks.
    p.setPen(QPen(QColor(60, 130, 120), 2));
    p.drawLine(QPointF(60, 28), QPointF(60, 47));
    p.setPen(QPen(QColor(60, 130, 120), 1));
    p.drawLine(QPointF(56, 34), QPointF(64, 34));
    p.drawLine(QPointF(56, 41), QPointF(64, 41));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 235, 245));
    // Painted last so that the snow covers the foot of the stake, which reaches down to 47.
    p.drawRoundedRect(QRectF(46, 44, 28, 5), 2, 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Pixmaps and fonts need the application object, so it comes before anything is drawn.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    target = QString::fromLocal8Bit(argv[1]);
    // The painters use fixed coordinates and scale nothing, so a size given here must hold what
    // its painter draws: the logo's text boxes, for example, end at 256 in a picture 260 wide.
    const QSize logger75(75, 75);
    const QSize tool(24, 24);
    bool written = true;
    // The &= operator evaluates its right side even when written is already false, so one failed
    // picture does not keep the others from being painted; the exit status still tells of it.
    written &= save("pictures/Orvane20.png", logger75,
        [](QPainter &p) { logger(p, QColor(70, 110, 160), 8, "2.0"); });
    written &= save("pictures/Orvane30.png", logger75,
        [](QPainter &p) { logger(p, QColor(60, 130, 120), 12, "3.0"); });
    written &= save("pictures/Connect.png", tool, [](QPainter &p) { plug(p, false); });
    written &= save("pictures/Disconnect.png", tool, [](QPainter &p) { plug(p, true); });
    written &= save("pictures/Add.png", tool, addSign);
    written &= save("pictures/Delete.png", tool, deleteSign);
    written &= save("pictures/Edit.png", tool, editSign);
    written &= save("pictures/Glassine.png", tool, graphSign);
    written &= save("pictures/Calvent.png", tool, tableSign);
    written &= save("pictures/Brisklet.png", tool, scriptSign);
    written &= save("Draxton-Logo.png", QSize(260, 64), logo);
    written &= save("images/CLIMATE.png", QSize(75, 50), climateStation);
    return written ? 0 : 1;
}
