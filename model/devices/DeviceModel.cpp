/*
 * Collects the definition files of one kind from the program folder and keeps, for each readable
 * one, an entry in four parallel lists, so one index addresses the same model in all of them.
 * Select copies an entry into the Current fields, and most of the rule methods then look
 * CurrentName up in a fixed set of names. HasSecurityCodes differs: it is static and asks the
 * session's datalogger, not the selected model.
 */
#include "model/devices/DeviceModel.h"

#include "model/Kzioerr.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/scriptapi/KzSession.h"
#include "platform/Paths.h"

#include <QDir>
#include <QPainter>

namespace {

// The value of a key in the "main" section of a definition file's lines.
QString mainValue(const QStringList &lines, const QString &key)
{
    // The first match in the section wins. The value is what follows the first "=", so "key=a=b"
    // gives "a=b", and a line starting with "=" has no key and is passed over.
    bool inMain = false;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inMain = trimmed.compare(QLatin1String("[main]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        if (inMain && equals > 0
            && trimmed.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return trimmed.mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace

TDeviceModel::TDeviceModel(int kind)
{
    const QString folder = TKzSession::Instance().ProgramFolder();
    const QString extension = kind == Devices ? QStringLiteral("MUX") : QStringLiteral("DLF");
    QStringList files;
    for (const QString &entry : QDir(folder).entryList(QDir::Files)) {
        // The test for a dot is needed because section returns the whole name when there is none,
        // so a file named just "MUX" would pass.
        if (entry.section(QLatin1Char('.'), -1).compare(extension, Qt::CaseInsensitive) == 0
            && entry.contains(QLatin1Char('.')))
            files.append(entry);
    }
    std::sort(files.begin(), files.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &file : std::as_const(files)) {
        int error = 0;
        const std::optional<QStringList> lines = Kzmisc::ReadDefinitionLines(folder + file, &error);
        // Leaving before the first append keeps the four lists in step.
        if (!lines) {
            kzioerr::ShowIOError(error);
            continue;
        }
        Names.append(lines->value(0));
        Files.append(file.toUpper());
        const QString displayName = mainValue(*lines, QStringLiteral("DisplayName"));
        DisplayNames.append(displayName.isEmpty() ? lines->value(0) : displayName);
        const QString picture = mainValue(*lines, QStringLiteral("imagefile"));
        Images.append(ModelImage(picture.isEmpty()
                ? QString()
                : Paths::findNoCase(folder, QStringLiteral("images/") + picture)));
    }
    Select(0);
}

QImage TDeviceModel::ModelImage(const QString &pictureFile)
{
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QImage picture;
    if (pictureFile.isEmpty() || !picture.load(pictureFile))
        return image;
    // This format makes a pixel one QRgb, which the cast of the scan line below depends on, and it
    // has the alpha needed for transparency.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (line[x] == background)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    QPainter painter(&image);
    // A 55 x 30 picture is drawn at 10, 10. A larger one gets negative offsets and is cropped
    // about evenly on opposite sides, not scaled.
    painter.drawImage((imageSize.width() - picture.width()) / 2,
        (imageSize.height() - picture.height()) / 2, picture);
    return image;
}

void TDeviceModel::Select(int index)
{
    if (index < 0 || index >= Names.size()) {
        CurrentIndex = 0;
        CurrentName.clear();
        CurrentDisplayName.clear();
        CurrentFile.clear();
        return;
    }
    CurrentIndex = index;
    CurrentName = Names[index];
    CurrentDisplayName = DisplayNames[index];
    CurrentFile = Files[index];
}

void TDeviceModel::SelectByName(const QString &name)
{
    QString bare = name;
    // "{QL7};" is looked up as "QL7".
    bare.remove(QLatin1Char(';')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    for (qsizetype at = 0; at < Names.size(); ++at) {
        if (Names[at].compare(bare, Qt::CaseInsensitive) == 0) {
            Select(int(at));
            return;
        }
    }
    // An unknown name clears the selection rather than leaving the previous model current.
    Select(-1);
}

bool TDeviceModel::CurrentNameIn(const QStringList &names) const
{
    // The lookup is case-sensitive, so names in the callers' lists must be in upper case.
    return names.contains(CurrentName.toUpper());
}

bool TDeviceModel::HasLoggerID() const
{
    return CurrentNameIn({"QL7", "QL4", "QL5", "QL7X", "QL9X", "HV402", "SKYREC1"});
}

bool TDeviceModel::HasThirdMemoryArea() const
{
    return CurrentNameIn({"QL7", "QL7X", "QL9X", "QL5"});
}

bool TDeviceModel::HasPowerUpSetting() const
{
    return CurrentNameIn({"QL5", "QL5TD/QL5ZV", "QL7X", "QL7XTD/QL7XZV", "QL9X", "QL9XTD/QL9XZV",
        "HV402", "SKYREC1"});
}

bool TDeviceModel::AppendsVS1Lines() const
{
    return CurrentNameIn({"QL7", "QL7X", "QL4", "QL9X", "QL5"});
}

bool TDeviceModel::HasSecurityCodes()
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    return !datalogger || !datalogger->SupportsTarbasic;
}
