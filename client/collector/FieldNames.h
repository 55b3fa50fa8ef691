#pragma once
// Names of fields with subscripts, as in name(i,j,k): splitting them, and expanding an array
// field into the names of its elements as its pieces list them.
#include <QString>
#include <QStringList>

struct TField;

namespace FieldNames {

// The most names an expansion gives, of a field or of a whole table: beyond, they would fill
// memory rather than a screen, and a definition claiming huge arrays must not make them.
inline constexpr qsizetype MaxNames = 1 << 16;

// The base name and the subscript text: "0" without "("; otherwise the text between the first
// "(" and the first ")" after it ("0" when no ")" follows).
void ParseArray(const QString &name, QString &base, QString &subscript);
// The element names of the field, in the order its pieces run: the name alone for a scalar and
// for a character field of fewer than two dimensions; a character field's names leave out the
// character position. The pieces of a character field count characters: one piece of a table of
// strings names the whole strings it holds from its start; the pieces of a field of three or more
// dimensions, or of one in several pieces, name each string they touch once. A piece never yields
// more names than the field has elements.
QStringList Expand(const TField &field);
// Appends the field's names to those of the fields before it, up to MaxNames in all.
void AppendExpanded(QStringList &names, const TField &field);
// The same for a field given by its parts: its data type code, the size of each dimension, and
// each piece's element count and start subscripts (one number per line). A field never yields
// more names than its dimensions hold elements, however many pieces it claims.
void AppendExpanded(QStringList &names, const QString &name, quint32 dataType,
    const QList<qint32> &dims, const QList<qint32> &pieceSizes, const QStringList &pieceStarts);

} // namespace FieldNames
