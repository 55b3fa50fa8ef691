#pragma once
#include <QString>

// A component that translates its own texts when the string loader fills its form, instead of
// having its caption, text and items replaced by key. charset is the loaded language's font
// character set (1 when the file names none).
class iStringLoaderFillable
{
public:
    virtual void StringLoaderFill(const QString &group, int charset) = 0;

protected:
    ~iStringLoaderFillable() = default;
};
