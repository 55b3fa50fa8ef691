/*
 * Removes or renames the input locations of calculation results once a search through every
 * device, sensor and attribute of the open program finds no more use for them. Both entry points
 * turn a name into a number first, with 0 meaning there is no such location. The caller must have
 * changed its attributes beforehand: a line that still assigns the old name would keep the old
 * location.
 */
#include "model/measurements/ResultLocations.h"

#include "model/Kzmisc.h"
#include "model/devices/Device.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"

namespace {

// Whether the program keeps the location of that number and name: a result, array, alias or
// scratch location of a measurement, or a calculation line's result.
bool kept(int number, const QString &name)
{
    const auto keeps = [&](const TAttribute *attribute) {
        // A calculation line is judged only by the names it assigns, so a name it merely reads
        // does not keep a location.
        if (const auto *expression = dynamic_cast<const TExpressionAttribute *>(attribute))
            return TExpressionAttribute::ResultNamesOf(expression->GetValue())
                .contains(name, Qt::CaseInsensitive);
        const auto *editable = dynamic_cast<const TEditableAttribute *>(attribute);
        // Either match is enough: an editable attribute may hold the location by number while its
        // text differs.
        return (editable && editable->InLocAddr == number)
            || Kzmisc::SameText(attribute->GetValue(), name);
    };
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            for (int index = 0; index < sensor->Attributes.Count(); ++index) {
                const TAttribute *attribute = sensor->Attributes.GetItem(index);
                if (keeps(attribute))
                    return true;
                if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
                    for (const auto &alias : array->AliasList()) {
                        if (keeps(alias.get()))
                            return true;
                    }
                }
            }
        }
    }
    return false;
}

} // namespace

namespace ResultLocations {

void DropUnkept(const QStringList &names)
{
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    if (!locations)
        return;
    for (const QString &name : names) {
        // The number is looked up afresh for each name, as deletions earlier in the loop may have
        // changed the collection.
        const int number = locations->NumberOf(name);
        if (number != 0 && !kept(number, name))
            locations->Delete(number);
    }
}

void Rename(const QString &oldName, const QString &newName)
{
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    // A missing collection and an unknown name both give 0, and then nothing is done.
    const int number = locations ? locations->NumberOf(oldName) : 0;
    if (number == 0 || kept(number, oldName))
        return;
    // The location keeps its number, as a renamed measurement's does.
    if (locations->NumberOf(newName) == 0)
        locations->Rename(number, newName);
    else
        locations->Delete(number);
}

} // namespace ResultLocations
