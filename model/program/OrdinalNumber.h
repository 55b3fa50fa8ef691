#pragma once
// A counter that hands out 1, 2, 3, ...; the program's output ids come from one.
class TOrdinalNumber
{
public:
    int CurrentOrdinalNumber = 0;

    int Next() { return ++CurrentOrdinalNumber; }
};
