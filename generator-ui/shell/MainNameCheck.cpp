// The main window's check of the measurement names on the sensors page: every name the program
// would use for a location or an alias must be one the datalogger language takes, and must be
// used once. The first failure, from the bottom up, is shown at its cell.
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

#include <QTableWidget>

#include <algorithm>

namespace {

// "The measurement name '%s' has been used more than once".
constexpr int takenName = 159;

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
// alike; a calculation's result names the value the calculation writes, which no measurement may
// be, for the calculation would write over what it measures.
bool heldElsewhere(
    const TAttribute *named, const QString &name, const TKzInLocCollection *locations)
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
                } else if (const auto *line
                    = dynamic_cast<const TExpressionAttribute *>(attribute)) {
                    if (same(line->GetResultName(), name))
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
    return heldElsewhere(attribute, name, locations) ? takenName : 0;
}

void showNameFault(int fault, const QString &name)
{
    TKzSession::Instance().ShowMessage(kzmsg::FormatMessage(kzmsg::LoadMessage(fault), name),
        TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
}

} // namespace

bool TMain::ValidateNameGrid(QTableWidget *grid)
{
    if (m_currentPage != SensorsPage || !m_session->IsProgramOpen())
        return true;
    // Finish saves the program once the names pass: its alias list follows the names given.
    if (m_session->LoggerSupportsTarbasic())
        m_session->CurrentProgram->TarbasicProgram.UpdateAliases();
    for (int row = grid->rowCount() - 1; row >= 0; --row) {
        const TAttribute *attribute = kzInitGrids::ObjectAs<TAttribute>(grid, row, 1);
        if (!attribute)
            continue;
        const QString name = grid->item(row, 1) ? grid->item(row, 1)->text() : QString();
        const int fault = nameFault(attribute, name, m_session->InLocs);
        if (fault == 0)
            continue;
        grid->setCurrentCell(row, 1);
        ValueWithoutEvent::setFocusToControl(grid);
        showNameFault(fault, name);
        return false;
    }
    return true;
}

bool MainNameCheck::IsNameTaken(const TAttribute *attribute, const QString &name)
{
    TKzSession &session = TKzSession::Instance();
    return attribute && session.IsProgramOpen() && heldElsewhere(attribute, name, session.InLocs);
}

bool MainNameCheck::RefuseTakenName(const TAttribute *attribute, const QString &name)
{
    const TAttribute *named = attribute ? namingAttribute(attribute) : nullptr;
    if (!named || same(named->DisplayValue(), name) || !IsNameTaken(named, name))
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
