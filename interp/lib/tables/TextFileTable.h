#pragma once
// The files behind scripts' TEXT variables. A variable holds only a handle that the engine's
// file table gives out, so a variable's bytes never point anywhere by themselves; a handle that
// does not belong to the variable is simply not bound. Only regular files open, so a script
// never waits on a terminal, a pipe or a device.
#include "interp/engine/ScriptMemory.h"

#include <QFile>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace interp {

class TTextFile
{
public:
    explicit TTextFile(QString name)
        : m_name(std::move(name))
    {
    }

    const QString &Name() const { return m_name; }
    bool IsOpen() const { return m_file.isOpen(); }

    // Each raises EInOutError when the file cannot be used as asked.
    void Reset();
    void Rewrite();
    void Append();
    void Close();
    bool Eof();
    // The next line without its end; characters beyond the maximum are skipped.
    std::string ReadLine(size_t maxLength);
    void Write(std::string_view text);
    void WriteLine();

private:
    enum class TMode { Closed, Input, Output };

    void open(QIODevice::OpenMode mode, bool mustExist);
    void require(TMode mode);
    [[noreturn]] void fail(const QString &what) const;

    QString m_name;
    QFile m_file;
    TMode m_mode = TMode::Closed;
};

class TTextFileTable
{
public:
    // The size of a TEXT variable's storage.
    static constexpr uint32_t variableSize = 460;

    explicit TTextFileTable(TScriptMemory &memory)
        : m_memory(memory)
    {
    }

    // Binds the variable to the file name, closing what it was bound to before.
    void Assign(uint32_t variable, std::string_view fileName);
    // Closes and forgets the file the variable is bound to, when it is.
    void Release(uint32_t variable);
    // The file the variable is bound to; EInOutError when it was never assigned.
    TTextFile &File(uint32_t variable);

private:
    struct TBinding
    {
        uint32_t variable;
        std::unique_ptr<TTextFile> file;
    };

    uint8_t *handleOf(uint32_t variable);

    TScriptMemory &m_memory;
    std::map<uint32_t, TBinding> m_files;
    uint32_t m_lastHandle = 0;
};

} // namespace interp
