#pragma once
// What the results page prints, as one job: the results box, the summary file, and the wiring
// diagram and wiring text of the datalogger and of each attached device, each part from a new
// page, so that a job printed to a file keeps every part.
#include <QString>

class QPainter;
class QTextDocument;
class TASPrinter;
class TDatalogger;
class TLabelTextBox;

struct TPrintParts
{
    // The program file's path, for the titles.
    QString programPath;
    const TLabelTextBox *results = nullptr;
    // The summary this generation wrote; without one the summary is skipped.
    QString summaryFile;
    TDatalogger *datalogger = nullptr;
    QString fontName;
    QString programFileName;
};

// Prints the choices (TDiagramSelection's flags) on the printer as one document; false when the
// printer could not be started.
bool PrintSelection(int choices, const TPrintParts &parts, TASPrinter &printer);
