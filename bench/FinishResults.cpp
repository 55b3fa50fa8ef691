// Finish on a program of 100 sensors of the shipped library, for each language family
// (array-based QL7X, table-based QL5TD, Tarbasic QL1 Series with our precompiler): from Finish
// until the window has painted the results page, which takes the save, the generation, the
// precompiler's run and the results' layout. The time counted is the generator's own: up to the
// precompiler's start and from its end, as the generator sees the two moments in each Finish.
// The precompiler's run within the Finish is shown beside it, and the precompiler alone on the
// same program, started the same way, is reported apart. Beside the time, the longest the window
// went without answering during a Finish, the median over the runs (the generation runs on the
// window's thread; only the precompiler is waited for with the window live).
// Goals: the generator's own part under 250 ms for each family, so that the results come as the
// click's direct answer; the window never held for 100 ms.
#include "bench/Summary.h"
#include "controls/LabelTextBox.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/sensors/DeviceChoices.h"
#include "generator-ui/shell/ImageComboBox.h"
#include "generator-ui/shell/Main.h"
#include "messaging/ipc/VmrIPCMap.h"
#include "model/devices/Datalogger.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/support/StallWatchdog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

enum TFamily { ArrayBased, TableBased, Tarbasic };

constexpr int sensorCount = 100;
constexpr double goalMs = 250;
constexpr double holdGoalMs = 100;
const char *const familyNames[] = {"array-based QL7X", "table-based QL5TD", "Tarbasic QL1 Series"};
const char *const modelNames[] = {"QL7X", "QL5TD/QL5ZV", "QL1 Series"};
// How each family's program reads the two library sensors the programs are made of.
const char *const instructions[][2]
    = {{":P10\r\n", ":P17\r\n"}, {"\r\n10,", "\r\n17,"}, {"Battery(", "PanelTemp("}};
// Sensors of the shipped library that take no terminal of their own, so that a hundred of them
// fit every model: the battery voltage and the panel temperature, each with its default output.
const char *const library[] = {"BATTVOLT.KZS", "PANELTMP.KZS"};

QString shippedFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
}

// The window the generator's model talks to, passed on to the main window. The precompiler's
// run marks the session as running it and puts the hourglass up once the process is launched; it
// takes the hourglass down once the process has ended, while the mark still stands. Between the
// two the generator does nothing of its own but wait.
class TPrecompilerMoments : public TKzWindow
{
public:
    TPrecompilerMoments(TKzWindow &window, const TKzSession &session)
        : m_window(window)
        , m_session(session)
    {
    }

    void ShowStatus(const QString &text) override { m_window.ShowStatus(text); }
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override
    {
        return m_window.MessageBox(text, caption, flags);
    }
    // The window's own work on the hourglass is the generator's, not the precompiler's.
    void SetHourglass(bool busy) override
    {
        if (!m_session.PrecompilerRunning) {
            m_window.SetHourglass(busy);
        } else if (busy) {
            m_window.SetHourglass(busy);
            m_run.start();
        } else {
            m_ranNs += m_run.nsecsElapsed();
            ++m_runs;
            m_window.SetHourglass(busy);
        }
    }
    void Beep() override { m_window.Beep(); }
    bool ExecuteSecurityDialog(TSecurityRequest &request) override
    {
        return m_window.ExecuteSecurityDialog(request);
    }
    bool ExecutePowerUpDialog(int &value) override { return m_window.ExecutePowerUpDialog(value); }
    bool ExecuteLoggerIDDialog(int &id) override { return m_window.ExecuteLoggerIDDialog(id); }
    void ShowVersionConflict(const QStringList &lines) override
    {
        m_window.ShowVersionConflict(lines);
    }

    void Reset()
    {
        m_ranNs = 0;
        m_runs = 0;
    }
    qint64 RanNs() const { return m_ranNs; }
    int Runs() const { return m_runs; }

private:
    TKzWindow &m_window;
    const TKzSession &m_session;
    QElapsedTimer m_run;
    qint64 m_ranNs = 0;
    int m_runs = 0;
};

struct TBench
{
    explicit TBench(int family)
        : family(family)
    {
        const QString bin = dir.filePath(QStringLiteral("bin/"));
        QDir().mkpath(bin);
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        for (const char *file :
            {"QL7X.DLF", "QL5TD.DLF", "QL1.DLF", "default.plt", "table.plt", "AVG.OUT", "SMP.OUT",
                "MAX.OUT", "MIN.OUT", "TOT.OUT", "BATTVOLT.KZS", "PANELTMP.KZS", "ql1comp1"})
            QFile::copy(shippedFolder() + QLatin1String(file), bin + QLatin1String(file));

        // Shared names and a per-user store of this run's own; no main application to join.
        const QString prefix
            = QStringLiteral("kzfinish%1_").arg(QCoreApplication::applicationPid());
        qputenv("ORVANE_SHARED_PREFIX", prefix.toUtf8());
        TVmrIPCMap::setBlockName(prefix + QStringLiteral("Tessaro_3.2"));
        qunsetenv("ToolbarPort");
        Registry::setRootFolder(dir.filePath(QStringLiteral("registry")));
        TMessageBox::AnswerHook = [](const TMessageBox::Request &) { return QMessageBox::No; };

        TKzSession::TSetup setup;
        setup.programFolder = bin;
        setup.userDataFolder = dir.filePath(QStringLiteral("data"));
        setup.iniFileName = dir.filePath(QStringLiteral("OrvaneKZWin.INI"));
        setup.productVersion = QStringLiteral("2.6");
        setup.scriptApi = kzPlugin::ScriptApiRoutines();
        main = std::make_unique<TMain>(setup);
        precompiler = std::make_unique<TPrecompilerMoments>(*main, main->Session());
        main->Session().SetWindow(precompiler.get());
        TDeviceChoices *choices = main->DeviceChoices;
        const QString model = QLatin1String(modelNames[family]);
        QTimer::singleShot(0, choices, [choices, model] {
            choices->ChoicesComboBox->setCurrentIndex(choices->ChoicesComboBox->findText(model));
            choices->BtnOK->click();
        });
        if (!main->NewProgram(QStringLiteral("Bench.KZW")))
            return;
        main->ShowSensorsPage();
        for (int n = 0; n < sensorCount; ++n)
            if (!Kzscript::AddSensor(*main->Session().CurrentDatalogger, library[n % 2]))
                return;
        main->Session().SendProgramOnFinish = false;
        main->resize(1280, 800);
        main->show();
        ready = true;
    }
    ~TBench()
    {
        main.reset();
        TMessageBox::AnswerHook = nullptr;
        Registry::setRootFolder(QString());
    }

    // Finish until the results are painted; false unless the program was generated.
    bool finish()
    {
        main->ClearGenerated();
        main->FinishStep();
        main->repaint();
        return main->DLDForm->ltbResults->getText().contains(
            QStringLiteral("Datalogger Program Successfully Generated!"));
    }
    // Every sensor's measurement is in the program generated.
    bool measuresEverySensor() const
    {
        QFile program(main->DLDForm->GeneratedProgram());
        if (!program.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = program.readAll();
        return text.count(instructions[family][0]) == sensorCount / 2
            && text.count(instructions[family][1]) == sensorCount / 2;
    }

    int family;
    QTemporaryDir dir;
    std::unique_ptr<TPrecompilerMoments> precompiler;
    std::unique_ptr<TMain> main;
    bool ready = false;
};

void BM_FinishToResults(benchmark::State &state)
{
    TBench bench(int(state.range(0)));
    if (!bench.ready) {
        state.SkipWithError("the program of 100 sensors was not made");
        return;
    }
    const int precompilerRuns = bench.family == Tarbasic ? 1 : 0;
    StallWatchdog watchdog;
    std::vector<qint64> holds;
    std::vector<qint64> precompilerNs;
    for (auto _ : state) {
        watchdog.reset();
        bench.precompiler->Reset();
        QElapsedTimer clock;
        clock.start();
        const bool generated = bench.finish();
        const qint64 finishNs = clock.nsecsElapsed();
        if (!generated) {
            const std::string shown = bench.main->DLDForm->ltbResults->getText().toStdString();
            state.SkipWithError(("no success: " + shown).c_str());
            break;
        }
        if (bench.precompiler->Runs() != precompilerRuns) {
            state.SkipWithError("the precompiler's start and end were not seen as expected");
            break;
        }
        state.SetIterationTime(double(finishNs - bench.precompiler->RanNs()) / 1e9);
        holds.push_back(watchdog.longest());
        precompilerNs.push_back(bench.precompiler->RanNs());
    }
    // A typical Finish's: a busy machine adds the odd long hold or run that is not ours.
    if (!holds.empty()) {
        state.counters["hold_ms"] = double(median(holds));
        state.counters["precompiler_ms"] = double(median(precompilerNs)) / 1e6;
    }
    if (!state.error_occurred() && !bench.measuresEverySensor())
        state.SkipWithError("the program does not measure every sensor");
}
BENCHMARK(BM_FinishToResults)
    ->ArgName("family")
    ->Arg(ArrayBased)
    ->Arg(TableBased)
    ->Arg(Tarbasic)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Our precompiler alone on the 100-sensor program the generator made, started as the generator
// starts it: a process of its own, with the program and the result file as its arguments.
void BM_PrecompilerAlone(benchmark::State &state)
{
    TBench bench(Tarbasic);
    if (!bench.ready || !bench.finish()) {
        state.SkipWithError("the Tarbasic program of 100 sensors was not generated");
        return;
    }
    const QString program = bench.main->DLDForm->GeneratedProgram();
    const QString result = bench.dir.filePath(QStringLiteral("data/precompiled.tmp"));
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(bench.dir.filePath(QStringLiteral("bin/ql1comp1")), {program, result});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("the precompiler refused the program");
            break;
        }
    }
}
BENCHMARK(BM_PrecompilerAlone)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        for (int family : {ArrayBased, TableBased, Tarbasic}) {
            const std::string name = "BM_FinishToResults/family:" + std::to_string(family);
            printSummary(std::string("Finish to results shown, 100 sensors, ") + familyNames[family]
                    + ", precompiler apart",
                figures.get(name, "real_time"), std::numeric_limits<double>::quiet_NaN(), "ms",
                "< " + summaryNumber(goalMs) + " ms");
            printSummary(
                std::string("Longest hold of the window during a Finish, ") + familyNames[family],
                figures.get(name, "hold_ms"), std::numeric_limits<double>::quiet_NaN(), "ms",
                "< " + summaryNumber(holdGoalMs) + " ms");
        }
        printSummary("Our Tarbasic precompiler within a Finish on the 100-sensor program",
            figures.get("BM_FinishToResults/family:" + std::to_string(Tarbasic), "precompiler_ms"),
            std::numeric_limits<double>::quiet_NaN(), "ms", "none (reported apart)");
        printSummary("Our Tarbasic precompiler alone on the 100-sensor program",
            figures.get("BM_PrecompilerAlone", "real_time"),
            std::numeric_limits<double>::quiet_NaN(), "ms", "none (reported apart)");
    });
}
