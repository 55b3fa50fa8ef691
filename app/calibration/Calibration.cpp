/*
 * Turns the split entries of one calibration line into a TCalibration. An ordinary line fills all
 * its settings in the constructor; an alias line fills only its names, index and size, and is
 * complete only after CopyCal has taken over the rest from the calibration it stands for.
 */
#include "app/calibration/Calibration.h"

#include "app/calibration/CalTexts.h"

namespace {

// An entry that should be a number and is not reads as -1.
int number(const QStringList &entries, qsizetype index)
{
    // An index past the end of a short line gives an empty string, which fails to convert too, so
    // a missing entry also reads as -1.
    bool ok = false;
    const int value = entries.value(index).toInt(&ok);
    return ok ? value : -1;
}

TCalType typeOf(const QString &code)
{
    bool ok = false;
    const int value = code.toInt(&ok);
    if (!ok)
        return TCalType::Unknown;
    // Older programs wrote their zero calibrations under these codes.
    if (value == 10 || value == 30 || value == 40)
        return TCalType::Zero;
    // A number outside the listed codes, such as 7, is kept as it is and does not become Unknown,
    // though CalTypeToStr gives it the same text.
    return TCalType(value);
}

} // namespace

bool IsShuntCal(TCalType type)
{
    return type == TCalType::ShuntCalQuarter || type == TCalType::ShuntCalHalf
        || type == TCalType::ShuntCalFull;
}

QString CalTypeToStr(TCalType type)
{
    switch (type) {
    case TCalType::Zero:
        return calStr("ZEROSTR", "Zero");
    case TCalType::SinglePoint:
        return calStr("SINGLESTR", "Offset");
    case TCalType::TwoPoint:
        return calStr("TWOPOINTSTR", "Multiplier & Offset");
    case TCalType::TwoPointSlope:
        return calStr("SLOPESTR", "Multiplier Only");
    case TCalType::ShuntCalQuarter:
        return calStr("QUARTERSHUNTSTR", "1/4 Bridge Strain Shunt");
    case TCalType::ShuntCalHalf:
        return calStr("HALFSHUNTSTR", "1/2 Bridge Strain Shunt");
    case TCalType::ShuntCalFull:
        return calStr("FULLSHUNTSTR", "Full Bridge Strain Shunt");
    default:
        return calStr("UNKNOWN", "Unknown");
    }
}

TCalibration::TCalibration(const QStringList &entries)
{
    if (entries.value(0).compare(QLatin1String("Alias"), Qt::CaseInsensitive) == 0) {
        CreateAlias(entries);
        return;
    }
    FCalType = typeOf(entries.value(0));
    // The entries for repetitions, array index and scans are each read twice, as text and as a
    // number. A number is a fixed setting: "4" gives 4 repetitions and no question. Anything else
    // gives -1, which sets the matching prompt flag below, and the text is then the variable the
    // answer is written to.
    FRepVariable = entries.value(1);
    FReps = number(entries, 1);
    FFieldName = entries.value(2);
    FFieldDim = number(entries, 3);
    FAliasFieldDim = FFieldDim;
    FModeField = entries.value(4);
    FKnownField = entries.value(5);
    FKnownFieldDim = number(entries, 6);
    FArrayIndexVariable = entries.value(7);
    FArrayIndex = number(entries, 7);
    FNumScansVariable = entries.value(8);
    FNumScans = number(entries, 8);
    FRawGF = entries.value(9);
    FAdjustedGF = entries.value(10);
    FStrainField = entries.value(11);
    // This must come before the unique name is built, which then carries the strain field.
    if (!FStrainField.isEmpty())
        FFieldName = FStrainField;
    FCalTypeStr = CalTypeToStr(FCalType);
    // The field "Temp" with the type text "Zero" gives "TempZero". Lookups by unique name have to
    // join the same two texts.
    FUniqueName = FFieldName + FCalTypeStr;
    FPromptReps = FReps == -1;
    FPromptArrayIndex = FArrayIndex == -1;
    FPromptNumScans = FNumScans == -1;
}

// The type stays Unknown and the unique name empty until CopyCal runs.
void TCalibration::CreateAlias(const QStringList &entries)
{
    FIsAlias = true;
    FAliasField = entries.value(1);
    FAliasIndex = number(entries, 2);
    FArrayIndex = FAliasIndex;
    FFieldName = entries.value(3);
    FFieldDim = number(entries, 4);
    FAliasFieldDim = FFieldDim;
}

// The alias keeps its own field name, field size, alias field and array index. AliasFieldDim
// becomes the size of the target's field, which is the count needed to calibrate the whole array.
void TCalibration::CopyCal(const TCalibration &target)
{
    FCalType = target.FCalType;
    FCalTypeStr = target.FCalTypeStr;
    FRepVariable = target.FRepVariable;
    FReps = target.FReps;
    FAliasFieldDim = target.FFieldDim;
    FModeField = target.FModeField;
    FKnownField = target.FKnownField;
    FKnownFieldDim = target.FKnownFieldDim;
    FNumScansVariable = target.FNumScansVariable;
    FNumScans = target.FNumScans;
    FHasAliases = target.FHasAliases;
    FPromptReps = target.FPromptReps;
    FPromptNumScans = target.FPromptNumScans;
    FArrayIndexVariable = target.FArrayIndexVariable;
    FRawGF = target.FRawGF;
    FAdjustedGF = target.FAdjustedGF;
    FStrainField = target.FStrainField;
    // Both names need the type text copied above: the first is the alias's own key, the second
    // joins the aliased field with the type and is shared by all aliases of that field and type.
    FUniqueName = FFieldName + FCalTypeStr;
    FAliasUniqueName = FAliasField + FCalTypeStr;
}
