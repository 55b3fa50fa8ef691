#pragma once
// One table-format data file in a converter's list: its name, the options that shape its array
// lines, and whether the last merge met a line of it that it could not read.
#include "messaging/proxies/CustomCSVOptions.h"

#include <QString>

class TDataFile
{
public:
    explicit TDataFile(const QString &fileName)
        : m_fileName(fileName)
    {
    }

    QString filename() const { return m_fileName; }
    // Such a file holds lines that are in no output, so deleting the merged files keeps it.
    bool damaged() const { return m_damaged; }
    void setDamaged(bool damaged) { m_damaged = damaged; }

    // Set by the caller after adding the file.
    TCustomCSVOptions CSVOptions;

private:
    QString m_fileName;
    bool m_damaged = false;
};
