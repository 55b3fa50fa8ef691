/*
 * Gives a sensor its shared resources: flags, star-4 slots, named input locations, arrays of them
 * and counted references. A request takes the resource from the datalogger or the session and
 * records it in an attribute, which a repeated request under the same handle can find and refresh.
 * Result and array names pass through the session's location collection, so the name an attribute
 * holds can differ from the one the script asked for. For repetitions, ReqMemLoc must first give
 * the original sensor a block array, remembered in the interpreter, before runs for the copies can
 * add elements that refer to it.
 */
#include "model/scriptapi/ScriptApiMemory.h"

#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Kzinlocs.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/ScriptApi.h"
#include "model/scriptapi/ScriptApiCall.h"
#include "model/scriptapi/SessionAccess.h"

using kzSession::session;

namespace kzPlugin {

void ClearStar4Slots()
{
    TKzSession::Instance().Star4Slots.fill(false);
}

// Hands back the lowest free slot, or -1 when all are taken: with 1 and 2 in use it gives 3. It
// does not mark the slot, so the caller must do that before the next search.
int FindFreeStar4Slot()
{
    const auto &table = TKzSession::Instance().Star4Slots;
    // Slot 0 is never handed out.
    for (int slot = 1; slot < int(table.size()); ++slot) {
        if (!table[size_t(slot)])
            return slot;
    }
    return -1;
}

// Moves a location to a new name and returns the name it really got, which the caller must store.
// Without a collection the wished name comes back unchanged.
QString RenameInLoc(const QString &oldName, const QString &newName)
{
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    if (!locations)
        return newName;
    const int number = locations->NumberOf(oldName);
    // The old name is blanked first so that the location does not clash with itself when the new
    // name equals the old one.
    locations->Rename(number, QString());
    const QString name = locations->UniqueName(2, newName);
    locations->Rename(number, name);
    return name;
}

namespace {

// A repetition copy and a disabled reference do not count, so a sensor repeated four times counts
// once.
bool holdsReference(const TSensor &sensor, const QString &handle)
{
    if (sensor.Duplicate)
        return false;
    const auto *reference
        = dynamic_cast<const TRefCountAttribute *>(sensor.Attributes.FindByHandle(handle));
    return reference && reference->GetEnabled();
}

} // namespace

int CountReferences(const TDevice &device, const QString &handle)
{
    int count = 0;
    for (const auto &sensor : device.Sensors)
        count += holdsReference(*sensor, handle) ? 1 : 0;
    return count;
}

// position is both input and output: it goes up by one for each reference holder passed and is not
// reset here, so one count can run over several devices. If a first device has two holders and the
// measurement is the first holder on the second, position ends at 3. On false it has still
// advanced past the holders seen.
bool FindReferenceIndex(const TDevice &device, const TMeasurementBase *measurement, int &position,
    const QString &handle)
{
    for (const auto &sensor : device.Sensors) {
        if (!holdsReference(*sensor, handle))
            continue;
        ++position;
        if (sensor.get() == measurement)
            return true;
    }
    return false;
}

} // namespace kzPlugin

namespace kzApi {

namespace {

// The datalogger first, then its attached devices in their order.
std::vector<const TDevice *> devicesOfProgram()
{
    // The pointers are borrowed from the session, so the list is for use within one call. Without
    // a datalogger it is empty.
    std::vector<const TDevice *> devices;
    if (const TDatalogger *datalogger = session().CurrentDatalogger) {
        devices.push_back(datalogger);
        for (const auto &device : datalogger->Multiplexers)
            devices.push_back(device.get());
    }
    return devices;
}

// Null unless the attribute is an element of this very array; elements of another array on the
// same sensor must not be touched by fitElements.
TArrayElementAttribute *asElementOf(TAttribute *attribute, const TArrayAttribute *array)
{
    auto *element = dynamic_cast<TArrayElementAttribute *>(attribute);
    return element && element->BaseArray() == array ? element : nullptr;
}

// The running measurement's elements of the array follow it: those beyond the new dimension go,
// missing ones are inserted after the last of the array's attributes.
void fitElements(TAttributeList &list, TArrayAttribute &array)
{
    if (list.IndexOf(&array) < 0)
        return;
    // Backwards, because a deletion moves later items down one place and a forward walk would skip
    // some.
    for (int index = list.Count() - 1; index >= 0; --index) {
        const TArrayElementAttribute *element = asElementOf(list.GetItem(index), &array);
        if (element && element->Index > array.Dimension())
            list.Delete(index);
    }
    int position = 0;
    // The array itself stands for element 1, so with no elements present the first one missing is
    // 2.
    int highest = 1;
    for (int index = 0; index < list.Count(); ++index) {
        TAttribute *attribute = list.GetItem(index);
        if (attribute == &array) {
            position = index;
        } else if (const TArrayElementAttribute *element = asElementOf(attribute, &array)) {
            position = index;
            highest = element->Index;
        }
    }
    // For a list of array, element 2 and element 3 with a new dimension of 5, position is 2 and
    // highest 3, so 4 goes in at 3 and 5 at 4. InsertAttribute is given no list, so the list
    // searched above must be the running measurement's.
    for (int element = highest + 1; element <= array.Dimension(); ++element)
        kzPlugin::InsertAttribute(
            std::make_unique<TArrayElementAttribute>(&array, element), ++position);
}

// The copy's element of the first sensor's block array; a block array of an earlier addition
// is not the first sensor's and is left alone.
void addRepetitionElement(const QString &handle)
{
    TKzHyperTerp &terp = session().Interpreter();
    const TSensor *parent = terp.RepParentSensor;
    if (!parent)
        return;
    auto *base = dynamic_cast<TRepBlockArrayAttribute *>(parent->Attributes.FindByHandle(handle));
    if (!base) {
        // When the handle yields no block array, the one last remembered by requestBlockArray is
        // tried; it counts only if it is on the parent's own list.
        base = dynamic_cast<TRepBlockArrayAttribute *>(terp.LastRepBlockArray);
        if (base && parent->Attributes.IndexOf(base) < 0)
            base = nullptr;
    }
    if (base)
        kzPlugin::AddAttribute(
            std::make_unique<TArrayElementAttribute>(base, session().KeyWords.RepIndex));
}

// Holds the arguments of ReqMemLoc, filled by position in a braced list; five members are text, so
// a changed order would compile and mix them up.
struct TResultRequest
{
    QString handle;
    QString caption;
    QString inLocName;
    QString units;
    QString outputs;
    int helpContext = 0;
};

void requestBlockArray(const TResultRequest &request)
{
    TKeyWords &keyWords = session().KeyWords;
    TAttribute *found = kzPlugin::FindAttribute(request.handle);
    TArrayAttribute *array = nullptr;
    if (!found) {
        // A new array needs a free name, while an existing one goes through RenameInLoc below, so
        // that its own location is reused.
        const QString name = session().InLocs ? session().InLocs->UniqueName(2, request.inLocName)
                                              : request.inLocName;
        array = static_cast<TArrayAttribute *>(kzPlugin::AddAttribute(
            std::make_unique<TRepBlockArrayAttribute>(request.handle, request.caption, name,
                request.units, request.outputs, keyWords.Reps, request.helpContext)));
    } else if ((array = dynamic_cast<TArrayAttribute *>(found))) {
        array->Caption = request.caption.left(255);
        array->SetValue(kzPlugin::RenameInLoc(array->Value, request.inLocName));
        array->SetUnits(request.units);
        array->SetDimension(keyWords.Reps);
        array->HelpContext = request.helpContext;
    }
    // Remembered for the copies that follow; an attribute of another class leaves array null and
    // the earlier entry in place.
    if (array)
        session().Interpreter().LastRepBlockArray = array;
}

void requestResult(const TResultRequest &request)
{
    TAttribute *found = kzPlugin::FindAttribute(request.handle);
    if (!found) {
        const QString name = session().InLocs ? session().InLocs->UniqueName(2, request.inLocName)
                                              : request.inLocName;
        kzPlugin::AddAttribute(std::make_unique<TVariableAttribute>(request.handle, request.caption,
            name, request.units, request.outputs, request.helpContext));
    } else if (auto *result = dynamic_cast<TVariableAttribute *>(found)) {
        result->Caption = request.caption.left(255);
        result->SetValue(kzPlugin::RenameInLoc(result->Value, request.inLocName));
        result->SetUnits(request.units);
        result->ValidOutPuts = request.outputs.left(255);
        result->HelpContext = request.helpContext;
    }
}

void markSilent(const QString &handle)
{
    if (const TSensor *sensor = kzPlugin::GetCurrentSensor()) {
        if (TAttribute *attribute = sensor->Attributes.FindByHandle(handle))
            attribute->Silent = true;
    }
}

} // namespace

void ReqFlag(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString caption = TextArgument(parms, 2);
    TDatalogger *datalogger = session().CurrentDatalogger;
    // Set first, so each way out without a recorded flag gives the script 0.
    parms.Result().SetAsInteger(0);
    if (!datalogger || datalogger->Flags.empty())
        return;
    // The flag is only looked up here; it is not marked as used until the handle has passed its
    // check, so a bad handle costs no flag.
    TFlag *flag = datalogger->GetFreeFlag();
    if (!flag) {
        SetStatus(
            7, QStringLiteral("All %1 flags have been allocated").arg(datalogger->Flags.size()));
    } else if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
    } else {
        // The running sensor's id, not the device's counter: an attached device counts none, and
        // flags go back by the id of the sensor that holds them.
        const TSensor *sensor = kzPlugin::GetCurrentSensor();
        flag->SetUsed(true);
        flag->Undoable = true;
        flag->SensorID = sensor ? sensor->SensorID : datalogger->NextSensorID;
        TAttribute *found = kzPlugin::FindAttribute(handle);
        if (!found) {
            kzPlugin::AddAttribute(
                std::make_unique<TFlagAttribute>(handle, caption, flag->FlagNumber));
            parms.Result().SetAsInteger(flag->FlagNumber);
        } else if (auto *attribute = dynamic_cast<TFlagAttribute *>(found)) {
            attribute->SetInteger(flag->FlagNumber);
            attribute->Caption = caption.left(255);
            parms.Result().SetAsInteger(flag->FlagNumber);
        }
        // Under an attribute of another class nothing records the flag, yet it stays taken: it
        // carries the sensor's id, and removing the sensor gives it back.
    }
    kzPlugin::CheckStatus();
}

void ReqStar4(TBasicParser &, TProcParms &parms)
{
    const QString name = TextArgument(parms, 1);
    SetTextResult(parms, QString());
    // The cast is null for a device that is not a datalogger, so only a sensor directly on a
    // datalogger can get a slot.
    const auto *datalogger = dynamic_cast<const TDatalogger *>(kzPlugin::GetCurrentDevice());
    if (Duplicating() || !datalogger || !datalogger->SupportsStar4) {
        ClearStatus();
        return;
    }
    const int slot = kzPlugin::FindFreeStar4Slot();
    if (slot < 0) {
        SetStatus(10, kzmsg::LoadMessage(74));
    } else {
        // The handle is built from the slot: slot 3 is kept under star4_3 and the script gets @3.
        kzPlugin::AddAttribute(std::make_unique<TStar4Attribute>(
            QStringLiteral("star4_") + QString::number(slot), name, slot));
        // FindFreeStar4Slot leaves this to the caller; without it the next request would get the
        // same slot.
        session().Star4Slots[size_t(slot)] = true;
        ClearStatus();
        SetTextResult(parms, QLatin1Char('@') + QString::number(slot));
    }
    kzPlugin::CheckStatus();
}

void ReqMemLoc(TBasicParser &, TProcParms &parms)
{
    const TResultRequest request {TextArgument(parms, 1), TextArgument(parms, 2),
        TextArgument(parms, 3), TextArgument(parms, 4), TextArgument(parms, 5),
        IntegerArgument(parms, 6)};
    if (!Kzmisc::IsValidHandle(request.handle)) {
        SetBadHandle(request.handle);
    } else if (!Kzmisc::IsValidName9(request.inLocName)) {
        SetBadInLocName(request.inLocName);
    } else {
        const TKeyWords &keyWords = session().KeyWords;
        // With 4 repetitions the first sensor gets a block array of 4 and each copy gets one
        // element that refers to it. If one of the three conditions fails, a plain result is made,
        // also for a copy.
        if (session().LoggerSupportsTarbasic() && keyWords.Reps > 1 && keyWords.RepsEnabled) {
            if (keyWords.Duplicating) {
                addRepetitionElement(request.handle);
                ClearStatus();
            } else {
                requestBlockArray(request);
            }
            return;
        }
        requestResult(request);
    }
    kzPlugin::CheckStatus();
}

void ReqMemLocSilent(TBasicParser &engine, TProcParms &parms)
{
    ReqMemLoc(engine, parms);
    markSilent(TextArgument(parms, 1));
    ClearStatus();
}

void ReqScratchLoc(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (Duplicating()) {
        ClearStatus();
        return;
    }
    TKzInLocCollection *locations = session().InLocs;
    // The handle also serves as the base of the location name, so it is held to the rule for
    // names.
    if (!Kzmisc::IsValidName9(handle)) {
        SetBadInLocName(handle);
    } else if (locations) {
        const int number = locations->NextNumber();
        QString name = Kzinlocs::RepInLocName(handle, number);
        // A name is free when NumberOf gives 0. With number 5, the tries after the first apply
        // suffixes 5, 6 and so on, each to the name tried before.
        for (int suffix = number; locations->NumberOf(name) != 0; ++suffix)
            name = Kzinlocs::RepInLocName(name, suffix);
        // The location has to exist before it can be marked, hence the insertion before SetScratch
        // and SetFlag.
        locations->Insert(number, name);
        locations->SetScratch(number);
        // Taken by this run: a failed run gives it back with the rest.
        locations->SetFlag(number, TInloc::New, true);
        TAttribute *found = kzPlugin::FindAttribute(handle);
        if (!found)
            kzPlugin::AddAttribute(std::make_unique<TScratchInLocAttribute>(handle, name));
        else if (auto *scratch = dynamic_cast<TScratchInLocAttribute *>(found))
            scratch->SetValue(name);
        ClearStatus();
    }
    kzPlugin::CheckStatus();
}

void ReqRefMemLoc(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString caption = TextArgument(parms, 2);
    const QString inLocName = TextArgument(parms, 3);
    const int helpContext = IntegerArgument(parms, 4);
    if (Duplicating()) {
        ClearStatus();
        return;
    }
    if (!Kzmisc::IsValidName9(inLocName)) {
        SetBadInLocName(inLocName);
    } else if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
    } else if (TAttribute *found = kzPlugin::FindAttribute(handle); !found) {
        kzPlugin::AddAttribute(
            std::make_unique<TReferenceMemLocAttribute>(handle, caption, inLocName, helpContext));
    } else if (auto *reference = dynamic_cast<TReferenceMemLocAttribute *>(found)) {
        reference->Caption = caption.left(255);
        reference->SetValue(inLocName);
        reference->HelpContext = helpContext;
    }
    kzPlugin::CheckStatus();
}

void ReqArray(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString name = TextArgument(parms, 2);
    const int size = IntegerArgument(parms, 3);
    if (!session().LoggerSupportsTarbasic()) {
        ClearStatus();
        return;
    }
    if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
    } else if (!Kzmisc::IsValidName9(name)) {
        SetBadInLocName(name);
    } else if (TAttribute *found = kzPlugin::FindAttribute(handle); !found) {
        const QString unique = session().InLocs ? session().InLocs->UniqueName(2, name) : name;
        auto *array = static_cast<TArrayAttribute *>(
            kzPlugin::AddAttribute(std::make_unique<TArrayAttribute>(
                handle, QString(), unique, QString(), QString(), size, 0)));
        // The array stands for element 1, so a size of 4 adds elements 2, 3 and 4. Without a
        // current sensor only the array is made.
        for (int element = 2;
             array && kzPlugin::GetCurrentSensor() && element <= array->Dimension(); ++element)
            kzPlugin::AddAttribute(std::make_unique<TArrayElementAttribute>(array, element));
    } else if (auto *array = dynamic_cast<TArrayAttribute *>(found)) {
        array->SetValue(kzPlugin::RenameInLoc(array->Value, name));
        // The dimension is set before fitElements, which reads it to decide what to delete and
        // insert.
        array->SetDimension(size);
        if (kzPlugin::GetCurrentSensor())
            fitElements(kzPlugin::GetCurrentMeasurement()->Attributes, *array);
    }
    kzPlugin::CheckStatus();
}

void Alias(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString arrayHandle = TextArgument(parms, 2);
    const int index = IntegerArgument(parms, 3);
    const QString caption = TextArgument(parms, 4);
    const QString name = TextArgument(parms, 5);
    const QString units = TextArgument(parms, 6);
    const QString outputs = TextArgument(parms, 7);
    const int helpContext = IntegerArgument(parms, 8);
    if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
    } else if (!Kzmisc::IsValidName9(name)) {
        SetBadInLocName(name);
    } else if (TAttribute *found = kzPlugin::FindAttribute(arrayHandle); !found) {
        SetStatus(171, kzmsg::FormatMessage(kzmsg::LoadMessage(171), arrayHandle));
    } else if (auto *array = dynamic_cast<TArrayAttribute *>(found)) {
        // An alias that exists takes only the new name; index, caption, units, outputs and help
        // context count only when it is made.
        if (TAliasAttribute *alias = array->FindAliasByHandle(handle))
            alias->SetValue(name);
        else
            array->AddAlias(std::make_unique<TAliasAttribute>(
                array, handle, index, caption, name, units, outputs, helpContext));
    }
    kzPlugin::CheckStatus();
}

void AliasSilent(TBasicParser &engine, TProcParms &parms)
{
    Alias(engine, parms);
    markSilent(TextArgument(parms, 1));
    ClearStatus();
}

void ChangeDefaultLabel(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const QString inLocName = TextArgument(parms, 2);
    if (Duplicating()) {
        ClearStatus();
        return;
    }
    if (!Kzmisc::IsValidName9(inLocName)) {
        SetBadInLocName(inLocName);
    } else {
        const TSensor *sensor = kzPlugin::GetCurrentSensor();
        TAttribute *attribute = sensor ? sensor->Attributes.FindByHandle(handle) : nullptr;
        // A missing sensor, a missing handle and a class that cannot be edited all end up as null
        // here and change nothing. RepSuffix is taken from the value before it is overwritten, so
        // a repeated sensor keeps its own suffix under the new name.
        if (auto *editable = dynamic_cast<TEditableAttribute *>(attribute))
            editable->WriteControl(
                QString(), inLocName + Kzinlocs::RepSuffix(editable->GetValue()));
        ClearStatus();
    }
    kzPlugin::CheckStatus();
}

void GetInLocName(TBasicParser &, TProcParms &parms)
{
    const int number = IntegerArgument(parms, 1);
    const TKzInLocCollection *locations = session().InLocs;
    // An answer is given even without a collection, so the script gets the placeholder text and
    // status 0.
    SetTextResult(parms, locations ? locations->NameOf(number) : TInLocCollection::Placeholder);
    ClearStatus();
}

void GetInLocAddr(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    const TKzInLocCollection *locations = session().InLocs;
    int number = 0;
    if (locations) {
        const QString name
            = handle == QLatin1String("_SOURCE_") ? session().KeyWords.GetSource() : handle;
        number = locations->NumberOf(name);
        // A location name wins over a handle of the same spelling; only when no location matches
        // is the handle's value tried as a name.
        if (number == 0 && Kzmisc::IsValidHandle(handle)) {
            if (const TAttribute *attribute = kzPlugin::FindAttribute(handle))
                number = locations->NumberOf(attribute->GetValue());
        }
    }
    parms.Result().SetAsInteger(number);
    ClearStatus();
}

void repsEnable(TBasicParser &, TProcParms &)
{
    session().KeyWords.RepsEnabled = true;
}

void repsDisable(TBasicParser &, TProcParms &)
{
    session().KeyWords.RepsEnabled = false;
}

void RegisterReference(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
        return;
    }
    // An attribute of whatever class under the handle is enough, so calling twice adds one
    // reference.
    if (!kzPlugin::FindAttribute(handle)) {
        auto reference = std::make_unique<TRefCountAttribute>();
        reference->Handle = handle.left(255);
        kzPlugin::AddAttribute(std::move(reference));
    }
    ClearStatus();
}

void getRefCount(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    parms.Result().SetAsInteger(0);
    if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
        return;
    }
    int count = 0;
    for (const TDevice *device : devicesOfProgram())
        count += kzPlugin::CountReferences(*device, handle);
    parms.Result().SetAsInteger(count);
    ClearStatus();
}

void getRefIndex(TBasicParser &, TProcParms &parms)
{
    const QString handle = TextArgument(parms, 1);
    parms.Result().SetAsInteger(-1);
    if (!Kzmisc::IsValidHandle(handle)) {
        SetBadHandle(handle);
        return;
    }
    const TMeasurementBase *running = kzPlugin::GetCurrentMeasurement();
    // Shared by the calls below, so positions run on from one device to the next and match the
    // order getRefCount counts in.
    int position = 0;
    for (const TDevice *device : devicesOfProgram()) {
        if (kzPlugin::FindReferenceIndex(*device, running, position, handle)) {
            parms.Result().SetAsInteger(position);
            ClearStatus();
            return;
        }
    }
    // The result is still the -1 set at the start.
    SetStatus(
        -1, QStringLiteral("The Handle \"%1\" was not found on Sensor or Output").arg(handle));
}

} // namespace kzApi
