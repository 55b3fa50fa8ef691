// The program file as a whole: the root with the generator's version, the program object and the
// datalogger, written through a temporary file and read back with every required group checked.
#include "model/Datalogger.h"
#include "model/KzSession.h"
#include "model/Program.h"
#include "model/ProgramSaver.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

namespace TProgramSaver {

namespace {

const QString rootName = QStringLiteral("kzwin_program");
// Far beyond any program a datalogger holds; a bigger file is not a program file.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

// Holds the reason of the last failed load. Each load clears it first, and NotXml and NewerVersion
// leave it empty, so a text is found here only after LoadFailed.
QString &lastLoadError()
{
    static QString text;
    return text;
}

bool isArrayAttribute(const QString &tag)
{
    return tag.compare(QLatin1String("TArrayAttribute"), Qt::CaseInsensitive) == 0
        || tag.compare(QLatin1String("TRepBlockArrayAttribute"), Qt::CaseInsensitive) == 0;
}

// The measurement readers take what is there; the file must still hold every group a saved
// measurement has. Empty when it does, else what is missing.
QString missingMeasurementGroup(const QDomElement &measurement, bool sensor)
{
    const QDomElement attributes = measurement.firstChildElement(QStringLiteral("attributes"));
    if (attributes.isNull())
        return QStringLiteral("attributes");
    for (QDomElement attribute = attributes.firstChildElement(); !attribute.isNull();
         attribute = attribute.nextSiblingElement()) {
        // The tag is compared without regard to case, but "aliaslist" must be spelled exactly so.
        // Other attributes need no list.
        if (isArrayAttribute(attribute.tagName())
            && attribute.firstChildElement(QStringLiteral("aliaslist")).isNull())
            return QStringLiteral("aliaslist");
    }
    // An output ends here, so the recursion below goes just one level deep: from a sensor to its
    // outputs.
    if (!sensor)
        return {};
    const QDomElement outputs = measurement.firstChildElement(QStringLiteral("outputs"));
    if (outputs.isNull())
        return QStringLiteral("outputs");
    for (QDomElement output = outputs.firstChildElement(); !output.isNull();
         output = output.nextSiblingElement()) {
        const QString missing = missingMeasurementGroup(output, false);
        if (!missing.isEmpty())
            return missing;
    }
    return {};
}

QString missingSensorGroup(const QDomElement &device)
{
    // Without a "sensors" group the element is null, the loop does not run and nothing is reported
    // as missing.
    const QDomElement sensors = device.firstChildElement(QStringLiteral("sensors"));
    for (QDomElement sensor = sensors.firstChildElement(); !sensor.isNull();
         sensor = sensor.nextSiblingElement()) {
        const QString missing = missingMeasurementGroup(sensor, true);
        if (!missing.isEmpty())
            return missing;
    }
    return {};
}

QString missingGroupOfDevices(const QDomElement &datalogger)
{
    QString missing = missingSensorGroup(datalogger);
    const QDomElement devices = datalogger.firstChildElement(QStringLiteral("multiplexers"));
    // The datalogger's own sensors come first; the loop condition stops at the first gap, so the
    // earliest one is named.
    for (QDomElement device = devices.firstChildElement(); missing.isEmpty() && !device.isNull();
         device = device.nextSiblingElement())
        missing = missingSensorGroup(device);
    return missing;
}

// Undoes a partly finished load. The session's plain pointers refer to objects that loaded owns,
// so they are cleared before those objects are destroyed. loaded.version is kept.
TLoadResult failed(TLoadedProgram &loaded, const QString &why)
{
    TKzSession &session = TKzSession::Instance();
    session.CurrentProgram = nullptr;
    session.InLocs = nullptr;
    session.CurrentDatalogger = nullptr;
    loaded.datalogger.reset();
    loaded.program.reset();
    lastLoadError() = why.left(255);
    return LoadFailed;
}

} // namespace

// Gives 0 when the file is written and 1 for any failure, including no open program.
int SaveToFile(const QString &fileName)
{
    TKzSession &session = TKzSession::Instance();
    if (!session.IsProgramOpen())
        return 1;
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(rootName);
    root.setAttribute(QStringLiteral("version"), Properties::RealText(session.GetVersionValue()));
    document.appendChild(root);
    session.CurrentProgram->SaveToXml(root);
    session.CurrentDatalogger->SaveToXml(root);

    // The bytes go to a temporary file that replaces the target only at commit. Every return
    // before that leaves an existing program file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    const QByteArray bytes = document.toByteArray(1);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return 1;
    return 0;
}

// Checks run from cheap to costly: size, XML, version, then content. NotXml and NewerVersion
// return before the session is touched; failures after that go through failed, which closes the
// session's program.
TLoadResult LoadFromFile(const QString &fileName, TLoadedProgram &loaded)
{
    lastLoadError().clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return NotXml;
    QDomDocument document;
    if (!document.setContent(&file))
        return NotXml;
    file.close();

    const QDomElement root = document.documentElement();
    TKzSession &session = TKzSession::Instance();
    if (root.hasAttribute(QStringLiteral("version")))
        loaded.version = root.attribute(QStringLiteral("version")).left(255);
    double version = 0;
    if (!root.hasAttribute(QStringLiteral("version"))
        || !Properties::ReadReal(loaded.version, version))
        return failed(
            loaded, QStringLiteral("The file's version is not a number: ") + loaded.version);
    // The margin absorbs rounding from the version's trip through text. With a generator at 2.1, a
    // file at 2.100001 is still read, while one at 2.2 is refused.
    if (version > session.GetVersionValue() + 0.00001)
        return NewerVersion;

    loaded.program = std::make_unique<TProgram>(fileName);
    // Set before the content is read, so that code reaching the program or its input locations
    // through the session meets the new ones.
    session.CurrentProgram = loaded.program.get();
    session.InLocs = &loaded.program->InLocs();
    const QDomElement program = root.firstChildElement(QStringLiteral("kzprogram"));
    if (program.isNull() || !loaded.program->LoadFromXml(program))
        return failed(loaded, QStringLiteral("The program part is missing or incomplete."));

    const QDomElement datalogger = root.firstChildElement(QStringLiteral("datalogger"));
    // A missing datalogger counts as no gap here and gets its own message further down.
    const QString missing = datalogger.isNull() ? QString() : missingGroupOfDevices(datalogger);
    if (!missing.isEmpty())
        return failed(loaded, QStringLiteral("A sensor or output has no \"%1\".").arg(missing));
    loaded.datalogger = std::make_unique<TDatalogger>();
    // Needed before the reading starts: a TMultiplexer constructed meanwhile draws its id from
    // CurrentDatalogger.
    session.CurrentDatalogger = loaded.datalogger.get();
    if (datalogger.isNull() || !loaded.datalogger->LoadFromXml(datalogger))
        return failed(loaded, QStringLiteral("The datalogger part is missing or incomplete."));
    // The session now points into loaded, which must keep both objects alive for as long as the
    // session uses them.
    return Loaded;
}

QString LastLoadError()
{
    return lastLoadError();
}

} // namespace TProgramSaver
