#include "stand-ins/precompiler/TarbasicNames.h"

#include "stand-ins/precompiler/Instructions.h"
#include "stand-ins/precompiler/TarbasicStatement.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace precompiler {

namespace {

using TKind = TTarbasicNames::TKind;

QRegularExpression declarationPattern(const char *text)
{
    return QRegularExpression(QLatin1String(text), QRegularExpression::CaseInsensitiveOption);
}

TTarbasicNames::TName named(TKind kind, const QString &name)
{
    TTarbasicNames::TName declared;
    declared.kind = kind;
    declared.name = name;
    return declared;
}

bool isWord(const QString &text, const char *word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

int TTarbasicNames::TName::elementCount() const
{
    int count = 1;
    for (const int size : dimensions)
        count *= size;
    return count;
}

bool TTarbasicNames::Declare(const QString &statement, QString &error)
{
    const QString word = LeadingWord(statement);
    const QString rest = statement.mid(word.size()).trimmed();
    if (isWord(word, "Public") || isWord(word, "Dim"))
        error = DeclareVariables(word, rest);
    else if (isWord(word, "Const"))
        error = DeclareConstant(rest);
    else if (isWord(word, "Alias"))
        error = DeclareAlias(rest);
    else if (isWord(word, "Units"))
        error = DeclareUnits(rest);
    else
        return false;
    return true;
}

QString TTarbasicNames::DeclareTable(const QString &name)
{
    return Add(named(TKind::Table, name));
}

QString TTarbasicNames::DeclareVariables(const QString &word, const QString &rest)
{
    static const QRegularExpression item = declarationPattern(
        R"(^([A-Za-z]\w*)\s*(?:\(\s*(\d+(?:\s*,\s*\d+)*)\s*\))?\s*(?:As\s+(Float|Long|Boolean|String(?:\s*\*\s*\d+)?))?$)");
    QStringList items;
    if (!SplitArguments(QLatin1Char('(') + rest + QLatin1Char(')'), items) || items.isEmpty())
        return QStringLiteral("%1 needs the names it declares").arg(word);
    for (const QString &text : std::as_const(items)) {
        const QRegularExpressionMatch match = item.match(text);
        if (!match.hasMatch())
            return QStringLiteral("malformed declaration \"%1\"").arg(text);
        TName variable = named(TKind::Variable, match.captured(1));
        variable.isPublic = isWord(word, "Public");
        variable.isBoolean = isWord(match.captured(3), "Boolean");
        qint64 elements = 1;
        for (const QString &size : match.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            variable.dimensions.append(size.trimmed().toInt());
            if (variable.dimensions.last() < 1)
                return QStringLiteral("%1 needs at least one element").arg(variable.name);
            elements *= variable.dimensions.last();
            if (elements > std::numeric_limits<int>::max())
                return QStringLiteral("%1 has too many elements").arg(variable.name);
        }
        if (const QString problem = Add(variable); !problem.isEmpty())
            return problem;
    }
    return {};
}

QString TTarbasicNames::DeclareConstant(const QString &rest)
{
    static const QRegularExpression form = declarationPattern(R"(^([A-Za-z]\w*)\s*=\s*(.+)$)");
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch())
        return QStringLiteral("Const needs a name and a value");
    QString problem;
    const std::optional<TExpression> value = ReadExpression(match.captured(2), &problem);
    if (!value)
        return problem;
    if (problem = Check(*value); !problem.isEmpty())
        return problem;
    TName constant = named(TKind::Constant, match.captured(1));
    constant.value = ConstantValue(*value);
    return Add(constant);
}

QString TTarbasicNames::DeclareAlias(const QString &rest)
{
    static const QRegularExpression form
        = declarationPattern(R"(^(([A-Za-z]\w*)\s*(?:\([^()]*\))?)\s*=\s*([A-Za-z]\w*)$)");
    const QRegularExpressionMatch match = form.match(rest);
    const QString malformed = QStringLiteral("Alias needs a variable or element, \"=\" and a name");
    if (!match.hasMatch())
        return malformed;
    const TName *target = Find(match.captured(2));
    if (!target || target->kind != TKind::Variable)
        return QStringLiteral("undeclared variable %1").arg(match.captured(2));
    QString problem;
    const std::optional<TExpression> element = ReadExpression(match.captured(1), &problem);
    if (!element)
        return problem;
    const TReference renamed = Resolve(*element);
    if (!renamed.error.isEmpty())
        return renamed.error;
    if (!renamed.element)
        return malformed;
    TName alias = named(TKind::Alias, match.captured(3));
    alias.target = target->name;
    alias.element = *renamed.element;
    return Add(alias);
}

QString TTarbasicNames::DeclareUnits(const QString &rest)
{
    static const QRegularExpression form = declarationPattern(R"(^([A-Za-z]\w*)\s*=(.*)$)");
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch())
        return QStringLiteral("Units needs a name, \"=\" and its units");
    TName *name = m_byName.value(match.captured(1).toLower());
    if (!name || (name->kind != TKind::Variable && name->kind != TKind::Alias))
        return QStringLiteral("undeclared variable %1").arg(match.captured(1));
    name->units = match.captured(2).trimmed();
    return {};
}

QString TTarbasicNames::Add(const TName &name)
{
    if (FindInstruction(name.name) || FindFunction(name.name))
        return QStringLiteral("%1 is a reserved word").arg(name.name);
    if (Find(name.name))
        return QStringLiteral("%1 is already declared").arg(name.name);
    m_names.push_back(name);
    m_byName.insert(name.name.toLower(), &m_names.back());
    return {};
}

const TTarbasicNames::TName *TTarbasicNames::Find(const QString &name) const
{
    return m_byName.value(name.toLower());
}

TTarbasicNames::TReference TTarbasicNames::Resolve(const TExpression &name) const
{
    TReference read;
    const TName *found = Find(name.text);
    const bool truth = isWord(name.text, "True");
    if (!found && !name.called && (truth || isWord(name.text, "False"))) {
        read.value = truth ? -1 : 0;
        return read;
    }
    // Only a variable takes indices; a name called that is none is taken for a function.
    if (!found || found->kind == TKind::Table || (name.called && found->kind != TKind::Variable)) {
        read.error = (name.called ? QStringLiteral("unknown function %1")
                                  : QStringLiteral("undeclared variable %1"))
                         .arg(name.text);
        return read;
    }
    if (found->kind == TKind::Constant) {
        read.name = found;
        read.value = found->value;
        return read;
    }
    if (found->kind == TKind::Alias) {
        read.name = Find(found->target);
        read.element = found->element;
        return read;
    }
    read.name = found;
    if (!name.called) {
        read.element = 0;
        return read;
    }
    // A single value reads as an array of one.
    const QList<int> dimensions = found->dimensions.isEmpty() ? QList<int> {1} : found->dimensions;
    if (qsizetype(name.operands.size()) != dimensions.size()) {
        read.name = nullptr;
        read.error = dimensions.size() == 1
            ? QStringLiteral("%1 takes one index").arg(name.text)
            : QStringLiteral("%1 takes %2 indices").arg(name.text).arg(dimensions.size());
        return read;
    }
    std::optional<int> element = 0;
    for (qsizetype k = 0; k < dimensions.size(); ++k) {
        const std::optional<double> index = ConstantValue(name.operands[k]);
        if (index && (*index < 1 || *index > dimensions[k] || *index != std::trunc(*index))) {
            read.name = nullptr;
            read.error = QStringLiteral("%1 has no element %2").arg(name.text).arg(*index);
            return read;
        }
        if (!index)
            element.reset();
        else if (element)
            element = *element * dimensions[k] + int(*index) - 1;
    }
    read.element = element;
    return read;
}

TTarbasicNames::TReference TTarbasicNames::ResolveVariable(const QString &text) const
{
    static const QRegularExpression form = declarationPattern(R"(^([A-Za-z]\w*)\s*(?:\((.*)\))?$)");
    const QRegularExpressionMatch match = form.match(text);
    std::optional<TExpression> name;
    if (match.hasMatch())
        name = ReadExpression(match.captured(2).trimmed().isEmpty() ? match.captured(1) : text);
    TReference read;
    if (!name || name->kind != TExpression::TKind::Name) {
        read.error = QStringLiteral("variable expected instead of \"%1\"").arg(text);
        return read;
    }
    read = Resolve(*name);
    if (read.error.isEmpty() && (!read.name || read.name->kind == TKind::Constant))
        read.error = QStringLiteral("undeclared variable %1").arg(name->text);
    if (read.error.isEmpty())
        read.error = Check(*name);
    if (!read.error.isEmpty())
        read.name = nullptr;
    return read;
}

QString TTarbasicNames::Check(const TExpression &expression) const
{
    const TFunction *function = expression.kind == TExpression::TKind::Name && expression.called
        ? FindFunction(expression.text)
        : nullptr;
    if (function && qsizetype(expression.operands.size()) != function->arguments) {
        return function->arguments == 1
            ? QStringLiteral("%1 takes one argument").arg(expression.text)
            : QStringLiteral("%1 takes %2 arguments").arg(expression.text).arg(function->arguments);
    }
    if (expression.kind == TExpression::TKind::Name && !function) {
        if (const TReference read = Resolve(expression); !read.error.isEmpty())
            return read.error;
    }
    for (const TExpression &operand : expression.operands) {
        if (const QString problem = Check(operand); !problem.isEmpty())
            return problem;
    }
    return {};
}

std::optional<double> TTarbasicNames::ConstantValue(const TExpression &expression) const
{
    using TExpressionKind = TExpression::TKind;
    const auto operand = [&](std::size_t k) {
        return k < expression.operands.size() ? ConstantValue(expression.operands[k])
                                              : std::nullopt;
    };
    std::optional<double> value;
    switch (expression.kind) {
    case TExpressionKind::Number:
        return expression.number;
    case TExpressionKind::Text:
        return std::nullopt;
    case TExpressionKind::Name: {
        const TReference read = Resolve(expression);
        if (!read.error.isEmpty() || (read.name && read.name->kind != TKind::Constant))
            return std::nullopt;
        return read.value;
    }
    case TExpressionKind::Unary:
        value = operand(0);
        if (value && expression.text == QLatin1String("-"))
            return -*value;
        return expression.text == QLatin1String("+") ? value : std::nullopt;
    case TExpressionKind::Binary: {
        const std::optional<double> a = operand(0);
        const std::optional<double> b = operand(1);
        if (!a || !b)
            return std::nullopt;
        const QString &op = expression.text;
        if (op == QLatin1String("+"))
            value = *a + *b;
        else if (op == QLatin1String("-"))
            value = *a - *b;
        else if (op == QLatin1String("*"))
            value = *a * *b;
        else if (op == QLatin1String("/"))
            value = *a / *b;
        else if (op == QLatin1String("^"))
            value = std::pow(*a, *b);
        else if (op == QLatin1String("MOD"))
            value = std::fmod(*a, *b);
        return value && std::isfinite(*value) ? value : std::nullopt;
    }
    }
    return std::nullopt;
}

QList<const TTarbasicNames::TName *> TTarbasicNames::Variables() const
{
    QList<const TName *> variables;
    for (const TName &name : m_names)
        if (name.kind == TKind::Variable)
            variables.append(&name);
    return variables;
}

} // namespace precompiler
