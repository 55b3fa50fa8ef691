/*
 * Runs one QPainter over the printer from the first part to the last, so that the parts form a
 * single print job. PrintSelection picks the parts in a fixed order: results, summary, then for
 * each device its diagram followed by its text. TPrintJob owns the painter and counts the parts,
 * which lets a skipped part leave no blank page behind. The painter ends the job when the
 * TPrintJob is destroyed.
 */
#include "generator-ui/wiring/PrintSelection.h"

#include "controls/LabelTextBox.h"
#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/DiagramSelection.h"
#include "generator-ui/wiring/WiringDiagram.h"
#include "generator-ui/wiring/WiringText.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "platform/Windows1252.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

namespace {

class TPrintJob
{
public:
    // Constructing the painter starts the job on the printer; Active has to be asked before
    // anything is drawn.
    explicit TPrintJob(TASPrinter &printer)
        : m_printer(printer)
        , m_painter(&printer.Device())
    {
    }

    bool Active() const { return m_painter.isActive(); }
    QPainter &Painter() { return m_painter; }

    // Every part after the first begins on a new page.
    void BeginPart()
    {
        if (m_parts++ > 0)
            m_printer.Device().newPage();
    }

    void PrintDocument(QTextDocument &document)
    {
        BeginPart();
        QPrinter &device = m_printer.Device();
        const QRectF page = device.pageRect(QPrinter::DevicePixel);
        // Set before the page size, so that the text is measured and broken with the printer's
        // metrics rather than the screen's.
        document.documentLayout()->setPaintDevice(&device);
        document.setPageSize(page.size());
        for (int at = 0; at < document.pageCount(); ++at) {
            if (at > 0)
                device.newPage();
            m_painter.save();
            // The document is one tall strip. With a page height of 1000, the page at index 2 is
            // shifted up by 2000 and only the band from 2000 to 3000 is drawn; save and restore
            // keep the shifts from adding up.
            m_painter.translate(0, -at * page.height());
            document.drawContents(
                &m_painter, QRectF(0, at * page.height(), page.width(), page.height()));
            m_painter.restore();
        }
    }

    template<class View> void PrintWiring(TDevice *device, const TPrintParts &parts)
    {
        BeginPart();
        auto view = TWiring::CreateForPrinter<View>(
            device, parts.fontName, parts.programFileName, m_printer);
        view->Draw();
        // PrintPages breaks only between the view's own pages, so the break before its first one
        // comes from BeginPart.
        view->PrintPages(m_painter);
    }

private:
    TASPrinter &m_printer;
    QPainter m_painter;
    int m_parts = 0;
};

// The summary file's lines under the title; false when the file cannot be read.
bool summaryDocument(QTextDocument &document, const TPrintParts &parts)
{
    QFile file(parts.summaryFile);
    if (parts.summaryFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    document.setPlainText(QStringLiteral("Summary for ") + parts.programPath + QLatin1Char('\n')
        + Windows1252::toUnicode(file.readAll()));
    return true;
}

} // namespace

bool PrintSelection(int choices, const TPrintParts &parts, TASPrinter &printer)
{
    TPrintJob job(printer);
    if (!job.Active())
        return false;
    if ((choices & TDiagramSelection::Results) && parts.results) {
        QTextDocument document;
        parts.results->FillDocument(document, QStringLiteral("Results for ") + parts.programPath);
        job.PrintDocument(document);
    }
    // Declared outside the condition because the condition itself fills it.
    QTextDocument summary;
    if ((choices & TDiagramSelection::Summary) && summaryDocument(summary, parts))
        job.PrintDocument(summary);
    // Still a success: the printer did start, there are just no devices to draw.
    if (!parts.datalogger)
        return true;
    QList<TDevice *> devices {parts.datalogger};
    for (const auto &attached : parts.datalogger->Multiplexers)
        devices.append(attached.get());
    for (TDevice *device : devices) {
        if (choices & TDiagramSelection::WiringDiagram)
            job.PrintWiring<TWiringDiagram>(device, parts);
        if (choices & TDiagramSelection::WiringText)
            job.PrintWiring<TWiringText>(device, parts);
    }
    return true;
}
