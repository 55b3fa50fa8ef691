#pragma once
// The Tarbasic part of a program: the data intervals and data tables that output-table scripts
// declare, the text lists the program file is assembled from, and the alias lines with their
// look-ups.
#include "model/program/Properties.h"

#include <QDomElement>
#include <QStringList>

#include <memory>
#include <vector>

class TProgramGenerator;

class TTarbasicDataTable
{
public:
    TTarbasicDataTable() = default;
    TTarbasicDataTable(const QString &name, int size, int trigger);
    static const TPropertyTable &Properties();

    QString TableName;
    int TableTrigger = 0;
    int TableSize = 0;

    QString GetTriggerText() const { return QString::number(TableTrigger); }
};

class TTarbasicDataInterval
{
public:
    TTarbasicDataInterval() = default;
    TTarbasicDataInterval(int timeToInt, int interval, const QString &units, int lapses);
    static const TPropertyTable &Properties();

    int TimeToInt = 0;
    int Interval = 0;
    QString Units;
    int Lapses = 0;

    QString GetIntervalText() const { return QString::number(Interval); }
    QString GetLapsesText() const { return QString::number(Lapses); }
};

class TTarbasicProgram
{
public:
    static const TPropertyTable &Properties();

    std::vector<std::unique_ptr<TTarbasicDataInterval>> DataIntervals;
    std::vector<std::unique_ptr<TTarbasicDataTable>> DataTables;
    QStringList MeasurementInstructions;
    QStringList MeasurementLabels;
    QStringList OutputInstructions;
    QStringList TableCalls;
    QStringList TableSectionStrings;
    QStringList TablePltToMain;
    QStringList TablePltToMainBeforeScan;
    // "Alias array(index)=alias,units" lines, after one empty line when there are any.
    QStringList AliasLines;
    QStringList UnitsLines;
    bool CheckOnly = false;

    QString FileName() const { return m_fileName; }
    // Keeps a ".TMP" name; any other takes the datalogger's program extension.
    void SetFileName(const QString &fileName);

    // Empties what a generation builds; the alias and units lines stay.
    void Clear();
    // The data tables' code from the output scripts, with their table calls: 0 or the first
    // failing step's result. Nothing while only checking.
    int BuildTableSections(TProgramGenerator &generator);
    // The main program: the sensors' and calculations' lines inside the scan, then the table
    // calls. 0 or the first failing step's result; the frame of the program is built either way.
    int BuildMainProgram(TProgramGenerator &generator);
    // The declarations of the input locations the open program's variables and arrays use, and
    // the units lines; an enabled attribute declares its location, a disabled one does not.
    void BuildDeclarations();
    // The program from the built lists into FileName: 0, or -1 after showing a file error.
    int WriteFile() const;
    // Which user calculation, counted from 0 in the order generated, the program file's line
    // (from 1) holds; -1 for any other line.
    int CalculationAt(int line) const;

    // The datalogger or an attached device stores an output of the table.
    static bool TableHasOutputs(int table);

    // Runs the datalogger's precompiler on the program file and waits for it with the windows
    // live but deaf to the user; past the session's time limit the user may stop it, which
    // counts as not compiled (exit code -1, as for a crash). 0 with its exit code; -1 not
    // started, -2 not found (path is the one tried), -3 no precompiler named, -4 a command line
    // over 512 characters.
    int RunPrecompiler(QString &path, int maxLength, int &exitCode) const;
    // -1 with the text after the colon of the result file's first "line N:" line, and N in the
    // line when asked for, or with message 107 when there is no result file (the line 0); else 0
    // and the message and the line are left alone.
    int ReadCompileResult(QString &message, int maxLength, int *line = nullptr) const;

    // From the enabled aliases of every array of every sensor of the open program.
    void UpdateAliases();
    // Look-ups over the alias lines, without case. An element is written "array(index)".
    QString ElementOfAlias(const QString &alias) const;
    QString AliasOfElement(const QString &element) const;
    // The array behind an alias, else the name itself.
    QString ArrayNameOf(const QString &name) const;
    QString DeclaredNameOf(const QString &element) const;
    int CountAliasName(const QString &name) const;

    // Adds the "tarbasicprogram" element.
    void SaveToXml(QDomElement &parent) const;
    // False when the interval or table group is missing.
    bool LoadFromXml(const QDomElement &element);

private:
    // The lines WriteFile writes, and the number (from 1) of each user calculation's line.
    QStringList ProgramLines(std::vector<int> *calculations = nullptr) const;

    QString m_fileName;
};
