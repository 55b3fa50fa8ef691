// The main window's check of the measurement names on the sensors page: every name the program
// would use for a location or an alias must be one the datalogger language takes, and must be
// used once. The first failure, from the bottom up, is shown at its cell.
#include "controls/ValueWithoutEvent.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/Main.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/program/Program.h"
#include "platform/MessageBox.h"

#include <QTableWidget>

namespace {

// The message number for a name that may not stand; 0 when it may.
int nameFault(const TAttribute *attribute, const QString &name, const TProgram &program,
    const TKzInLocCollection *locations)
{
    if (name.isEmpty())
        return 86;
    // An array is named, in the grid, by its element's alias when it has one.
    if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
        if (const TAliasAttribute *alias = array->AliasAt(1))
            attribute = alias;
    } else if (const auto *element = dynamic_cast<const TArrayElementAttribute *>(attribute)) {
        const TArrayAttribute *base = element->BaseArray();
        if (const TAliasAttribute *alias = base ? base->AliasAt(element->Index) : nullptr)
            attribute = alias;
    }
    if (dynamic_cast<const TAliasAttribute *>(attribute)) {
        if (!Kzmisc::IsValidName16(name))
            return 164;
        if (program.TarbasicProgram.CountAliasName(name) > 1)
            return 159;
    } else if (dynamic_cast<const TVariableAttribute *>(attribute)) {
        if (!Kzmisc::IsValidName9(name))
            return 160;
        if (locations && locations->IsDuplicateName(name))
            return 159;
    }
    return 0;
}

} // namespace

bool TMain::ValidateNameGrid(QTableWidget *grid)
{
    if (m_currentPage != SensorsPage || !m_session->IsProgramOpen())
        return true;
    TProgram &program = *m_session->CurrentProgram;
    if (m_session->LoggerSupportsTarbasic())
        program.TarbasicProgram.UpdateAliases();
    for (int row = grid->rowCount() - 1; row >= 0; --row) {
        const TAttribute *attribute = kzInitGrids::ObjectAs<TAttribute>(grid, row, 1);
        if (!attribute)
            continue;
        const QString name = grid->item(row, 1) ? grid->item(row, 1)->text() : QString();
        const int fault = nameFault(attribute, name, program, m_session->InLocs);
        if (fault == 0)
            continue;
        grid->setCurrentCell(row, 1);
        ValueWithoutEvent::setFocusToControl(grid);
        m_session->ShowMessage(kzmsg::FormatMessage(kzmsg::LoadMessage(fault), name),
            TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
        return false;
    }
    return true;
}
