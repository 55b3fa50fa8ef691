#pragma once
// What a model class stores in the program file: its published properties, described once per
// class in declaration order with its base class's first, and how a value becomes an element's
// text and back.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <type_traits>

class TPropertyDescriptor
{
public:
    enum Kind { Integer, Boolean, Real, Text, StringList };

    const char *name;
    Kind kind;
    // The value as an element's text; a string list gives its lines.
    std::function<QStringList(const void *)> get;
    // False when the text does not convert: the property keeps its value.
    std::function<bool(void *, const QStringList &)> set;
};

using TPropertyTable = QList<TPropertyDescriptor>;

namespace Properties {

// Reals are written with "."; read with "." or the user's decimal separator.
QString RealText(double value);
bool ReadReal(const QString &text, double &value);
bool ReadInteger(const QString &text, qint64 &value);
// "True" or "False"; read without case.
bool ReadBoolean(const QString &text, bool &value);

// The descriptor of a data member of class C.
template<class C, class V> TPropertyDescriptor Member(const char *name, V C::*member)
{
    TPropertyDescriptor property {name, TPropertyDescriptor::Text, {}, {}};
    if constexpr (std::is_same_v<V, QStringList>) {
        property.kind = TPropertyDescriptor::StringList;
        property.get
            = [member](const void *object) { return static_cast<const C *>(object)->*member; };
        property.set = [member](void *object, const QStringList &lines) {
            QStringList &list = static_cast<C *>(object)->*member;
            list.clear();
            for (const QString &line : lines)
                list.append(line.left(255));
            return true;
        };
    } else if constexpr (std::is_same_v<V, QString>) {
        property.get = [member](const void *object) {
            return QStringList(static_cast<const C *>(object)->*member);
        };
        property.set = [member](void *object, const QStringList &text) {
            static_cast<C *>(object)->*member = text.value(0).left(255);
            return true;
        };
    } else if constexpr (std::is_same_v<V, bool>) {
        property.kind = TPropertyDescriptor::Boolean;
        property.get = [member](const void *object) {
            return QStringList(
                QLatin1String(static_cast<const C *>(object)->*member ? "True" : "False"));
        };
        property.set = [member](void *object, const QStringList &text) {
            return ReadBoolean(text.value(0), static_cast<C *>(object)->*member);
        };
    } else if constexpr (std::is_floating_point_v<V>) {
        property.kind = TPropertyDescriptor::Real;
        property.get = [member](const void *object) {
            return QStringList(RealText(static_cast<const C *>(object)->*member));
        };
        property.set = [member](void *object, const QStringList &text) {
            return ReadReal(text.value(0), static_cast<C *>(object)->*member);
        };
    } else {
        static_assert(std::is_integral_v<V>);
        property.kind = TPropertyDescriptor::Integer;
        property.get = [member](const void *object) {
            return QStringList(QString::number(static_cast<const C *>(object)->*member));
        };
        property.set = [member](void *object, const QStringList &text) {
            qint64 value = 0;
            if (!ReadInteger(text.value(0), value) || value < qint64(std::numeric_limits<V>::min())
                || value > qint64(std::numeric_limits<V>::max()))
                return false;
            static_cast<C *>(object)->*member = V(value);
            return true;
        };
    }
    return property;
}

// The descriptor of a property read and written through the class's own operations; the setter
// returns false when the text does not convert.
template<class C>
TPropertyDescriptor Accessor(const char *name, TPropertyDescriptor::Kind kind,
    std::function<QString(const C &)> get, std::function<bool(C &, const QString &)> set)
{
    return {name, kind,
        [get](const void *object) { return QStringList(get(*static_cast<const C *>(object))); },
        [set](void *object, const QStringList &text) {
            return set(*static_cast<C *>(object), text.value(0));
        }};
}

} // namespace Properties
