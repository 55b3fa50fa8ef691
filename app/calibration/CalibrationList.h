#pragma once
// The calibrations of a program, read from its calibration file, and the lookups the calibration
// wizard makes over them. The list keeps file order; the first calibration with a given unique
// name wins.
//
// The file: lines end with CR LF; every entry of a line is enclosed in double quotes and entries
// are separated by commas. The header's fifth entry (its second when it has fewer than five) says
// how many calibration lines follow; reading stops at the end of the data whatever it says.
#include "app/calibration/Calibration.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class TCalibrationList
{
public:
    // Larger calibration files are refused: a program's list of calibrations is a few kilobytes.
    static constexpr qsizetype MaxFileSize = 1024 * 1024;

    // Replaces the list with the calibrations of the file. False, leaving the list empty, for a
    // file larger than MaxFileSize.
    bool Read(const QByteArray &file);
    void ClearCalibrations()
    {
        items.clear();
        keys.clear();
    }

    qsizetype Count() const { return qsizetype(items.size()); }
    TCalibration *Item(qsizetype index) const { return items[size_t(index)].get(); }

    // The first calibration whose field name or unique name equals the name exactly.
    TCalibration *GetCalibration(const QString &name) const;
    // The fields of the other calibrations driven by the same mode variable that the datalogger's
    // table holds (publicFields), each once, leaving out other names of the calibration's own
    // field.
    QStringList GetModeFields(const TCalibration &cal, const QStringList &publicFields) const;
    // The field names the calibration is known under besides its own.
    QStringList GetAliasedFields(const TCalibration &cal) const;
    // The mode-sharing fields; for more than one repetition related gets the aliased fields less
    // the calibration's own.
    QStringList GetSharedFields(
        const TCalibration &cal, QStringList &related, const QStringList &publicFields) const;

    // The "(...)" part of a field name, or empty.
    static QString GetArrayIndex(const QString &name);
    // The entries of one line.
    static QStringList Entries(const QString &line);

private:
    void add(std::unique_ptr<TCalibration> cal);

    std::vector<std::unique_ptr<TCalibration>> items;
    QSet<QString> keys;
};
