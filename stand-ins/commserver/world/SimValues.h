#pragma once
// A setting's value as the settings streams carry it, for the values the world makes itself.
#include <QByteArray>
#include <QString>

#include <functional>

class TVmrStream;

namespace commserver::SimValues {

QByteArray encode(const std::function<void(TVmrStream &)> &write);
QByteArray uint4(quint32 value);
QByteArray uint2(quint16 value);
QByteArray boolean(bool value);
QByteArray ascii(const QString &value);
QByteArray unicode(const QString &value);

} // namespace commserver::SimValues
