/*
 * Resolves an error number to text, from the first source that answers or else from ErrorText.
 * Both public methods end in report, which sets the flag and calls the handler.
 */
#include "interp/engine/ErrorReporter.h"

#include "interp/engine/ErrorTexts.h"

namespace interp {

void TErrorReporter::ReportError(int number, std::string_view detail, std::string_view tokenText)
{
    if (m_errorFlag)
        return;
    std::string text;
    for (TErrorTextSource *source : m_sources) {
        source->GetErrorText(number, detail, text);
        if (!text.empty())
            break;
    }
    if (text.empty())
        text = ErrorText(number, detail, tokenText);
    report(number, text);
}

void TErrorReporter::ReportErrorText(const std::string &text)
{
    report(0, text);
}

void TErrorReporter::report(int number, const std::string &text)
{
    if (m_errorFlag)
        return;
    // Set before the handler runs, so a report made from inside it is dropped.
    m_errorFlag = true;
    m_errorNumber = number;
    if (m_handler)
        m_handler(text);
}

} // namespace interp
