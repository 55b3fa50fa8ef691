#pragma once
// The code generators of the datalogger families. Every sensor, attached device and output table
// contributes its program lines by running its script's "GenerateDLDCode" (and a device's
// "CleanUp"); the generators run them in the program's order, then turn the collected lines into
// the program file. Each step returns 0, the number of a message to show, or -1 when the failure
// was shown already.
#include <QBuffer>
#include <QHash>
#include <QString>

class TDevice;
class TMeasurementBase;
class TMultiplexer;
class TSensor;

// What a generator writes before it is stored: the lines in the generated files' code page, each
// ended by CR LF. The program's own writers (memory allocation, settings) write into it as a file.
class TProgramText
{
public:
    TProgramText();
    void Line(const QString &text = QString());
    // The lines so far.
    QByteArray Bytes() const { return m_buffer.data(); }
    QIODevice &Device() { return m_buffer; }

private:
    QBuffer m_buffer;
};

// The definition files one generation looks at: each is found and its version read once, however
// many sensors and outputs use it. A generator serves one generation, so a file edited on disk
// between two generations is read afresh by the next one.
class TDefinitionFileCache
{
public:
    struct TFile
    {
        QString path;
        bool exists = false;
        // What the file states; read only for a file that exists.
        QString version;
    };
    // The file of that name as the generation saw it first.
    const TFile &Find(const QString &fileName);

private:
    QHash<QString, TFile> m_files;
};

class TProgramGenerator
{
public:
    explicit TProgramGenerator(const QString &fileName);
    virtual ~TProgramGenerator();
    TProgramGenerator(const TProgramGenerator &) = delete;
    TProgramGenerator &operator=(const TProgramGenerator &) = delete;

    // Called once; the caller frees the generator afterwards.
    virtual int Generate() = 0;

    QString FileName;
    double FinalStorageEstimate = 0;

    // Appends the text to the instruction list without blanks and control characters, and
    // clears it.
    static void AddInstruction(QString &text);
    // The Pelmic header for the program file of that name, with the scripts' header lines.
    static void WriteHeader(const QString &programFile, TProgramText &text);
    // The instruction list as numbered blocks.
    static void WriteInstructions(TProgramText &text);
    // The lines of the ".VS1" file of the program's name, when there is one: 0, or -1 after
    // showing the read error.
    int CopyVS1File(TProgramText &text) const;

    int GenerateSensorsCode();
    int GenerateSensorCode(TSensor &sensor, TDevice &device);
    int GenerateDeviceCode(TMultiplexer &device);
    // Mode 0: user calculations and control entries; 1: user calculations only.
    int GenerateCalculations(int mode);
    // Each expression of the entry, its lines ending in "_" joined to the next, as Pelmic math,
    // or for Tarbasic dataloggers as a line of the main program.
    int GenerateUserCalculation(TSensor &entry);
    int GenerateTablesCode();
    int GenerateTableCode(int table);
    // "CleanUp" of the default output-table entry; -1 without one.
    int CleanUpDefaultTable();

protected:
    // Lists a missing definition file for the results page; true when it is missing.
    bool FileIsMissing(const TMeasurementBase &measurement);
    // Shows a definition file whose version is not the one the program recorded as a conflict;
    // true then.
    bool VersionConflicts(const TMeasurementBase &measurement);
    // FileName with the datalogger's program extension.
    QString ProgramFileName() const;
    // Clears what every Pelmic run starts without: instruction list, star-4 slots, intermediate
    // storage; the datalogger becomes the scripts' device.
    static void StartPelmicRun();
    // Sensors, calculations and output tables, each only while the one before succeeded.
    int GeneratePelmicCode();
    // Stores the text as the file, replacing it only once complete: 0, or -1 after showing the
    // error.
    static int StoreFile(const QString &path, const QByteArray &bytes);
    // The scan rate in fixed notation with 4 decimals, at least 6 characters wide.
    static QString ScanRateText();

private:
    TDefinitionFileCache m_definitionFiles;
};
