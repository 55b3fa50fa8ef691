/*
 * Checks the step that adds an amount to a script variable of any numeric type. Integer types wrap
 * in their own width, while a real that would overflow raises an error and keeps its value. The
 * return value is 0 on success and an error number for a type that cannot be stepped.
 */
#include "interp/lib/values/VarLibrary.h"
#include "interp/lib/RunTimeError.h"
#include "interp/tables/TypeIds.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace interp;

TEST(VarLibraryTest, StepWrapsInTheVariablesWidth)
{
    TScriptMemory memory;
    // 10 + 300 is 310, and 310 - 256 leaves 54 in a byte. The amount loses its fraction before it
    // is added: 5 - 2.9 becomes 5 - 2 = 3, where cutting the sum 2.1 would give 2. A NaN amount
    // adds nothing.
    const struct
    {
        uint16_t type;
        double before;
        double amount;
        double after;
    } cases[] = {
        {ty::Byte, 10, 300, 54},
        {ty::Byte, 255, 1, 0},
        {ty::Word, 0, -1, 65535},
        {ty::Integer, 5, 2.9, 7},
        {ty::Integer, 5, -2.9, 3},
        {ty::Integer, 2147483647, 1, -2147483648.0},
        {ty::LongInt, -2147483648.0, -1, 2147483647},
        {ty::LongInt, 1, std::numeric_limits<double>::quiet_NaN(), 1},
        {ty::Real, 1.5, 0.25, 1.75},
        {ty::Real, 1.5, -1, 0.5},
    };
    for (const auto &c : cases) {
        // Eight bytes hold the widest type in the table.
        TParameter variable(memory, memory.Allocate(8), c.type, true, false, false);
        variable.SetAsReal(c.before);
        EXPECT_EQ(TVarLibrary::Step(variable, c.amount), 0);
        EXPECT_EQ(variable.GetAsReal(), c.after) << c.type << " " << c.before << " " << c.amount;
    }
    TParameter text(memory, memory.Allocate(256), ty::String, true, false, false);
    EXPECT_EQ(TVarLibrary::Step(text, 1), 12);
    TParameter real(memory, memory.Allocate(8), ty::Real, true, false, false);
    real.SetAsReal(std::numeric_limits<double>::max());
    EXPECT_THROW(TVarLibrary::Step(real, std::numeric_limits<double>::max()), ERunTimeError);
    EXPECT_EQ(real.GetAsReal(), std::numeric_limits<double>::max());
}

} // namespace
