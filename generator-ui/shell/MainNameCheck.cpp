// The main window's check of the measurement names on the sensors page: every name the program
// would use for a location or an alias must be one the datalogger language takes, and must be
// used once, and no calculation may write over a measurement. The first failure, from the bottom
// up, is shown at its cell.
#include "generator-ui/shell/MainNameCheck.h"
#include "controls/ValueWithoutEvent.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/Main.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Device.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "platform/MessageBox.h"

#include <QHash>
#include <QSet>
#include <QTableWidget>

#include <algorithm>

namespace {

// "The measurement name '%s' has been used more than once".
constexpr int takenName = 159;
// "The calculation writes its result into '%s'%s, which it does not read: ...".
constexpr int writesOverMeasurement = 177;

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An array is named, in the grid, by its element's alias when it has one.
const TAttribute *namingAttribute(const TAttribute *attribute)
{
    if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
        if (const TAliasAttribute *alias = array->AliasAt(1))
            return alias;
    } else if (const auto *element = dynamic_cast<const TArrayElementAttribute *>(attribute)) {
        const TArrayAttribute *base = element->BaseArray();
        if (const TAliasAttribute *alias = base ? base->AliasAt(element->Index) : nullptr)
            return alias;
    }
    return attribute;
}

// Whether a measurement of the open program other than the named attribute holds the name
// (without regard to case, as references are renamed). Input locations and aliases name values
// alike; with the results, a calculation's result counts too: a measurement renamed into it would
// take over what the calculation writes.
bool heldElsewhere(const TAttribute *named, const QString &name,
    const TKzInLocCollection *locations, bool withResults)
{
    const auto *editable = dynamic_cast<const TEditableAttribute *>(named);
    const TInloc *own = editable && editable->InLocAddr != 0 && locations
        ? locations->Find(editable->InLocAddr)
        : nullptr;
    if (locations) {
        for (const auto &entry : locations->Entries()) {
            if (entry.get() != own && same(entry->GetName(), name))
                return true;
        }
    }
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            for (int index = 0; index < sensor->Attributes.Count(); ++index) {
                const TAttribute *attribute = sensor->Attributes.GetItem(index);
                if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
                    for (const auto &alias : array->AliasList()) {
                        if (alias.get() != named && alias->GetEnabled()
                            && same(alias->GetValue(), name))
                            return true;
                    }
                } else if (withResults
                    && sensor->CalculationResultsAt(index).contains(name, Qt::CaseInsensitive)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The message number for a name that may not stand; 0 when it may.
int nameFault(const TAttribute *attribute, const QString &name, const TKzInLocCollection *locations)
{
    if (name.isEmpty())
        return 86;
    attribute = namingAttribute(attribute);
    if (dynamic_cast<const TAliasAttribute *>(attribute)) {
        if (!Kzmisc::IsValidName16(name))
            return 164;
    } else if (dynamic_cast<const TVariableAttribute *>(attribute)) {
        if (!Kzmisc::IsValidName9(name))
            return 160;
    } else {
        return 0;
    }
    // A measurement named like a calculation's result is the calculation's own fault, or none.
    return heldElsewhere(attribute, name, locations, false) ? takenName : 0;
}

void showRefusal(const QString &text)
{
    TKzSession::Instance().ShowMessage(text, TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
}

void showNameFault(int fault, const QString &name)
{
    showRefusal(kzmsg::FormatMessage(kzmsg::LoadMessage(fault), name));
}

using TNameUse = TExpressionAttribute::TNameUse;

// The measurements of the open program by the names a calculation gives them, without regard to
// case: sensors' results, aliases, and arrays, whose elements go by their aliases.
class TMeasurementNames
{
public:
    TMeasurementNames()
    {
        for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
            for (const auto &sensor : device->Sensors) {
                if (!sensor->IsUserCalculation())
                    Add(*sensor);
            }
        }
    }

    // What the use names, as the check compares names: an element with an alias is the alias.
    QString Key(const TNameUse &use) const
    {
        if (use.element == 0)
            return use.name.toUpper();
        const QString alias = m_arrays.value(use.name.toUpper()).value(use.element - 1);
        return alias.isEmpty() ? QStringLiteral("%1(%2)").arg(use.name.toUpper()).arg(use.element)
                               : alias.toUpper();
    }

    // Whether the use names a measurement; the aliases it stands for with it: an array's or an
    // element's.
    bool Find(const TNameUse &use, QStringList &aliases) const
    {
        const auto array = m_arrays.constFind(use.name.toUpper());
        if (use.element == 0 && m_names.contains(use.name.toUpper()))
            return true;
        if (array == m_arrays.cend())
            return false;
        if (use.element == 0) {
            for (const QString &alias : *array) {
                if (!alias.isEmpty())
                    aliases << alias;
            }
            return true;
        }
        if (use.element > array->size())
            return false;
        if (const QString &alias = array->at(use.element - 1); !alias.isEmpty())
            aliases << alias;
        return true;
    }

private:
    void Add(const TSensor &sensor)
    {
        for (int index = 0; index < sensor.Attributes.Count(); ++index) {
            const TAttribute *attribute = sensor.Attributes.GetItem(index);
            if (!attribute->GetEnabled())
                continue;
            const auto *array = dynamic_cast<const TArrayAttribute *>(attribute);
            if (!array) {
                if (dynamic_cast<const TVariableAttribute *>(attribute))
                    m_names.insert(attribute->GetValue().toUpper());
                continue;
            }
            // By element, empty where the element has no alias.
            QStringList &aliases = m_arrays[array->GetValue().toUpper()];
            for (int element = 1; element <= array->Dimension(); ++element) {
                const TAliasAttribute *alias = array->AliasAt(element);
                const bool named = alias && alias->GetEnabled() && !alias->GetValue().isEmpty();
                aliases << (named ? alias->GetValue() : QString());
                if (named)
                    m_names.insert(alias->GetValue().toUpper());
            }
        }
    }

    QSet<QString> m_names;
    QHash<QString, QStringList> m_arrays;
};

// The line, cut short to the room with an ellipsis where it is too long, between two names
// rather than inside one.
QString fitted(const QString &line, qsizetype room)
{
    if (line.size() <= room)
        return line;
    qsizetype cut = std::max<qsizetype>(room - 1, 0);
    qsizetype between = cut;
    while (between > 0 && TExpressionAttribute::IsNameCharacter(line[between - 1])
        && TExpressionAttribute::IsNameCharacter(line[between]))
        --between;
    if (between > 0)
        cut = between;
    return line.left(cut) + QChar(0x2026);
}

// The check of one entry's calculations in order. A calculation may write into a measurement
// only when it reads it: by name, as its element, or through a result an earlier calculation of
// the entry computed from it ("TF = T * 1.8 + 32", then "T = TF").
class TCalculationCheck
{
public:
    // The refusal of the calculation; empty when it may stand.
    QString Fault(const QString &expression)
    {
        QSet<QString> read;
        for (const TNameUse &use : TExpressionAttribute::NamesRead(expression)) {
            const QString key = m_measurements.Key(use);
            read.insert(key);
            read.unite(m_computedFrom.value(key));
            // An element read is a read of its array too.
            if (use.element > 0)
                read.insert(use.name.toUpper());
        }
        for (const QString &result : TExpressionAttribute::ResultNamesOf(expression)) {
            if (const QString fault = Fault(expression, result, read); !fault.isEmpty())
                return fault;
        }
        return {};
    }

private:
    // The refusal of the calculation's result, which is computed from what it reads.
    QString Fault(const QString &expression, const QString &result, const QSet<QString> &read)
    {
        const TNameUse written = TExpressionAttribute::NameUseOf(result);
        const QString key = m_measurements.Key(written);
        QStringList aliases;
        if (read.contains(key) || !m_measurements.Find(written, aliases)) {
            m_computedFrom.insert(key, read);
            return {};
        }
        QString text = kzmsg::FormatMessage(kzmsg::LoadMessage(writesOverMeasurement), result);
        text = kzmsg::FormatMessage(text,
            aliases.isEmpty() ? QString()
                              : QStringLiteral(" (%1)").arg(aliases.join(QStringLiteral(", "))));
        // The line last: what it holds is filled in no further, and a long one is cut short.
        return kzmsg::FormatMessage(
            text, fitted(expression.trimmed(), kzmsg::maxTextLength - (text.size() - 2)));
    }

    TMeasurementNames m_measurements;
    // What each result of the entry so far was computed from.
    QHash<QString, QSet<QString>> m_computedFrom;
};

struct TCalculationFault
{
    const TSensor *entry = nullptr;
    QString result;
    QString message;
};

TCalculationFault firstCalculationFault()
{
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            if (!sensor->IsUserCalculation())
                continue;
            const QStringList lines = sensor->ExpressionLines();
            int line = 0;
            const QString message = MainNameCheck::FirstCalculationFault(lines, line);
            if (!message.isEmpty())
                return {sensor.get(), TExpressionAttribute::ResultNameOf(lines[line]), message};
        }
    }
    return {};
}

// The grid's row of the calculation's result; -1 when the grid does not show it.
int calculationRow(QTableWidget *grid, const TCalculationFault &fault)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        const auto *line = dynamic_cast<const TExpressionAttribute *>(
            kzInitGrids::ObjectAs<TAttribute>(grid, row, 1));
        if (line && kzInitGrids::ObjectAs<TSensor>(grid, row, 0) == fault.entry
            && same(line->GetResultName(), fault.result))
            return row;
    }
    return -1;
}

void selectFault(QTableWidget *grid, int row)
{
    grid->setCurrentCell(row, 1);
    ValueWithoutEvent::setFocusToControl(grid);
}

} // namespace

bool TMain::ValidateNameGrid(QTableWidget *grid)
{
    if (m_currentPage != SensorsPage || !m_session->IsProgramOpen())
        return true;
    // Finish saves the program once the names pass: its alias list follows the names given.
    if (m_session->LoggerSupportsTarbasic())
        m_session->CurrentProgram->TarbasicProgram.UpdateAliases();
    // The calculations' rows come last in the grid.
    if (MainNameCheck::RefuseCalculationFaults(grid))
        return false;
    for (int row = grid->rowCount() - 1; row >= 0; --row) {
        const TAttribute *attribute = kzInitGrids::ObjectAs<TAttribute>(grid, row, 1);
        if (!attribute)
            continue;
        const QString name = grid->item(row, 1) ? grid->item(row, 1)->text() : QString();
        const int fault = nameFault(attribute, name, m_session->InLocs);
        if (fault == 0)
            continue;
        selectFault(grid, row);
        showNameFault(fault, name);
        return false;
    }
    return true;
}

bool MainNameCheck::IsNameTaken(const TAttribute *attribute, const QString &name)
{
    TKzSession &session = TKzSession::Instance();
    return attribute && session.IsProgramOpen()
        && heldElsewhere(attribute, name, session.InLocs, true);
}

bool MainNameCheck::RefuseTakenName(
    const TAttribute *attribute, const QString &shown, const QString &name)
{
    const TAttribute *named = attribute ? namingAttribute(attribute) : nullptr;
    if (!named || same(shown, name) || !IsNameTaken(named, name))
        return false;
    showNameFault(takenName, name);
    return true;
}

bool MainNameCheck::RefuseTakenNames(const std::vector<TEditableAttribute::TTypedName> &names)
{
    for (auto typed = names.cbegin(); typed != names.cend(); ++typed) {
        if (same(typed->attribute->GetValue(), typed->name))
            continue;
        const bool twice
            = std::any_of(names.cbegin(), typed, [&](const TEditableAttribute::TTypedName &other) {
                  return same(other.name, typed->name);
              });
        if (twice || IsNameTaken(typed->attribute, typed->name)) {
            showNameFault(takenName, typed->name);
            return true;
        }
    }
    return false;
}

QString MainNameCheck::FirstCalculationFault(const QStringList &lines, int &line)
{
    TCalculationCheck check;
    for (const auto &joined : TExpressionAttribute::JoinLines(lines)) {
        const QString fault = check.Fault(joined.expression);
        if (!fault.isEmpty()) {
            line = joined.first;
            return fault;
        }
    }
    return {};
}

bool MainNameCheck::RefuseCalculationFaults(QTableWidget *grid)
{
    if (!TKzSession::Instance().IsProgramOpen())
        return false;
    const TCalculationFault fault = firstCalculationFault();
    if (fault.message.isEmpty())
        return false;
    if (grid) {
        if (const int row = calculationRow(grid, fault); row >= 0)
            selectFault(grid, row);
    }
    showRefusal(fault.message);
    return true;
}
