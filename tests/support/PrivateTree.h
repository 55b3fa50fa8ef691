#pragma once
// Checks that what a program keeps for itself is the user's alone: folders 0700, files 0600.
#include <QString>
#include <QStringList>

// Every folder and file of the tree, root included, whose access is not the user's alone, as
// "<octal access> <path>" ("<path> (gone)" for one that went while the tree was walked).
QStringList notPrivate(const QString &root);
