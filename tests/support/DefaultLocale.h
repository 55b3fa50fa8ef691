#pragma once
// The locale numbers are read and written in, as a user's system would set it, for one scope:
// widgets made meanwhile take it.
#include <QLocale>

class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_before); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    const QLocale m_before;
};
