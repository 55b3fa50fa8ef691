// The system calls of scripts: message box, beep, multimedia strings, temporary files and
// profile files, as scripts call them.
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tests/interp/ScriptTestSupport.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace interp;
using namespace interp::test;

// Builds a MAIN around the statements. X is declared by default because most scripts here need at
// most one number to hold an answer; the profile cases pass their own declarations.
std::string mainWithInteger(
    const std::string &statements, const std::string &declarations = "X : INTEGER")
{
    return "PROCEDURE MAIN\nVAR " + declarations + " ENDVAR\n" + statements + "\nENDPROC";
}

// Each run gets a new host, so state passes between two runs of a test through files alone. dir
// lives as long as the test and holds the profile files.
class WinSDKLibrary : public testing::Test
{
protected:
    // The hook is static and outlives the test. The lambdas put into it refer to locals of the
    // test body, so it must be cleared before another test could call it.
    void TearDown() override { TMessageBox::AnswerHook = nullptr; }

    // The result is returned by value and stays valid after the host is gone.
    TScriptRun run(const std::string &statements, const std::string &declarations = "X : INTEGER")
    {
        TScriptHost host;
        TScriptRun result = host.RunScript(mainWithInteger(statements, declarations));
        EXPECT_EQ(host.engine.RunState(), TBasicInterpreter::Idle);
        return result;
    }

    TempDir dir;
};

// The names are found whatever their case, and the values are those of the Windows API: mb_yesNo
// is 4 and mb_iconQuestion 32, which add up to 36. The button answers are 6 for Yes, 7 for No, 2
// for Cancel and 5 for Ignore.
TEST_F(WinSDKLibrary, ConstantsCarryTheSystemValues)
{
    const TScriptRun result
        = run("WRITE(mb_yesNo + mb_iconQuestion:0, ' ', MB_OK:0, ' ', mb_abortRetryIgnore:0, ' ', "
              "help_setWinPos:0, ' ', help_partialKey:0, ' ', IDYES:0, ' ', IDNO:0, ' ', "
              "idCancel:0, ' ', IDIGNORE:0)");
    EXPECT_EQ(result.output, "36 0 2 515 261 6 7 2 5") << result.errorText;
}

// The hook stands in for the user, so no box opens. It sees the request as the script's flags were
// translated, and the button it returns comes back to the script as a number.
TEST_F(WinSDKLibrary, MessageBoxAsksOurBoxAndAnswersTheButton)
{
    TMessageBox::Request asked;
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        // Copied, because the checks run after the script and its request are finished.
        asked = request;
        return QMessageBox::Yes;
    };
    const std::string longText(100, 'x');
    // One flag value carries both the buttons and the icon, and they must be taken apart again:
    // two buttons and the question icon. Yes returns as 6.
    TScriptRun result
        = run("X := messageBox('Continue?', 'Title', mb_yesNo + mb_iconQuestion)\nWRITE(X:0)");
    EXPECT_EQ(result.output, "6") << result.errorText;
    EXPECT_EQ(asked.text, "Continue?");
    EXPECT_EQ(asked.title, "Title");
    EXPECT_EQ(asked.icon, QMessageBox::Question);
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);

    // Texts beyond the box's buffers are cut to them.
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        asked = request;
        return QMessageBox::No;
    };
    // Both texts have 100 characters and must arrive with 80, cut without an error. The answer No
    // comes back as 7.
    result = run("WRITE(messageBox('" + longText + "', '" + longText + "', mb_yesNo):0)");
    EXPECT_EQ(result.output, "7") << result.errorText;
    EXPECT_EQ(asked.text, QString(80, 'x'));
    EXPECT_EQ(asked.title, QString(80, 'x'));
}

// Neither call may raise an error. mciString answers an empty text for a command that fails, and
// also for one of 200 characters, so each leaves an empty pair of brackets.
TEST_F(WinSDKLibrary, WithoutASoundDeviceBeepAndMultimediaCommandsFailQuietly)
{
    const TScriptRun result = run("beep\nWRITE('[', mciString('open cdaudio'), ']')\n"
                                  "WRITE('[', mciString('"
        + std::string(200, 'p') + "'), ']')");
    EXPECT_EQ(result.output, "[][]");
    EXPECT_EQ(result.error, 0) << result.errorText;
}

// Two calls in one statement must give two different files, which exist already and are not merely
// names that are free.
TEST_F(WinSDKLibrary, CreateTempFileMakesAnEmptyFileOfItsOwn)
{
    const TScriptRun result = run("WRITE(createTempFile, '|', createTempFile)");
    ASSERT_EQ(result.error, 0) << result.errorText;
    // The bar cannot occur in a Windows file name, so it parts the two paths without doubt.
    const QStringList names = QString::fromStdString(result.output).split('|');
    ASSERT_EQ(names.size(), 2);
    EXPECT_NE(names[0], names[1]);
    for (const QString &name : names) {
        EXPECT_TRUE(QFileInfo(name).isFile()) << name.toStdString();
        EXPECT_EQ(QFileInfo(name).size(), 0);
        // The script leaves its files behind, so the test removes them.
        QFile::remove(name);
    }
}

// Reads a file prepared here and writes one that does not exist yet, then looks at both without
// the script in between.
TEST_F(WinSDKLibrary, ProfileRoutinesReadAndWriteIniFiles)
{
    const std::string ini = dir.file("station.ini").toStdString();
    QFile file(QString::fromStdString(ini));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each line serves a case: blanks around Name and Alpha that must not be part of the answer, a
    // Bad value that is no number, a Long one of 300 characters, and a Port in both sections to
    // show that the section counts.
    file.write("; stations\n[Station]\nPort=7\nName = Alpha \nBad=x7\nLong=" + QByteArray(300, 'v')
        + "\n[Other]\nPort=9\n");
    // Closed so that the text is on disk before a script reads it.
    file.close();
    const std::string missing = dir.file("none.ini").toStdString();
    const std::string made = dir.file("sub-less.ini").toStdString();
    const std::string longSection(100, 's');

    struct TCase
    {
        const char *name;
        std::string statements;
        std::string output;
    };
    // The order matters. "integer" reads Port as 7 before a later case writes 8, and the section
    // New is made before the long one. In "long names are cut to 79" the loop would build 300
    // characters, but S holds at most 255; the 100 letters of the section name are cut on writing,
    // so reading by the first 79 finds the key.
    const TCase cases[] = {
        {"text of a key", "WRITE(GetPrivateProfileString('Station', 'Name', 'd', '" + ini + "'))",
            "Alpha"},
        {"names without regard to case",
            "WRITE(GetPrivateProfileString('sTATION', 'name', 'd', '" + ini
                + "'), ' ', "
                  "getPrivateProfileInt('OTHER', 'PORT', 0, '"
                + ini + "'):0)",
            "Alpha 9"},
        {"missing key", "WRITE(GetPrivateProfileString('Station', 'Nope', 'dflt', '" + ini + "'))",
            "dflt"},
        {"missing section", "WRITE(getPrivateProfileInt('Nowhere', 'Port', -3, '" + ini + "'):0)",
            "-3"},
        {"missing file",
            "WRITE(GetPrivateProfileString('Station', 'Name', 'dflt', '" + missing
                + "'), ' ', "
                  "getPrivateProfileInt('Station', 'Port', 11, '"
                + missing + "'):0)",
            "dflt 11"},
        {"integer", "WRITE(getPrivateProfileInt('Station', 'Port', 0, '" + ini + "'):0)", "7"},
        {"not an integer", "WRITE(getPrivateProfileInt('Station', 'Bad', 4, '" + ini + "'):0)",
            "4"},
        {"empty file name", "WRITE(GetPrivateProfileString('Station', 'Name', 'dflt', ''))",
            "dflt"},
        {"answer cut to 249",
            "WRITE(length(GetPrivateProfileString('Station', 'Long', '', '" + ini + "')):0)",
            "249"},
        {"default cut to 79",
            "WRITE(length(GetPrivateProfileString('Station', 'Nope', '" + std::string(100, 'd')
                + "', '" + ini + "')):0)",
            "79"},
        {"writing creates the file and the section",
            "writePrivateProfileString('New', 'Key', 'value', '" + made
                + "')\n"
                  "WRITE(GetPrivateProfileString('NEW', 'KEY', 'd', '"
                + made + "'))",
            "value"},
        {"writing replaces a key of another case",
            "writePrivateProfileString('station', 'PORT', '8', '" + ini
                + "')\n"
                  "WRITE(getPrivateProfileInt('Station', 'Port', 0, '"
                + ini + "'):0)",
            "8"},
        {"long names are cut to 79",
            "S := ''\nFOR X := 1 TO 30\nS := S + 'wwwwwwwwww'\nENDFOR\n"
            "writePrivateProfileString('"
                + longSection + "', 'K', S, '" + made
                + "')\n"
                  "WRITE(length(GetPrivateProfileString('"
                + longSection.substr(0, 79) + "', 'K', '', '" + made + "')):0)",
            "249"},
        {"a write that cannot be made changes nothing",
            "writePrivateProfileString('S', 'K', 'v', '" + dir.file("no/such/dir.ini").toStdString()
                + "')\nWRITE('done')",
            "done"},
    };
    for (const TCase &c : cases) {
        // X and S are declared for all cases because the loop that builds the long value needs
        // both.
        const TScriptRun result = run(c.statements, "X : INTEGER S : STRING");
        EXPECT_EQ(result.output, c.output) << c.name << ": " << result.errorText;
        // No case may raise an error: missing files, keys and sections lead to the default, and a
        // write into a folder that does not exist is passed over.
        EXPECT_EQ(result.error, 0) << c.name << ": " << result.errorText;
    }
    // Read directly, which shows what was stored without the limits that apply to a script's
    // reading.
    TIniFile written(QString::fromStdString(made));
    EXPECT_EQ(written.readSections(), QStringList({"New", longSection.substr(0, 79).c_str()}));
    // 254 characters are stored although the script got 249 back: writing and reading cut at
    // different lengths.
    EXPECT_EQ(
        written.readString(QString::fromStdString(longSection.substr(0, 79)), "K").size(), 254);
    TIniFile changed(QString::fromStdString(ini));
    // The script wrote PORT, yet the key keeps its spelling Port and its place at the front. The
    // value was replaced, not added as a second key.
    EXPECT_EQ(changed.readSection("Station"), QStringList({"Port", "Name", "Bad", "Long"}));
    // The failed write must not have created the folders leading to its file.
    EXPECT_FALSE(QFileInfo::exists(dir.file("no")));
}

} // namespace
