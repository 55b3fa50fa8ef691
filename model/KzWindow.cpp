/*
 * Provides the version-conflict box a window shows unless it overrides the method.
 */
#include "model/KzWindow.h"

#include "model/Kzmisc.h"
#include "model/Measurement.h"
#include "platform/MessageBox.h"

void TKzWindow::ShowVersionConflict(
    const TMeasurementBase &measurement, const QString &detectedVersion)
{
    // One arg call fills the four places in a single pass, so a "%3" inside a name stays text.
    MessageBox(QStringLiteral("Name:  %1\r\nFile Name:  %2\r\n\r\nThe file's version %3 differs "
                              "from the version %4 the program was made with.")
                   .arg(measurement.LeafName(), Kzmisc::DataFilePath(measurement.FileName),
                       detectedVersion, measurement.FileVersion),
        QStringLiteral("Error--Version Conflict"), TMessageBox::MB_OK);
}
