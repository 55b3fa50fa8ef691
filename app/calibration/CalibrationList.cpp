/*
 * Splits a calibration file into lines and entries, builds the list of calibrations from them and
 * answers the questions about which fields belong together. Read links each alias to the last
 * ordinary line above it, so the order of the lines matters. The list owns its calibrations, and
 * the pointers it hands out end with the next Read or ClearCalibrations.
 */
#include "app/calibration/CalibrationList.h"

#include "platform/Windows1252.h"

namespace {

// Reads the lines of an in-memory file, one after the other.
class TLineReader
{
public:
    explicit TLineReader(const QByteArray &data)
        : data(data)
    {
    }
    bool AtEnd() const { return position >= data.size(); }
    // Everything before the line's end; a CR LF ends a line, and so does a CR or an LF alone.
    QString ReadLine()
    {
        qsizetype end = position;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArray line = data.mid(position, end - position);
        // The CR and the LF are skipped one after the other, so CR LF counts as one line end,
        // while two LFs in a row still give an empty line between them.
        position = end;
        if (position < data.size() && data[position] == '\r')
            ++position;
        if (position < data.size() && data[position] == '\n')
            ++position;
        return Windows1252::toUnicode(line);
    }

private:
    // Only a reference is kept, so the data must outlive the reader.
    const QByteArray &data;
    qsizetype position = 0;
};

} // namespace

QStringList TCalibrationList::Entries(const QString &line)
{
    QStringList entries;
    // For "a","bc" the first entry runs from 1 to 2, the next starts at 5 and ends at 7, and
    // position 10 lies past the end and stops the loop. An empty pair of quotes gives an empty
    // entry, which keeps the later entries in their places.
    qsizetype position = line.startsWith(QLatin1Char('"')) ? 1 : 0;
    while (position < line.size()) {
        // An entry without its closing quote runs to the end of the line.
        qsizetype end = line.indexOf(QLatin1Char('"'), position);
        if (end < 0)
            end = line.size();
        entries.append(line.mid(position, end - position));
        // The closing quote, the comma and the next opening quote.
        position = end + 3;
    }
    return entries;
}

bool TCalibrationList::Read(const QByteArray &file)
{
    // Cleared before the size check, so that a refused file does not leave the old calibrations
    // behind.
    ClearCalibrations();
    if (file.size() > MaxFileSize)
        return false;
    TLineReader reader(file);
    const QStringList header = Entries(reader.ReadLine());
    // A count that is missing or not a number reads as 0, and the list stays empty.
    const int count = header.value(header.size() >= 5 ? 4 : 1).toInt();
    // The unique name of the last calibration line: the one an alias below it stands for.
    QString lastCalField;
    for (int line = 0; line < count && !reader.AtEnd(); ++line) {
        auto cal = std::make_unique<TCalibration>(Entries(reader.ReadLine()));
        if (cal->IsAlias()) {
            TCalibration *target = lastCalField.isEmpty() ? nullptr : GetCalibration(lastCalField);
            // An alias with no calibration above it stands for nothing.
            if (!target)
                continue;
            // The copy has to come before add, as it gives the alias the unique name it is filed
            // under.
            cal->CopyCal(*target);
            target->SetHasAliases(true);
        } else {
            // Set even when add drops the line as a duplicate; aliases below it then go to the
            // first calibration of that name.
            lastCalField = cal->UniqueName();
        }
        add(std::move(cal));
    }
    return true;
}

void TCalibrationList::add(std::unique_ptr<TCalibration> cal)
{
    // A later calibration with the same unique name is dropped without notice and destroyed here.
    if (keys.contains(cal->UniqueName()))
        return;
    keys.insert(cal->UniqueName());
    items.push_back(std::move(cal));
}

// Searches in file order, so a bare field name finds the first of several calibrations of that
// field; the unique name tells them apart.
TCalibration *TCalibrationList::GetCalibration(const QString &name) const
{
    for (const auto &item : items)
        if (item->FieldName() == name || item->UniqueName() == name)
            return item.get();
    return nullptr;
}

QStringList TCalibrationList::GetModeFields(
    const TCalibration &cal, const QStringList &publicFields) const
{
    QStringList fields;
    for (const auto &item : items) {
        const TCalibration &other = *item;
        if (&other == &cal || other.ModeField() != cal.ModeField()
            || !publicFields.contains(other.FieldName(), Qt::CaseInsensitive)
            || fields.contains(other.FieldName()))
            continue;
        // For an alias, the field it stands for and the other aliases of that field are the same
        // sensor under other names.
        if (cal.IsAlias()
            && (other.FieldName() == cal.AliasField() || other.AliasField() == cal.AliasField()))
            continue;
        // The same seen from the other side: aliases of the calibration asked about are left out.
        if (other.IsAlias() && other.AliasField() == cal.FieldName())
            continue;
        fields.append(other.FieldName());
    }
    return fields;
}

// Aliases of one calibration share the alias unique name, which serves as the key here. For an
// alias the target comes first and the alias's own name is in the result too; GetSharedFields
// takes it out.
QStringList TCalibrationList::GetAliasedFields(const TCalibration &cal) const
{
    QStringList fields;
    QString key = cal.UniqueName();
    if (cal.IsAlias()) {
        key = cal.AliasUniqueName();
        if (const TCalibration *target = GetCalibration(key))
            fields.append(target->FieldName());
    }
    for (const auto &item : items)
        if (item->AliasUniqueName() == key)
            fields.append(item->FieldName());
    return fields;
}

QStringList TCalibrationList::GetSharedFields(
    const TCalibration &cal, QStringList &related, const QStringList &publicFields) const
{
    // With exactly one repetition related is left as the caller passed it, so it should come in
    // empty. A count of -1, not yet known, is treated like several repetitions.
    if (cal.Reps() != 1) {
        related = GetAliasedFields(cal);
        related.removeAll(cal.FieldName());
    }
    return GetModeFields(cal, publicFields);
}

// "Temp(3)" gives "(3)", brackets included; a name without a closed pair gives an empty string.
QString TCalibrationList::GetArrayIndex(const QString &name)
{
    const qsizetype open = name.indexOf(QLatin1Char('('));
    const qsizetype close = name.indexOf(QLatin1Char(')'), open);
    return open >= 0 && close >= 0 ? name.mid(open, close - open + 1) : QString();
}
