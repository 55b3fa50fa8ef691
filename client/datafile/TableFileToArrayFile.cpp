/*
 * Keeps the list of input files and runs one merge at a time over a snapshot of it, on the calling
 * thread or on a worker. Both ways build the merge in prepare() and end in finish(). The worker
 * only queues its callbacks to this object, so lastError, the damage marks and the events are
 * handled on the object's thread. deleteFiles() depends on those marks, so it belongs after the
 * merge has reported its end.
 */
#include "client/datafile/TableFileToArrayFile.h"
#include "client/datafile/TableMerge.h"

#include <QFile>
#include <system_error>

TTableFileToArrayFile::TTableFileToArrayFile(QObject *owner)
    : QObject(owner)
{
}

TTableFileToArrayFile::~TTableFileToArrayFile()
{
    // The worker uses this object, and destroying a joinable std::thread ends the program, so the
    // merge is told to stop and waited for.
    if (m_worker.joinable()) {
        m_cancel = true;
        m_worker.join();
    }
}

TDataFile *TTableFileToArrayFile::addDataFile(const QString &fileName, int position)
{
    auto file = std::make_shared<TDataFile>(fileName);
    const auto at
        = position >= 0 && position < count() ? fileList.begin() + position : fileList.end();
    // The list holds shared pointers, so the returned address stays valid when later insertions
    // move the list's elements.
    return fileList.insert(at, std::move(file))->get();
}

void TTableFileToArrayFile::clearDataFiles()
{
    fileList.clear();
}

TTableMerge TTableFileToArrayFile::prepare(const std::function<void(float)> &progress,
    const std::function<void(const std::shared_ptr<TDataFile> &, const QString &)> &badLine)
{
    std::vector<TMergeInput> inputs;
    for (const auto &file : fileList) {
        file->setDamaged(false);
        inputs.push_back({file->filename(), file->CSVOptions});
    }
    // The handler keeps its own copy of the list, so an input's index still finds its file after
    // the list has been changed or cleared.
    return TTableMerge(std::move(inputs),
        {progress, [files = fileList, badLine](size_t input, const QString &text) {
             badLine(files[input], text);
         }});
}

void TTableFileToArrayFile::reportBadLine(
    const std::shared_ptr<TDataFile> &file, const QString &text)
{
    file->setDamaged(true);
    lastError = text;
    OnError(this);
}

void TTableFileToArrayFile::finish(bool done, const QString &error)
{
    if (done) {
        OnComplete(this);
        return;
    }
    lastError = error;
    OnError(this);
}

bool TTableFileToArrayFile::mergeFiles(const QString &outputName, bool append)
{
    if (isMerging())
        return false;
    // Makes isMerging() true while handlers run, so one that tries to start another merge is
    // refused. It is cleared before finish(), whose handlers may start the next merge.
    m_mergingHere = true;
    TTableMerge merge = prepare([this](float fraction) { OnProgress(this, fraction); },
        [this](const std::shared_ptr<TDataFile> &file, const QString &text) {
            reportBadLine(file, text);
        });
    const bool done = merge.run(outputName, append);
    m_mergingHere = false;
    finish(done, merge.errorString());
    return done;
}

bool TTableFileToArrayFile::startMerge(const QString &outputName, bool append)
{
    if (isMerging())
        return false;
    // Each event is queued to this object, so it is dropped if the object goes first.
    TTableMerge merge = prepare(
        [this](float fraction) {
            QMetaObject::invokeMethod(
                this, [this, fraction] { OnProgress(this, fraction); }, Qt::QueuedConnection);
        },
        [this](const std::shared_ptr<TDataFile> &file, const QString &text) {
            QMetaObject::invokeMethod(
                this, [this, file, text] { reportBadLine(file, text); }, Qt::QueuedConnection);
        });
    m_cancel = false;
    try {
        m_worker = std::thread([this, merge = std::move(merge), outputName, append]() mutable {
            const bool done = merge.run(outputName, append, &m_cancel);
            // Queued last, this arrives after the merge's other events. Until it runs the thread
            // stays joinable and isMerging() true; the join comes before finish() so that a
            // handler can start a new merge.
            QMetaObject::invokeMethod(
                this,
                [this, done, error = merge.errorString()] {
                    m_worker.join();
                    finish(done, error);
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error &e) {
        finish(false, QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void TTableFileToArrayFile::deleteFiles()
{
    for (const auto &file : fileList) {
        if (!file->damaged())
            QFile::remove(file->filename());
    }
}
