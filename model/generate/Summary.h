#pragma once
// The plain-text summary beside a generated program (".DEF"): when it was made, the sensors'
// documentation, the wiring to the datalogger and to each attached device, the measurement
// labels with their input locations, the star-4 entries and the flags.
#include "model/generate/ProgramGenerator.h"

#include <vector>

class TAttribute;
class TDevice;
class TSensor;

class TSummary
{
public:
    // Writes the summary of the program file: 0, or -1 after showing the file error. A failed
    // write leaves any earlier summary as it was.
    int WriteFile(const QString &programFile);

private:
    void WriteDocumentation();
    void WriteSensorWiring(const TSensor &sensor, const TDevice &device);
    void WriteSpecialConnections(const TSensor &sensor);
    void WriteMuxTests();
    void WriteMeasurementLabels();
    void WriteExpressionLabels();
    void WriteStar4Entries();
    void WriteFlags();
    void WriteAdvancedOutputFlags();
    void WriteItem(const QString &text);
    // The section's heading lines before its first entry.
    void StartSection(const QStringList &heading);

    TProgramText m_text;
    bool SectionStarted = false;
    std::vector<const TSensor *> m_sensors;
};
