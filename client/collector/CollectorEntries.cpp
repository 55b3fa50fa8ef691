/*
 * Finds and adds a station's tables and a table's fields by name without regard to case, and shuts
 * a station's sessions down. A table keeps its fields twice, as an ordered list and as an index of
 * case-folded names, and addField and keepFields change both together. Entries are shared and may
 * outlive their owner, so a station cuts the owner links of its tables when it goes.
 */
#include "client/collector/CollectorEntries.h"

#include "client/collector/DevBrokerProxy.h"
#include "client/collector/DevSettingsProxy.h"
#include "messaging/core/VmrAsynchronous.h"

namespace {

template<typename Entry, typename Name>
std::shared_ptr<Entry> byName(
    const QList<std::shared_ptr<Entry>> &list, Name name, const QString &wanted)
{
    for (const std::shared_ptr<Entry> &entry : list)
        if ((*entry.*name).compare(wanted, Qt::CaseInsensitive) == 0)
            return entry;
    return nullptr;
}

} // namespace

TData *TField::slot(const QString &subscript) const
{
    for (const auto &[key, data] : FDataList)
        if (key == subscript)
            return data.get();
    return nullptr;
}

std::shared_ptr<TField> TTable::field(const QString &name) const
{
    // Case folding is what the case-insensitive comparison compares.
    return FieldIndex.value(name.toCaseFolded());
}

std::shared_ptr<TField> TTable::addField(const QString &name)
{
    std::shared_ptr<TField> entry = field(name);
    if (!entry) {
        entry = std::make_shared<TField>();
        // A weak link, so that field and table do not keep each other alive. It needs a table that
        // a shared pointer already holds, as addTable makes it.
        entry->myOwner = weak_from_this();
        entry->FName = name;
        FieldList.append(entry);
        FieldIndex.insert(name.toCaseFolded(), entry);
    }
    return entry;
}

void TTable::keepFields(const QList<std::shared_ptr<TField>> &kept)
{
    FieldList = kept;
    FieldIndex.clear();
    for (const std::shared_ptr<TField> &entry : FieldList) {
        const QString key = entry->FName.toCaseFolded();
        // Of two names that fold alike, such as Temp and TEMP, the earlier field stays the indexed
        // one.
        if (!FieldIndex.contains(key))
            FieldIndex.insert(key, entry);
    }
}

TStation::~TStation()
{
    closeSessions();
    for (const std::shared_ptr<TTable> &entry : TableList)
        entry->myOwner = nullptr;
}

std::shared_ptr<TTable> TStation::table(const QString &name) const
{
    return byName(TableList, &TTable::FName, name);
}

std::shared_ptr<TTable> TStation::addTable(const QString &name)
{
    std::shared_ptr<TTable> entry = table(name);
    if (!entry) {
        entry = std::make_shared<TTable>();
        entry->myOwner = this;
        entry->FName = name;
        entry->CollectArea = name;
        TableList.append(entry);
    }
    return entry;
}

void TStation::closeSessions()
{
    // A session may go from inside one of its own events.
    if (DataBroker) {
        // The link goes first, so that a handler still running in the session finds no station.
        // The release below leaves the pointer empty for openSessions to fill anew.
        DataBroker->myOwner = nullptr;
        DataBroker->closeSession();
        AsynchronousFree(DataBroker.release());
    }
    if (DeviceProxy) {
        DeviceProxy->myOwner = nullptr;
        DeviceProxy->closeSession();
        AsynchronousFree(DeviceProxy.release());
    }
}
