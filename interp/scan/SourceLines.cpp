#include "interp/scan/SourceLines.h"

namespace interp {

namespace {

// Lines numbered beyond this (the prototype and statement lines) are found by search only.
constexpr int32_t maxIndexedLine = 1 << 24;

} // namespace

TSourceLines::TSourceLines(TCODE &code)
    : m_code(code)
{
}

uint32_t TSourceLines::keep(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), maxLine));
    if (m_freeHandles.empty()) {
        m_texts.emplace_back(text);
        return uint32_t(m_texts.size());
    }
    const uint32_t handle = m_freeHandles.back();
    m_freeHandles.pop_back();
    m_texts[handle - 1] = text;
    return handle;
}

void TSourceLines::Store(int32_t lineNo, std::string_view text)
{
    Remove(lineNo);
    const uint32_t handle = keep(text);
    // Set only after Remove, whose search can leave the old row in Row. PostLine then adds the
    // line number and posts.
    m_code.Row().set(TCODE::Text, handle);
    m_code.PostLine(lineNo);
    if (lineNo >= 1 && lineNo <= maxIndexedLine) {
        if (size_t(lineNo) >= m_byLine.size()) {
            // At least doubling the size keeps the load of a long script from copying the index at
            // every line.
            m_byLine.resize(std::max(size_t(lineNo) + 1, 2 * m_byLine.size()));
            m_stampByLine.resize(m_byLine.size());
        }
        m_byLine[size_t(lineNo)] = handle;
        m_stampByLine[size_t(lineNo)] = ++m_lastStamp;
    }
}

bool TSourceLines::Text(int32_t lineNo, std::string &text)
{
    if (lineNo >= 1 && size_t(lineNo) < m_byLine.size() && m_byLine[size_t(lineNo)] != 0) {
        text = m_texts[m_byLine[size_t(lineNo)] - 1];
        return true;
    }
    if (!m_code.FindLine(lineNo))
        return false;
    const uint32_t handle = m_code.Row().get(TCODE::Text);
    if (handle == 0 || handle > m_texts.size())
        return false;
    text = m_texts[handle - 1];
    return true;
}

uint64_t TSourceLines::Stamp(int32_t lineNo) const
{
    if (lineNo >= 1 && size_t(lineNo) < m_byLine.size() && m_byLine[size_t(lineNo)] != 0)
        return m_stampByLine[size_t(lineNo)];
    return 0;
}

void TSourceLines::Remove(int32_t lineNo)
{
    if (lineNo >= 1 && size_t(lineNo) < m_byLine.size()) {
        m_byLine[size_t(lineNo)] = 0;
        m_stampByLine[size_t(lineNo)] = 0;
    }
    if (!m_code.FindLine(lineNo))
        return;
    // Read before RemoveLine, while Row still holds the row just found. The freed handle is the
    // first that keep gives out again.
    const uint32_t handle = m_code.Row().get(TCODE::Text);
    if (handle != 0 && handle <= m_texts.size()) {
        m_texts[handle - 1].clear();
        m_freeHandles.push_back(handle);
    }
    m_code.RemoveLine(lineNo);
}

void TSourceLines::Clear()
{
    // m_lastStamp is left running, so a stamp taken before the clearing cannot match a line stored
    // later.
    m_code.Clear();
    m_byLine.clear();
    m_stampByLine.clear();
    m_texts.clear();
    m_freeHandles.clear();
}

} // namespace interp
