#pragma once
// The field calibration program that the stand-in's QL60 loggers run: "FieldCal.dld" with its
// calibration file "FieldCal.cal" beside it, and the FieldCal variables it keeps in "Public".
// Setting a calibration's mode variable runs a step as the logger's FieldCal instruction does:
// 1 starts a zero, an offset or a first point (1, 2 while it works, then 6, or 3 when a second
// point is expected), 4 the second point (4, 5, then 6). A set-up the logger cannot use ends
// with -3 (repetitions or index outside the field) or -2 (a known value that gives no
// multiplier or offset). Once done, the calibrated elements read the values they were
// calibrated to. Knows nothing of messages or files.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>

namespace commserver {

class TSimFieldCal
{
public:
    static const QString ProgramName;
    static const QString CalibrationFileName;
    static QByteArray programText();
    static QByteArray calibrationFile();

    // A variable the program adds to "Public": a float or a whole number, size elements.
    struct TVariable
    {
        QString name;
        bool isFloat = true;
        qint32 size = 1;
    };
    static QList<TVariable> variables();

    // A variable of "Public" was set to the value (a double or a whole number).
    void written(const QString &variable, qint32 element, const QVariant &value, qint64 now);
    // What a FieldCal sensor or mode variable reads at the time; none for the other variables,
    // which read what was last written to them.
    std::optional<QVariant> value(const QString &variable, qint32 element, qint64 time) const;

private:
    struct TStep
    {
        qint64 started = 0;
        qint64 setTo = 0;
        qint64 result = 0;
    };
    double variable(const QString &name, qint32 element, double otherwise) const;
    void start(const QString &modeVariable, qint64 mode, qint64 now);

    // Values written to the program's variables, by upper-case name and element.
    QMap<QString, QMap<qint32, double>> m_values;
    // The last step of each mode variable, by upper-case name.
    QMap<QString, TStep> m_steps;
    // The first known values of two-point steps, by upper-case field name and element.
    QMap<QString, QMap<qint32, double>> m_firstPoints;
    // Calibrated elements: the time they take the value from, and the value.
    QMap<QString, QMap<qint32, std::pair<qint64, double>>> m_calibrated;
};

} // namespace commserver
