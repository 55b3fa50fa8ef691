// Both wiring views of a datalogger with 100 sensors of three wires each: laying out and painting
// the band a 1280 by 800 window shows, and printing the whole view to a PDF file (pages/s).
#include "bench/GeneratorSession.h"
#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/WiringDiagram.h"
#include "generator-ui/wiring/WiringText.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/Sensor.h"

#include "Summary.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace {

constexpr int sensorCount = 100;
const char *const colours[] = {"Red", "Black", "Navy Blue", "Green", "Orange"};

// One data set for the four benchmarks: 100 sensors with two attributes each, and 200 terminals
// that refer back to them by SensorID and short name. Members die in reverse order, so the printer
// goes before the session whose directory holds its file.
struct TBench
{
    TBench()
        : generator({})
    {
        TDatalogger &logger = *generator.datalogger;
        logger.Name = QStringLiteral("QLBENCH");
        for (int id = 1; id <= sensorCount; ++id) {
            auto sensor = std::make_unique<TSensor>();
            sensor->SensorID = id;
            // Ids 1 to 100 share seven files, SENSOR0.KZS to SENSOR6.KZS.
            sensor->FileName = QStringLiteral("SENSOR%1.KZS").arg(id % 7);
            sensor->SetLongName(QStringLiteral("Bench\\Sensor %1").arg(id));
            sensor->ShortName = QStringLiteral("S%1").arg(id);
            sensor->Device = &logger;
            sensor->Attributes.Add(std::make_unique<TAttribute>(QStringLiteral("c"),
                QStringLiteral("Signal"), QString(), QString(), 12, QString(), 0));
            sensor->Attributes.Add(std::make_unique<TAttribute>(QStringLiteral("g"),
                QStringLiteral("Ground"), QStringLiteral("Black"), QString(), 17, QString(), 0));
            logger.Sensors.push_back(std::move(sensor));
            // Each sensor gets a High and a Low terminal: id 12 gives T12H and T12L, both on strip
            // 12 % 5 = 2.
            for (int wire = 0; wire < 2; ++wire) {
                TConnector terminal;
                terminal.TerminalName = QStringLiteral("T%1%2").arg(id).arg(wire ? 'L' : 'H');
                terminal.StripNumber = id % 5;
                TConnectorAttribute use;
                use.SensorID = id;
                use.SensorName = QStringLiteral("S%1").arg(id);
                use.WireCaption = wire ? QStringLiteral("Low") : QStringLiteral("High");
                // Shifting by wire gives the pair neighbouring entries, so their colours differ:
                // for id 4, High is Orange and Low wraps round to Red.
                use.WireColor = QLatin1String(colours[(id + wire) % 5]);
                terminal.ConnectorAttributes.append(use);
                logger.Connectors.append(terminal);
            }
        }
        printer.Device().setOutputFormat(QPrinter::PdfFormat);
        printer.Device().setOutputFileName(generator.dir.filePath("bench.pdf"));
    }

    TGeneratorSession generator;
    TASPrinter printer;
};

template<class View> void screen(benchmark::State &state)
{
    TBench bench;
    // Allocated once outside the loop, so that is not timed; fill() then wipes the band of the
    // pass before.
    QImage band(1280, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        // A fresh view per pass brings construction and layout into the time. Draw() comes before
        // Pages() is read, since first() needs at least one page.
        auto view = TWiring::CreateForScreen<View>(
            bench.generator.datalogger.get(), nullptr, QStringLiteral("DejaVu Sans"), "Bench.KZW");
        view->Draw();
        band.fill(Qt::white);
        QPainter painter(&band);
        TWiring::PaintPage(painter, view->Pages().first(), view->Font());
    }
}

template<class View> void pdf(benchmark::State &state)
{
    TBench bench;
    // Summed over the iterations; kIsRate divides the sum by the measured time, so 8 pages in 2
    // seconds are reported as 4.
    qsizetype pages = 0;
    for (auto _ : state) {
        auto view = TWiring::CreateForPrinter<View>(bench.generator.datalogger.get(),
            QStringLiteral("DejaVu Sans"), "Bench.KZW", bench.printer);
        view->Print();
        pages += view->Pages().size();
    }
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}

void BM_DiagramScreen(benchmark::State &state)
{
    screen<TWiringDiagram>(state);
}
BENCHMARK(BM_DiagramScreen)->Unit(benchmark::kMillisecond);

void BM_TextScreen(benchmark::State &state)
{
    screen<TWiringText>(state);
}
BENCHMARK(BM_TextScreen)->Unit(benchmark::kMillisecond);

void BM_DiagramPdf(benchmark::State &state)
{
    pdf<TWiringDiagram>(state);
}
BENCHMARK(BM_DiagramPdf)->Unit(benchmark::kMillisecond);

void BM_TextPdf(benchmark::State &state)
{
    pdf<TWiringText>(state);
}
BENCHMARK(BM_TextPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, as that is when Qt loads its platform plugin. With
    // offscreen the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        // The first string completes the registered names, as in BM_DiagramScreen; the second is
        // what the summary prints. NaN stands where a baseline would go.
        const std::pair<std::string, std::string> views[]
            = {{"Diagram", "wiring diagram"}, {"Text", "wiring text"}};
        for (const auto &[name, view] : views) {
            printSummary(view + " of 100 sensors laid out and painted",
                figures.get("BM_" + name + "Screen", "real_time"), std::nan(""), "ms",
                "at most 100 ms (the window's budget)");
            printSummary(view + " of 100 sensors printed to PDF",
                figures.get("BM_" + name + "Pdf", "pages_per_s"), std::nan(""), "pages/s",
                "for the record");
        }
    });
}
