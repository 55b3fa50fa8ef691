/*
 * Holds the security codes, power-up setting and ID of a program, lets the user edit them, and
 * writes them as lines for the datalogger. Editing goes through the session's window and depends
 * on the current device model, which also decides how many codes are written. Each setting has an
 * array-based form, made of "MODE" lines, and a table-based form, a single line starting with "*".
 * Write errors are shown here, and the caller only learns that writing failed.
 */
#include "model/program/ProgramSettings.h"

#include "model/Kzioerr.h"
#include "model/devices/DeviceModel.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"

#include <cerrno>

using Properties::Member;

namespace {

bool writeLines(QIODevice &file, const QString &text)
{
    const QByteArray bytes = Windows1252::fromUnicode(text);
    // Cleared first, so that an error left by an earlier call is not reported for this write. A
    // write that fails without setting it is reported as 101.
    errno = 0;
    if (file.write(bytes) == bytes.size())
        return true;
    const int error = errno;
    kzioerr::ShowIOError(error ? kzioerr::IOErrorCodeOf(error, true) : 101);
    return false;
}

bool isInteger(const QString &code, int &value)
{
    bool ok = false;
    // A failed conversion sets the value to 0, so callers must look at the result to tell "abc"
    // from "0".
    value = code.trimmed().toInt(&ok);
    return ok;
}

// Codes that are not numbers count as 0 here.
bool isNonZeroInteger(const QString &code)
{
    int value = 0;
    return isInteger(code, value) && value != 0;
}

// A code as the datalogger takes it: digits only.
QString writtenCode(const QString &code, int level)
{
    int value = 0;
    // The text is returned as it stands, so "0042" keeps its zeros. An empty text or "-5" brings
    // up the message and gives "0000"; the stored code is not altered.
    if (isInteger(code, value) && value >= 0)
        return code;
    TKzSession::Instance().ShowMessage(
        QStringLiteral("The security code of level %1 (\"%2\") is not a number; 0000 is written "
                       "in its place.")
            .arg(level)
            .arg(code),
        TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    return QStringLiteral("0000");
}

// Leading "0"s do not count, but the last character always does.
QString significant(const QString &code)
{
    qsizetype start = 0;
    // "0042" becomes "42" and "0000" becomes "0". An empty code has size 0, so the loop never
    // starts and it stays empty, which differs from "0".
    while (start < code.size() - 1 && code[start] == QLatin1Char('0'))
        ++start;
    return code.mid(start);
}

bool modelIn(const QString &model, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (model.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The setting changes only when its dialog ends with OK.
bool editThroughWindow(int &setting, bool (TKzWindow::*dialog)(int &))
{
    TKzWindow *window = TKzSession::Instance().Window();
    // The dialog works on a copy, so a cancelled one cannot leave a half-made change in the
    // setting. Without a window nothing changes and the result is false.
    int value = setting;
    if (!window || !(window->*dialog)(value))
        return false;
    setting = value;
    return true;
}

// The dialog also gives QL2XV one code, but the datalogger takes three.
bool hasSingleCode()
{
    return modelIn(TKzSession::Instance().DeviceModels().CurrentName, {"QL3", "QL2X"});
}

} // namespace

const TPropertyTable &TProgramSecurity::Properties()
{
    // Only the members listed here reach the program file; Changed is not among them and so is not
    // saved.
    static const TPropertyTable table {
        Member("Lock_1_int", &TProgramSecurity::Lock_1_int),
        Member("Lock_2_int", &TProgramSecurity::Lock_2_int),
        Member("Lock_3_int", &TProgramSecurity::Lock_3_int),
        Member("Lock_1", &TProgramSecurity::Lock_1),
        Member("Lock_2", &TProgramSecurity::Lock_2),
        Member("Lock_3", &TProgramSecurity::Lock_3),
    };
    return table;
}

void TProgramSecurity::Reset()
{
    Lock_1 = Lock_2 = Lock_3 = QStringLiteral("0000");
    Changed = false;
}

// Builds the texts of the security dialog for a model. An unknown model gets a request with an
// empty caption, which PrepareDialog takes as having no dialog to show.
TSecurityRequest TProgramSecurity::RequestFor(const QString &model)
{
    TSecurityRequest request;
    if (modelIn(model, {"QL3", "QL2XV", "QL2X"})) {
        request.singleCode = true;
        // QL2XV shares the caption of QL2X.
        request.caption = modelIn(model, {"QL3"}) ? QStringLiteral("QL3 Program Security")
                                                  : QStringLiteral("QL2X Program Security");
        return request;
    }
    const bool expanded = modelIn(model, {"QL7X", "QL9X", "QL5"});
    const bool keypad = modelIn(model, {"QL7T"});
    const bool tableDriven = modelIn(model, {"QL7XTD/QL7XZV", "QL9XTD/QL9XZV", "QL5TD/QL5ZV"});
    if (!expanded && !keypad && !tableDriven && !modelIn(model, {"QL7", "QL4"}))
        return request;
    request.caption = model + QStringLiteral(" Program Security");
    const QString blocks = QStringLiteral("non-zero security code blocks entry to modes");
    const QString viewOnly = QStringLiteral("non-zero security code enables view only for modes");
    // The first index is the level, the second the line of its text. These are the texts for QL7
    // and QL4; the branches below replace only what differs for the other models, so a line not
    // assigned there keeps this wording.
    request.levelLines = {{
        {blocks, QStringLiteral("*1, *2, *3, *A, and *D."), QString()},
        {blocks, QStringLiteral("*5 and *6, except for the display."), QString()},
        {blocks, QStringLiteral("*7, *8, *9, *B, and all telecommunication commands"),
            QStringLiteral("except A, L, N, and E.")},
    }};
    auto &lines = request.levelLines;
    if (expanded) {
        lines[0][1] = QStringLiteral(
            "*1, *2, *3, *A, and *D; and telecommunications commands P, S, and T.");
        lines[1] = {viewOnly,
            QStringLiteral("*4, *5, and *6; and telecommunications commands J and U."), QString()};
        lines[2][1] = QStringLiteral(
            "*4, *5, *6, *7, *8, *9, *B; and all telecommunications commands except A, L, N,");
        lines[2][2] = QStringLiteral("and E.");
    } else if (keypad) {
        lines[2][1] = QStringLiteral("*5, *6, *7, *9, *B");
        lines[2][2].clear();
    } else if (tableDriven) {
        // These texts need the third line on levels 1 and 2 as well, where the base texts leave it
        // empty.
        request.extraLines = true;
        lines[0][1] = QStringLiteral("*1, *2, *3, *A, and *D (program send/receive, memory "
                                     "allocation, and datalogger");
        lines[0][2] = QStringLiteral("settings)");
        lines[1] = {viewOnly,
            QStringLiteral("*4, *5, and *6 (blocks changing the parameter entry table, "
                           "datalogger clock,"),
            QStringLiteral("input storage, ports, and flags)")};
        lines[2] = {QStringLiteral("non-zero security code blocks all modes except *C (security)"),
            QString(), QString()};
    }
    return request;
}

bool TProgramSecurity::PrepareDialog()
{
    // Changed tells about this dialog only, so it is cleared before any early return.
    Changed = false;
    TSecurityRequest request = RequestFor(TKzSession::Instance().DeviceModels().CurrentName);
    TKzWindow *window = TKzSession::Instance().Window();
    if (request.caption.isEmpty() || !window)
        return false;
    request.codes = {Lock_1, Lock_2, Lock_3};
    if (!window->ExecuteSecurityDialog(request))
        return false;
    if (request.singleCode) {
        // A single code lives in the third slot, the one WriteCode reads for such models; the
        // first two codes stay as they were.
        Changed = significant(request.codes[2]) != significant(Lock_3);
        Lock_3 = request.codes[2].left(4);
        return Changed;
    }
    // Must come before the assignments below, since it compares the entered codes with those still
    // stored.
    CheckChanged(request.codes);
    Lock_1 = request.codes[0].left(4);
    Lock_2 = request.codes[1].left(4);
    Lock_3 = request.codes[2].left(4);
    return Changed;
}

// Only ever raises Changed, so the caller clears it first. Leading zeros make no difference:
// "0012" against "12" is no change, "0012" against "0120" is one.
void TProgramSecurity::CheckChanged(const std::array<QString, 3> &entered)
{
    const std::array<QString, 3> stored = {Lock_1, Lock_2, Lock_3};
    for (size_t level = 0; level < stored.size(); ++level) {
        if (significant(entered[level]) != significant(stored[level]))
            Changed = true;
    }
}

bool TProgramSecurity::WriteCode(QIODevice &file, bool tableDriven) const
{
    if (hasSingleCode()) {
        const QString code = writtenCode(Lock_3, 3);
        // The single code is preceded by a switch: "0042" is written as "*C1,0042" in the
        // table-based form, and "0000" as "*C0,0000". A code that is not a number has become
        // "0000" by now, so it switches security off.
        const QString enabled = isNonZeroInteger(code) ? QStringLiteral("1") : QStringLiteral("0");
        return writeLines(file,
            tableDriven ? QStringLiteral("*C%1,%2\r\n").arg(enabled, code)
                        : QStringLiteral("MODE 12\r\n1:%1\r\n2:%2\r\n\r\n").arg(enabled, code));
    }
    // All three codes are checked before anything is written, and a message appears for each bad
    // one. With "0012", "x" and "0345" the table-based line is "*C0012,0000,0345".
    const QString codes[]
        = {writtenCode(Lock_1, 1), writtenCode(Lock_2, 2), writtenCode(Lock_3, 3)};
    if (tableDriven)
        return writeLines(file, QStringLiteral("*C%1,%2,%3\r\n").arg(codes[0], codes[1], codes[2]));
    return writeLines(file,
        QStringLiteral("MODE 12\r\n1:%1\r\n2:%2\r\n3:%3\r\n\r\n")
            .arg(codes[0], codes[1], codes[2]));
}

const TPropertyTable &TProgramPowerUp::Properties()
{
    static const TPropertyTable table {Member("PowerUp", &TProgramPowerUp::PowerUp)};
    return table;
}

bool TProgramPowerUp::Edit()
{
    return editThroughWindow(PowerUp, &TKzWindow::ExecutePowerUpDialog);
}

bool TProgramPowerUp::WriteArrayBasedCode(QIODevice &file) const
{
    // For the value 3 nothing is written and the result is still true, so callers do not take it
    // for a failure. A value of 1 ends the lines with "10:1".
    return PowerUp == 3
        || writeLines(file, QStringLiteral("MODE 13\r\n13:10\r\n10:%1\r\n").arg(PowerUp));
}

bool TProgramPowerUp::WriteTableBasedCode(QIODevice &file) const
{
    return PowerUp == 3 || writeLines(file, QStringLiteral("*D10,%1\r\n").arg(PowerUp));
}

const TPropertyTable &TProgramID::Properties()
{
    static const TPropertyTable table {Member("ID", &TProgramID::ID)};
    return table;
}

bool TProgramID::Edit()
{
    return editThroughWindow(ID, &TKzWindow::ExecuteLoggerIDDialog);
}

bool TProgramID::WriteArrayBasedCode(QIODevice &file) const
{
    // Zero or a negative ID means none is set: no lines are written and that counts as success. An
    // ID of 7 gives "8:7" here and "*D8,7" in the table-based form.
    return ID <= 0 || writeLines(file, QStringLiteral("MODE 13\r\n13:8\r\n8:%1\r\n\r\n").arg(ID));
}

bool TProgramID::WriteTableBasedCode(QIODevice &file) const
{
    return ID <= 0 || writeLines(file, QStringLiteral("*D8,%1\r\n").arg(ID));
}
