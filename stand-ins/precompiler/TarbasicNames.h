#pragma once
// The names a Tarbasic program declares ("Public", "Dim", "Const", "Alias", "Units", its data
// tables) and what a name in an expression reads: a variable's element (an alias reads the
// element it renames; an array's name alone its first), a constant's value, or nothing with why.
// The precompiler refuses a program by what is wrong here, and the stand-in station computes a
// program's values by what is read here, so that a name means the same to both.
#include "stand-ins/precompiler/TarbasicExpression.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace precompiler {

class TTarbasicNames
{
public:
    enum class TKind { Variable, Constant, Alias, Table };

    struct TName
    {
        TKind kind = TKind::Variable;
        // As declared.
        QString name;
        // A variable's size in each dimension; none for a single value.
        QList<int> dimensions;
        // A variable of the public table ("Public") rather than one the program keeps to itself
        // ("Dim").
        bool isPublic = false;
        // A variable declared "As Boolean": it holds true (-1) or false (0).
        bool isBoolean = false;
        // What "Units" gives a variable or an alias.
        QString units;
        // An alias's variable and the element it renames.
        QString target;
        int element = 0;
        // A constant's value, where its expression fixes one.
        std::optional<double> value;

        // Elements a variable holds.
        int elementCount() const;
    };

    // What a name in an expression reads.
    struct TReference
    {
        // The variable (an alias's target) or constant; none when error says why there is none,
        // and for True and False.
        const TName *name = nullptr;
        // The variable's element, counted from 0 with the last dimension running fastest; none
        // where an index is a value the program gives only as it runs.
        std::optional<int> element;
        // The constant's value, where it is fixed.
        std::optional<double> value;
        QString error;
    };

    // Reads a declaration statement ("Public", "Dim", "Const", "Alias" or "Units", without its
    // remark); false for any other statement. error tells what is wrong with a declaration, and
    // is empty when it declares what it says.
    bool Declare(const QString &statement, QString &error);
    // A data table's name; what is wrong with it, empty when it is declared.
    QString DeclareTable(const QString &name);

    // None for a name not declared; any case.
    const TName *Find(const QString &name) const;
    // What a name (expression kind Name) reads, its indices included.
    TReference Resolve(const TExpression &name) const;
    // The variable or element an instruction's argument or an assignment names ("T", "T(2)",
    // an alias; "T()" is T from its first element); an error for anything else, a name its
    // indices use included.
    TReference ResolveVariable(const QString &text) const;
    // The first name in the expression that reads nothing, or a function not known; empty when
    // every name reads.
    QString Check(const TExpression &expression) const;
    // The expression's value where numbers and constants fix it.
    std::optional<double> ConstantValue(const TExpression &expression) const;

    // Variables in the order declared.
    QList<const TName *> Variables() const;

private:
    QString DeclareVariables(const QString &word, const QString &rest);
    QString DeclareConstant(const QString &rest);
    QString DeclareAlias(const QString &rest);
    QString DeclareUnits(const QString &rest);
    QString Add(const TName &name);

    // Stable where they are: references to names are handed out while more are declared.
    std::deque<TName> m_names;
    QHash<QString, TName *> m_byName;
};

} // namespace precompiler
