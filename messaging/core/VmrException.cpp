#include "messaging/core/VmrException.h"

#include "messaging/core/Trace.h"
#include "platform/TraceSink.h"

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <memory>

namespace {

constexpr int maxFrames = 64;

struct TCodeName
{
    QString module;
    QString procedure;
};

// Return addresses point after the call; the byte before belongs to the calling procedure even
// when the call is its last instruction.
TCodeName nameOf(const void *returnAddress)
{
    Dl_info info {};
    if (!returnAddress || !dladdr(static_cast<const char *>(returnAddress) - 1, &info))
        return {};
    TCodeName name;
    if (info.dli_fname)
        name.module = QString::fromLocal8Bit(info.dli_fname).section(QLatin1Char('/'), -1);
    if (info.dli_sname) {
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
        name.procedure = QString::fromLocal8Bit(status == 0 ? demangled.get() : info.dli_sname);
    }
    return name;
}

QString infoLine(const TCodeName &name)
{
    return QStringLiteral("  ") + name.module + QLatin1Char('.') + name.procedure;
}

// "EVmrSocketError::EVmrSocketError(...)": a constructor of an exception class.
bool isExceptionConstructor(const QString &procedure)
{
    const QString qualified = procedure.left(procedure.indexOf(QLatin1Char('(')));
    const qsizetype separator = qualified.lastIndexOf(QLatin1String("::"));
    if (separator < 0)
        return false;
    const QString function = qualified.mid(separator + 2);
    const QString owner = qualified.left(separator).section(QLatin1String("::"), -1);
    return function == owner && function.startsWith(QLatin1Char('E'));
}

// Start-up of the stack tracer. The first backtrace() loads the unwinder; doing it here keeps
// that out of the first fault.
const bool stackTracerStarted = [] {
    CustomTrace(QStringLiteral("Trace"), QStringLiteral("StackTracer_Initialization_begin"));
    void *frame[1];
    backtrace(frame, 1);
    CustomTrace(QStringLiteral("Trace"), QStringLiteral("StackTracer_Initialization_end"));
    return true;
}();

} // namespace

QString GetExceptionInfo(const void *address)
{
    return infoLine(nameOf(address));
}

EVmrException::EVmrException(const QString &message)
    : m_message(message)
{
    void *frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    // Frame 0 is this constructor.
    int raiser = 1;
    while (raiser < count && isExceptionConstructor(nameOf(frames[raiser]).procedure))
        ++raiser;
    m_address = raiser < count ? frames[raiser] : nullptr;
    const QString info = GetExceptionInfo(m_address);
    m_message += QStringLiteral("\r\n") + info + QStringLiteral("\r\n");
    m_what = m_message.toUtf8();

    // Naming every frame of the stack costs many times the rest of the exception, and readers
    // of damaged files raise one per bad record: the stack is named only for a bound reader.
    static TTraceChannel channel(QStringLiteral("trace"));
    if (!channel.isListening())
        return;
    QString callStack;
    for (int i = raiser; i < count; ++i) {
        const TCodeName name = nameOf(frames[i]);
        if (!name.module.isEmpty())
            callStack += infoLine(name) + QStringLiteral("\r\n");
    }
    trace(message);
    trace(QStringLiteral("Address: $")
        + QString::number(quintptr(m_address), 16).toUpper().rightJustified(8, QLatin1Char('0')));
    trace(QStringLiteral("Call Stack:"));
    trace(info);
    trace(callStack);
}
