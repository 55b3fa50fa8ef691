/*
 * Turns the bytes of an older binary program file into TProgram25 and TDatalogger25 objects and
 * readies the session for their conversion. ImportOldProgram drives it: it clears the caller's
 * objects, takes the model lists from the session, then has the file read in place or through a
 * runner such as RunAside. The records have no index, so one TRecordSequence takes them strictly
 * in stream order, and counts found in earlier records decide how many follow. A TImportContext
 * goes along with the read and gathers the ids in use. Stream errors end as a result code with a
 * text, while other exceptions travel on to the caller.
 */
#include "model/import/kzimport25.h"

#include "model/InputBlocker.h"
#include "model/Kzmisc.h"
#include "model/devices/DeviceModel.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <exception>

#include <cmath>

namespace kzimport25 {

namespace {

// Reads records into new objects, counting them against the bound.
class TRecordSequence
{
public:
    TRecordSequence(const QByteArray &bytes, TImportContext &context)
        : m_reader(bytes)
        , m_context(context)
    {
    }

    // Counts an object the file makes; raises past the bound.
    void Count()
    {
        // The count is raised before the test, so record 100000 still passes and the next one
        // raises.
        if (++m_objects > maxRecords)
            throw EComponentStreamError(QStringLiteral("The file holds more than %1 records")
                                            .arg(maxRecords)
                                            .toStdString());
    }
    void Read(const TStreamTarget &target)
    {
        // Counted before the bytes are touched, so a file with absurd counts stops at the bound.
        Count();
        ComponentStream::ApplyRecord(m_reader.ReadRecord(), target);
    }
    // Serves types whose class table alone describes the record; the program, dataloggers and
    // multiplexers pass a target of their own through Read.
    template<class C> void ReadPlain(C &object) { Read({&object, &C::Properties(), nullptr}); }
    // count records, each into a new object appended to the list.
    template<class C, class Make>
    void ReadList(std::vector<std::unique_ptr<C>> &list, int count, Make make)
    {
        // A zero or negative count reads nothing. An object joins the list only after its record
        // was applied, so a record that raises leaves no half-read entry behind.
        for (int i = 0; i < count; ++i) {
            auto object = make(i);
            ReadPlain(*object);
            list.push_back(std::move(object));
        }
    }

    // Steps that every datalogger record is followed by: sensors and their attributes,
    // terminals, channels with their indexes, and flags.
    void ReadLoggerParts(TDatalogger25 &logger)
    {
        ReadList(
            logger.Sensors, logger.SensorCount, [](int) { return std::make_unique<TSensor25>(); });
        // All sensor records come first, then the attributes sensor by sensor: two sensors with 2
        // and 1 attributes are stored as S1, S2, A1, A1, A2. Merging this loop with the one above
        // would read the wrong records.
        for (const auto &sensor : logger.Sensors) {
            for (int i = 0; i < sensor->SensorAttributeCount; ++i) {
                auto attribute = std::make_unique<TSensorAttribute25>(m_context);
                ReadPlain(*attribute);
                // The id is known only once the record is read; marking it keeps NewOldFormatID
                // from drawing it again from this set.
                m_context.attributeIds.set(attribute->AttributeID);
                sensor->SensorAttributes.push_back(std::move(attribute));
            }
        }
        ReadList(logger.Connectors, logger.ConnectorCount,
            [](int) { return std::make_unique<TConnector25>(); });
        for (const auto &terminal : logger.Connectors)
            ReadList(terminal->ConnectorAttributes, terminal->ConnectorAttributesCount,
                [](int) { return std::make_unique<TConnectorAttribute25>(); });
        ReadList(logger.Channels, logger.ChannelCount,
            [](int) { return std::make_unique<TChannel25>(); });
        for (const auto &channel : logger.Channels)
            ReadList(channel->ChannelAttributes, channel->ChannelAttributesCount,
                [](int) { return std::make_unique<TChannelAttribute25>(); });
        // Index records follow only after the attributes of all channels, hence a second pass over
        // the same channels.
        for (const auto &channel : logger.Channels) {
            for (const auto &attribute : channel->ChannelAttributes)
                ReadList(attribute->Index, attribute->IndexCount,
                    [](int) { return std::make_unique<TInteger>(); });
        }
        // Flags are numbered from 1, so the first record goes to flag 1.
        ReadList(
            logger.Flags, logger.FlagCount, [](int i) { return std::make_unique<TFlag25>(i + 1); });
    }

private:
    TComponentStreamReader m_reader;
    TImportContext &m_context;
    int m_objects = 0;
};

// Reads what follows the program record, whose counts and storage rates must already be in place.
// The order of the steps is the order of the file and can't be changed.
void readRest(TRecordSequence &records, TImportContext &context, TImportedProgram &imported)
{
    TProgram25 &program = *imported.program;
    records.ReadList(program.TarbasicProgram.DataIntervals, program.DataIntervalCount,
        [](int) { return std::make_unique<TTarbasicDataInterval>(); });
    records.ReadList(program.TarbasicProgram.DataTables, program.DataTableCount,
        [](int) { return std::make_unique<TTarbasicDataTable>(); });
    // The storage rates, not AdvancedOutputsCount, decide how many outputs are made; that count
    // only tells whether the file has a record for each.
    for (qsizetype i = 0; i < program.StorageRates.size(); ++i) {
        // An output is made even when no record backs it, so it is counted here to keep a long
        // list of rates within the bound too.
        records.Count();
        auto output = std::make_unique<TAdvancedOutput>(
            program.StorageUnits.value(i), program.StorageRates[i]);
        if (program.AdvancedOutputsCount > 0)
            records.ReadPlain(*output);
        program.AdvancedOutputs.push_back(std::move(output));
    }

    imported.datalogger = std::make_unique<TDatalogger25>(context);
    TDatalogger25 &datalogger = *imported.datalogger;
    records.Read(TDatalogger25::Target(datalogger));
    // Set after the main datalogger's own record but before its parts and the multiplexers, which
    // are read with the same context.
    context.haveDatalogger = true;
    context.deviceIds.set(datalogger.DeviceID);
    records.ReadLoggerParts(datalogger);
    for (int i = 0; i < datalogger.MuxCount; ++i) {
        // Each multiplexer adds three to the count besides its parts: the object here, its own
        // record and the record of its inner logger.
        records.Count();
        datalogger.Multiplexers.push_back(std::make_unique<TMultiplexer25>(context, datalogger));
        TMultiplexer25 &device = *datalogger.Multiplexers.back();
        records.Read(TMultiplexer25::Target(device));
        // The inner logger is stored like a main datalogger, a record followed by the same parts,
        // so both share ReadLoggerParts.
        records.Read(TDatalogger25::Target(*device.Logger));
        records.ReadLoggerParts(*device.Logger);
        context.muxIds.set(device.MuxID);
        // A multiplexer's id counts as taken among the devices as well as among the multiplexers.
        context.deviceIds.set(device.MuxID);
        context.deviceIds.set(device.Logger->DeviceID);
    }
}

} // namespace

// Draws at random until it meets a free id. The caller marks the id as used, since the set is not
// changed here.
quint16 NewOldFormatID(QRandomGenerator &random, const TOldIdSet &used)
{
    constexpr quint32 highest = 65534;
    // Counting the set costs more than a draw: it is counted once, when a draw meets a taken id.
    for (bool counted = false;; counted = true) {
        // The bound of bounded() is exclusive, so 65535 gives 0 to 65534.
        const auto id = quint16(random.bounded(highest + 1));
        // With one id free the loop may draw many times but does end, because the count below has
        // ruled out a full set.
        if (!used.test(id))
            return id;
        // Only the top id beyond the range may be set besides: then every drawable id is taken.
        if (!counted && used.count() - (used.test(highest + 1) ? 1 : 0) > highest)
            throw EComponentStreamError("No free id is left for a device or an attribute");
    }
}

TImportResult ReadOldProgram(const QByteArray &bytes, const QString &fileName,
    TImportContext &context, const std::function<bool(const QString &)> &versionSupported,
    TImportedProgram &imported)
{
    // Drops the results of an earlier read, so that version and error belong to this one.
    imported = TImportedProgram();
    try {
        TRecordSequence records(bytes, context);
        imported.program = std::make_unique<TProgram25>(fileName, context);
        records.Read(TProgram25::Target(*imported.program));
        // The version is decided right after the first record, before the rest of the file is
        // interpreted by rules that may not fit it.
        imported.version = Kzmisc::ExtractVersionNumber(imported.program->CreatedByVersion);
        if (!versionSupported(imported.version)) {
            // The version text stays, so the caller can still name it.
            imported.program.reset();
            return UnsupportedVersion;
        }
        readRest(records, context, imported);
    } catch (const EComponentStreamError &error) {
        // Objects read before the error remain in imported until they are freed or another read
        // begins.
        imported.error = QString::fromStdString(error.what()).left(255);
        return ReadFailed;
    }
    // Set after the records, so values stored in the file can't replace them.
    imported.program->Modified = false;
    imported.program->Filename = fileName;
    return Imported;
}

// Gives each multiplexer sensor a number from the datalogger's counter, as inner loggers numbered
// theirs separately, then moves the output entries of those sensors to the datalogger. Links by
// number are carried along.
void RenumberOldMultiplexerSensors(TDatalogger25 &datalogger)
{
    for (const auto &device : datalogger.Multiplexers) {
        TDatalogger25 &logger = *device->Logger;
        // The latest repeated sensor that is no duplicate; duplicates after it take it as Father.
        // If it gets number 12, they get Father 12. It starts anew for each multiplexer.
        const TSensor25 *parent = nullptr;
        std::vector<TSensor25 *> moved;
        for (const auto &sensor : logger.Sensors) {
            const int oldId = sensor->SensorID;
            sensor->SensorID = RaiseSensorID(datalogger.NextSensorID);
            logger.ReplaceSensorID(oldId, sensor->SensorID);
            if (sensor->Reps() > 1 && !sensor->Duplicate)
                parent = sensor.get();
            else if (sensor->Duplicate && parent)
                sensor->Father = parent->SensorID;
            if (sensor->Children.isEmpty())
                continue;
            // Outputs still refer to their sensor by its old number, so they are matched by oldId
            // and not by the new one.
            for (const auto &output : logger.Sensors) {
                if (!output->IsOutputSensor() || output->Father != oldId)
                    continue;
                output->Father = sensor->SensorID;
                output->ConnectedToID = datalogger.DeviceID;
                // An entry two sensors claim (a damaged file) moves once.
                if (std::find(moved.begin(), moved.end(), output.get()) == moved.end())
                    moved.push_back(output.get());
            }
        }
        // Moved only after the loop above, since erasing during it would invalidate its iterators.
        // Each pointer is listed once, so the search finds its entry.
        for (TSensor25 *output : moved) {
            const auto at = std::find_if(logger.Sensors.begin(), logger.Sensors.end(),
                [output](const auto &sensor) { return sensor.get() == output; });
            datalogger.Sensors.push_back(std::move(*at));
            logger.Sensors.erase(at);
        }
    }
    // Children lists are rebuilt in a second pass, because an output can get its final number
    // after its sensor was visited.
    for (const auto &device : datalogger.Multiplexers) {
        for (const auto &sensor : device->Logger->Sensors) {
            sensor->Children.clear();
            for (const auto &output : datalogger.Sensors) {
                if (output->IsOutputSensor() && output->Father == sensor->SensorID)
                    sensor->Children.append(QString::number(output->SensorID));
            }
        }
    }
}

namespace {

// The part of an import that touches no session: the file into the imported objects, the
// device sensors of older files renumbered.
TImportResult readFile(const QString &fileName, TImportContext &context,
    const std::function<bool(const QString &)> &versionSupported, TImportedProgram &imported)
{
    QFile file(fileName);
    // A folder gives Missing too, not ReadFailed.
    if (!QFileInfo(fileName).isFile())
        return Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        imported.error = file.errorString().left(255);
        return ReadFailed;
    }
    // Checked before readAll, so an oversized file is never loaded; exactly 4 MiB still passes.
    if (file.size() > maxFileSize) {
        imported.error = QStringLiteral("The file is larger than any older program can be.");
        return ReadFailed;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const TImportResult result
        = ReadOldProgram(bytes, fileName, context, versionSupported, imported);
    // Versions before 1.2, as rounded to one decimal.
    if (result == Imported && imported.program->GetVersionValue() * 10 < 11.5
        && !imported.datalogger->Multiplexers.empty())
        RenumberOldMultiplexerSensors(*imported.datalogger);
    return result;
}

} // namespace

// Keeps the caller blocked until the work is done, so the work may use the caller's local objects
// by reference.
void RunAside(const std::function<void()> &work)
{
    // Declared first and so released last, also when the failure is raised again below.
    TInputBlocker blocker;
    TKzWindow *window = TKzSession::Instance().Window();
    if (window)
        window->SetHourglass(true);
    std::exception_ptr failure;
    const std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            // An exception leaving the thread's function would end the application, so it is
            // stored and carried over to the calling thread.
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Connected before the start. The signal comes from the worker, so quit is queued to this
    // thread and still arrives if the work ends before exec begins.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The loop ends early only when the application quits: the work still holds the caller's
    // objects, so it is let finish.
    thread->wait();
    if (window)
        window->SetHourglass(false);
    // Read only after wait(), when the worker can no longer write it, and after the hourglass is
    // off.
    if (failure)
        std::rethrow_exception(failure);
}

TImportResult ImportOldProgram(
    const QString &fileName, TImportedProgram &imported, const TRunner &run)
{
    FreeImportedObjects(imported);
    TKzSession &session = TKzSession::Instance();
    TDeviceModel &models = session.DeviceModels();
    TImportContext context;
    context.modelNames = models.Names;
    context.modelFiles = models.Files;
    // The supported version is fixed for the session's life: the read may ask it on any thread.
    const auto versionSupported
        = [&session](const QString &version) { return session.IsVersionSupported(version); };
    // Stays Missing if the runner returns without having called read.
    TImportResult result = Missing;
    // Captures locals by reference, so a runner must not return before read has finished.
    const auto read = [&] { result = readFile(fileName, context, versionSupported, imported); };
    if (run)
        run(read);
    else
        read();
    // The session's model selection stays as it was; imported holds the version or error for the
    // caller.
    if (result != Imported)
        return result;
    models.SelectByName(imported.datalogger->LoggerModel.Name());
    // CurrentName follows the selection, so the model must be selected first.
    imported.datalogger->Name = models.CurrentName;
    return Imported;
}

// Version and error are left in place; only the two objects go. Calling it with nothing imported
// is harmless to them.
void FreeImportedObjects(TImportedProgram &imported)
{
    TKzSession::Instance().KeyWords.Reset();
    imported.datalogger.reset();
    imported.program.reset();
}

} // namespace kzimport25
