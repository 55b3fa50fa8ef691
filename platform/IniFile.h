#pragma once
// INI files as the programs' settings and definition files use them.
//
// Sections and keys are looked up without regard to letter case; the first section and the first
// key of a name win. Every write goes straight to the file (atomically: a new file takes its
// name, without waiting for the disc, as the Windows profile API does not), and every access
// first re-reads the file when it changed on disk, so two TIniFile objects, or two processes, on
// one file see each other's changes as they would with the Windows profile API.
// A rewrite keeps the order of sections and keys and leaves every line it does not change alone:
// comments (';' or '#'), blank lines, lines before the first section and malformed lines.
//
// Writes return false, and change nothing, for a section name that is empty or holds ']' or a
// line break, a key that is empty or holds '=' or a line break, a value with a line break, or
// when the file cannot be saved.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TIniFile
{
public:
    // Files are read and written in the system's code page (platform/CodePage.h), so that what
    // an older build wrote in Windows-1252 still reads right.
    explicit TIniFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    // Values are read with surrounding blanks removed.
    QString readString(
        const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    // An integer (non-zero is true) or "true"/"false"; anything else gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;

    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    // Written as "1" or "0".
    bool writeBool(const QString &section, const QString &key, bool value);

    // The writes that change() makes reach the file together, in one rewrite when it returns,
    // instead of one rewrite each. False when that rewrite failed.
    bool update(const std::function<void()> &change);

    QStringList readSections() const;
    // Key names of the section, in file order.
    QStringList readSection(const QString &section) const;
    // Key names with their values, in file order.
    QList<QPair<QString, QString>> readSectionValues(const QString &section) const;
    // Every line of the section as written, its header excluded: for sections that hold text
    // (scripts) rather than keys.
    QStringList readSectionLines(const QString &section) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Both are true when the section or key is gone afterwards (also when it never existed).
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

private:
    struct Section
    {
        QString name;
        int header; // line of "[name]"
        int end; // one past the section's last line
    };

    void refresh() const;
    void load() const;
    void index() const;
    bool save();
    const Section *findSection(const QString &section) const;
    int findKey(const Section &section, const QString &key) const;

    QString m_fileName;
    mutable QStringList m_lines;
    mutable QList<Section> m_sections;
    mutable QString m_lineEnd;
    mutable bool m_loaded = false;
    mutable bool m_existed = false;
    mutable qint64 m_size = -1;
    mutable QDateTime m_modified;
    bool m_deferring = false;
    bool m_deferred = false;
};
