/*
 * Turns property values into text and back, and moves whole objects to and from XML through their
 * property tables. Writing asks each descriptor for its values and makes child elements of them;
 * reading goes through the children and hands their text to the descriptor of that name. Numbers
 * and booleans that do not convert leave the caller's value as it was.
 */
#include "model/program/ProgramSaver.h"

#include <QDomDocument>

namespace Properties {

QString RealText(double value)
{
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would give "0.10000000000000001".
    return QString::number(value, 'g', 15);
}

bool ReadReal(const QString &text, double &value)
{
    // Files written under a locale with a decimal comma hold "2,6"; we write "." everywhere.
    bool ok = false;
    QString trimmed = text.trimmed();
    double read = trimmed.toDouble(&ok);
    // Only a lone comma without a point is taken as decimal: "2,6" gives 2.6, while "1,234.5" and
    // "1,2,3" are refused.
    if (!ok && trimmed.count(QLatin1Char(',')) == 1 && !trimmed.contains(QLatin1Char('.')))
        read = trimmed.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        value = read;
    return ok;
}

bool ReadInteger(const QString &text, qint64 &value)
{
    bool ok = false;
    const qint64 read = text.trimmed().toLongLong(&ok);
    if (ok)
        value = read;
    return ok;
}

bool ReadBoolean(const QString &text, bool &value)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        value = true;
    else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        value = false;
    else
        return false;
    return true;
}

} // namespace Properties

namespace TProgramSaver {

QDomElement AddChild(QDomElement &parent, const QString &name)
{
    QDomElement child = parent.ownerDocument().createElement(name);
    parent.appendChild(child);
    // The returned element is a handle to the node now in the tree, so what the caller adds to it
    // lands in the document.
    return child;
}

void SaveChildObject(
    const void *object, const TPropertyTable &properties, QDomElement &parent, const QString &name)
{
    QDomElement child = AddChild(parent, name);
    WriteProperties(object, properties, child);
}

bool LoadChildObject(
    void *object, const TPropertyTable &properties, const QDomElement &parent, const QString &name)
{
    const QDomElement child = parent.firstChildElement(name);
    if (child.isNull())
        return false;
    ReadProperties(object, properties, child);
    return true;
}

void WriteProperties(const void *object, const TPropertyTable &properties, QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    for (const TPropertyDescriptor &property : properties) {
        const QStringList values = property.get(object);
        if (property.kind == TPropertyDescriptor::StringList) {
            // An empty list still gets its element, so reading it back clears the list instead of
            // leaving the old lines. The lower-case name is found again because reading ignores
            // case.
            QDomElement list = AddChild(element, QString::fromLatin1(property.name).toLower());
            for (const QString &line : values)
                AddChild(list, QStringLiteral("string")).appendChild(document.createTextNode(line));
        } else {
            // A getter that returns no value gives an empty element.
            AddChild(element, QLatin1String(property.name))
                .appendChild(document.createTextNode(values.value(0)));
        }
    }
}

void ReadProperties(void *object, const TPropertyTable &properties, const QDomElement &element)
{
    // The file's order decides: when a name occurs twice, both are set in turn and the later one
    // is applied last. Properties without an element keep their present values.
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        for (const TPropertyDescriptor &property : properties) {
            if (child.tagName().compare(QLatin1String(property.name), Qt::CaseInsensitive) != 0)
                continue;
            if (property.kind == TPropertyDescriptor::StringList) {
                QStringList lines;
                for (QDomElement line = child.firstChildElement(); !line.isNull();
                     line = line.nextSiblingElement())
                    lines.append(line.text());
                property.set(object, lines);
            } else {
                property.set(object, {child.text()});
            }
            break;
        }
    }
}

} // namespace TProgramSaver
