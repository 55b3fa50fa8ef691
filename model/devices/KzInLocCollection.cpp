/*
 * Lets a script run take locations provisionally and then keep them or give them back.
 * RequestInLoc counts each reference twice, in the lasting count and in the run's own, and marks
 * the entry as new. ClearNewMarks or RollbackNew has to end the run, or a later rollback would
 * also return references of the earlier one. Apart from that, names are made unique against
 * entries and aliases, and the locations are written out as program text.
 */
#include "model/devices/KzInLocCollection.h"

#include "model/Kzioerr.h"
#include "model/Kzmisc.h"
#include "model/devices/Kzinlocs.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "platform/Windows1252.h"

#include <algorithm>

namespace {

constexpr int maxListedNumber = 256;
constexpr int namesPerLine = 5;

} // namespace

int TKzInLocCollection::RequestInLoc(const QString &name)
{
    const int number = GetOrAdd(name);
    // Finds nothing when GetOrAdd returned 0, so a failed request leaves no marks behind.
    if (TInloc *entry = Find(number)) {
        ++entry->ReferenceCount;
        ++entry->RunReferences;
        entry->Flags |= TInloc::New;
    }
    return number;
}

QString TKzInLocCollection::UniqueName(int first, const QString &name) const
{
    // Placeholders may repeat, so they get no suffix.
    if (name == Placeholder)
        return name;
    // A Tarbasic alias names a value as a location does: two of one name are one declaration
    // twice, which the precompiler refuses.
    TKzSession &session = TKzSession::Instance();
    TTarbasicProgram *aliases = session.CurrentProgram && session.LoggerSupportsTarbasic()
        ? &session.CurrentProgram->TarbasicProgram
        : nullptr;
    // Brings the alias list up to date before the loop below counts names in it.
    if (aliases)
        aliases->UpdateAliases();
    const auto taken = [&](const QString &candidate) {
        return FindByName(candidate) || (aliases && aliases->CountAliasName(candidate) > 0);
    };
    QString unique = name;
    // The old suffix is dropped before the new one is added, so suffixes do not pile up: with
    // "Temp_1" and "Temp_2" taken and first at 2, the loop tries "Temp_2", then "Temp_3".
    for (int n = first; taken(unique); ++n)
        unique = Kzinlocs::RepInLocName(Kzinlocs::StripRepSuffix(unique), n);
    return unique;
}

void TKzInLocCollection::ClearNewMarks()
{
    for (const auto &entry : m_entries) {
        entry->Flags &= ~unsigned(TInloc::New);
        entry->RunReferences = 0;
    }
}

void TKzInLocCollection::RollbackNew()
{
    // Runs from the back, so erasing an entry does not shift those still to be visited.
    for (auto at = m_entries.size(); at-- > 0;) {
        TInloc &entry = *m_entries[at];
        if (!(entry.Flags & TInloc::New))
            continue;
        // Only the run's own share is returned: an entry with 3 references, 1 of them from the
        // run, ends with 2 and stays.
        for (; entry.RunReferences > 0; --entry.RunReferences)
            Release(entry.Number());
        entry.Flags &= ~unsigned(TInloc::New);
        if (entry.ReferenceCount == 0)
            m_entries.erase(m_entries.begin() + qsizetype(at));
    }
}

void TKzInLocCollection::RemoveExpressionTemporaries()
{
    // Goes by the mark alone; references still held do not keep an entry.
    std::erase_if(
        m_entries, [](const auto &entry) { return entry->Flags & TInloc::ExpressionTemporary; });
}

bool TKzInLocCollection::IsDuplicateName(const QString &name) const
{
    int found = 0;
    for (const auto &entry : m_entries) {
        if (entry->GetName().compare(name, Qt::CaseInsensitive) == 0)
            ++found;
    }
    return found > 1;
}

QString TKzInLocCollection::SectionText(const QString &path) const
{
    QString text = Kzmisc::PelmicHeader(path) + QStringLiteral(";$\r\n");
    int listed = 0;
    for (int number = 1; number <= std::min(HighestNumber(), maxListedNumber); ++number) {
        const TInloc *entry = Find(number);
        // A disabled location is left out, whereas a number without an entry is listed under the
        // placeholder name.
        if (entry && !entry->IsEnabled())
            continue;
        // Counts listed names, not numbers, so skipped locations leave no gap: 7 names make a line
        // of five and a line of two.
        if (listed % namesPerLine == 0)
            text += QLatin1Char(';');
        text += QLatin1Char(':') + Kzinlocs::SectionName(NameOf(number));
        if (++listed % namesPerLine == 0)
            text += QStringLiteral("\r\n");
    }
    return text + QStringLiteral("\r\n;$\r\n\r\n");
}

int TKzInLocCollection::WriteSection(const QString &path) const
{
    return kzioerr::WriteFileOrShowError(path, Windows1252::fromUnicode(SectionText(path))) ? 0
                                                                                            : -1;
}
