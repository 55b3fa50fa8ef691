/*
 * Copies attribute properties into elements of a private XML document, and location fields into
 * plain structs, while the object is constructed; Restore writes both back. Attributes are held by
 * raw pointer, so each one recorded must still exist when Restore runs. Locations are instead
 * looked up again by number.
 */
#include "model/measurements/MeasurementSnapshot.h"

#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Measurement.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"

TMeasurementSnapshot::TMeasurementSnapshot(TMeasurementBase &measurement)
{
    m_document.appendChild(m_document.createElement(QStringLiteral("snapshot")));
    for (int i = 0; i < measurement.Attributes.Count(); ++i) {
        TAttribute *attribute = measurement.Attributes.GetItem(i);
        Record(attribute);
        if (auto *array = dynamic_cast<TArrayAttribute *>(attribute)) {
            for (const auto &alias : array->AliasList())
                Record(alias.get());
        }
    }
    if (const TKzInLocCollection *locations = TKzSession::Instance().InLocs) {
        for (const auto &entry : locations->Entries()) {
            m_locations.push_back({entry->Number(), entry->GetName(), entry->GetInitialName(),
                entry->Flags, entry->Units, entry->Reps});
        }
    }
}

void TMeasurementSnapshot::Record(TAttribute *attribute)
{
    QDomElement root = m_document.documentElement();
    // An array's own element would carry its aliases: they are recorded one by one instead.
    QDomElement element = TProgramSaver::AddChild(root, QLatin1String(attribute->ClassName()));
    TProgramSaver::WriteProperties(attribute, attribute->Properties(), element);
    // A QDomElement is a shared handle, so the pair refers to the node inside m_document, not to a
    // copy of it.
    m_attributes.emplace_back(attribute, element);
}

void TMeasurementSnapshot::Restore()
{
    for (const auto &[attribute, element] : m_attributes)
        TProgramSaver::ReadProperties(attribute, attribute->Properties(), element);
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    if (!locations)
        return;
    for (const TLocation &recorded : m_locations) {
        TInloc *entry = locations->Find(recorded.Number);
        // A location that has gone since the snapshot is passed over, not made again, and one
        // added since is left as it is.
        if (!entry)
            continue;
        entry->SetName(recorded.Name);
        entry->SetInitialName(recorded.InitialName);
        entry->Flags = recorded.Flags;
        entry->Units = recorded.Units;
        entry->Reps = recorded.Reps;
    }
}
