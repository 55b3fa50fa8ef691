#pragma once
// The program file: the open program and its datalogger as one XML document; and its generic
// part, an object's published properties as child elements of its element, and back.
#include "model/program/Properties.h"

#include <QDomElement>

#include <memory>

class TDatalogger;
class TProgram;

namespace TProgramSaver {

void WriteProperties(const void *object, const TPropertyTable &properties, QDomElement &element);
// Every child element names a property without regard to case; the others, and texts that do
// not convert, change nothing.
void ReadProperties(void *object, const TPropertyTable &properties, const QDomElement &element);
// A child element of that name, made for writing.
QDomElement AddChild(QDomElement &parent, const QString &name);
// A child element of that name holding the object's properties.
void SaveChildObject(
    const void *object, const TPropertyTable &properties, QDomElement &parent, const QString &name);
// False, the object unchanged, when the parent has no child of that name.
bool LoadChildObject(
    void *object, const TPropertyTable &properties, const QDomElement &parent, const QString &name);

// The session's open program and datalogger as the program file holds them; empty when no
// program is open.
QByteArray ProgramBytes();
// The bytes into the program file: 0 when written, else 1. The file is replaced only once it is
// written whole and on disk. Any thread may write, one file at a time.
int WriteProgramFile(const QString &fileName, const QByteArray &bytes);
// The session's open program and datalogger into the file, as the two above.
int SaveToFile(const QString &fileName);

enum TLoadResult { Loaded = 0, LoadFailed = 1, NotXml = 2, NewerVersion = 3 };
struct TLoadedProgram
{
    std::unique_ptr<TProgram> program;
    std::unique_ptr<TDatalogger> datalogger;
    // The file's "version" whenever it could be read.
    QString version;
};
// Reads a program file. While it reads, and after it has loaded, the new program and datalogger
// are the session's open ones and the caller owns them; after a failure the session has neither.
TLoadResult LoadFromFile(const QString &fileName, TLoadedProgram &loaded);
// What made the last load fail (at most 255 characters).
QString LastLoadError();

} // namespace TProgramSaver
