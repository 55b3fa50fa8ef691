/*
 * Holds the file as a list of lines and an index of its sections, each a range of line numbers.
 * Reads bring both up to date through refresh, then find the section and the key by the index.
 * Writes do the same, change the lines in memory and end in save, which rewrites the whole file.
 * Inserting or removing lines makes the ranges stale, so the index is rebuilt before the next
 * lookup uses it.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/FileWrites.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Text after the first ']' is ignored, so "[Main] x" is the section Main. The name is left alone
// when the line is no header.
bool parseHeader(const QString &line, QString *name)
{
    const QString text = line.trimmed();
    if (!text.startsWith(u'['))
        return false;
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        return false;
    *name = text.mid(1, close - 1).trimmed();
    return true;
}

// Splits at the first '=', so "a=b=c" gives the key a and the value "b=c". A line with nothing
// before its '=' is no key.
bool parseKey(const QString &line, QString *key, QString *value = nullptr)
{
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#') || text.startsWith(u'['))
        return false;
    const qsizetype equals = text.indexOf(u'=');
    if (equals <= 0)
        return false;
    *key = text.left(equals).trimmed();
    if (value)
        *value = text.mid(equals + 1).trimmed();
    return !key->isEmpty();
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// When the line is parsed again, a ']' would end the section name early, an '=' would end the key
// early, and a line break would make two lines of one.
bool validName(const QString &section, const QString &key)
{
    return !section.trimmed().isEmpty() && !section.contains(u']') && !hasLineBreak(section)
        && !key.trimmed().isEmpty() && !key.contains(u'=') && !hasLineBreak(key);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : m_fileName(fileName)
{
}

// Loads the file again when its existence, size or modification time differs from the last load,
// or when m_loaded is false. Const readers come through here, which is why the cached state is
// mutable.
void TIniFile::refresh() const
{
    const QFileInfo info(m_fileName);
    const bool exists = info.exists();
    const qint64 size = exists ? info.size() : -1;
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    if (m_loaded && exists == m_existed && size == m_size && modified == m_modified)
        return;
    m_existed = exists;
    m_size = size;
    m_modified = modified;
    load();
}

void TIniFile::load() const
{
    m_lines.clear();
    m_lineEnd = QStringLiteral("\n");
    m_loaded = false;
    QFile file(m_fileName);
    if (m_existed && !file.open(QIODevice::ReadOnly)) {
        // m_loaded stays false: a file we could not read must not be overwritten by a write.
        index();
        return;
    }
    // A file that does not exist counts as loaded with no lines, so that the first write can
    // create it.
    m_loaded = true;
    const QByteArray bytes = m_existed ? file.readAll() : QByteArray();
    QString text = CodePage::toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // One CRLF anywhere makes save end every line with CRLF; the '\r' is taken off the lines below
    // so that parsing and saving need not deal with it.
    if (text.contains(QStringLiteral("\r\n")))
        m_lineEnd = QStringLiteral("\r\n");
    if (!text.isEmpty()) {
        m_lines = text.split(u'\n');
        // A final line break leaves an empty piece after the split. Kept, it would come back from
        // save as an extra blank line.
        if (text.endsWith(u'\n'))
            m_lines.removeLast();
        for (QString &line : m_lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
    }
    index();
}

// A section reaches to the end of the file until the next header closes it: with 5 lines and
// headers at 0 and 3, the ranges are 0 to 3 and 3 to 5, ends excluded. Lines before the first
// header belong to no section.
void TIniFile::index() const
{
    m_sections.clear();
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (!parseHeader(m_lines[i], &name))
            continue;
        if (!m_sections.isEmpty())
            m_sections.last().end = i;
        m_sections.append({name, i, int(m_lines.size())});
    }
}

// While m_deferring is set, save only marks m_deferred, so the rewrite comes after change returns,
// and not at all when nothing was changed.
bool TIniFile::update(const std::function<void()> &change)
{
    m_deferring = true;
    m_deferred = false;
    change();
    m_deferring = false;
    return !m_deferred || save();
}

bool TIniFile::save()
{
    if (m_deferring) {
        // The lines changed in memory only; the next write finds its place by a new index.
        index();
        m_deferred = true;
        return true;
    }
    QString text;
    for (const QString &line : std::as_const(m_lines))
        text += line + m_lineEnd;
    const QByteArray bytes = CodePage::fromUnicode(text);
    // Settings are written from the window's thread.
    const bool saved = FileWrites::Replace(m_fileName, bytes, FileWrites::Access::Private) == 0;
    // Whatever happened, the next access compares with the file again.
    m_loaded = false;
    // Loads what was just written and records its size and time. After a failure the load at the
    // next access drops the unsaved lines instead.
    if (saved)
        refresh();
    return saved;
}

// The pointer leads into m_sections, so it must not be used after index has rebuilt that list, as
// refresh and save can make it do.
const TIniFile::Section *TIniFile::findSection(const QString &section) const
{
    const QString name = section.trimmed();
    for (const Section &s : std::as_const(m_sections)) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

int TIniFile::findKey(const Section &section, const QString &key) const
{
    const QString name = key.trimmed();
    QString found;
    for (int i = section.header + 1; i < section.end; ++i) {
        if (parseKey(m_lines[i], &found) && sameName(found, name))
            return i;
    }
    return -1;
}

QString TIniFile::readString(
    const QString &section, const QString &key, const QString &defaultValue) const
{
    refresh();
    const Section *s = findSection(section);
    const int line = s ? findKey(*s, key) : -1;
    if (line < 0)
        return defaultValue;
    QString name, value;
    parseKey(m_lines[line], &name, &value);
    return value;
}

// "$1F" and "0x1F" both give 31, and "010" gives 10. A missing key reads as empty text, which does
// not convert, so it gives the default too.
int TIniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = readString(section, key);
    bool ok = false;
    int value = 0;
    // Base 10 unless marked: a leading zero does not make a number octal.
    if (text.startsWith(u'$'))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TIniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = readString(section, key);
    if (sameName(text, QStringLiteral("true")))
        return true;
    if (sameName(text, QStringLiteral("false")))
        return false;
    // The default passes through as 1 or 0, so it comes back unchanged when the text is no number.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (!validName(section, key) || hasLineBreak(value))
        return false;
    refresh();
    // Still false after refresh only when the file exists but could not be opened.
    if (!m_loaded)
        return false;
    const Section *s = findSection(section);
    if (!s) {
        m_lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
        m_lines << key.trimmed() + QLatin1Char('=') + value;
        return save();
    }
    const int line = findKey(*s, key);
    if (line >= 0) {
        QString &text = m_lines[line];
        // Keeps the line up to its '=', with its indent and the key's spelling: "  Size = 4" set
        // to 5 becomes "  Size =5".
        text = text.left(text.indexOf(u'=') + 1) + value;
        return save();
    }
    // A new key goes after the section's last key, before the comments and blanks that
    // separate it from the next section.
    int at = s->header + 1;
    QString found;
    for (int i = s->header + 1; i < s->end; ++i) {
        if (parseKey(m_lines[i], &found))
            at = i + 1;
    }
    m_lines.insert(at, key.trimmed() + QLatin1Char('=') + value);
    return save();
}

bool TIniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool TIniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::readSections() const
{
    refresh();
    QStringList names;
    for (const Section &s : std::as_const(m_sections)) {
        // A section whose name appears again in other letter case is listed once, as first
        // spelled.
        if (!names.contains(s.name, Qt::CaseInsensitive))
            names << s.name;
    }
    return names;
}

QStringList TIniFile::readSection(const QString &section) const
{
    QStringList keys;
    for (const auto &[key, value] : readSectionValues(section))
        keys << key;
    return keys;
}

QList<QPair<QString, QString>> TIniFile::readSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> values;
    QString key, value;
    for (const QString &line : readSectionLines(section)) {
        if (parseKey(line, &key, &value))
            values.append({key, value});
    }
    return values;
}

QStringList TIniFile::readSectionLines(const QString &section) const
{
    refresh();
    const Section *s = findSection(section);
    return s ? m_lines.mid(s->header + 1, s->end - s->header - 1) : QStringList();
}

bool TIniFile::sectionExists(const QString &section) const
{
    refresh();
    return findSection(section) != nullptr;
}

bool TIniFile::valueExists(const QString &section, const QString &key) const
{
    refresh();
    const Section *s = findSection(section);
    return s && findKey(*s, key) >= 0;
}

bool TIniFile::eraseSection(const QString &section)
{
    refresh();
    if (!m_loaded)
        return false;
    if (!findSection(section))
        return true;
    // Repeated sections of the name go as well; otherwise the second would take the place of the
    // first. Each pass needs a new lookup because the line numbers have moved.
    while (const Section *s = findSection(section)) {
        m_lines.remove(s->header, s->end - s->header);
        index();
    }
    return save();
}

bool TIniFile::deleteKey(const QString &section, const QString &key)
{
    refresh();
    if (!m_loaded)
        return false;
    const Section *s = findSection(section);
    if (!s || findKey(*s, key) < 0)
        return true;
    // Removes repeats of the key within this section too. The index call discards the entry s
    // points to, so s is found again; the header line stays, so that lookup succeeds.
    for (int line = findKey(*s, key); line >= 0; line = findKey(*s, key)) {
        m_lines.removeAt(line);
        index();
        s = findSection(section);
    }
    return save();
}
