/*
 * Keeps a single recording for the process: the first call to either function opens the output
 * file, and whether that file is open decides if anything is recorded. The duplicate check and the
 * write happen under one mutex, so lookups from several threads neither repeat a pair nor mix
 * their lines.
 */
#include "controls/StringLookupRecorder.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <mutex>
#include <unistd.h>

namespace {

struct Recording
{
    std::mutex lock;
    QFile file;
    QSet<QString> seen;

    Recording()
    {
        const QString folder = qEnvironmentVariable(StringLookupRecorder::folderVariable);
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        // One file per process: parallel test runs and the programs they start never share one.
        file.setFileName(QDir(folder).filePath(QStringLiteral("%1.lookups").arg(getpid())));
        if (!file.open(QIODevice::Append | QIODevice::Text))
            qWarning("Cannot record the string lookups in %s", qPrintable(file.fileName()));
    }
};

Recording &recording()
{
    static Recording theRecording;
    return theRecording;
}

} // namespace

bool StringLookupRecorder::enabled()
{
    return recording().file.isOpen();
}

void StringLookupRecorder::record(const QString &group, const QString &key, const QString &shown)
{
    Recording &to = recording();
    if (!to.file.isOpen())
        return;
    const QString name = group + QLatin1Char('\t') + key;
    const std::lock_guard guard(to.lock);
    // Case is ignored here: after "main" and "ok", the pair "Main" and "OK" counts as seen, and
    // the first spelling is the one in the file.
    if (to.seen.contains(name.toLower()))
        return;
    to.seen.insert(name.toLower());
    QString text = shown;
    // Backslashes go first. Done later, this would double the ones the other replacements add.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"));
    // Written at once: a program a test kills has still recorded what it looked up.
    to.file.write((name + QLatin1Char('\t') + text + QLatin1Char('\n')).toUtf8());
    to.file.flush();
}
