#pragma once
// Station names as a user sees them. Two names that read the same are one name, whatever their
// letter case and however each accented letter was written (one composed character, or a letter
// and a combining mark, as keyboards and pasted texts give either). A name cut to fit a fixed room
// is cut between the characters a user sees: a flag is never halved, an accent never dropped off
// its letter.
#include <QString>

// Whether the two names read the same.
bool sameStationName(const QString &a, const QString &b);

// The longest start of text, made of whole characters as a user sees them, whose UTF-8 takes at
// most maxBytes.
QString graphemesFitting(const QString &text, qsizetype maxBytes);
