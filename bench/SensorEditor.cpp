// The sensor editor on a sensor of 60 fields: opening it (rows built and laid out, the first
// "UserChange" run, the dialog shown and painted once) and closing it with Cancel; and a keystroke
// in one of its fields until the "UserChange" it starts is done. Both beside running the same
// "UserChange" through the same runner with no editor open: the difference is what the editor's
// controls cost.
#include "bench/GeneratorSession.h"
#include "bench/Summary.h"
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/Kzscript.h"
#include "tests/generator-ui/editor/ManyFieldsSensor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int fieldCount = 60;

struct TBench
{
    TBench()
        : generator(kzPlugin::ScriptApiRoutines())
    {
        writeManyFieldsSensor(generator.dir.filePath("MANY.KZS"), fieldCount);
        sensor = Kzscript::AddSensor(*generator.datalogger, "MANY.KZS");
    }

    // The editor opened on the sensor; once it shows, the action runs and the dialog closes.
    void whileOpen(const std::function<void()> &action)
    {
        QTimer::singleShot(0, &editor, [this, action] {
            action();
            editor.reject();
        });
        editor.Execute(*sensor);
    }

    TGeneratorSession generator;
    TSensor *sensor = nullptr;
    TGenericInputs editor;
};

// The entry fields of the rows in the order made: the first group's count, scale and label come
// first.
QList<TOvcSimpleFieldX *> fields(TGenericInputs &editor)
{
    return editor.ScrollBox->widget()->findChildren<TOvcSimpleFieldX *>();
}

void key(QWidget *field, Qt::Key code, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

void BM_OpenEditor(benchmark::State &state)
{
    TBench bench;
    if (!bench.sensor) {
        state.SkipWithError("the sensor was not added");
        return;
    }
    // Open until its first frame is painted.
    for (auto _ : state)
        bench.whileOpen([&] { bench.editor.repaint(); });
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToUserChange(benchmark::State &state)
{
    TBench bench;
    if (!bench.sensor) {
        state.SkipWithError("the sensor was not added");
        return;
    }
    bench.whileOpen([&] {
        const QList<TOvcSimpleFieldX *> shown = fields(bench.editor);
        if (shown.size() < 3) {
            state.SkipWithError("no entry fields");
            return;
        }
        TOvcSimpleFieldX *field = shown[0];
        field->setFocus();
        field->end(false);
        // A digit and its removal, each a change the script hears of.
        bool typed = false;
        for (auto _ : state) {
            if (typed)
                key(field, Qt::Key_Backspace, QString());
            else
                key(field, Qt::Key_5, QStringLiteral("5"));
            typed = !typed;
        }
        // The script, on the count's change, writes it into the label.
        if (shown[2]->text() != QStringLiteral("Count ") + field->text())
            state.SkipWithError("the keystrokes did not reach the script");
    });
}
BENCHMARK(BM_KeystrokeToUserChange)->Unit(benchmark::kMillisecond);

void BM_UserChangeAlone(benchmark::State &state)
{
    TBench bench;
    if (!bench.sensor) {
        state.SkipWithError("the sensor was not added");
        return;
    }
    for (auto _ : state) {
        Kzscript::RunMeasurementScript(
            QStringLiteral("UserChange"), bench.generator.datalogger.get(), *bench.sensor, false);
    }
}
BENCHMARK(BM_UserChangeAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        const double alone = figures.get("BM_UserChangeAlone", "real_time");
        printSummary("sensor editor opened and closed, 60 fields, against its UserChange alone",
            figures.get("BM_OpenEditor", "real_time"), alone, "ms", "at most 100 ms");
        printSummary("keystroke to UserChange done, 60 fields, against the UserChange alone",
            figures.get("BM_KeystrokeToUserChange", "real_time"), alone, "ms", "at most 16 ms");
    });
}
