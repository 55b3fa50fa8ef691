#pragma once
// The rule that a program runs once per name: the first start owns the shared block of that name
// and, once its main window exists, publishes in it the ids through which its windows are reached
// (LocalWindowChannel). A later start finds the block, has the first instance restore and raise
// its window, and ends without a window of its own. The block dies with its owner, however the
// owner ends, so a start after a crash runs normally.
#include "platform/SharedBlock.h"

#include <QString>

class TSingleInstance
{
public:
    static constexpr qsizetype BlockSize = 8;

    explicit TSingleInstance(const QString &blockName);

    // True when this process is the first instance; the block is then its own.
    bool claim();
    // Second start: restores the first instance's application window when minimised and brings
    // its main window to the front. False when the first instance has no window yet or does not
    // answer.
    bool activateFirstInstance() const;
    // Bytes 0-3 the application window's id, bytes 4-7 the main window's.
    void publish(quint32 applicationWindow, quint32 mainWindow);
    quint32 applicationWindow() const { return word(0); }
    quint32 mainWindow() const { return word(1); }

private:
    quint32 word(int index) const;

    QString FName;
    SharedBlock block;
};
