#pragma once
// Merges the table-format data files that the server wrote for a table-based logger, in time
// order, into array-format lines appended to (or replacing) one output file, then deletes them.
//
// A merge runs either on the calling thread (mergeFiles, for callers that are not a user
// interface) or on a thread of its own (startMerge), whose events then arrive on this object's
// thread. Either way nothing is thrown: the outcome is the result or the events.
//   OnProgress: the share of the input bytes read so far (0 to 1).
//   OnError: lastError holds the text. A file's first line that is no record, which the merge
//     leaves out, and a file that cannot be read on are reported so while the merge goes on
//     ("<why>: Error reading <file>"); a merge that fails reports so once at its end ("...: Error
//     reading <file>", "...: Error opening <output>", "...: Error writing <output>") and leaves
//     the output file as it was.
//   OnComplete: the merge succeeded.
// One merge at a time; the file list and the files' options may change while one runs without
// affecting it.
#include "client/datafile/DataFile.h"
#include "messaging/proxies/VmrEvent.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TTableMerge;

class TTableFileToArrayFile : public QObject
{
    Q_OBJECT
public:
    explicit TTableFileToArrayFile(QObject *owner = nullptr);
    // Stops a merge that is running; its output file stays as it was.
    ~TTableFileToArrayFile() override;

    // The new file, inserted at position when that is below the number of files, else appended.
    TDataFile *addDataFile(const QString &fileName, int position);
    void clearDataFiles();
    int count() const { return int(fileList.size()); }
    TDataFile *dataFile(int index) const { return fileList.at(size_t(index)).get(); }

    // The merge on the calling thread, with the events fired there; true on success. False, with
    // nothing done, while another merge runs.
    bool mergeFiles(const QString &outputName, bool append);
    // The merge on a thread of its own; false, with nothing done, while another merge runs.
    bool startMerge(const QString &outputName, bool append);
    bool isMerging() const { return m_worker.joinable() || m_mergingHere; }

    // Deletes every listed file from the disc except those in which the last merge met a line it
    // could not read; failures are ignored.
    void deleteFiles();

    QString lastError;
    TVmrEvent<QObject *, float> OnProgress;
    TVmrEvent<QObject *> OnComplete;
    TVmrEvent<QObject *> OnError;

private:
    using TFiles = std::vector<std::shared_ptr<TDataFile>>;

    // A merge of the listed files as they are now; its handlers run where it runs.
    TTableMerge prepare(const std::function<void(float)> &progress,
        const std::function<void(const std::shared_ptr<TDataFile> &, const QString &)> &badLine);
    void reportBadLine(const std::shared_ptr<TDataFile> &file, const QString &text);
    void finish(bool done, const QString &error);

    TFiles fileList;
    std::thread m_worker;
    std::atomic<bool> m_cancel {false};
    bool m_mergingHere = false;
};
