/*
 * Reads a program whole, drops what strip takes out and writes the rest, each line ended by CR LF,
 * to a second file beside it. stripFile drives the work: the lines go from the file through strip
 * to the copy, and the same two lists give the sizes that reduction can turn into a percentage.
 * The original is only read. Results stay in the object's fields, and the sizes count only after
 * stripFile has returned true.
 */
#include "tools/download/ProgramStripper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray &line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && isBlank(line[first]))
        ++first;
    while (last > first && isBlank(line[last - 1]))
        --last;
    return line.mid(first, last - first);
}

// The line up to its first apostrophe outside a double-quoted string.
QByteArray withoutRemark(const QByteArray &line)
{
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A doubled quote inside a string flips the state twice and so leaves it in the string.
        if (line[i] == '"')
            inString = !inString;
        else if (line[i] == '\'' && !inString)
            return line.left(i);
    }
    return line;
}

} // namespace

QList<QByteArray> TProgramStripper::strip(const QList<QByteArray> &lines)
{
    QList<QByteArray> kept;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        // Trimming comes first, so a line that holds only an indented remark starts with its
        // apostrophe, comes out empty and is dropped.
        const QByteArray statement = withoutRemark(trimmed(line));
        if (!statement.isEmpty())
            kept.append(statement);
    }
    return kept;
}

qint64 TProgramStripper::textSize(const QList<QByteArray> &lines)
{
    qint64 size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    return size;
}

QString TProgramStripper::strippedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return info.dir().filePath(stem + QStringLiteral("_str") + extension);
}

double TProgramStripper::reduction(qint64 before, qint64 after)
{
    if (before <= 0)
        return 0;
    // With 3000 bytes before and 2000 after, the ratio times 10000 is rounded to 6667, which gives
    // 66.67 and a reduction of 33.33.
    return 100 - std::nearbyint(double(after) / double(before) * 10000) / 100;
}

bool TProgramStripper::stripFile(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Failed to open the file \"%1\": %2").arg(path, in.errorString());
        return false;
    }
    if (in.size() > MaxProgramSize) {
        error = QStringLiteral("The file \"%1\" is too large for a program.").arg(path);
        return false;
    }
    QList<QByteArray> lines;
    while (!in.atEnd()) {
        QByteArray line = in.readLine(MaxProgramSize);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    // Checked before any writing, so a program read only in part gives no copy.
    if (in.error() != QFile::NoError) {
        error = QStringLiteral("Failed to read the file \"%1\": %2").arg(path, in.errorString());
        return false;
    }
    const QList<QByteArray> kept = strip(lines);
    strippedFile = strippedPath(path);
    QSaveFile out(strippedFile);
    bool written = out.open(QIODevice::WriteOnly);
    for (const QByteArray &line : kept)
        written = written && out.write(line + "\r\n") == line.size() + 2;
    if (written && CommitHook)
        CommitHook();
    // QSaveFile puts the copy in place only at commit; after a failed write none is made, and a
    // file already under that name stays as it was.
    if (!written || !out.commit()) {
        error = QStringLiteral("Failed to write the file \"%1\": %2")
                    .arg(strippedFile, out.errorString());
        return false;
    }
    sizeBefore = textSize(lines);
    sizeAfter = textSize(kept);
    return true;
}
