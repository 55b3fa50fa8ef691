#pragma once
// A scrolling box of formatted text built from single-line labels, each with its own font and
// colour, with small controls between them. Labels can light up under the mouse and report
// clicks. The content can be moved to another box, saved as rich text and printed.
#include "controls/RtfWriter.h"
#include "controls/StringLoaderFillable.h"

#include <QLabel>
#include <QScrollArea>

#include <functional>

class QPrinter;
class QTextDocument;

enum TMouseMoveAction { Highlight, HighlightLine, Underline, UnderlineLine, None };

class TTextLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TTextLabel(QWidget *parent = nullptr);

    QFont FOriginalFont;
    QColor FOriginalColor;
    int labelID = 0;
    int Tag = 0;
    bool EndOfLine = false;
    TMouseMoveAction MouseMoveAction = None;

    QColor fontColor() const;
    void setFontAndColor(const QFont &font, const QColor &color);
    // The saved font and colour come back, on the given background.
    void reset(const QColor &background);
};

class TLabelTextBox : public QScrollArea, public iStringLoaderFillable
{
    Q_OBJECT

public:
    explicit TLabelTextBox(QWidget *parent = nullptr);
    ~TLabelTextBox() override;

    TTextLabel *AddText(const QString &text);
    // A carriage return in the text ends the line; the last label made is returned.
    TTextLabel *AddText(const QString &text, int tag, TMouseMoveAction action, const QColor &color);
    TTextLabel *AddLine(const QString &text);
    TTextLabel *AddNewLine();
    void AddControl(QWidget *control);
    // A label that ends its line takes its line away: what stood below moves up.
    void DeleteLabel(TTextLabel *label);
    void Clear();
    // The captions of all labels, without separators.
    QString getText() const;
    TTextLabel *getLastTextLabel() const;
    // Clears the other box and hands it every label and control of this one.
    void moveTo(TLabelTextBox *other);

    void ResetLabel(TTextLabel *label);
    void ResetAllLabels();
    void ResetLabelsExcept(TTextLabel *label);

    QColor fontColor() const { return FFontColor; }
    void SetFont(const QFont &font, const QColor &color);
    int TextLeft() const { return FTextLeft; }
    void SetTextLeft(int value);
    void SetTextTop(int value) { FTextTop = value; }
    void SetTextVertSpacing(int value) { FTextVertSpacing = value; }
    int LineCount() const { return FLineCount; }
    int vertRange() const { return content->height(); }
    int horzRange() const { return content->width(); }
    QWidget *contentWidget() const { return content; }

    // The content as runs, lines indented with blanks to the labels' positions; a header, when
    // given, is the first line.
    QList<TTextRun> CreateRichText(const QString &header, bool headerWhenEmpty) const;
    // Those runs in a text document, each in its label's font and colour, the header first.
    void FillDocument(QTextDocument &document, const QString &header) const;
    // Rich text (RTF); false with the reason when the file cannot be written.
    virtual bool SaveToFile(
        const QString &fileName, const QString &header, QString *error = nullptr);
    // Prints under the job title "Network Analysis"; the default printer when none is given.
    virtual void Print(const QString &header, QPrinter *printer = nullptr);

    // Labels keep their own texts: nothing on the box is translated by name.
    void StringLoaderFill(const QString &group, int charset) override;

    std::function<void(QObject *sender)> OnLabelClick;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<TTextLabel *> textLabels() const;
    void placeAtWritePosition(QWidget *child);
    void setRanges(int horz, int vert);
    void mouseOverLabel(TTextLabel *label);

    QWidget *content;
    QFont FFont;
    QColor FFontColor;
    int FTextLeft = 0;
    int FHorzScrollBarMargin = 5;
    int FVertScrollBarMargin = 10;
    int FTextTop = 0;
    int FLineCount = 0;
    int FTextVertSpacing = 0;
    int FTextLabelID = 0;
    int TextVertPos = 0;
    int TextHorzPos = 0;
};
