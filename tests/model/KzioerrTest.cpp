/*
 * Checks the path from a system error to the user: IOErrorCodeOf turns an errno value into an
 * old-style code, IOErrorText words that code, and ShowIOError puts the words in a window message.
 */
#include "model/Kzioerr.h"
#include "tests/model/SessionFixture.h"

#include <cerrno>

TEST(Kzioerr, TextOfEachCode)
{
    // The text for 2 has a colon and a blank of its own, hence two blanks before the bracket.
    // Codes outside the known ones, such as 1 and 107, share one general text that still shows the
    // number.
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {2, "File not found:  (Error:  2)"},
        {3, "Path not found (Error:  3)"},
        {4, "Too many open files (Error:  4)"},
        {5, "File access denied (Error:  5)"},
        {100, "Error reading file (Error:  100)"},
        {101, "Error writing file (Error:  101)"},
        {102, "File not assigned (Error:  102)"},
        {103, "File not open (Error:  103)"},
        {104, "File not open for input (Error:  104)"},
        {105, "File not open for output (Error:  105)"},
        {106, "Invalid numeric format read from file (Error:  106)"},
        {1, "Unknown file I/O error (Error:  1)"},
        {107, "Unknown file I/O error (Error:  107)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kzioerr::IOErrorText(c.code), QString::fromLatin1(c.text)) << c.code;
}

TEST(Kzioerr, SystemErrorsBecomeTheOldCodes)
{
    // The writing flag matters only for errors without a code of their own: EIO gives 100 on
    // reading and 101 on writing, while EACCES, EPERM and EROFS give 5.
    const struct
    {
        int systemError;
        bool writing;
        int code;
    } cases[] = {
        {0, false, 0},
        {ENOENT, false, 2},
        {ENOTDIR, false, 3},
        {ENAMETOOLONG, true, 3},
        {EMFILE, false, 4},
        {ENFILE, true, 4},
        {EACCES, false, 5},
        {EPERM, true, 5},
        {EROFS, true, 5},
        {EISDIR, false, 5},
        {EBADF, false, 103},
        {EIO, false, 100},
        {EIO, true, 101},
        {ENOSPC, true, 101},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kzioerr::IOErrorCodeOf(c.systemError, c.writing), c.code) << c.systemError;
}

class KzioerrShow : public SessionFixture
{
};

TEST_F(KzioerrShow, ShowsTheTextThroughTheWindowAndNothingForZero)
{
    start();
    // Code 0 means no error, so it must not add a message.
    kzioerr::ShowIOError(0);
    EXPECT_TRUE(window.messages.isEmpty());
    kzioerr::ShowIOError(2);
    EXPECT_EQ(window.messages, QStringList {QStringLiteral("File not found:  (Error:  2)")});
}
