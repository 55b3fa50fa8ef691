#pragma once
// Writes formatted text as a small rich-text (RTF) document: runs of text, each with its own
// font and colour, and line ends. Only what the label text box produces is covered.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

struct TTextRun
{
    QString text;
    QFont font;
    QColor color;
    bool endsLine = false;
};

QByteArray writeRtf(const QList<TTextRun> &runs);
