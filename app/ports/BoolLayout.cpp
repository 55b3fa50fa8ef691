/*
 * Chooses by device type how many rows and columns the grid has and which table fields fill it,
 * and derives default labels for such fields. The caller supplies expand, which turns a table and
 * a field name into element names; they are listed in the order it returns them.
 */
#include "app/ports/BoolLayout.h"

#include <QRegularExpression>

namespace {

bool isOneOf(TDeviceTypeId type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), int(type)) != types.end();
}

} // namespace

std::optional<TBoolLayout> BoolLayoutFor(TDeviceTypeId type, const TExpandField &expand)
{
    TBoolLayout layout;
    const auto add = [&](const QString &table, const QString &field) {
        for (const QString &element : expand(table, field))
            layout.fields.append(table + QLatin1Char('.') + element);
    };
    // Empty names fill the list up to count, so that what is added next starts at a fixed index:
    // six ports and two blanks put the first flag at index 8. A longer list is left as it is.
    const auto padTo = [&](qsizetype count) {
        while (layout.fields.size() < count)
            layout.fields.append(QString());
    };
    const QString portsAndFlags = QStringLiteral("ports_and_flags");
    const QString inlocs = QStringLiteral("Inlocs");
    if (isOneOf(type, {1, 2, 3, 4, 5, 18})) {
        // Assigning the layout also replaces its field list, so it has to come before add.
        layout = {8, 2, {}, false};
        add(portsAndFlags, QStringLiteral("ports"));
        padTo(8);
        add(portsAndFlags, QStringLiteral("flags"));
    } else if (isOneOf(type, {6, 22, 40})) {
        layout = {8, 2, {}, false};
        add(inlocs, QStringLiteral("Ports"));
        add(inlocs, QStringLiteral("Flags"));
    } else if (isOneOf(type, {7, 43})) {
        add(QStringLiteral("Public"), QStringLiteral("Flag"));
        const qsizetype count = layout.fields.size();
        layout.rows = 8;
        // One column per eight flags, from 1 to 3: 8 flags give 1, 9 give 2, and 25 would give 4
        // but are held at 3.
        layout.cols = count == 0 ? 1 : int(qMin<qsizetype>((count - 1) / 8 + 1, 3));
    } else if (isOneOf(type, {8, 44, 52, 53, 54})) {
        layout = {8, 3, {}, true};
        add(QStringLiteral("Status"), QStringLiteral("PortStatus"));
        add(QStringLiteral("Public"), QStringLiteral("Flag"));
    } else if (isOneOf(type, {19, 41})) {
        layout
            = {8, 2, {inlocs + QStringLiteral(".Port1"), inlocs + QStringLiteral(".Port2")}, false};
        padTo(8);
        add(inlocs, QStringLiteral("Flags"));
    } else if (type == 20) {
        layout = {8, 3, {}, false};
        add(portsAndFlags, QStringLiteral("ports"));
        add(portsAndFlags, QStringLiteral("flags"));
    } else if (isOneOf(type, {21, 42})) {
        layout = {8, 3, {}, false};
        add(inlocs, QStringLiteral("ports"));
        add(inlocs, QStringLiteral("FlagsA"));
        add(inlocs, QStringLiteral("FlagsB"));
    } else {
        // Any other type has no layout, so the caller must test the result before using it.
        return std::nullopt;
    }
    return layout;
}

QString DefaultBoolAlias(TDeviceTypeId type, const QString &field)
{
    if (type != 21 && type != 42)
        return field;
    QString alias = field;
    // FlagsA(3) reads Flags(3) and FlagsB(3) reads Flags(13).
    if (alias.contains(QLatin1String("FlagsA"), Qt::CaseInsensitive)) {
        const qsizetype at = alias.indexOf(QLatin1String("sA"), 0, Qt::CaseInsensitive);
        alias.replace(at, 2, QStringLiteral("s"));
    } else if (alias.contains(QLatin1String("FlagsB"), Qt::CaseInsensitive)) {
        const qsizetype at = alias.indexOf(QLatin1String("B("), 0, Qt::CaseInsensitive);
        // The 1 lands in front of the index, which adds ten to a single digit. A name without a
        // parenthesis right after the B stays unchanged.
        if (at >= 0)
            alias.replace(at, 2, QStringLiteral("(1"));
    }
    return alias;
}
