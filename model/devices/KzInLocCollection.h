#pragma once
// The program's input locations: the base collection with the marks that let a failed script
// run give back what it took, the names of repetitions and the section that starts a table-based
// program.
#include "model/devices/InLocCollection.h"

class TKzInLocCollection : public TInLocCollection
{
public:
    // The location of that name, made when new, referenced and marked as taken by the run under
    // way; 0 when it cannot be made.
    int RequestInLoc(const QString &name);
    // The name, or when it is taken the name with the next free repetition suffix from first on.
    QString UniqueName(int first, const QString &name) const;
    // The run succeeded: what it took stays.
    void ClearNewMarks();
    // The run failed: it gives back exactly the references it took, and locations left without
    // holders go.
    void RollbackNew();
    void SetScratch(int number) { SetFlag(number, TInloc::Scratch, true); }
    void SetExpressionTemporary(int number) { SetFlag(number, TInloc::ExpressionTemporary, true); }
    bool IsExpressionTemporary(int number) const
    {
        return HasFlag(number, TInloc::ExpressionTemporary);
    }
    void RemoveExpressionTemporaries();
    bool IsDuplicateName(const QString &name) const;
    // The Pelmic header of the program file and the section of location names.
    QString SectionText(const QString &path) const;
    // Writes the section as a new file: 0, or -1 after the error was shown.
    int WriteSection(const QString &path) const;
};
