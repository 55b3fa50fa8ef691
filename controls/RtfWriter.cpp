/*
 * Turns a list of text runs into one RTF document held in a byte array. The runs are walked twice:
 * first to collect the distinct font families and colours, then to write each run with its indexes
 * into the two tables, which RTF wants ahead of the text. Text and family names pass through the
 * same escaping, so the output is plain ASCII.
 */
#include "controls/RtfWriter.h"

#include "platform/Windows1252.h"

#include <algorithm>

namespace {

QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += char(unit);
        } else if (unit == u'\t') {
            out += "\\tab ";
        } else if (unit >= 0x20 && unit < 0x80) {
            out += char(unit);
        } else if (const QByteArray code = Windows1252::fromUnicode(QString(c));
                   code != "?" && unit >= 0x80) {
            out += "\\'" + code.toHex();
        } else {
            // Readers that know Unicode take the number; others show the "?".
            out += "\\u" + QByteArray::number(qint16(unit)) + '?';
        }
    }
    return out;
}

} // namespace

QByteArray writeRtf(const QList<TTextRun> &runs)
{
    QList<QFont> fonts;
    QList<QColor> colors;
    for (const TTextRun &run : runs) {
        // Fonts differing only in size or style share one entry, as those are written per run.
        const bool known = std::any_of(fonts.begin(), fonts.end(),
            [&](const QFont &f) { return f.family() == run.font.family(); });
        if (!known)
            fonts << run.font;
        if (!colors.contains(run.color))
            colors << run.color;
    }

    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        const QByteArray pitch = fonts[i].fixedPitch() ? "\\fprq1" : "\\fprq2";
        rtf += "{\\f" + QByteArray::number(i) + "\\fnil" + pitch + "\\fcharset0 "
            + escaped(fonts[i].family()) + ";}";
    }
    rtf += "}\n{\\colortbl ;";
    for (const QColor &c : colors) {
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green())
            + "\\blue" + QByteArray::number(c.blue()) + ';';
    }
    rtf += "}\n\\pard\\plain\n";
    for (const TTextRun &run : runs) {
        const auto fontIndex = std::find_if(fonts.begin(), fonts.end(), [&](const QFont &f) {
            return f.family() == run.font.family();
        }) - fonts.begin();
        // A font sized in pixels reports -1 points and gets 9, written as \fs18 because RTF counts
        // half points.
        const int pointSize = run.font.pointSize() > 0 ? run.font.pointSize() : 9;
        // The braces confine bold and the like to this run. Colour indexes start at 1, as the lone
        // semicolon opening the colour table is entry 0, the reader's default colour.
        rtf += "{\\f" + QByteArray::number(fontIndex) + "\\fs" + QByteArray::number(pointSize * 2)
            + "\\cf" + QByteArray::number(colors.indexOf(run.color) + 1);
        if (run.font.bold())
            rtf += "\\b";
        if (run.font.italic())
            rtf += "\\i";
        if (run.font.underline())
            rtf += "\\ul";
        if (run.font.strikeOut())
            rtf += "\\strike";
        // The space ends the last control word and is not shown.
        rtf += ' ' + escaped(run.text) + '}';
        if (run.endsLine)
            rtf += "\\par\n";
    }
    rtf += "}\n";
    return rtf;
}
