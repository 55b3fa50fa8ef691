#pragma once
// Which device of the server's network filled each data file a collection wrote, and the file
// each device filled last. A station's name follows renames, and a damaged network map lends it to
// a default station standing in; its device id does neither. So the record is kept by file and by
// device id, in a store of the collection's own, never in the station's settings file, which
// follows the name.
//
// A damaged store (garbage, or cut short) is set aside when it is opened, and a new one keeps the
// entries that were whole. The files of the others have no known filler from then on: never one
// a device could be told it filled.
#include <QString>

#include <memory>

class TIniFile;

class TDataFileOwners
{
public:
    // The store in the work folder (with a trailing '/').
    explicit TDataFileOwners(const QString &workDir);
    ~TDataFileOwners();

    // The store's file and its folder.
    static QString fileName();
    QString folder() const { return m_folder; }
    // The name the store was set aside under when it was found damaged on opening; empty when it
    // was whole.
    QString setAsideAs() const { return m_setAsideAs; }

    // The device that filled the file (an absolute path); 0 when none is known.
    quint32 filler(const QString &file) const;
    // The file the device filled last, while no other device has filled it since; empty when
    // there is none.
    QString lastFile(quint32 device) const;
    // Notes that the device filled the file. False, and nothing noted, when the store could not
    // keep it.
    bool noteFilled(const QString &file, quint32 device);

private:
    QString m_folder;
    QString m_setAsideAs;
    std::unique_ptr<TIniFile> m_store;
};
