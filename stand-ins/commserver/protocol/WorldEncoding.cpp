/*
 * Turns the simulated network, settings, device relations, tables and records into the bodies sent
 * to clients, each function filling a stream of its own in wire order and returning its bytes.
 * Lists go out as a count and then that many entries, so a count and the loop after it must change
 * together. appendValue and readValue are a pair that has to agree on the encoding of each kind.
 * adviseFields and record walk a selection in the same order, which lets a client match a record's
 * unnamed values to the elements listed for it earlier.
 */
#include "stand-ins/commserver/protocol/WorldEncoding.h"

#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/world/DeviceRelations.h"
#include "stand-ins/commserver/world/SimDataTypes.h"
#include "stand-ins/commserver/world/SimLogger.h"
#include "stand-ins/commserver/world/SimNetwork.h"
#include "stand-ins/commserver/world/SimSettings.h"

namespace commserver::WorldEncoding {

QByteArray networkMap(const TSimNetwork &network)
{
    TVmrStream body;
    body.appendUInt4(network.version());
    body.appendUInt4(network.agentTransaction());
    body.appendUInt4(quint32(network.devices().size()));
    for (const TSimDevice &device : network.devices()) {
        body.appendUInt4(quint32(device.type));
        body.appendUInt4(device.id);
        body.appendUnicodeString(device.name);
        body.appendUInt4(device.level);
    }
    return body.data();
}

QByteArray settingsStream(const TSimSettings &settings)
{
    TVmrStream stream;
    stream.appendUInt4(quint32(settings.values().size()));
    for (auto it = settings.values().cbegin(); it != settings.values().cend(); ++it) {
        stream.appendUInt4(it.key());
        // Values differ in length, so the size ahead of each one is what tells a reader where the
        // next setting starts.
        stream.appendUInt4(quint32(it.value().size()));
        stream.appendRaw(it.value());
    }
    return stream.data();
}

QByteArray deviceRelations()
{
    const auto &relations = DeviceRelations::all();
    TVmrStream description;
    description.appendUInt4(quint32(relations.size()));
    for (auto it = relations.cbegin(); it != relations.cend(); ++it) {
        description.appendUInt4(quint32(it.key()));
        // This zero is the count of disallowed descendants; no entries follow it, and the slots
        // come next.
        description.appendUInt4(0);
        description.appendUInt4(quint32(it.value().size()));
        for (const TRelationSlot &slot : it.value()) {
            description.appendUInt4(quint32(slot.children.size()));
            for (TDeviceTypeId child : slot.children)
                description.appendUInt4(quint32(child));
            description.appendUInt4(slot.numberAllowed);
            description.appendUInt4(slot.maxDepth);
        }
    }
    return description.data();
}

// Narrows the held value to the width of its kind. The casts keep the low bits and check no range:
// 300 stored as UInt8 goes out as 44. A variant that cannot be converted to a number goes out as
// 0, and None writes no bytes at all.
void appendValue(TVmrStream &stream, TSimValueKind kind, const QVariant &value)
{
    using K = TSimValueKind;
    switch (kind) {
    case K::None:
        break;
    case K::UInt8:
    case K::Char:
        stream.appendByte(quint8(value.toLongLong()));
        break;
    case K::UInt16:
        stream.appendUint2(quint16(value.toLongLong()));
        break;
    case K::UInt32:
        stream.appendUInt4(quint32(value.toLongLong()));
        break;
    case K::Int16:
        stream.appendInt2(qint16(value.toLongLong()));
        break;
    case K::Int32:
        stream.appendInt4(qint32(value.toLongLong()));
        break;
    case K::Int64:
        stream.appendInt8(value.toLongLong());
        break;
    case K::Float32:
        stream.appendIeee4(float(value.toDouble()));
        break;
    case K::Float64:
        stream.appendIeee8(value.toDouble());
        break;
    case K::Bool:
        stream.appendBool(value.toBool());
        break;
    }
}

// Mirrors appendValue and widens what it reads to the type values are held in, so integers and
// characters of each width come back as qint64 and both floating kinds as double. None takes
// nothing from the stream and gives an invalid QVariant. A stream that ran short is not reported
// here; the caller has to ask the stream itself.
QVariant readValue(TVmrStream &stream, TSimValueKind kind)
{
    using K = TSimValueKind;
    switch (kind) {
    case K::UInt8:
    case K::Char:
        return qint64(stream.readByte());
    case K::UInt16:
        return qint64(stream.readUint2());
    case K::UInt32:
        return qint64(stream.readUInt4());
    case K::Int16:
        return qint64(stream.readInt2());
    case K::Int32:
        return qint64(stream.readInt4());
    case K::Int64:
        return stream.readInt8();
    case K::Float32:
        return double(stream.readIeee4());
    case K::Float64:
        return stream.readIeee8();
    case K::Bool:
        return stream.readBool();
    case K::None:
        break;
    }
    return {};
}

namespace {

// The subscripts (from 1) of an element of the field.
QList<qint32> subscriptsOf(const TSimField &field, qint32 element)
{
    QList<qint32> subscripts(field.dimensions.size());
    // The last subscript varies fastest, so the subscripts are peeled off from the end; element
    // counts from 0. With dimensions 2 and 3, element 4 gives 4 % 3 + 1 = 2 for the last, then 4 /
    // 3 = 1 and 1 % 2 + 1 = 2 for the first: (2, 2). A scalar has no dimensions, so the loop does
    // not run and the list stays empty.
    for (qsizetype i = field.dimensions.size() - 1; i >= 0; --i) {
        subscripts[i] = element % field.dimensions[i] + 1;
        element /= field.dimensions[i];
    }
    return subscripts;
}

// For a scalar's empty list this writes just the count 0.
void appendSubscripts(TVmrStream &stream, const QList<qint32> &subscripts)
{
    stream.appendInt4(qint32(subscripts.size()));
    for (qint32 subscript : subscripts)
        stream.appendInt4(subscript);
}

} // namespace

QByteArray tableDefinition(const TSimTable &table)
{
    TVmrStream body;
    body.appendInt8(table.interval);
    body.appendUInt31(qint32(table.size));
    body.appendUInt31(qint32(table.size));
    body.appendInt4(qint32(table.fields.size()));
    for (const TSimField &field : table.fields) {
        body.appendUnicodeString(field.name);
        body.appendUnicodeString(field.description);
        body.appendInt4(qint32(field.dataType));
        body.appendInt4(0);
        body.appendUnicodeString(field.units);
        body.appendUnicodeString(field.process);
        body.appendInt4(qint32(field.dimensions.size()));
        for (qint32 size : field.dimensions)
            body.appendInt4(size);
        // An array is one piece of all its elements (a character array's characters) from its
        // first element.
        if (field.dimensions.isEmpty()) {
            // A scalar has no pieces to list.
            body.appendInt4(0);
        } else {
            body.appendInt4(1);
            body.appendInt4(field.elementCount());
            // All ones is the first element, the same as subscriptsOf gives for element 0.
            appendSubscripts(body, QList<qint32>(field.dimensions.size(), 1));
        }
        // The count of aliases, of which there are none.
        body.appendInt4(0);
    }
    return body.data();
}

QByteArray adviseFields(const TSimTable &table, const QList<TAdvisedField> &selection)
{
    TVmrStream body;
    // The count is of elements, not of fields, and has to be known before the first entry is
    // written: two fields advised with 3 and 1 elements give 4.
    qint32 count = 0;
    for (const TAdvisedField &advised : selection)
        count += qint32(advised.elements.size());
    body.appendInt4(count);
    for (const TAdvisedField &advised : selection) {
        // The index is used unchecked, so the selection must have been made for this table.
        const TSimField &field = table.fields[advised.field];
        for (qint32 element : advised.elements) {
            body.appendUnicodeString(field.name);
            body.appendInt4(qint32(field.dataType));
            body.appendInt4(0);
            body.appendUnicodeString(field.units);
            body.appendUnicodeString(field.process);
            appendSubscripts(body, subscriptsOf(field, element));
        }
    }
    return body.data();
}

QByteArray record(
    const TSimTable &table, const TSimRecord &record, const QList<TAdvisedField> &selection)
{
    // The values are gathered in a stream of their own because their byte length goes out ahead of
    // them.
    TVmrStream values;
    for (const TAdvisedField &advised : selection) {
        // One lookup serves the whole field, as its elements share a data type. The record must
        // hold a value at each advised field and element; neither index is checked.
        const TSimValueKind kind = SimDataTypes::of(table.fields[advised.field].dataType).stored;
        for (qint32 element : advised.elements)
            appendValue(values, kind, record.values[advised.field][element]);
    }
    TVmrStream body;
    body.appendUInt4(record.number);
    body.appendUInt4(record.fileMark);
    body.appendInt8(record.timeStamp);
    // The length covers the values alone, not the number, mark and time before them: an Int32 and
    // a Float64 make 4 + 8 = 12.
    body.appendUInt4(quint32(values.data().size()));
    body.appendRaw(values.data());
    return body.data();
}

} // namespace commserver::WorldEncoding
