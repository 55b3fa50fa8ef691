/*
 * Turns a program's security codes, power-up choice and ID into the text lines of a generated
 * program, and lists their stored fields for saving and loading. Each setting has two forms: a
 * MODE block for array-based dataloggers and a star command for table-based ones. The text goes
 * out through one helper that shows a write failure instead of returning it, so callers here carry
 * on.
 */
#include "model/ProgramSettings.h"

#include "model/DeviceModel.h"
#include "model/KzSession.h"
#include "model/Kzioerr.h"
#include "platform/Windows1252.h"

#include <cerrno>

using Properties::Member;

namespace {

void writeLines(QIODevice &file, const QString &text)
{
    const QByteArray bytes = Windows1252::fromUnicode(text);
    // Clearing errno first keeps an older error from being shown as the cause of this one. If it
    // is still 0 after a short write, code 101 is shown.
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int error = errno;
        kzioerr::ShowIOError(error ? kzioerr::IOErrorCodeOf(error, true) : 101);
    }
}

// Codes that are not numbers count as 0 here.
bool isNonZeroInteger(const QString &code)
{
    // "0000" converts to 0 and gives false, "0012" to 12 and gives true.
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    return ok && value != 0;
}

bool hasSingleCode()
{
    const QString model = TKzSession::Instance().DeviceModels().CurrentName;
    return model.compare(QLatin1String("QL3"), Qt::CaseInsensitive) == 0
        || model.compare(QLatin1String("QL2X"), Qt::CaseInsensitive) == 0;
}

} // namespace

const TPropertyTable &TProgramSecurity::Properties()
{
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
}

void TProgramSecurity::WriteCode(QIODevice &file, bool tableDriven) const
{
    // Only the single-code forms use this digit: Lock_3 "0000" gives "*C0,0000" and "1234" gives
    // "*C1,1234". The other models get the three codes as they stand.
    const QString enabled = isNonZeroInteger(Lock_3) ? QStringLiteral("1") : QStringLiteral("0");
    if (hasSingleCode()) {
        writeLines(file,
            tableDriven ? QStringLiteral("*C%1,%2\r\n").arg(enabled, Lock_3)
                        : QStringLiteral("MODE 12\r\n1:%1\r\n2:%2\r\n\r\n").arg(enabled, Lock_3));
    } else if (tableDriven) {
        writeLines(file, QStringLiteral("*C%1,%2,%3\r\n").arg(Lock_1, Lock_2, Lock_3));
    } else {
        writeLines(file,
            QStringLiteral("MODE 12\r\n1:%1\r\n2:%2\r\n3:%3\r\n\r\n").arg(Lock_1, Lock_2, Lock_3));
    }
}

const TPropertyTable &TProgramPowerUp::Properties()
{
    static const TPropertyTable table {Member("PowerUp", &TProgramPowerUp::PowerUp)};
    return table;
}

void TProgramPowerUp::WriteArrayBasedCode(QIODevice &file) const
{
    // The default 3 writes nothing; any other value goes out unchanged.
    if (PowerUp != 3)
        writeLines(file, QStringLiteral("MODE 13\r\n13:10\r\n10:%1\r\n").arg(PowerUp));
}

void TProgramPowerUp::WriteTableBasedCode(QIODevice &file) const
{
    if (PowerUp != 3)
        writeLines(file, QStringLiteral("*D10,%1\r\n").arg(PowerUp));
}

const TPropertyTable &TProgramID::Properties()
{
    static const TPropertyTable table {Member("ID", &TProgramID::ID)};
    return table;
}

void TProgramID::WriteArrayBasedCode(QIODevice &file) const
{
    // 0 and negative IDs write nothing.
    if (ID > 0)
        writeLines(file, QStringLiteral("MODE 13\r\n13:8\r\n8:%1\r\n\r\n").arg(ID));
}

void TProgramID::WriteTableBasedCode(QIODevice &file) const
{
    if (ID > 0)
        writeLines(file, QStringLiteral("*D8,%1\r\n").arg(ID));
}
