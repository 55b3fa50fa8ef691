#pragma once
// One table of a station as the fast data component keeps it, and its fields: how a table's
// definition and the later updates of its fields are read from the server's answers, how array
// fields expand into element names, and how one value of a field is read from a record.
//
// Every count and length in a definition comes from the server: each is held to what the body
// still holds, and a body that runs short or claims more than it carries is reported as not
// well formed (the fields read whole up to there are kept).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TVmrStream;

class TDataField
{
public:
    // A pseudo field of every loaded table ("RecNum", "TimeStamp"): no dimensions, one piece of
    // one element.
    TDataField(const QString &name, qint32 dataType);
    // One field of an extended definition, read from the body's position. ok turns false when
    // the body cannot hold what the field claims.
    TDataField(TVmrStream &msg, bool &ok);

    // -1 for an index outside 0 .. NumDims - 1.
    qint32 GetDimSize(qsizetype index) const;
    qsizetype NumDims() const { return DimSize.size(); }
    qsizetype NumPieces() const { return PieceSize.size(); }
    // The whole text; the type before the first comma and, for "FFT" and "FTS", the option the
    // text carries (left as it was when the item is missing or no whole number).
    void SetProcess(const QString &text);
    // The element names: the name alone for a scalar (and for a character field of fewer than
    // two dimensions); a character field's names leave out the character position.
    QStringList ExpandArray() const;
    // The same appended to the names of the fields before it, up to FieldNames::MaxNames.
    void AppendElementNames(QStringList &names) const;
    QString GetElementStr(const QList<qint32> &subscripts) const;

    // One value by DataType from the stream's position: integers, doubles for both float widths,
    // Booleans, texts for character fields, server times as signed 64-bit counts. Codes that
    // carry nothing read nothing and give an empty text.
    QVariant ReadValue(TVmrStream &msg) const;
    // The same value as text: "%d", seven significant digits, "true"/"false", the time in the
    // user's date and time form.
    QString ReadText(TVmrStream &msg) const;

    quint32 ModifyingCmd = 0;
    qint32 DataType = 0;
    qint32 OrigDataType = 0;
    QString Process;
    QString ProcessType;
    qint32 ProcessOption = 0;
    QString Units;
    QString Description;
    QString Name;
    QList<qint32> DimSize;
    QList<qint32> PieceSize;
    // Start subscripts of each piece, one number per line.
    QStringList PieceStartIdx;
    quint32 VarTransNum = 0;

private:
    QString readCharacters(TVmrStream &msg) const;
};

class TDataTable
{
public:
    TDataTable(const QString &name, quint32 transNum);

    // reset: an extended definition, replacing every field; otherwise a field update from an
    // advise or monitor start. False when the body was not well formed.
    bool LoadDefinitions(TVmrStream &msg, bool reset);
    QStringList GetFieldNames() const;
    QStringList GetExpandedFieldNames() const;
    // By the text before the first "(", without regard to case.
    TDataField *GetField(const QString &name) const;
    TDataField *GetField(quint32 varTransNum) const;
    QStringList ExpandField(const QString &name) const;
    void ClearFields() { FieldList.clear(); }
    const std::vector<std::unique_ptr<TDataField>> &Fields() const { return FieldList; }

    quint32 TransNum;
    quint32 PollTransNum = 0;
    quint32 TempTransNum = 0;
    quint32 VarTransNum = 0;
    QString Name;
    quint32 Size = 0;
    quint32 OrigSize = 0;
    qint64 Interval = 0;
    quint32 LastFileMark = 0xFFFFFFFFu;
    quint32 LastRecNum = 0xFFFFFFFFu;

private:
    bool loadExtended(TVmrStream &msg);
    bool loadUpdate(TVmrStream &msg);

    std::vector<std::unique_ptr<TDataField>> FieldList;
};

// The base name of a field argument: the text before the first "(".
QString FieldBaseName(const QString &name);
