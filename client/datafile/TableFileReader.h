#pragma once
// One table-format data file as a merge reads it: four header lines (file information, field
// names, units, and the processing of each column, where "TMx" and "TMn" mark columns that hold
// time stamps), then one record per line: a quoted time stamp, the record number and the values,
// all split at every comma. Writes its current record as one array-format line shaped by its
// output options.
#include "client/datafile/LineReader.h"
#include "client/datafile/TableTimeStamp.h"
#include "messaging/proxies/CustomCSVOptions.h"

#include <string>
#include <vector>

class TTableFileReader
{
public:
    // BadLine: the line is no record and is passed over, the next read goes on after it. Error:
    // the file cannot be read on.
    enum class TRead { Record, End, BadLine, Error };

    TTableFileReader(const QString &fileName, const TCustomCSVOptions &options);

    // Opens the file and reads its header; a file that ends within its header has no records.
    // False with errorString() set when the file cannot be opened or read.
    bool open();
    // Reads the next record. BadLine, with errorString() set, when the line is no record (its
    // time stamp, or an embedded one that is to be converted, cannot be read); Error, with
    // errorString() set, when the file cannot be read on. Either way the current record is gone.
    TRead readRecord();
    const TTableTimeStamp &stamp() const { return m_stamp; }
    // Appends the current record as one array-format line with its CR LF.
    void writeRecord(std::string &out) const;

    qint64 size() const { return m_reader.size(); }
    qint64 consumed() const { return m_reader.consumed(); }
    QString errorString() const { return m_error; }

private:
    TRead failed(TRead read, const QString &error);
    TRead notATimeStamp(std::string_view text);
    bool convertsEmbedded() const { return !m_options.embedded_as_string; }

    TLineReader m_reader;
    const TCustomCSVOptions m_options;
    // Per value column (the third column of the file on): whether it holds a time stamp.
    std::vector<bool> m_embedded;
    bool m_anyEmbedded = false;
    TTableTimeStamp m_stamp;
    // The current record from its third column on, inside the line reader's buffer.
    std::string_view m_values;
    // The current record's embedded time stamps, in column order.
    std::vector<TTableTimeStamp> m_embeddedStamps;
    QString m_error;
};
