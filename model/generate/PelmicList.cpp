/*
 * Edits a list of lines through a cursor that counts from 1, so access subtracts 1, and cursor 0,
 * as after Reset, lies outside the list.
 */
#include "model/generate/PelmicList.h"

#include <algorithm>

void TPelmicList::Reset()
{
    m_lines.clear();
    m_cursor = 0;
}

int TPelmicList::Append(const QString &line)
{
    m_lines.append(line);
    ++m_cursor;
    return 0;
}

void TPelmicList::GoTo(int n)
{
    // On an empty list this gives 1, which IsInside still refuses.
    m_cursor = std::max(1, std::min(n, Count()));
}

void TPelmicList::Next()
{
    m_cursor = m_cursor + 1 < Count() ? m_cursor + 1 : Count();
}

void TPelmicList::Prev(int n)
{
    m_cursor = m_cursor - n < 2 ? 1 : m_cursor - 1;
}

QString TPelmicList::Current() const
{
    return IsInside() ? m_lines[m_cursor - 1] : QString();
}

int TPelmicList::Replace(const QString &line)
{
    if (!IsInside())
        return 3;
    m_lines[m_cursor - 1] = line;
    return 0;
}

void TPelmicList::DeleteCurrent()
{
    if (IsInside())
        m_lines.removeAt(m_cursor - 1);
    Prev(1);
}
