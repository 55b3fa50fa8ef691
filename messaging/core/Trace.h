#pragma once
// Diagnostic texts on named channels (see platform/TraceSink.h for where they go and how to read
// them). Channels of the messaging core: "trace" (general), "msgtrace" (message traffic).
// Callable from any thread; a text nobody reads costs one failed send.
#include <QString>

// Writes text to the channel in one write, in UTF-8; an empty text is written as "(nil)".
void CustomTrace(const QString &channel, const QString &text);
// CustomTrace on the channel "trace".
void trace(const QString &text);
