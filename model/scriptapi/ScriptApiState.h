#pragma once
// What the script routines and the runner share about the run under way: its status and
// messages, and the file and measurement that run.
#include <QString>

struct TScriptApiState
{
    // 0 success; -1 no effect but no error; any other value a failure the runner reports.
    int Status = 0;
    QString Message;
    // Shown instead of Message after a failed run.
    QString OverrideMessage;
    // The full path of the running definition file, and the running measurement's names.
    QString CurrentFile;
    QString CurrentLeafName;
    QString CurrentShortName;

    bool Failed() const { return Status != 0 && Status != -1; }
    void SetMessage(const QString &text) { Message = text.left(255); }
};
