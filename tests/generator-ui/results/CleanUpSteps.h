#pragma once
// The results page's clean-up after a send as the station answered it: each answer in order, with
// the file it was about ("stop", "unmark" or "delete" and the file's name).
#include "client/files/FileManager.h"
#include "generator-ui/results/DLDForm.h"

#include <QStringList>

inline void recordCleanUp(TDLDForm &page, QStringList &steps)
{
    TFileManager &files = *page.FileManager;
    const auto current = [&page] { return page.FilesToRemove().value(0); };
    const auto stopped = files.OnProgramStopped;
    files.OnProgramStopped = [&steps, current, stopped](QObject *sender, int code) {
        steps << "stop " + current();
        stopped(sender, code);
    };
    const auto changed = files.OnAttributesChanged;
    files.OnAttributesChanged = [&steps, current, changed](QObject *sender, const QString &station,
                                    const QString &file, int code) {
        steps << "unmark " + current();
        changed(sender, station, file, code);
    };
    const auto deleted = files.OnFileDeleted;
    files.OnFileDeleted = [&steps, current, deleted](QObject *sender, const QString &station,
                              const QString &file, int code) {
        steps << "delete " + current();
        deleted(sender, station, file, code);
    };
}
