/*
 * Writes diagnostic texts to a named channel; trace() is the shorthand for the general one.
 */
#include "messaging/core/Trace.h"

#include "platform/TraceSink.h"

void CustomTrace(const QString &channel, const QString &text)
{
    TraceSink::write(channel, text.isEmpty() ? QByteArrayLiteral("(nil)") : text.toUtf8());
}

void trace(const QString &text)
{
    CustomTrace(QStringLiteral("trace"), text);
}
