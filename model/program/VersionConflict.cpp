/*
 * Builds the lines of text that tell the user which versions do not match: a definition file
 * against the one the program recorded, or a file against the installed generator. Sensors and
 * outputs share one builder and differ only in the suffix after the name. The callers pass in the
 * version that was found, and get a list in which empty strings are blank lines.
 */
#include "model/program/VersionConflict.h"

#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzSession.h"

#include <QFileInfo>

namespace VersionConflict {

namespace {

QString title()
{
    return QString::fromLatin1(TKzSession::ApplicationTitle);
}

QStringList conflictLines(
    const TMeasurementBase &measurement, const QString &suffix, const QString &detectedVersion)
{
    const QString file = measurement.FileName;
    QStringList lines = {QStringLiteral("Name:  ") + measurement.LeafName() + suffix,
        QStringLiteral("File Name:  ") + Kzmisc::DataFilePath(file), QString()};
    // With "-" there is no detected file version to quote, so the text sets the measurement's
    // BriskletVersion against the running generator's version instead.
    if (detectedVersion != QLatin1String("-")) {
        // One arg call fills all three places at once, so a "%1" inside a file name is not taken
        // for a place to fill.
        lines << QStringLiteral("This %1 program was created with version %2 of file %3.")
                     .arg(title(), measurement.FileVersion, file)
              << QString()
              << QStringLiteral("%1 has detected version %2 of file %3.")
                     .arg(title(), detectedVersion, file);
    } else {
        lines << QStringLiteral("%1 was created for version %2 of %3.")
                     .arg(
                         QFileInfo(file).fileName().toUpper(), measurement.BriskletVersion, title())
              << QString()
              << QStringLiteral("This is version %1 of %2.")
                     .arg(TKzSession::Instance().GetVersionNumber(), title());
    }
    lines << QString() << title() + QStringLiteral(" cannot resolve this conflict.") << QString()
          << kzmsg::LoadMessage(57);
    return lines;
}

} // namespace

QStringList SensorLines(const TSensor &sensor, const QString &detectedVersion)
{
    return conflictLines(sensor, sensor.GetInstanceSuffix(), detectedVersion);
}

QStringList OutputLines(const TMeasurementBase &output, const QString &detectedVersion)
{
    return conflictLines(output, QString(), detectedVersion);
}

QStringList NoOpenLines(const QString &fileName, const QString &version)
{
    // The folders are dropped and the rest is in upper case: "work/site.abc" is shown as
    // "SITE.ABC".
    const QString name = QFileInfo(fileName).fileName().toUpper();
    return {QStringLiteral("%1 was created with version %2 of %3.").arg(name, version, title()),
        QString(),
        QStringLiteral("This computer has version %1 of %2 installed.")
            .arg(TKzSession::Instance().GetVersionNumber(), title()),
        QString(), QStringLiteral("Unable to open %1.").arg(name), QString(),
        kzmsg::LoadMessage(57)};
}

} // namespace VersionConflict
