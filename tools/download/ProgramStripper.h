#pragma once
// Makes a smaller copy of a datalogger program before it is sent: empty lines, blanks and tabs
// around each line, and remarks (from an apostrophe outside a double-quoted string to the end of
// the line) go. The copy lies beside the program, named with "_str" before the extension.
#include "messaging/wire/WholeFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TProgramStripper
{
public:
    // Nothing larger than the server takes is read whole.
    static constexpr qint64 MaxProgramSize = WholeFile::MaxSize;

    // The lines of a program without the parts a logger does not need.
    static QList<QByteArray> strip(const QList<QByteArray> &lines);
    // Size of the lines as a text with each line ended by CR LF.
    static qint64 textSize(const QList<QByteArray> &lines);
    // "prog.q60" gives "prog_str.q60" in the same folder.
    static QString strippedPath(const QString &path);
    // The reduction in percent as the message shows it: two decimals at most, a half rounded to
    // the even hundredth; 0 for an empty program.
    static double reduction(qint64 before, qint64 after);

    // Writes the stripped copy of the program; false with error set when the program cannot be
    // read or the copy cannot be written, and then nothing is left half written.
    // It waits for the disk to take the copy: run it off the window's thread.
    bool stripFile(const QString &path);
    // Tests hold the copy here as a slow disk would: called on the thread that strips, with the
    // copy written but not yet in place. Set only while no strip runs.
    static inline std::function<void()> CommitHook;

    QString strippedFile;
    qint64 sizeBefore = 0;
    qint64 sizeAfter = 0;
    QString error;
};
