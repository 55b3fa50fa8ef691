#include "model/scriptapi/Kzscript.h"

#include "messaging/core/VmrException.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Kzscript {

namespace {

// Stops a run that outlasts the time limit through the interpreter's stop request, which the
// run obeys before its next statement. One thread serves every run: it sleeps until a run is
// armed, then until the run is disarmed or its deadline passes, so a run pays no thread start.
class TRunWatchdog
{
public:
    ~TRunWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Arm(interp::TBasicParser &engine, std::chrono::milliseconds limit)
    {
        {
            std::lock_guard lock(m_mutex);
            m_engine = &engine;
            m_deadline = std::chrono::steady_clock::now() + limit;
            m_fired = false;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Watch(); });
        }
        m_changed.notify_one();
    }

    // True when the run was stopped. A stop that fired after the engine had finished the run is
    // still pending there; it is dropped so that it cannot end the next run.
    bool Disarm(interp::TBasicParser &engine)
    {
        std::lock_guard lock(m_mutex);
        m_engine = nullptr;
        m_paused = nullptr;
        engine.ClearStopRequest();
        return m_fired;
    }

    // The run's time stands still between the two: it keeps what was left of it.
    void Pause()
    {
        std::lock_guard lock(m_mutex);
        if (!m_engine)
            return;
        m_left = m_deadline - std::chrono::steady_clock::now();
        m_paused = std::exchange(m_engine, nullptr);
    }
    void Resume()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_paused)
                return;
            m_engine = std::exchange(m_paused, nullptr);
            m_deadline = std::chrono::steady_clock::now() + m_left;
        }
        m_changed.notify_one();
    }

private:
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_engine) {
                m_changed.wait(lock);
            } else if (m_changed.wait_until(lock, m_deadline) == std::cv_status::timeout && m_engine
                && std::chrono::steady_clock::now() >= m_deadline) {
                m_fired = true;
                m_engine->RequestStop();
                m_engine = nullptr;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    interp::TBasicParser *m_engine = nullptr;
    interp::TBasicParser *m_paused = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    std::chrono::steady_clock::duration m_left {};
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_thread;
};

TRunWatchdog &watchdog()
{
    static TRunWatchdog one;
    return one;
}

// The queue of default outputs lives for one addition; outputs left in it are freed with it.
class TOutputQueueScope
{
public:
    TOutputQueueScope()
        : m_previous(TKzSession::Instance().OutputQueue)
    {
        TKzSession::Instance().OutputQueue = &m_queue;
    }
    ~TOutputQueueScope() { TKzSession::Instance().OutputQueue = m_previous; }
    TOutputQueueScope(const TOutputQueueScope &) = delete;
    TOutputQueueScope &operator=(const TOutputQueueScope &) = delete;

private:
    std::deque<std::unique_ptr<TOutput>> m_queue;
    std::deque<std::unique_ptr<TOutput>> *m_previous;
};

// Set while a run is under way: an interpreter error then counts for it, and its end rolls back.
bool runUnderWay = false;
bool interpreterErrorInRun = false;

// Runs and additions in progress, the runs among them, and what waits for their end.
int busyDepth = 0;
int runDepth = 0;
std::vector<std::function<void()>> waitingWork;

void doWaitingWork()
{
    for (std::function<void()> &work : std::exchange(waitingWork, {}))
        WhenIdle(std::move(work));
}

QString missingFileMessage(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toUpper();
    if (extension == QLatin1String("KZS"))
        return QStringLiteral("Sensor File not found:  ") + path;
    if (extension == QLatin1String("OUT"))
        return QStringLiteral("Output File not found:  ") + path;
    return QStringLiteral("File not found:  ") + path;
}

// Header and comments arrive empty, so the compiler's line numbers are the file's.
void prepareLines(QStringList &lines, bool repetition)
{
    for (int index = 0; index < lines.size(); ++index) {
        if (lines[index].trimmed().compare(QLatin1String("EndComments"), Qt::CaseInsensitive)
            == 0) {
            for (int header = 0; header < index; ++header)
                lines[header].clear();
            break;
        }
    }
    bool skipping = false;
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char(';'))) {
            line.clear();
        } else if (repetition) {
            if (trimmed.compare(QLatin1String("RepsDisable"), Qt::CaseInsensitive) == 0)
                skipping = true;
            const bool last
                = trimmed.compare(QLatin1String("RepsEnable"), Qt::CaseInsensitive) == 0;
            if (skipping)
                line.clear();
            if (last)
                skipping = false;
        }
    }
}

// The interpreter keeps 255 characters of a line: the rest of a longer one is lost, and what is
// left fails far from its cause or runs as something else. Such a line is refused by its number.
QString overlongLine(const QStringList &lines, const QString &file)
{
    constexpr qsizetype longest = 255;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (lines[index].size() > longest) {
            return QStringLiteral("Line %1 of %2 has %3 characters; a script line holds at most "
                                  "%4. Split it into shorter lines.")
                .arg(index + 1)
                .arg(QFileInfo(file).fileName())
                .arg(lines[index].size())
                .arg(longest);
        }
    }
    return {};
}

void removeDocumentation(TMeasurementBase &measurement)
{
    for (int index = measurement.Attributes.Count() - 1; index >= 0; --index) {
        if (measurement.Attributes.GetItem(index)->TypeTag == 18)
            measurement.Attributes.Delete(index);
    }
}

// Compiles and runs the procedure; the status tells how it went.
void runScript(TKzSession &session, const QString &procedure, TDevice *datalogger,
    TMeasurementBase &measurement, bool repetition)
{
    TScriptApiState &api = session.ScriptApi;
    TKzHyperTerp &terp = session.Interpreter();
    api.CurrentLeafName = measurement.LeafName();
    api.CurrentShortName = measurement.ShortName;
    QStringList lines = Kzmisc::ReadDefinitionLines(api.CurrentFile).value_or(QStringList());
    prepareLines(lines, repetition);
    if (const QString overlong = overlongLine(lines, api.CurrentFile); !overlong.isEmpty()) {
        api.Status = InterpreterError;
        api.SetMessage(overlong);
        return;
    }
    terp.CompileStrings(lines);
    terp.CurrentDevice = datalogger;
    terp.CurrentProcedure = procedure;
    const std::string name = procedure.toStdString();
    if (!terp.ProcedureExists(name)) {
        if (!api.Failed())
            api.Status = NothingToRun;
        return;
    }
    watchdog().Arm(terp, session.ScriptTimeLimit);
    bool stopped = false;
    try {
        terp.RunProcedure(name, 1);
        stopped = watchdog().Disarm(terp);
    } catch (const std::exception &error) {
        stopped = watchdog().Disarm(terp);
        // A status of -1 left by an earlier routine is no success of a run that broke off.
        if (!api.Failed()) {
            api.Status = RaisedError;
            api.SetMessage(FormatScriptError(
                api.CurrentFile, terp.CurrentLine(), QString::fromUtf8(error.what())));
        }
    } catch (...) {
        stopped = watchdog().Disarm(terp);
        if (!api.Failed()) {
            api.Status = RaisedError;
            api.SetMessage(FormatScriptError(api.CurrentFile, terp.CurrentLine(),
                QStringLiteral("An unknown error ended the script.")));
        }
    }
    if (stopped && !api.Failed()) {
        api.Status = TimedOut;
        api.SetMessage(
            QStringLiteral("The script %1 did not end within %2 seconds and was stopped.")
                .arg(api.CurrentFile)
                .arg(session.ScriptTimeLimit.count() / 1000.0));
    }
}

} // namespace

TBusyScope::TBusyScope()
{
    ++busyDepth;
}

TBusyScope::~TBusyScope()
{
    if (--busyDepth > 0 || waitingWork.empty())
        return;
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &doWaitingWork, Qt::QueuedConnection);
    else
        doWaitingWork();
}

bool Busy()
{
    return busyDepth > 0;
}

bool RunUnderWay()
{
    return runDepth > 0;
}

void WhenIdle(std::function<void()> work)
{
    if (Busy())
        waitingWork.push_back(std::move(work));
    else
        work();
}

TUserWait::TUserWait()
{
    watchdog().Pause();
}

TUserWait::~TUserWait()
{
    watchdog().Resume();
}

int RunMeasurementScript(
    const QString &procedure, TDevice *datalogger, TMeasurementBase &measurement, bool showMessages)
{
    if (!datalogger)
        return NothingToRun;
    // The context, status and messages belong to the run under way: they stay as they are.
    if (RunUnderWay())
        return RunRefused;
    const TBusyScope busy;
    struct TRunDepth
    {
        TRunDepth() { ++runDepth; }
        ~TRunDepth() { --runDepth; }
    } depth;
    TKzSession &session = TKzSession::Instance();
    TKzHyperTerp &terp = session.Interpreter();
    auto *sensor = dynamic_cast<TSensor *>(&measurement);
    auto *output = dynamic_cast<TOutput *>(&measurement);
    terp.CurrentSensor = sensor ? sensor : (output ? output->ParentSensor() : nullptr);
    terp.CurrentOutput = output;
    if (session.CurrentProgram)
        session.CurrentProgram->PendingText.clear();
    const QString upper = procedure.toUpper().left(255);
    if (upper == QLatin1String("ALLOCATE") && sensor)
        removeDocumentation(measurement);
    if (session.CurrentDatalogger) {
        for (const auto &flag : session.CurrentDatalogger->Flags)
            flag->Undoable = false;
    }
    if (TKzWindow *window = session.Window())
        window->ShowStatus(QStringLiteral("Reading:  ") + measurement.FileName);

    TScriptApiState &api = session.ScriptApi;
    api = TScriptApiState();
    api.CurrentFile = Kzmisc::DataFilePath(measurement.FileName).left(255);
    if (QFileInfo(api.CurrentFile).isFile()) {
        const bool repetition = session.KeyWords.Duplicating || (sensor && sensor->Duplicate);
        runUnderWay = true;
        interpreterErrorInRun = false;
        struct TRunEnd
        {
            ~TRunEnd() { runUnderWay = false; }
        } runEnd;
        runScript(session, upper, datalogger, measurement, repetition);
        // An interpreter error decides the run whatever the routines did after it.
        if (interpreterErrorInRun)
            api.Status = InterpreterError;
    } else {
        api.Status = FileMissing;
        api.SetMessage(missingFileMessage(api.CurrentFile));
        session.MissingFiles.append(api.Message);
    }
    if (TKzWindow *window = session.Window())
        window->ShowStatus(QString());

    if (TKzInLocCollection *locations = session.InLocs) {
        if (api.Failed())
            locations->RollbackNew();
        else
            locations->ClearNewMarks();
    }
    // The reason the script gave is the run's message: whoever reports the failure later (the
    // results page after Finish) says what the box said, not that Stop was called.
    if (api.Failed() && !api.OverrideMessage.isEmpty())
        api.SetMessage(api.OverrideMessage);
    if (api.Failed() && showMessages)
        session.ShowMessage(api.Message, 0);
    terp.CurrentSensor = nullptr;
    terp.CurrentOutput = nullptr;
    terp.CurrentProcedure.clear();
    api.OverrideMessage.clear();
    return api.Status;
}

TSensor *AddSensor(TDevice &device, const QString &fileName)
{
    // The running script's connections carry the sensor number that a new sensor would take.
    if (RunUnderWay())
        return nullptr;
    TKzSession &session = TKzSession::Instance();
    TOutputQueueScope queue;
    TDatalogger *datalogger = session.CurrentDatalogger;
    TDevice &numbering = datalogger ? *datalogger : device;
    const int sensorId = ++numbering.NextSensorID;
    auto sensor = std::make_unique<TSensor>(fileName, sensorId);
    sensor->Device = &device;
    const int state = RunMeasurementScript(QStringLiteral("allocate"), &device, *sensor, true);
    if (state != Ran && state != NothingToRun) {
        // The rollback gave back exactly the locations the run took; the wiring and flags it
        // took go back here.
        device.DisconnectSensor(sensorId);
        if (datalogger) {
            if (&device != datalogger)
                datalogger->DisconnectSensor(sensorId);
            datalogger->ReleaseSensorFlags(sensorId);
        }
        return nullptr;
    }
    TSensor *added = sensor.get();
    device.Sensors.push_back(std::move(sensor));
    AllocateQueuedOutputs(*added);
    return added;
}

TOutput *AddOutput(TSensor &sensor, std::unique_ptr<TOutput> output)
{
    // The current output is the running script's.
    if (RunUnderWay())
        return nullptr;
    TKzSession &session = TKzSession::Instance();
    TOutputQueueScope queue;
    kzPlugin::SetCurrentOutput(output.get());
    const int state = RunMeasurementScript(
        QStringLiteral("allocate"), session.CurrentDatalogger, *output, true);
    if (state != Ran && state != NothingToRun)
        return nullptr;
    TOutput *added = output.get();
    sensor.Outputs.push_back(std::move(output));
    AllocateQueuedOutputs(sensor);
    return added;
}

void AllocateQueuedOutputs(TSensor &sensor)
{
    TKzSession &session = TKzSession::Instance();
    std::deque<std::unique_ptr<TOutput>> *queue = session.OutputQueue;
    if (!queue)
        return;
    for (size_t count = queue->size(); count > 0 && !queue->empty(); --count) {
        std::unique_ptr<TOutput> output = std::move(queue->front());
        queue->pop_front();
        kzPlugin::SetCurrentOutput(output.get());
        const int state = RunMeasurementScript(
            QStringLiteral("allocate"), session.CurrentDatalogger, *output, true);
        if (state != Ran && state != NothingToRun)
            return;
        output->Automatic = true;
        const TSensor *parent = output->ParentSensor();
        output->IsDefaultOutput = parent && parent->IsDefaultOutputTable();
        if (output->IsDefaultOutput)
            output->CanEdit = false;
        output->BuildFinalStorageLabels();
        sensor.Outputs.push_back(std::move(output));
    }
}

void ScriptErrorHandler(const QString &text)
{
    TKzSession &session = TKzSession::Instance();
    if (session.CurrentProgram)
        session.CurrentProgram->PendingText.clear();
    TScriptApiState &api = session.ScriptApi;
    api.Status = InterpreterError;
    api.SetMessage(FormatScriptError(api.CurrentFile, session.Interpreter().CurrentLine(), text));
    if (runUnderWay) {
        // The run's end rolls back, once.
        interpreterErrorInRun = true;
    } else if (session.IsProgramOpen() && session.InLocs) {
        session.InLocs->RollbackNew();
    }
}

QString UnitProcedureName(const QString &handle, const QString &unit)
{
    QString name = handle + QLatin1Char('_') + unit;
    for (QChar &c : name) {
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            c = QLatin1Char('_');
    }
    return name;
}

QString FormatScriptError(const QString &file, int line, const QString &message)
{
    if (TKzSession::Instance().DebugMode()) {
        return (QStringLiteral("Sensor or Output File Error \r\nline number: %1 (%2)\r\n")
                    .arg(line)
                    .arg(file)
            + message)
            .left(255);
    }
    return (QStringLiteral("Bad sensor or output file: ") + file).left(255);
}

} // namespace Kzscript
