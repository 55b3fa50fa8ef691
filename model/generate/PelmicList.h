#pragma once
// The instruction lines of a Pelmic calculation while it is translated and tidied: a list with a
// 1-based cursor that the tidying pass walks back and forth over.
#include <QString>
#include <QStringList>

class TPelmicList
{
public:
    void Reset();
    // Adds the line and moves the cursor one line on; 0.
    int Append(const QString &line);
    // Clamped to the lines there are.
    void GoTo(int n);
    // One line on, staying on the last line.
    void Next();
    // One line back, or to line 1 when n lines back would pass line 2.
    void Prev(int n);
    // Empty outside the list.
    QString Current() const;
    // 0, or 3 when the cursor is outside the list.
    int Replace(const QString &line);
    // Removes the line under the cursor and steps back one line.
    void DeleteCurrent();

    int Count() const { return int(m_lines.size()); }
    int Cursor() const { return m_cursor; }
    const QStringList &Lines() const { return m_lines; }

private:
    bool IsInside() const { return m_cursor >= 1 && m_cursor <= Count(); }

    QStringList m_lines;
    int m_cursor = 0;
};
