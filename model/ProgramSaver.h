#pragma once
// The generic part of the program file: an object's published properties as child elements of
// its element, and back.
#include "model/Properties.h"

#include <QDomElement>

namespace TProgramSaver {

void WriteProperties(const void *object, const TPropertyTable &properties, QDomElement &element);
// Every child element names a property without regard to case; the others, and texts that do
// not convert, change nothing.
void ReadProperties(void *object, const TPropertyTable &properties, const QDomElement &element);
// A child element of that name, made for writing.
QDomElement AddChild(QDomElement &parent, const QString &name);

} // namespace TProgramSaver
