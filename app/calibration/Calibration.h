#pragma once
// One calibration that a datalogger program offers, as one line of the program's calibration file
// describes it: its kind, the sensor field and the datalogger variables that drive it. An alias
// line gives another field name to the calibration above it and takes over its settings.
#include <QString>
#include <QStringList>

// The type codes of the calibration file; any other value is a type this product does not know.
enum class TCalType : int {
    Zero = 0,
    SinglePoint = 1,
    TwoPoint = 2,
    TwoPointSlope = 3,
    ShuntCalQuarter = 13,
    ShuntCalHalf = 33,
    ShuntCalFull = 43,
    Unknown = 255
};

QString CalTypeToStr(TCalType type);
// The bridge shunt calibrations: strain from a gauge's resistance and a shunt's.
bool IsShuntCal(TCalType type);

class TCalibration
{
public:
    // entries: the line's entries in file order (see TCalibrationList for how a line is split).
    explicit TCalibration(const QStringList &entries);

    // Takes over the settings of the calibration this alias stands for.
    void CopyCal(const TCalibration &target);
    void SetHasAliases(bool value) { FHasAliases = value; }

    TCalType CalType() const { return FCalType; }
    QString CalTypeStr() const { return FCalTypeStr; }
    QString RepVariable() const { return FRepVariable; }
    int Reps() const { return FReps; }
    void SetReps(int value) { FReps = value; }
    QString FieldName() const { return FFieldName; }
    int FieldDim() const { return FFieldDim; }
    QString ModeField() const { return FModeField; }
    QString KnownField() const { return FKnownField; }
    int KnownFieldDim() const { return FKnownFieldDim; }
    QString ArrayIndexVariable() const { return FArrayIndexVariable; }
    int ArrayIndex() const { return FArrayIndex; }
    void SetArrayIndex(int value) { FArrayIndex = value; }
    QString NumScansVariable() const { return FNumScansVariable; }
    int NumScans() const { return FNumScans; }
    void SetNumScans(int value) { FNumScans = value; }
    QString RawGF() const { return FRawGF; }
    QString AdjustedGF() const { return FAdjustedGF; }
    QString StrainField() const { return FStrainField; }
    bool PromptReps() const { return FPromptReps; }
    bool PromptArrayIndex() const { return FPromptArrayIndex; }
    bool PromptNumScans() const { return FPromptNumScans; }
    bool IsAlias() const { return FIsAlias; }
    QString AliasField() const { return FAliasField; }
    int AliasIndex() const { return FAliasIndex; }
    int AliasFieldDim() const { return FAliasFieldDim; }
    QString AliasUniqueName() const { return FAliasUniqueName; }
    bool HasAliases() const { return FHasAliases; }
    QString UniqueName() const { return FUniqueName; }
    // The fields watched while this calibration runs.
    QStringList DataFields;

private:
    void CreateAlias(const QStringList &entries);

    TCalType FCalType = TCalType::Unknown;
    QString FCalTypeStr;
    QString FRepVariable;
    int FReps = -1;
    QString FFieldName;
    int FFieldDim = -1;
    QString FModeField;
    QString FKnownField;
    int FKnownFieldDim = -1;
    QString FArrayIndexVariable;
    int FArrayIndex = -1;
    QString FNumScansVariable;
    int FNumScans = -1;
    QString FRawGF;
    QString FAdjustedGF;
    QString FStrainField;
    bool FPromptReps = false;
    bool FPromptArrayIndex = false;
    bool FPromptNumScans = false;
    bool FIsAlias = false;
    QString FAliasField;
    int FAliasIndex = -1;
    int FAliasFieldDim = -1;
    QString FAliasUniqueName;
    bool FHasAliases = false;
    QString FUniqueName;
};
