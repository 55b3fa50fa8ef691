/*
 * Moves a measurement's properties and attributes to and from XML, and reads and writes the
 * definition files that carry a sensor's saved values. Such a file has header lines with "=", a
 * comments block and, from a "<sensor>" line to its end, the values as XML. LoadUserValues cuts
 * out that last part and hands it to LoadValues, which fills attributes that exist already,
 * matched by handle. SaveAsUserFile takes the lines of the file in FileName, replaces the three
 * parts in that order and writes the result under another name, using the session's version and
 * datalogger.
 */
#include "model/measurements/Measurement.h"

#include "model/Kzioerr.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/EditableAttribute.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"
#include "platform/Windows1252.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

using Properties::Accessor;
using Properties::Member;

namespace {

// Compares whole lines without regard to case; surrounding blanks count, so " comments" does not
// match "comments". Returns -1 when nothing is found.
int indexOfLine(const QStringList &lines, const QString &text, int from = 0)
{
    for (int index = from; index < lines.size(); ++index) {
        if (lines[index].compare(text, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

// The header keys of a definition file's lines as a user sensor file is written: a key the
// header holds takes its new value in place, any other becomes an extra line.
class THeaderWriter
{
public:
    // The header ends at the "comments" line, or at the end of the file without one. The position
    // is taken once, so all Write calls must come before InsertExtraLines, which shifts the lines.
    // The list is held by reference and must outlive the writer.
    explicit THeaderWriter(QStringList &lines)
        : m_lines(lines)
        , m_headerEnd(indexOfLine(lines, QStringLiteral("comments")))
    {
        if (m_headerEnd < 0)
            m_headerEnd = int(lines.size());
    }

    // Starts at index 1, so the first line is never taken for a key. The text up to and including
    // "=" is kept: "LongName = Old" with the value "New" becomes "LongName =New". The first match
    // ends the search; extraValue is used when the header lacks the key.
    void Write(const QString &key, const QString &value, const QString &extraValue)
    {
        for (int index = 1; index < m_headerEnd; ++index) {
            const QString &line = m_lines[index];
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                m_lines[index] = line.left(equals + 1) + value;
                return;
            }
        }
        m_extraLines.append(key + QLatin1Char('=') + extraValue);
    }
    void Write(const QString &key, const QString &value) { Write(key, value, value); }

    // At the first line from the third on without "=", or at the end; the last collected first.
    void InsertExtraLines()
    {
        int at = int(m_lines.size());
        for (int index = 2; index < m_lines.size(); ++index) {
            if (!m_lines[index].contains(QLatin1Char('='))) {
                at = index;
                break;
            }
        }
        // The position stays fixed while each insertion pushes the earlier ones down: A then B
        // collected gives B, A in the file.
        for (const QString &line : m_extraLines)
            m_lines.insert(at, line);
    }

private:
    QStringList &m_lines;
    int m_headerEnd;
    QStringList m_extraLines;
};

} // namespace

// Walks down from CurrentNode, one element for each part between backslashes. An empty path gives
// CurrentNode itself, and a null CurrentNode gives a null element. With create set, missing
// elements are added to the tree on the way; otherwise the first gap ends the walk with a null
// element.
QDomElement TXMLInifile::FindNode(const QString &path, bool create)
{
    QDomElement node = CurrentNode;
    if (node.isNull() || path.isEmpty())
        return node;
    for (const QString &part : path.split(QLatin1Char('\\'))) {
        QDomElement child = node.firstChildElement(part);
        if (child.isNull()) {
            if (!create)
                return {};
            child = Document.createElement(part);
            node.appendChild(child);
        }
        node = child;
    }
    return node;
}

// The default stands in for a missing element only; one that exists but is empty gives an empty
// text.
QString TXMLInifile::ReadString(const QString &path, const QString &defaultValue)
{
    const QDomElement node = FindNode(path, false);
    return node.isNull() ? defaultValue : node.text();
}

TMeasurementBase::~TMeasurementBase()
{
    // Runs from the last to the first, so that a removal does not shift the items still to be
    // deleted.
    for (int index = Attributes.Count() - 1; index >= 0; --index)
        Attributes.Delete(index);
}

const TPropertyTable &TMeasurementBase::Properties() const
{
    static const TPropertyTable table = {
        Member("CanEdit", &TMeasurementBase::CanEdit),
        Member("FileName", &TMeasurementBase::FileName),
        Member("FileVersion", &TMeasurementBase::FileVersion),
        Member("HelpContext", &TMeasurementBase::HelpContext),
        Member("HelpFile", &TMeasurementBase::HelpFile),
        Member("ImageFilename", &TMeasurementBase::ImageFilename),
        Accessor<TMeasurementBase>(
            "LongName", TPropertyDescriptor::Text,
            [](const TMeasurementBase &m) { return m.LongName(); },
            [](TMeasurementBase &m, const QString &text) {
                m.SetLongName(text);
                return true;
            }),
        Member("BriskletVersion", &TMeasurementBase::BriskletVersion),
        Member("ShortName", &TMeasurementBase::ShortName),
    };
    return table;
}

// The leaf name is the last part that is not empty, taken after the cut to 255 characters:
// "Air\Temp\" gives "Temp", and a name of backslashes alone gives an empty one.
void TMeasurementBase::SetLongName(const QString &name)
{
    m_longName = name.left(255);
    const QStringList parts = m_longName.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    m_leafName = parts.isEmpty() ? QString() : parts.last();
}

bool TMeasurementBase::IsUserFile() const
{
    return QFileInfo(FileName).suffix().compare(QLatin1String("KZU"), Qt::CaseInsensitive) == 0;
}

void TMeasurementBase::LoadFromXml(const QDomElement &element)
{
    TProgramSaver::ReadProperties(this, Properties(), element);
    Attributes.LoadFromXml(element.firstChildElement(QStringLiteral("attributes")));
}

void TMeasurementBase::SaveToXml(QDomElement &element) const
{
    TProgramSaver::WriteProperties(this, Properties(), element);
    QDomElement attributes = TProgramSaver::AddChild(element, QStringLiteral("attributes"));
    Attributes.SaveToXml(attributes);
}

// Updates the attributes the measurement already has, so they must be created first. Saved entries
// with an unknown handle are skipped, and attributes without a saved entry keep their values.
void TMeasurementBase::LoadValues(TXMLInifile &reader, const QDomElement &element)
{
    const QDomElement attributes = element.firstChildElement(QStringLiteral("attributes"));
    for (QDomElement saved = attributes.firstChildElement(); !saved.isNull();
         saved = saved.nextSiblingElement()) {
        // ReadString looks below CurrentNode, so it has to point at this entry before the handle
        // is read.
        reader.CurrentNode = saved;
        if (TAttribute *attribute
            = Attributes.FindByHandle(reader.ReadString(QStringLiteral("Handle"), QString())))
            attribute->LoadSavedValue(saved);
    }
}

void TMeasurementBase::SaveValues(QDomElement &element) const
{
    QDomElement attributes = TProgramSaver::AddChild(element, QStringLiteral("attributes"));
    for (int index = 0; index < Attributes.Count(); ++index) {
        // Attributes the user cannot edit are left out: the cast gives null for them.
        if (const TAttribute *attribute = Attributes.GetItem(index);
            dynamic_cast<const TEditableAttribute *>(attribute))
            attribute->SaveValue(attributes);
    }
}

bool TMeasurementBase::LoadUserValues(QString &error)
{
    const QString path = Kzmisc::DataFilePath(FileName);
    int ioError = 0;
    const auto lines = Kzmisc::ReadDefinitionLines(path, &ioError);
    if (!lines) {
        error = path + QLatin1String(": ") + kzioerr::IOErrorText(ioError);
        return false;
    }
    // A file without the section is accepted unless it is a user file; the attributes then keep
    // the values they have.
    const int start = indexOfLine(*lines, QStringLiteral("<sensor>"));
    if (start < 0) {
        // A custom sensor is saved with its values: without them the file lost its end, and the
        // sensor would come with the script's defaults instead of what its designer chose.
        if (!IsUserFile())
            return true;
        error = QStringLiteral("%1: the file is damaged, its saved values are missing").arg(path);
        return false;
    }
    TXMLInifile reader;
    QString parseError;
    int line = 0;
    if (!reader.Document.setContent(
            lines->mid(start).join(QLatin1Char('\n')), &parseError, &line)) {
        // start counts from 0 and the parser's line from 1, so their sum is a line number counted
        // from 1: with "<sensor>" at index 40, an error in its first line is reported at 41.
        error = QStringLiteral("%1: the saved values are damaged at line %2: %3")
                    .arg(path)
                    .arg(start + line)
                    .arg(parseError);
        return false;
    }
    LoadValues(reader, reader.Document.documentElement());
    return true;
}

bool TMeasurementBase::SaveAsUserFile(
    const QString &fileName, const QString &comments, QString &error) const
{
    const QString source = Kzmisc::DataFilePath(FileName);
    int ioError = 0;
    auto read = Kzmisc::ReadDefinitionLines(source, &ioError);
    if (!read) {
        error = source + QLatin1String(": ") + kzioerr::IOErrorText(ioError);
        return false;
    }
    QStringList lines = *read;

    const TKzSession &session = TKzSession::Instance();
    THeaderWriter header(lines);
    header.Write(QStringLiteral("LongName"), LongName());
    header.Write(QStringLiteral("ShortName"), ShortName);
    header.Write(
        QStringLiteral("BriskletVersion"), Properties::RealText(session.GetVersionValue()));
    header.Write(QStringLiteral("DataLoggers"),
        session.CurrentDatalogger ? session.CurrentDatalogger->Name : QString());
    // The two spellings differ on purpose of place: a key already in the header gets "1", a newly
    // added line "-1"; off is "0" in both.
    const bool reps = UserRepsEnabledForFile();
    header.Write(QStringLiteral("UserRepsEnabled"), QLatin1String(reps ? "1" : "0"),
        QLatin1String(reps ? "-1" : "0"));
    header.Write(QStringLiteral("ImageFile"), QFileInfo(ImageFilename).fileName());
    header.Write(QStringLiteral("HelpContext"), QStringLiteral("30000"));
    // Shifts the lines below the header, so the positions of the comments and the saved values are
    // looked up after it.
    header.InsertExtraLines();

    if (const int start = indexOfLine(lines, QStringLiteral("comments")); start >= 0) {
        const int end = indexOfLine(lines, QStringLiteral("endcomments"), start + 1);
        lines.remove(start + 1, (end < 0 ? int(lines.size()) : end) - start - 1);
        // "\r\n" is tried first, so that it counts as one break and not two. The lines are then
        // inserted last to first at one position, which leaves them in reading order.
        const QStringList text = comments.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (int index = int(text.size()) - 1; index >= 0; --index)
            lines.insert(start + 1, text[index]);
    }

    // The old values must go before new ones are appended, since loading parses everything from
    // the first "<sensor>" line to the end as one document.
    if (const int saved = indexOfLine(lines, QStringLiteral("<sensor>")); saved >= 0)
        lines.remove(saved, lines.size() - saved);
    QDomDocument document;
    // The root carries no XML attributes and gets a child from SaveValues, so it is written as a
    // plain "<sensor>" on its own line, the form the search on loading needs.
    QDomElement root = document.createElement(QStringLiteral("sensor"));
    document.appendChild(root);
    SaveValues(root);
    lines += document.toString(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(Windows1252::fromUnicode(lines.join(QStringLiteral("\r\n")) + "\r\n")) < 0
        || !file.commit()) {
        error = fileName + QLatin1String(": ") + file.errorString();
        return false;
    }
    return true;
}
