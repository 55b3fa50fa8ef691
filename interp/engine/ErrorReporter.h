#pragma once
// The one path by which the engine reports a script's problems: only the first of a load, run
// or statement reaches the handler; later ones are dropped while the error flag stays set.
// Plug-ins are asked for a number's text before the engine's own table.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace interp {

// What can claim the text of an error number (a plug-in, for its own numbers or the engine's).
class TErrorTextSource
{
public:
    virtual ~TErrorTextSource() = default;
    // Leaves the text empty for a number it does not claim.
    virtual void GetErrorText(int number, std::string_view detail, std::string &text) = 0;
};

class TErrorReporter
{
public:
    using THandler = std::function<void(const std::string &text)>;

    void SetHandler(THandler handler) { m_handler = std::move(handler); }
    void AddSource(TErrorTextSource *source) { m_sources.push_back(source); }

    bool ErrorFlag() const { return m_errorFlag; }
    // Cleared at the start of a load or run; kept and restored around immediate statements.
    void SetErrorFlag(bool set) { m_errorFlag = set; }
    // A new load or run: no error pending and none reported yet.
    void Reset()
    {
        m_errorFlag = false;
        m_errorNumber = 0;
    }
    // The number of the error reported last; 0 for a text without a number.
    int ErrorNumber() const { return m_errorNumber; }

    // Composes the number's text (number 8 shows the current token's text) and reports it.
    void ReportError(int number, std::string_view detail, std::string_view tokenText);
    // Reports a text unless an error is already pending.
    void ReportErrorText(const std::string &text);

private:
    void report(int number, const std::string &text);

    std::vector<TErrorTextSource *> m_sources;
    THandler m_handler;
    bool m_errorFlag = false;
    int m_errorNumber = 0;
};

} // namespace interp
