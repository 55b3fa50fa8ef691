/*
 * Collects a Tarbasic program as lists of text lines and joins them into the program file.
 * BuildTableSections and BuildMainProgram let the generator fill the open program's Instructions,
 * then copy the code part of those lines into this object's lists; BuildDeclarations adds the
 * variables and units from the input locations. The order matters: the table calls must exist
 * before the main program is built, and UpdateAliases must have run before the declarations look
 * up aliases. ProgramLines alone fixes the order of the file's sections, so WriteFile and
 * CalculationAt agree on line numbers.
 */
#include "model/generate/TarbasicProgram.h"

#include "model/Kzioerr.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Multiplexer.h"
#include "model/generate/GeneratedFiles.h"
#include "model/generate/ProgramGenerator.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"

#include "platform/Windows1252.h"

#include <QFileInfo>

#include <algorithm>

using Properties::Accessor;
using Properties::Member;

namespace {

// Both parts are empty when the line is not an alias line, such as the blank first entry of
// AliasLines.
struct TAliasLine
{
    QString element;
    QString alias;
};

// "Alias " + element + "=" + alias + "," + units.
TAliasLine parseAliasLine(const QString &line)
{
    // Six characters are the length of "Alias ": "Alias Temp(2)=Inlet,DegC" gives the element
    // "Temp(2)" and the alias "Inlet".
    const QString body = line.mid(6);
    const int equals = body.indexOf(QLatin1Char('='));
    if (!line.startsWith(QLatin1String("Alias ")) || equals < 0)
        return {};
    return {body.left(equals), body.mid(equals + 1).section(QLatin1Char(','), 0, 0)};
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString withoutAt(const QString &units)
{
    return units.startsWith(QLatin1Char('@')) ? units.mid(1) : units;
}

// WriteFile ends each line with its own CR LF, so a line feed kept here would add an empty line to
// the file.
QString withoutFinalLineFeed(const QString &line)
{
    return line.endsWith(QLatin1Char('\n')) ? line.chopped(1) : line;
}

// The code of an instruction-list line: its second "~"-separated word, runs of "~" separating
// as one; empty for a line without "~".
QString codeOf(const QString &line)
{
    return line.split(QLatin1Char('~'), Qt::SkipEmptyParts).value(1);
}

// Compared without case, so "minutes" gives "Min"; a unit outside the list is passed on as it is.
QString scanUnitsText(const QString &units)
{
    static const std::pair<const char *, const char *> shortNames[] = {{"Microseconds", "uSec"},
        {"Milliseconds", "mSec"}, {"Seconds", "Sec"}, {"Minutes", "Min"}, {"Hours", "Hr"}};
    for (const auto &[name, shortName] : shortNames) {
        if (units.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QLatin1String(shortName);
    }
    return units;
}

// A location named Temp with 3 Reps is declared as "Temp(3)", with 0 or 1 as plain "Temp".
QString declaration(const TInloc &location)
{
    return location.Reps >= 2 ? QStringLiteral("%1(%2)").arg(location.GetName()).arg(location.Reps)
                              : location.GetName();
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
    // SaveToXml and LoadFromXml share this table. AliasLines, UnitsLines and CheckOnly are not in
    // it, so a load leaves them alone; UpdateAliases rebuilds the alias lines from the sensors.
    static const TPropertyTable table = {
        Accessor<TTarbasicProgram>(
            "FileName", TPropertyDescriptor::Text,
            [](const TTarbasicProgram &program) { return program.FileName(); },
            [](TTarbasicProgram &program, const QString &text) {
                // Setting the property goes through SetFileName too, so the extension follows the
                // datalogger that is current at that moment.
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
    // The expression check depends on this: its ".TMP" name must not turn into the name of the
    // real program file.
    if (info.suffix().compare(QLatin1String("TMP"), Qt::CaseInsensitive) == 0
        || fileName.isEmpty()) {
        m_fileName = fileName;
        return;
    }
    m_fileName = GeneratedFiles::WithExtension(
        fileName, GeneratedFiles::ProgramExtension(TKzSession::Instance().CurrentDatalogger));
}

// DataTables and DataIntervals stay as well, since BuildTableSections walks the tables. The build
// steps append to TableCalls and MeasurementLabels without emptying them, so a second generation
// without this call would hold their lines twice.
void TTarbasicProgram::Clear()
{
    for (QStringList *list : {&MeasurementInstructions, &MeasurementLabels, &OutputInstructions,
             &TableCalls, &TableSectionStrings, &TablePltToMain, &TablePltToMainBeforeScan})
        list->clear();
}

bool TTarbasicProgram::TableHasOutputs(int table)
{
    const std::vector<TDevice *> devices = Kzmain::DevicesOfOpenProgram();
    return std::any_of(devices.begin(), devices.end(),
        [table](const TDevice *device) { return device->TableHasOutputs(table); });
}

int TTarbasicProgram::BuildTableSections(TProgramGenerator &generator)
{
    if (CheckOnly)
        return 0;
    OutputInstructions.clear();
    QStringList &instructions = TKzSession::Instance().CurrentProgram->Instructions;
    int result = 0;
    for (size_t table = 0; table < DataTables.size() && result == 0; ++table) {
        if (!TableHasOutputs(int(table)))
            continue;
        // Instructions is a buffer shared with the generator, emptied before each table so that it
        // holds this table's code alone afterwards.
        instructions.clear();
        result = generator.GenerateTableCode(int(table));
        // The failing table adds nothing, while the lines of the tables before it stay in
        // OutputInstructions and TableCalls.
        if (result != 0)
            break;
        if (!instructions.isEmpty())
            TableCalls.append(
                QStringLiteral("\tCallTable(") + DataTables[table]->TableName + QLatin1Char(')'));
        for (const QString &line : std::as_const(instructions))
            OutputInstructions.append(codeOf(line));
        OutputInstructions.append(QStringLiteral("EndTable"));
    }
    instructions.clear();
    return result;
}

int TTarbasicProgram::BuildMainProgram(TProgramGenerator &generator)
{
    TKzSession &session = TKzSession::Instance();
    const TDatalogger &datalogger = *session.CurrentDatalogger;
    // ScanUnits is a comma-separated list: "Seconds,Minutes,Hours" with index 1 picks "Minutes",
    // which becomes "Min". An index past the end gives an empty text.
    const QString units = scanUnitsText(
        datalogger.ScanUnits.split(QLatin1Char(',')).value(datalogger.ScanUnitsIndex));
    QStringList &instructions = session.CurrentProgram->Instructions;
    instructions.clear();
    MeasurementInstructions.clear();
    // An expression check leaves out the sensors' code and asks for the calculations with 1 in
    // place of 0. Each step runs only if those before it returned 0.
    int result = CheckOnly ? 0 : generator.GenerateSensorsCode();
    if (result == 0)
        result = generator.GenerateCalculations(CheckOnly ? 1 : 0);
    if (result == 0)
        result = generator.CleanUpDefaultTable();

    MeasurementInstructions << QString() << QStringLiteral("'Main Program")
                            << QStringLiteral("BeginProg");
    // These lines go ahead of the Scan line; those of TablePltToMain are put after the table
    // calls, before NextScan.
    for (const QString &line : std::as_const(TablePltToMainBeforeScan))
        MeasurementInstructions.append(withoutFinalLineFeed(line));
    // The rate is rounded to a whole number, so 2.5 becomes 3. A rate of 5 seconds gives
    // "Scan(5,Sec)" on a wireless datalogger whatever its model, "Scan(5,Sec,0,0)" on the two
    // models named below and "Scan(5,Sec,1,0)" on others.
    const QString rate = QString::number(qRound64(datalogger.ScanRate));
    const QString model = session.DeviceModels().CurrentName;
    QString scan = QStringLiteral("\tScan(%1,%2").arg(rate, units);
    if (datalogger.Wireless)
        scan += QLatin1Char(')');
    else if (same(model, QStringLiteral("QL95")) || same(model, QStringLiteral("QL95X")))
        scan += QStringLiteral(",0,0)");
    else
        scan += QStringLiteral(",1,0)");
    MeasurementInstructions.append(scan);
    // After a failure the list ends at the Scan line, without the collected instructions, the
    // table calls, NextScan and EndProg.
    if (result != 0)
        return result;
    for (const QString &line : std::as_const(instructions))
        MeasurementInstructions.append(codeOf(line));
    MeasurementInstructions.append(QStringLiteral("\t\t'Call Data Tables and Store Data"));
    for (const QString &line : std::as_const(TableCalls))
        MeasurementInstructions.append(QLatin1Char('\t') + line);
    for (const QString &line : std::as_const(TablePltToMain))
        MeasurementInstructions.append(withoutFinalLineFeed(line));
    MeasurementInstructions << QStringLiteral("\tNextScan") << QStringLiteral("EndProg");
    return result;
}

void TTarbasicProgram::BuildDeclarations()
{
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    if (!locations)
        return;
    // This pass must come before the ones below, which read the enabled state and the units it
    // stores in the locations. When several attributes name one location, the last one visited
    // decides both.
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            for (int index = 0; index < sensor->Attributes.Count(); ++index) {
                const TAttribute *attribute = sensor->Attributes.GetItem(index);
                if (!dynamic_cast<const TVariableAttribute *>(attribute)
                    && !dynamic_cast<const TArrayAttribute *>(attribute))
                    continue;
                const int number = locations->NumberOf(attribute->GetValue());
                if (!number)
                    continue;
                locations->SetFlag(number, TInloc::Disabled, !attribute->GetEnabled());
                locations->SetUnits(number, attribute->GetActiveUnits());
            }
        }
    }
    // Two passes put the scratch locations first, as "Dim", and the others after them, as
    // "Public"; a location that is not enabled gets no line.
    for (const bool scratch : {true, false}) {
        for (const auto &location : locations->Entries()) {
            if (location->IsEnabled() && bool(location->Flags & TInloc::Scratch) == scratch)
                MeasurementLabels.append(
                    (scratch ? QStringLiteral("Dim ") : QStringLiteral("Public "))
                    + declaration(*location));
        }
    }
    // Assigned anew, not appended to, because Clear leaves the units lines; the empty entry
    // separates them from the aliases in the file.
    UnitsLines = QStringList {QString()};
    for (const auto &location : locations->Entries()) {
        if ((location->Flags & TInloc::Scratch) || location->Units.isEmpty()
            || !location->IsEnabled())
            continue;
        // An array whose every element has an alias gets its units through the aliases only.
        bool unaliased = location->Reps < 2;
        // The search stops at the first element without an alias: with Temp(1) aliased and Temp(2)
        // not, a "Units Temp=" line is written; with both aliased it is not.
        for (int element = 1; !unaliased && element <= location->Reps; ++element) {
            unaliased
                = AliasOfElement(QStringLiteral("%1(%2)").arg(location->GetName()).arg(element))
                      .isEmpty();
        }
        if (unaliased)
            UnitsLines.append(
                QStringLiteral("Units %1=%2").arg(location->GetName(), withoutAt(location->Units)));
    }
    // "Alias Temp(2)=Inlet,DegC" adds "Units Inlet=DegC"; the blank first entry has no units and
    // is passed over.
    for (const QString &line : AliasLines) {
        const QString units = line.section(QLatin1Char(','), 1, 1);
        if (!units.isEmpty())
            UnitsLines.append(
                QStringLiteral("Units %1=%2").arg(parseAliasLine(line).alias, withoutAt(units)));
    }
}

int TTarbasicProgram::WriteFile() const
{
    QString text;
    for (const QString &line : ProgramLines())
        text += line + QStringLiteral("\r\n");
    return kzioerr::WriteFileOrShowError(m_fileName, Windows1252::fromUnicode(text)) ? 0 : -1;
}

int TTarbasicProgram::CalculationAt(int line) const
{
    std::vector<int> calculations;
    ProgramLines(&calculations);
    const auto found = std::find(calculations.cbegin(), calculations.cend(), line);
    return found == calculations.cend() ? -1 : int(found - calculations.cbegin());
}

QStringList TTarbasicProgram::ProgramLines(std::vector<int> *calculations) const
{
    TKzSession &session = TKzSession::Instance();
    const TDatalogger *datalogger = session.CurrentDatalogger;
    QStringList lines {QLatin1Char('\'') + (datalogger ? datalogger->DisplayName : QString()),
        QStringLiteral("'Created by %1 (%2)")
            .arg(QLatin1String(TKzSession::ApplicationTitle), session.GetProductVersion()),
        QString(), QStringLiteral("'Declare Variables and Units")};
    lines += MeasurementLabels;
    if (datalogger && datalogger->AnyFlagActive())
        lines.append(QStringLiteral("Public Flag(%1) as boolean").arg(datalogger->Flags.size()));
    // The units after the comma are kept for BuildDeclarations and are not written in the Alias
    // statement; the blank first entry stays as a separating line.
    for (const QString &line : AliasLines)
        lines.append(line.section(QLatin1Char(','), 0, 0));
    lines += UnitsLines;
    bool firstTable = true;
    for (const QString &line : OutputInstructions) {
        if (line.contains(QLatin1String("DATATABLE("), Qt::CaseInsensitive)) {
            lines.append(QString());
            if (firstTable)
                lines.append(QStringLiteral("'Define Data Tables"));
            firstTable = false;
        }
        lines.append(line);
    }
    if (!TableSectionStrings.isEmpty()) {
        lines.append(QString());
        for (const QString &line : TableSectionStrings)
            lines.append(withoutFinalLineFeed(line));
    }
    for (const QString &line : MeasurementInstructions) {
        // A trailing "=" marks a user calculation and is cut off before the line is written.
        if (!line.isEmpty() && line.endsWith(QLatin1Char('='))) {
            lines.append(QStringLiteral("\t\t'User Entered Calculation"));
            lines.append(QStringLiteral("\t\t") + line.chopped(1));
            if (calculations)
                calculations->push_back(int(lines.size()));
        } else {
            lines.append(line);
        }
    }
    return lines;
}

void TTarbasicProgram::UpdateAliases()
{
    AliasLines.clear();
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            for (int index = 0; index < sensor->Attributes.Count(); ++index) {
                const auto *array
                    = dynamic_cast<const TArrayAttribute *>(sensor->Attributes.GetItem(index));
                if (!array)
                    continue;
                // Going by element number gives the lines in index order, whatever the order of
                // AliasList.
                for (int element = 1; element <= array->Dimension(); ++element) {
                    for (const auto &alias : array->AliasList()) {
                        if (alias->ArrayIndex != element)
                            continue;
                        if (alias->GetEnabled() && !alias->GetValue().isEmpty()) {
                            if (AliasLines.isEmpty())
                                AliasLines.append(QString());
                            AliasLines.append(QStringLiteral("Alias %1(%2)=%3,%4")
                                                  .arg(array->GetValue())
                                                  .arg(element)
                                                  .arg(alias->GetValue(), alias->GetActiveUnits()));
                        }
                        // The first alias with this index decides: when it is disabled or has no
                        // name, the element gets no line, even if a later alias has the same
                        // index.
                        break;
                    }
                }
            }
        }
    }
}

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

// With "Alias Temp(2)=Inlet,DegC", "Inlet" gives "Temp". A name that is no alias comes back
// unchanged, so "Temp(2)" keeps its index.
QString TTarbasicProgram::ArrayNameOf(const QString &name) const
{
    const QString element = ElementOfAlias(name);
    return element.isEmpty() ? name : element.section(QLatin1Char('('), 0, 0);
}

QString TTarbasicProgram::DeclaredNameOf(const QString &element) const
{
    const QString alias = AliasOfElement(element);
    return alias.isEmpty() ? element : alias;
}

int TTarbasicProgram::CountAliasName(const QString &name) const
{
    int count = 0;
    for (const QString &line : AliasLines) {
        const TAliasLine parsed = parseAliasLine(line);
        // The test for an element keeps the blank first entry from being counted when name is
        // empty.
        count += !parsed.element.isEmpty() && same(parsed.alias, name) ? 1 : 0;
    }
    return count;
}

void TTarbasicProgram::SaveToXml(QDomElement &parent) const
{
    QDomElement element = TProgramSaver::AddChild(parent, QStringLiteral("tarbasicprogram"));
    TProgramSaver::WriteProperties(this, Properties(), element);
    QDomElement intervals = TProgramSaver::AddChild(element, QStringLiteral("dataintervals"));
    for (const auto &interval : DataIntervals) {
        QDomElement item
            = TProgramSaver::AddChild(intervals, QStringLiteral("tarbasicdatainterval"));
        TProgramSaver::WriteProperties(interval.get(), TTarbasicDataInterval::Properties(), item);
    }
    QDomElement tables = TProgramSaver::AddChild(element, QStringLiteral("datatables"));
    // The order written is the order loaded, and a table's place in DataTables is the number that
    // GenerateTableCode and TableHasOutputs get.
    for (const auto &table : DataTables) {
        QDomElement item = TProgramSaver::AddChild(tables, QStringLiteral("tarbasicdatatable"));
        TProgramSaver::WriteProperties(table.get(), TTarbasicDataTable::Properties(), item);
    }
}

// Loaded intervals and tables are added to those already held, so loading into a filled object
// lengthens both lists. On false the properties have already been read, while neither list has
// changed.
bool TTarbasicProgram::LoadFromXml(const QDomElement &element)
{
    TProgramSaver::ReadProperties(this, Properties(), element);
    const QDomElement intervals = element.firstChildElement(QStringLiteral("dataintervals"));
    const QDomElement tables = element.firstChildElement(QStringLiteral("datatables"));
    if (intervals.isNull() || tables.isNull())
        return false;
    for (QDomElement item = intervals.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        auto interval = std::make_unique<TTarbasicDataInterval>();
        TProgramSaver::ReadProperties(interval.get(), TTarbasicDataInterval::Properties(), item);
        DataIntervals.push_back(std::move(interval));
    }
    for (QDomElement item = tables.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        auto table = std::make_unique<TTarbasicDataTable>();
        TProgramSaver::ReadProperties(table.get(), TTarbasicDataTable::Properties(), item);
        DataTables.push_back(std::move(table));
    }
    return true;
}
