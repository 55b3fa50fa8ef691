#pragma once
// The base of the system's own exceptions (programming and resource faults).
//
// Creating one records where it was raised: the raising procedure is appended to the message
// as CR LF, two blanks, module "." procedure, CR LF. When a reader has the channel "trace" bound
// (seen as a busy TTraceChannel sees readers: another process's within about a second), the
// message, "Address: $" with the raising code address, "Call Stack:", the raising procedure and
// the call stack (one line per frame, outermost last) are traced on it. Names come from the
// binary's own symbol table (programs link with -rdynamic); what has no symbol gives an empty
// name, so an address without any information appends "  ." between the line breaks.
//
// Constructors of exception classes (classes named E...) are not taken for the raising code.
#include <QString>
#include <exception>

class EVmrException : public std::exception
{
public:
    explicit EVmrException(const QString &message);

    // The message with the raising procedure appended.
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }
    // The return address into the code that created the exception.
    const void *address() const { return m_address; }

private:
    QString m_message;
    QByteArray m_what;
    const void *m_address = nullptr;
};

// "  " + module + "." + procedure of a code address (either part may be empty).
QString GetExceptionInfo(const void *address);
