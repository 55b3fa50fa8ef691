/*
 * Reads an XML description of how each datalogger type's status is to be summarised and answers
 * lookups by device type. loadStatusXML finds the folder in the registry, fileNameFor picks the
 * language's file, and loadFile parses it into devices, each with a tree of groups and fields. The
 * process methods descend element by element and return false on the first error; fail has then
 * stored the message, and loadFile drops everything read so far. A load thus yields either the
 * complete set of devices or none.
 */
#include "app/status/StatusFieldsMap.h"

#include "controls/StringLoader.h"
#include "platform/Registry.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace StatusSummary {

namespace {

constexpr int EnglishUS = 1033;
// A description file is a few kilobytes; anything this large is not one.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Tag names are matched without regard to case, so Device and device are the same element.
bool named(const QDomElement &element, const char *name)
{
    return element.tagName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Attribute names are compared without regard to case.
QString attribute(const QDomElement &element, const char *name)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attr = attributes.item(i).toAttr();
        if (attr.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return attr.value();
    }
    // A missing attribute reads as an empty text, so callers cannot tell it from an empty one.
    return {};
}

// Gives the direct child elements in document order; text and comments between them are skipped.
QList<QDomElement> children(const QDomElement &parent)
{
    QList<QDomElement> elements;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        elements.append(child);
    return elements;
}

// Numbers in the file use "." whatever the user's locale: QString's own conversion is the C
// locale's, so no process-wide switch is needed.
std::optional<double> number(const QString &text)
{
    // Blanks around the number are allowed, but an empty text or a decimal comma as in "1,5" gives
    // no value.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

QColor getColorFromString(const QString &name)
{
    static const QList<QPair<QString, QColor>> colours {{QStringLiteral("red"), QColor(255, 0, 0)},
        {QStringLiteral("blue"), QColor(0, 0, 255)}, {QStringLiteral("green"), QColor(0, 128, 0)},
        {QStringLiteral("purple"), QColor(128, 0, 128)},
        {QStringLiteral("black"), QColor(0, 0, 0)}};
    for (const auto &[colourName, colour] : colours)
        if (name.trimmed().compare(colourName, Qt::CaseInsensitive) == 0)
            return colour;
    // An unknown or empty name gives an invalid QColor, which callers can tell from black by
    // isValid().
    return {};
}

// Anything other than CONDITIONAL, including an empty or misspelt text, means the field is always
// displayed.
TDisplayRule TextToDisplayRule(const QString &text)
{
    return text.trimmed().compare(QLatin1String("CONDITIONAL"), Qt::CaseInsensitive) == 0
        ? drSpecialCondition
        : drAlways;
}

// Tries the full language code first, then the major one: for a code DE the candidate is
// StatusSummary_DE.XML. US English, or no language set, goes straight to the plain file.
QString TStatusFieldsMap::fileNameFor(const QString &folder)
{
    const QDir dir(folder);
    const TStringLoader *loader = TStringLoader::instance();
    if (loader && loader->languageID() > 0 && loader->languageID() != EnglishUS) {
        for (const QString &code : {loader->getLanguageExt(), loader->getMajorLanguageExt()}) {
            const QString candidate
                = dir.filePath(QStringLiteral("StatusSummary_%1.XML").arg(code));
            if (!code.isEmpty() && QFileInfo::exists(candidate))
                return candidate;
        }
    }
    // Returned without a check that it exists; loadFile reports a missing file.
    return dir.filePath(QStringLiteral("StatusSummary.XML"));
}

// Returns false so that a caller can store the message and leave in one statement.
bool TStatusFieldsMap::fail(const QString &error)
{
    FLoadError = error;
    return false;
}

bool TStatusFieldsMap::loadStatusXML()
{
    // Stays false when the folder is not set, because no file was tried; loadFile raises it for
    // trouble with the file itself.
    FFileError = false;
    const QString folder = Registry::readString(Registry::LocalMachine,
        QStringLiteral("SOFTWARE\\Velmorr"), QStringLiteral("SharedAppLib"));
    // An empty value names no folder: it must not make the current folder the summary's.
    if (folder.trimmed().isEmpty())
        return fail(QStringLiteral("The shared application folder is not set."));
    return loadXMLFile(folder);
}

bool TStatusFieldsMap::loadXMLFile(const QString &folder)
{
    return loadFile(fileNameFor(folder));
}

// The old devices go first, so a failed load leaves an empty map rather than the previous one.
bool TStatusFieldsMap::loadFile(const QString &fileName)
{
    devices.clear();
    // Set in advance, so each early return below counts as a file error; only reaching the end
    // clears it.
    FFileError = true;
    QFile file(fileName);
    if (!file.exists())
        return fail(QDir::toNativeSeparators(fileName) + QStringLiteral(" not found."));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + file.errorString());
    if (file.size() > MaxFileSize)
        return fail(QStringLiteral("XML Parse error: ") + QDir::toNativeSeparators(fileName)
            + QStringLiteral(" is too large."));
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &message, &line, &column))
        return fail(QStringLiteral("XML Parse error: %1 (line %2, column %3)")
                        .arg(message)
                        .arg(line)
                        .arg(column));
    FLoadError.clear();
    // Looks at the direct children of the root, whatever the root is called, and ignores elements
    // other than device. One bad device discards those already read.
    for (const QDomElement &element : children(document.documentElement()))
        if (named(element, "device") && !processDeviceElement(element)) {
            devices.clear();
            return false;
        }
    FFileError = false;
    return true;
}

bool TStatusFieldsMap::processDeviceElement(const QDomElement &element)
{
    const QString typeText = attribute(element, "typeid");
    bool ok = false;
    const int type = typeText.trimmed().toInt(&ok);
    if (!ok)
        return fail(
            QStringLiteral("XML Parse error: the device type id \"%1\" is no number (line %2).")
                .arg(typeText)
                .arg(element.lineNumber()));
    auto device = std::make_shared<TDevice>();
    // The entry is filed under the name that GetDeviceTypeName gives for the type, since getDevice
    // searches by it; the file's own type text is kept just as the device's name.
    device->devtype = TTessaroDevice::IntToDevType(type);
    device->name = attribute(element, "type");
    if (!processItems(element, device->Fields))
        return false;
    devices.append({TTessaroDevice::GetDeviceTypeName(device->devtype), std::move(device)});
    return true;
}

// Reads the content of a device or a group alike. Groups call back into this method, so they can
// be nested, and items keep the order of the file.
bool TStatusFieldsMap::processItems(const QDomElement &parent, std::vector<TItem> &items)
{
    for (const QDomElement &child : children(parent)) {
        if (named(child, "group") && !processGroupElement(child, items))
            return false;
        if (named(child, "field") && !processFieldElement(child, items))
            return false;
    }
    return true;
}

bool TStatusFieldsMap::processGroupElement(const QDomElement &element, std::vector<TItem> &items)
{
    auto group = std::make_unique<TGroup>();
    group->name = attribute(element, "name");
    if (!processItems(element, group->fields))
        return false;
    // Added once its content has been read without error, so no half-read group ends up in the
    // list.
    items.emplace_back(std::move(group));
    return true;
}

// Each case is added to a list, while low, high and the other children hold one value, so a
// repeated element replaces the earlier one.
bool TStatusFieldsMap::processFieldElement(const QDomElement &element, std::vector<TItem> &items)
{
    auto field = std::make_unique<TStatusField>();
    field->Text = attribute(element, "text");
    field->table = attribute(element, "table");
    field->fieldName = attribute(element, "fieldname");
    for (const QDomElement &child : children(element)) {
        if (named(child, "displayrule")) {
            field->DisplayRule = TextToDisplayRule(child.text());
        } else if (named(child, "case")) {
            TCase found;
            if (!processCaseElement(child, found))
                return false;
            field->cases.append(found);
        } else if (named(child, "low") || named(child, "high")) {
            // Limits have the same form as a case, so they too need a numeric value or the whole
            // load fails.
            auto found = std::make_unique<TCase>();
            if (!processCaseElement(child, *found))
                return false;
            (named(child, "low") ? field->low : field->high) = std::move(found);
        } else if (named(child, "reset")) {
            field->canBeReset = true;
            field->resetString = attribute(child, "value");
        } else if (named(child, "fieldrelation")) {
            field->fieldRelation = true;
            field->RelatedTable = attribute(child, "table");
            field->RelatedField = attribute(child, "fieldname");
        } else if (named(child, "text")) {
            field->extraText = child.text();
        }
    }
    items.emplace_back(std::move(field));
    return true;
}

// The value is mandatory: a missing one reads as empty, which is no number. Text and colour may be
// left out.
bool TStatusFieldsMap::processCaseElement(const QDomElement &element, TCase &result)
{
    const QString valueText = attribute(element, "value");
    const std::optional<double> value = number(valueText);
    if (!value)
        return fail(QStringLiteral("XML Parse error: the value \"%1\" is no number (line %2).")
                        .arg(valueText)
                        .arg(element.lineNumber()));
    result.value = *value;
    result.text = attribute(element, "text");
    result.color = getColorFromString(attribute(element, "color"));
    // The flag may be a word or a number: "TRUE" and "1" set it, "false" and "0" clear it, while
    // an empty error element fails the load. Without the element, TCase's initial setting stands.
    for (const QDomElement &child : children(element)) {
        if (!named(child, "error"))
            continue;
        const QString text = child.text().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            result.errorCondition = true;
        else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            result.errorCondition = false;
        else if (const std::optional<double> flag = number(text))
            result.errorCondition = *flag != 0;
        else
            return fail(QStringLiteral("XML Parse error: the error flag \"%1\" is no truth value "
                                       "(line %2).")
                            .arg(text)
                            .arg(child.lineNumber()));
    }
    return true;
}

// Gives the first device filed under the type's name, or null. The map owns the device and the
// next loadFile clears the map, so do not keep the pointer across a load.
const TDevice *TStatusFieldsMap::getDevice(TDeviceTypeId type) const
{
    const QString name = TTessaroDevice::GetDeviceTypeName(type);
    // Without this test a type that has no name could match an entry filed under an empty one.
    if (name.isEmpty())
        return nullptr;
    for (const auto &[key, device] : devices)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return device.get();
    return nullptr;
}

} // namespace StatusSummary
