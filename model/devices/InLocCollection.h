#pragma once
// The input locations of a program: numbered memory cells of a Pelmic program, declared
// variables of a Tarbasic one. Each has a name, the name it was made with, the number of
// consecutive cells it stands for, flags and a count of its holders.
#include <QString>

#include <memory>
#include <vector>

class TInloc
{
public:
    enum Flag : unsigned { New = 1, Scratch = 2, ExpressionTemporary = 4, Disabled = 32 };

    TInloc(quint16 number, const QString &name);

    quint16 Number() const { return m_number; }
    QString GetName() const { return m_name; }
    void SetName(const QString &name);
    QString GetInitialName() const { return m_initialName; }
    void SetInitialName(const QString &name);
    int Reps = 1;
    unsigned Flags = 0;
    // How many holders use the location; no file stores it, so it needs no ceiling.
    int ReferenceCount = 0;
    // The references taken during the script run under way, which a failed run gives back.
    int RunReferences = 0;
    QString Units;

    void SetReps(int reps) { Reps = reps; }
    bool IsEnabled() const { return !(Flags & Disabled); }
    // The name, with the repetition count for a block.
    QString DisplayName() const;

private:
    quint16 m_number;
    QString m_name;
    QString m_initialName;
};

class TInLocCollection
{
public:
    // The name of a number that has no entry.
    static inline const QString Placeholder = QStringLiteral("_________");
    static constexpr int maxNumber = 9999;
    enum InsertResult { Added = 0, NumberTaken = 1, NumberZero = 2, NumberTooHigh = 3 };

    virtual ~TInLocCollection() = default;

    InsertResult Insert(int number, const QString &name);
    int Rename(int number, const QString &name);
    TInloc *Find(int number) const;
    TInloc *FindByName(const QString &name) const;
    int NumberOf(const QString &name) const;
    QString NameOf(int number) const;
    int HighestNumber() const;
    // The highest number referenced or named.
    int HighestUsedNumber() const;
    int NextNumber() const { return HighestUsedNumber() + 1; }
    // The number of the entry of that name, made with the next number when there is none; 0 when
    // no entry can be made.
    int GetOrAdd(const QString &name);
    void AddRef(int number);
    void Release(int number);
    int RefCount(int number) const;
    void Delete(int number);
    void ClearFlags(int number);
    void SetFlag(int number, TInloc::Flag flag, bool on);
    bool HasFlag(int number, TInloc::Flag flag) const;
    bool IsScratch(int number) const { return HasFlag(number, TInloc::Scratch); }
    int SetUnits(int number, const QString &units);
    void SetDisabled(int number) { SetFlag(number, TInloc::Disabled, true); }
    void ClearDisabled(int number) { SetFlag(number, TInloc::Disabled, false); }

    // In the order made.
    const std::vector<std::unique_ptr<TInloc>> &Entries() const { return m_entries; }

protected:
    std::vector<std::unique_ptr<TInloc>> m_entries;
};
