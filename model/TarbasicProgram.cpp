/*
 * Holds the parts of a Tarbasic program, translates between array elements and their aliases, and
 * saves and loads the program as XML. UpdateAliases rebuilds the alias lines from the sensors of
 * the session's current datalogger, and the name lookups parse those same lines back. The lookups
 * therefore know only what the last rebuild saw, and it has to run again after sensors or aliases
 * change. The alias lines are not among the saved properties.
 */
#include "model/TarbasicProgram.h"

#include "model/ArrayAttribute.h"
#include "model/Datalogger.h"
#include "model/KzSession.h"
#include "model/Multiplexer.h"
#include "model/ProgramSaver.h"
#include "model/Sensor.h"

#include <QFileInfo>

using Properties::Accessor;
using Properties::Member;

namespace {

struct TAliasLine
{
    QString element;
    QString alias;
};

// "Alias " + element + "=" + alias + "," + units.
TAliasLine parseAliasLine(const QString &line)
{
    // Six characters are the length of "Alias ". On a shorter line the cut gives an empty text, so
    // it can come before the check of the prefix.
    const QString body = line.mid(6);
    const int equals = body.indexOf(QLatin1Char('='));
    if (!line.startsWith(QLatin1String("Alias ")) || equals < 0)
        return {};
    // "Alias Temp(2)=AirTC,Deg C" gives the element "Temp(2)" and the alias "AirTC". The element
    // ends at the first equals sign and the alias at the first comma after it.
    return {body.left(equals), body.mid(equals + 1).section(QLatin1Char(','), 0, 0)};
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TTarbasicDataTable::TTarbasicDataTable(const QString &name, int size, int trigger)
    : TableName(name.left(255))
    , TableTrigger(trigger)
    , TableSize(size)
{
}

const TPropertyTable &TTarbasicDataTable::Properties()
{
    static const TPropertyTable table = {
        Member("TableName", &TTarbasicDataTable::TableName),
        Member("TableTrigger", &TTarbasicDataTable::TableTrigger),
        Member("TableSize", &TTarbasicDataTable::TableSize),
    };
    return table;
}

TTarbasicDataInterval::TTarbasicDataInterval(
    int timeToInt, int interval, const QString &units, int lapses)
    : TimeToInt(timeToInt)
    , Interval(interval)
    , Units(units.left(255))
    , Lapses(lapses)
{
}

const TPropertyTable &TTarbasicDataInterval::Properties()
{
    static const TPropertyTable table = {
        Member("TimeToInt", &TTarbasicDataInterval::TimeToInt),
        Member("Interval", &TTarbasicDataInterval::Interval),
        Member("Units", &TTarbasicDataInterval::Units),
        Member("Lapses", &TTarbasicDataInterval::Lapses),
    };
    return table;
}

const TPropertyTable &TTarbasicProgram::Properties()
{
    static const TPropertyTable table = {
        Accessor<TTarbasicProgram>(
            "FileName", TPropertyDescriptor::Text,
            [](const TTarbasicProgram &program) { return program.FileName(); },
            [](TTarbasicProgram &program, const QString &text) {
                // Loading goes through the setter too, so the extension of a loaded name follows
                // the datalogger that is current at that moment, not the text in the file.
                program.SetFileName(text);
                return true;
            }),
        Member("MeasurementInstructions", &TTarbasicProgram::MeasurementInstructions),
        Member("MeasurementLabels", &TTarbasicProgram::MeasurementLabels),
        Member("OutputInstructions", &TTarbasicProgram::OutputInstructions),
        Member("TableCalls", &TTarbasicProgram::TableCalls),
        Member("TableSectionStrings", &TTarbasicProgram::TableSectionStrings),
        Member("TablePltToMain", &TTarbasicProgram::TablePltToMain),
        Member("TablePltToMainBeforeScan", &TTarbasicProgram::TablePltToMainBeforeScan),
    };
    return table;
}

void TTarbasicProgram::SetFileName(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Temporary files keep their name and an empty name stays empty; neither gets the datalogger's
    // extension.
    if (info.suffix().compare(QLatin1String("TMP"), Qt::CaseInsensitive) == 0
        || fileName.isEmpty()) {
        m_fileName = fileName.left(255);
        return;
    }
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    const QString extension = datalogger && !datalogger->Extension.isEmpty()
        ? datalogger->Extension
        : QStringLiteral(".DLD");
    // Only the part after the last dot is replaced: with the default extension "site.v2.abc"
    // becomes "site.v2.DLD", and "site" becomes "site.DLD". The extension has to bring its own
    // dot, since none is added here.
    const QString base = info.suffix().isEmpty()
        ? fileName
        : fileName.left(fileName.size() - info.suffix().size() - 1);
    m_fileName = (base + extension).left(255);
}

void TTarbasicProgram::UpdateAliases()
{
    // Cleared before the check, so that without a current datalogger no aliases of an earlier one
    // remain.
    AliasLines.clear();
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!datalogger)
        return;
    // The datalogger comes before its multiplexers. The order matters because the lookups return
    // the first matching line, so the datalogger's own alias wins over an equal one on a
    // multiplexer.
    std::vector<const TDevice *> devices {datalogger};
    for (const auto &device : datalogger->Multiplexers)
        devices.push_back(device.get());
    for (const TDevice *device : devices) {
        for (const auto &sensor : device->Sensors) {
            for (int index = 0; index < sensor->Attributes.Count(); ++index) {
                const auto *array
                    = dynamic_cast<const TArrayAttribute *>(sensor->Attributes.GetItem(index));
                // The cast gives null for attributes that are not arrays; those have no elements
                // to name.
                if (!array)
                    continue;
                // Going by element, counted from 1, puts the lines of an array in element order,
                // whatever the order of its alias list.
                for (int element = 1; element <= array->Dimension(); ++element) {
                    for (const auto &alias : array->AliasList()) {
                        if (alias->ArrayIndex != element)
                            continue;
                        if (alias->GetEnabled() && !alias->GetValue().isEmpty()) {
                            // The first alias brings a blank line ahead of it, so the list is
                            // either empty or starts with a blank line. The parser turns that line
                            // into an empty element and alias.
                            if (AliasLines.isEmpty())
                                AliasLines.append(QString());
                            AliasLines.append(QStringLiteral("Alias %1(%2)=%3,%4")
                                                  .arg(array->GetValue())
                                                  .arg(element)
                                                  .arg(alias->GetValue(), alias->GetActiveUnits()));
                        }
                        // The first entry for an element settles it, even when it is disabled or
                        // empty and wrote no line. So an element gets at most one alias line per
                        // array.
                        break;
                    }
                }
            }
        }
    }
}

// Case is ignored and the first match wins. An empty name can match the leading blank line, which
// yields an empty element, the same answer as for an unknown alias.
QString TTarbasicProgram::ElementOfAlias(const QString &alias) const
{
    for (const QString &line : AliasLines) {
        if (const TAliasLine parsed = parseAliasLine(line); same(parsed.alias, alias))
            return parsed.element;
    }
    return {};
}

QString TTarbasicProgram::AliasOfElement(const QString &element) const
{
    for (const QString &line : AliasLines) {
        if (const TAliasLine parsed = parseAliasLine(line); same(parsed.element, element))
            return parsed.alias;
    }
    return {};
}

QString TTarbasicProgram::ArrayNameOf(const QString &name) const
{
    // With "Alias Temp(2)=AirTC,Deg C" in the list, "AirTC" gives "Temp". A name that is no alias
    // comes back unchanged, with its subscript if it has one.
    const QString element = ElementOfAlias(name);
    return element.isEmpty() ? name : element.section(QLatin1Char('('), 0, 0);
}

QString TTarbasicProgram::DeclaredNameOf(const QString &element) const
{
    // The opposite direction: "Temp(2)" gives "AirTC", and an element without an alias keeps its
    // own name. The subscript is part of the comparison, so "Temp" alone finds nothing.
    const QString alias = AliasOfElement(element);
    return alias.isEmpty() ? element : alias;
}

int TTarbasicProgram::CountAliasName(const QString &name) const
{
    int count = 0;
    for (const QString &line : AliasLines) {
        const TAliasLine parsed = parseAliasLine(line);
        // The test for an element keeps the leading blank line from being counted when the name is
        // empty. A result above 1 means that several elements share the alias.
        count += !parsed.element.isEmpty() && same(parsed.alias, name) ? 1 : 0;
    }
    return count;
}

void TTarbasicProgram::SaveToXml(QDomElement &parent) const
{
    QDomElement element = TProgramSaver::AddChild(parent, QStringLiteral("tarbasicprogram"));
    // The plain properties become direct children of the element, beside the two list groups added
    // below. LoadFromXml looks the groups up by these exact names, so both methods have to change
    // together.
    TProgramSaver::WriteProperties(this, Properties(), element);
    QDomElement intervals = TProgramSaver::AddChild(element, QStringLiteral("dataintervals"));
    for (const auto &interval : DataIntervals) {
        QDomElement item
            = TProgramSaver::AddChild(intervals, QStringLiteral("tarbasicdatainterval"));
        TProgramSaver::WriteProperties(interval.get(), TTarbasicDataInterval::Properties(), item);
    }
    QDomElement tables = TProgramSaver::AddChild(element, QStringLiteral("datatables"));
    for (const auto &table : DataTables) {
        QDomElement item = TProgramSaver::AddChild(tables, QStringLiteral("tarbasicdatatable"));
        TProgramSaver::WriteProperties(table.get(), TTarbasicDataTable::Properties(), item);
    }
}

void TTarbasicProgram::LoadFromXml(const QDomElement &element)
{
    // The two list groups are children of the same element but name no property, so this call
    // passes over them.
    TProgramSaver::ReadProperties(this, Properties(), element);
    const QDomElement intervals = element.firstChildElement(QStringLiteral("dataintervals"));
    // When the group is absent, the null element has no children and the loop does not run. The
    // tag names of the items are not checked; each child element makes one interval.
    for (QDomElement item = intervals.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        auto interval = std::make_unique<TTarbasicDataInterval>();
        TProgramSaver::ReadProperties(interval.get(), TTarbasicDataInterval::Properties(), item);
        // Items are added behind those already in the list, as nothing is cleared here; the order
        // of the file is kept. The same holds for the tables below.
        DataIntervals.push_back(std::move(interval));
    }
    const QDomElement tables = element.firstChildElement(QStringLiteral("datatables"));
    for (QDomElement item = tables.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        auto table = std::make_unique<TTarbasicDataTable>();
        TProgramSaver::ReadProperties(table.get(), TTarbasicDataTable::Properties(), item);
        DataTables.push_back(std::move(table));
    }
}
