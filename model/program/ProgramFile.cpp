// The program file as a whole: the root with the generator's version, the program object and the
// datalogger, written through a temporary file and read back with every required group checked.
#include "model/devices/Datalogger.h"
#include "model/measurements/AttributeList.h"
#include "model/program/Program.h"
#include "model/program/ProgramSaver.h"
#include "model/program/RepetitionCounts.h"
#include "model/scriptapi/KzSession.h"
#include "platform/FileWrites.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TProgramSaver {

namespace {

const QString rootName = QStringLiteral("kzwin_program");
// Far beyond any program a datalogger holds; a bigger file is not a program file.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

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

QString noGroup(const char *name)
{
    return QStringLiteral("A sensor or output has no \"%1\".").arg(QLatin1String(name));
}

// The measurement readers take what is there; the file must still hold every group a saved
// measurement has, and only attributes of a known class: one skipped would be gone at the next
// save. Empty when it does, else what is wrong.
QString measurementFault(const QDomElement &measurement, bool sensor)
{
    const QDomElement attributes = measurement.firstChildElement(QStringLiteral("attributes"));
    if (attributes.isNull())
        return noGroup("attributes");
    for (QDomElement attribute = attributes.firstChildElement(); !attribute.isNull();
         attribute = attribute.nextSiblingElement()) {
        if (!TAttributeList::CreateByClassName(attribute.tagName()))
            return QStringLiteral("The attribute element \"%1\" names no attribute class.")
                .arg(attribute.tagName());
        if (isArrayAttribute(attribute.tagName())
            && attribute.firstChildElement(QStringLiteral("aliaslist")).isNull())
            return noGroup("aliaslist");
    }
    if (!sensor)
        return {};
    const QDomElement outputs = measurement.firstChildElement(QStringLiteral("outputs"));
    if (outputs.isNull())
        return noGroup("outputs");
    for (QDomElement output = outputs.firstChildElement(); !output.isNull();
         output = output.nextSiblingElement()) {
        const QString fault = measurementFault(output, false);
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

QString sensorFault(const QDomElement &device)
{
    const QDomElement sensors = device.firstChildElement(QStringLiteral("sensors"));
    for (QDomElement sensor = sensors.firstChildElement(); !sensor.isNull();
         sensor = sensor.nextSiblingElement()) {
        const QString fault = measurementFault(sensor, true);
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

QString faultOfDevices(const QDomElement &datalogger)
{
    QString fault = sensorFault(datalogger);
    const QDomElement devices = datalogger.firstChildElement(QStringLiteral("multiplexers"));
    for (QDomElement device = devices.firstChildElement(); fault.isEmpty() && !device.isNull();
         device = device.nextSiblingElement())
        fault = sensorFault(device);
    return fault;
}

// An older program file is a binary stream; a file that begins as XML is one of ours, however
// damaged.
bool looksLikeXml(QFile &file)
{
    file.seek(0);
    const QByteArray start = file.read(64).trimmed();
    return start.startsWith('<') || start.startsWith("\xEF\xBB\xBF");
}

// No program is loaded; the reason stays for the caller to show.
TLoadResult failed(TLoadedProgram &loaded, const QString &why, TLoadResult result = LoadFailed)
{
    TKzSession &session = TKzSession::Instance();
    session.CurrentProgram = nullptr;
    session.InLocs = nullptr;
    session.CurrentDatalogger = nullptr;
    loaded.datalogger.reset();
    loaded.program.reset();
    lastLoadError() = why.left(255);
    return result;
}

// The first save over a program file of the older binary format keeps that file beside it, as
// "<name>.old": older versions of the generator can still open it, and the conversion may have
// left parts out. False when it could not be kept, so the save does not go on.
bool keepOlderOriginal(const QString &fileName)
{
    QFile existing(fileName);
    if (!existing.open(QIODevice::ReadOnly) || existing.size() == 0 || looksLikeXml(existing))
        return true;
    existing.close();
    const QString kept = fileName + QStringLiteral(".old");
    return QFileInfo::exists(kept) || QFile::copy(fileName, kept);
}

} // namespace

QByteArray ProgramBytes()
{
    TKzSession &session = TKzSession::Instance();
    if (!session.IsProgramOpen())
        return {};
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(rootName);
    root.setAttribute(QStringLiteral("version"), Properties::RealText(session.GetVersionValue()));
    document.appendChild(root);
    session.CurrentProgram->SaveToXml(root);
    session.CurrentDatalogger->SaveToXml(root);
    return document.toByteArray(1);
}

int WriteProgramFile(const QString &fileName, const QByteArray &bytes)
{
    if (bytes.isEmpty() || FileWrites::Refusal(fileName) != 0 || !keepOlderOriginal(fileName))
        return 1;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    if (file.write(bytes) != bytes.size() || !file.commit())
        return 1;
    return 0;
}

int SaveToFile(const QString &fileName)
{
    return WriteProgramFile(fileName, ProgramBytes());
}

TLoadResult LoadFromFile(const QString &fileName, TLoadedProgram &loaded)
{
    lastLoadError().clear();
    // A file that cannot be read as XML goes to the importer of older program files. Should that
    // not read it either, the reason XML gave is the one to show for a file that began as ours.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return failed(loaded, file.errorString(), NotXml);
    if (file.size() == 0)
        return failed(loaded, QStringLiteral("The file is empty."), NotXml);
    if (file.size() > maxFileSize)
        return failed(loaded,
            QStringLiteral("The file is larger than %1 MB; no program is that large.")
                .arg(maxFileSize / (1024 * 1024)));
    QDomDocument document;
    QString parseError;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &parseError, &line, &column)) {
        if (!looksLikeXml(file))
            return failed(loaded, QString(), NotXml);
        return failed(loaded,
            QStringLiteral("The file is damaged at line %1, column %2: %3")
                .arg(line)
                .arg(column)
                .arg(parseError),
            NotXml);
    }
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
    if (version > session.GetVersionValue() + 0.00001)
        return NewerVersion;

    loaded.program = std::make_unique<TProgram>(fileName);
    session.CurrentProgram = loaded.program.get();
    session.InLocs = &loaded.program->InLocs();
    const QDomElement program = root.firstChildElement(QStringLiteral("kzprogram"));
    if (program.isNull() || !loaded.program->LoadFromXml(program))
        return failed(loaded, QStringLiteral("The program part is missing or incomplete."));

    const QDomElement datalogger = root.firstChildElement(QStringLiteral("datalogger"));
    const QString fault = datalogger.isNull() ? QString() : faultOfDevices(datalogger);
    if (!fault.isEmpty())
        return failed(loaded, fault);
    loaded.datalogger = std::make_unique<TDatalogger>();
    session.CurrentDatalogger = loaded.datalogger.get();
    if (datalogger.isNull() || !loaded.datalogger->LoadFromXml(datalogger))
        return failed(loaded, QStringLiteral("The datalogger part is missing or incomplete."));
    const QString mismatch = RepetitionCounts::Mismatch(*loaded.datalogger);
    if (!mismatch.isEmpty())
        return failed(loaded, mismatch);
    return Loaded;
}

QString LastLoadError()
{
    return lastLoadError();
}

} // namespace TProgramSaver
