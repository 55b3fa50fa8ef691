/*
 * Checks a text box that is composed of label widgets: how lines break and close up, how the
 * content moves to another box, how labels react to the mouse, and what is saved and printed. The
 * tests for moving and output share the content built by fill(). Saved and printed files are read
 * back with external tools, and those tests are skipped when the tool is not installed.
 */
#include "controls/LabelTextBox.h"

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Runs a reader tool on a file and returns its non-empty output lines with blanks simplified
// (neither reader keeps runs of blanks); none when the tool is missing.
std::optional<QStringList> readBack(const QString &tool, const QStringList &arguments)
{
    const std::optional<QString> read = runTool(tool, arguments);
    if (!read)
        return std::nullopt;
    QString output = *read;
    if (tool == u"unrtf") {
        // With --html this tool writes HTML, so a text document turns it into plain text first.
        // After that both tools' output can be split into lines in the same way.
        QTextDocument html;
        html.setHtml(output);
        output = html.toPlainText();
    }
    QStringList lines;
    for (const QString &line : output.split(u'\n')) {
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    }
    return lines;
}

class LabelTextBoxTest : public ::testing::Test
{
protected:
    // Two lines, the second indented 20 pixels in a 9-point font and ending in a button.
    void fill()
    {
        box.AddText("Station ");
        // This font stays in force for the labels added later, so the indented second line is in 9
        // points too, on which the number of blanks in the rich text depends.
        QFont bold = box.font();
        bold.setPointSize(9);
        bold.setBold(true);
        box.SetFont(bold, Qt::darkRed);
        // Braces here and the backslash below have a meaning of their own in RTF, and the accented
        // letter and the euro sign are not ASCII, so saving must encode them all. The blue given
        // here wins over the dark red of the font.
        box.AddText("North {1}", 3, Highlight, Qt::blue);
        box.AddNewLine();
        box.SetTextLeft(20);
        box.AddText("Caf\u00e9 \u20ac5 \\ ok");
        box.AddControl(new QPushButton("Go"));
        box.AddNewLine();
    }

    TempDir dir;
    TLabelTextBox box;
};

} // namespace

TEST_F(LabelTextBoxTest, CarriageReturnsEndLines)
{
    // The text is split at the carriage return into two labels and the blanks around "B" are
    // dropped. Only "A" ends a line, so the count is 1, and getText() joins the labels without a
    // separator.
    TTextLabel *last = box.AddText("A\r B ");
    EXPECT_EQ(box.LineCount(), 1);
    EXPECT_EQ(box.getText(), "AB");
    EXPECT_FALSE(last->EndOfLine);
    EXPECT_EQ(last->text(), "B");
    TTextLabel *first = box.contentWidget()->findChildren<TTextLabel *>().first();
    EXPECT_TRUE(first->EndOfLine);
    EXPECT_EQ(first->text(), "A");
    EXPECT_EQ(last->y(), first->height());
    EXPECT_EQ(last->x(), 0);

    box.AddNewLine();
    // The first AddNewLine() closes the open line of "B". This one finds no open line and has to
    // create an empty label, which makes three lines.
    TTextLabel *empty = box.AddNewLine();
    EXPECT_EQ(empty->text(), QString());
    EXPECT_NE(empty, last);
    EXPECT_EQ(box.LineCount(), 3);
    EXPECT_GE(box.vertRange(), empty->y() + empty->height());
}

TEST_F(LabelTextBoxTest, DeletingALineMovesTheRestUp)
{
    TTextLabel *open = box.AddText("one ");
    TTextLabel *lineEnd = box.AddLine("two");
    TTextLabel *below = box.AddLine("three");
    const int belowTop = below->y();

    // The line still has the label "two", so it remains and nothing below it moves.
    box.DeleteLabel(open);
    EXPECT_EQ(below->y(), belowTop);
    EXPECT_EQ(box.LineCount(), 2);
    const int height = lineEnd->height();
    // This was the last label of its line, so the line disappears and the rest moves up by its
    // height.
    box.DeleteLabel(lineEnd);
    EXPECT_EQ(below->y(), belowTop - height);
    EXPECT_EQ(box.LineCount(), 1);
    EXPECT_EQ(box.AddText("four")->y(), below->y() + below->height());
}

TEST_F(LabelTextBoxTest, MoveToHandsEverythingOver)
{
    fill();
    TLabelTextBox other;
    // Content that the target must lose: afterwards its text equals that of the source alone.
    other.AddLine("old");
    const QString text = box.getText();
    box.moveTo(&other);
    EXPECT_TRUE(box.contentWidget()->children().isEmpty());
    EXPECT_EQ(other.getText(), text);
    int bottom = 0;
    int right = 0;
    for (QWidget *child : other.contentWidget()->findChildren<QWidget *>()) {
        // QRect::bottom() and right() name the last pixel inside, so 1 is added to get the edge.
        // The box adds a margin of 10 below and 5 to the right.
        bottom = std::max(bottom, child->geometry().bottom() + 1);
        right = std::max(right, child->geometry().right() + 1);
    }
    EXPECT_EQ(other.vertRange(), bottom + 10);
    EXPECT_EQ(other.horzRange(), right + 5);

    QObject *clicked = nullptr;
    // The handler is set on the target only, so the click shows that a moved label now reports to
    // its new box.
    other.OnLabelClick = [&](QObject *sender) { clicked = sender; };
    TTextLabel *link = other.contentWidget()->findChildren<TTextLabel *>()[1];
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(clicked, link);
}

TEST_F(LabelTextBoxTest, MouseOverLightsUpALabelOrItsLine)
{
    box.resize(300, 100);
    // This label lights up its whole line, so "beta" next to it changes too and "gamma" on the
    // next line does not. "beta" reacts for itself alone, with an underline.
    TTextLabel *a = box.AddText("alpha ", 0, HighlightLine, Qt::black);
    TTextLabel *b = box.AddText("beta", 0, Underline, Qt::black);
    box.AddNewLine();
    TTextLabel *c = box.AddLine("gamma");
    const QColor highlight = box.palette().color(QPalette::Highlight);

    box.show();
    ASSERT_TRUE(waitFor([&] { return box.windowHandle() && box.windowHandle()->isExposed(); }));
    // The event is sent straight to the widgets, so the position of the real pointer plays no part
    // and one event serves for all three.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(a, &move);
    EXPECT_EQ(a->palette().color(QPalette::Window), highlight);
    EXPECT_EQ(b->palette().color(QPalette::Window), highlight);
    EXPECT_NE(c->palette().color(QPalette::Window), highlight);
    // The palette only says which colour is intended. The grabbed pixel shows that the label
    // really paints its background with it.
    const QImage image = a->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), highlight);

    QApplication::sendEvent(b, &move);
    EXPECT_TRUE(b->font().underline());
    EXPECT_NE(a->palette().color(QPalette::Window), highlight);
    // Moving onto the empty area behind the labels must also reset the last label that was lit.
    QApplication::sendEvent(box.contentWidget(), &move);
    EXPECT_FALSE(b->font().underline());
}

TEST_F(LabelTextBoxTest, LinesAreIndentedWithBlanksToTheirLabels)
{
    fill();
    const QList<TTextRun> runs = box.CreateRichText("Head", false);
    QStringList lines(1);
    for (const TTextRun &run : runs) {
        // A run that ends a line opens the next entry, so the final line break leaves an empty
        // text at the end of the expected list.
        lines.last() += run.text;
        if (run.endsLine)
            lines << QString();
    }
    // 20 pixels in a 9-point font: a blank covers 4 pixels, so five are needed.
    EXPECT_EQ(
        lines, QStringList({"Head", "Station North {1}", "     Caf\u00e9 \u20ac5 \\ ok", ""}));
    // Run 0 is the header and run 1 is "Station ", so run 2 is the bold blue label.
    EXPECT_TRUE(runs[2].font.bold());
    EXPECT_EQ(runs[2].color, QColor(Qt::blue));
    // An empty header adds no run, and passing true adds exactly one, which brings the count back
    // to that of the list with a header.
    EXPECT_EQ(box.CreateRichText({}, false).size(), runs.size() - 1);
    EXPECT_EQ(box.CreateRichText({}, true).size(), runs.size());
}

TEST_F(LabelTextBoxTest, SavedRichTextReadsBackInARealReader)
{
    fill();
    const QString file = dir.file("out.rtf");
    ASSERT_TRUE(box.SaveToFile(file, "Network Analysis"));
    const auto lines = readBack("unrtf", {"--html", "--nopict", file});
    if (!lines)
        GTEST_SKIP() << "unrtf is not installed";
    // The button leaves no text in the file. The indentation is missing only because readBack()
    // removes blanks.
    EXPECT_EQ(
        *lines, QStringList({"Network Analysis", "Station North {1}", "Caf\u00e9 \u20ac5 \\ ok"}))
        << lines->join(u'|').toStdString();

    QString error;
    // A missing folder is not created: saving fails and the reason arrives through the last
    // argument.
    EXPECT_FALSE(box.SaveToFile(dir.file("missing/out.rtf"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(LabelTextBoxTest, PrintsToPdf)
{
    fill();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = dir.file("out.pdf");
    printer.setOutputFileName(file);
    box.Print("Header line", &printer);
    // The test never sets a document name, so it comes from Print() and is separate from the
    // header line.
    EXPECT_EQ(printer.docName(), "Network Analysis");
    // The "-" sends the text to standard output, where runTool() can pick it up.
    const auto lines = readBack("pdftotext", {"-layout", file, "-"});
    if (!lines)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(*lines, QStringList({"Header line", "Station North {1}", "Caf\u00e9 \u20ac5 \\ ok"}))
        << lines->join(u'|').toStdString();
}
