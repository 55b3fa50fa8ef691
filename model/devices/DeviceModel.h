#pragma once
// The datalogger models (or attachable devices) whose definition files lie beside the program,
// with their display names and pictures, and the one that is current; and the rules that follow
// the current model.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class TDeviceModel
{
public:
    enum Kind { Dataloggers = 1, Devices = 2 };
    static constexpr QSize imageSize {75, 50};

    // Lists the ".DLF" files, or the ".MUX" files for devices, by name without regard to case. A
    // file that cannot be read is reported and left out.
    explicit TDeviceModel(int kind);

    // Parallel lists: line 1 of each file, its name in upper case, its display name, its picture.
    QStringList Names;
    QStringList Files;
    QStringList DisplayNames;
    QList<QImage> Images;

    // A position out of the list selects index 0 with empty texts.
    void Select(int index);
    // By model name without case; ";", "{" and "}" in the name are ignored.
    void SelectByName(const QString &name);
    int CurrentIndex = 0;
    QString CurrentName;
    QString CurrentDisplayName;
    QString CurrentFile;

    bool HasLoggerID() const;
    bool HasThirdMemoryArea() const;
    bool HasPowerUpSetting() const;
    bool AppendsVS1Lines() const;
    // Unless the current datalogger is programmed in Tarbasic.
    static bool HasSecurityCodes();

    // The picture file centred on a transparent 75 x 50 image, its top-left colour made
    // transparent; blank when there is no picture or it cannot be read.
    static QImage ModelImage(const QString &pictureFile);

private:
    bool CurrentNameIn(const QStringList &names) const;
};
