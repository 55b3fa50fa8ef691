#pragma once
// The generator's numbered message table. Every generator step answers 0 or the number of one of
// these texts, which its caller shows; "%s" in a text is filled by FormatMessage.
#include <QString>

namespace kzmsg {

// Texts are at most this long.
constexpr int maxTextLength = 255;

// The text of the number; an unknown number (111, 121 and 122 among them) gives an empty text.
QString LoadMessage(int number);

// The first "%s" of the text replaced by the value, cut to 255 characters. A text with several
// "%s" is filled by one call per value, left to right; one without "%s" comes back unchanged.
QString FormatMessage(const QString &text, const QString &value);

} // namespace kzmsg
