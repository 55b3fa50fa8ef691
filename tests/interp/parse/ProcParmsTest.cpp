/*
 * Checks the parameters through which host routines read arguments and write results. A parameter
 * is a typed view of an address in script memory, so its conversions and range checks work on the
 * bytes stored there. TProcParms numbers the parameters of one call from 1 and points its result
 * at the slot kept for the result's type. Those slots outlive a call and are shared by later ones.
 * Misuse raises EParameterError, which the tests recognise by the start of its message.
 */
#include "interp/parse/ProcParms.h"
#include "interp/tables/TypeIds.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace interp;

class ProcParmsTest : public ::testing::Test
{
protected:
    // A value of a type in new storage, as an argument's temporary.
    TParameter parameter(uint16_t type, uint32_t size)
    {
        return TParameter(memory, memory.Allocate(size), type, false, false, false);
    }
    // A PCHAR cell naming a text buffer of the given size.
    TParameter pchar(const std::string &text, uint32_t size)
    {
        const uint32_t buffer = memory.Allocate(size);
        // Copies no more than the buffer holds. A text as long as its buffer therefore has no NUL
        // behind it, which one of the tests relies on.
        std::memcpy(memory.Bytes(buffer, size), text.data(), std::min<size_t>(text.size(), size));
        const uint32_t cell = memory.Allocate(4);
        // Script memory is little-endian whatever the host is, so the address is written in that
        // order.
        qToLittleEndian(buffer, memory.Bytes(cell, 4));
        return TParameter(memory, cell, ty::PChar, false, false, false);
    }
    // True just when use raises an EParameterError whose message starts with text. Any other
    // exception passes through and fails the test.
    static bool refusedWith(const std::function<void()> &use, const char *text)
    {
        try {
            use();
        } catch (const EParameterError &e) {
            return e.message().startsWith(QLatin1String(text));
        }
        return false;
    }

    // resultSlots takes memory in its constructor, so memory has to be declared first.
    TScriptMemory memory;
    TResultSlots resultSlots {memory};
};

TEST_F(ProcParmsTest, ParametersAreCountedFromOne)
{
    TProcParms parms(memory, resultSlots);
    const char *outOfRange = "Parameter Index out of range";
    EXPECT_TRUE(refusedWith([&] { parms.GetParameter(1); }, outOfRange));
    parms.AddParameter(memory.Allocate(4), ty::Integer, false, false, false);
    EXPECT_EQ(parms.Count(), 1);
    EXPECT_EQ(parms.GetParameter(1).ParamType(), ty::Integer);
    EXPECT_TRUE(refusedWith([&] { parms.GetParameter(0); }, outOfRange));
    EXPECT_TRUE(refusedWith([&] { parms.GetParameter(2); }, outOfRange));
    // Past the first few, each still names its own value.
    for (int i = 2; i <= 9; ++i) {
        const uint32_t data = memory.Allocate(4);
        // Gives the values 20 to 90, so a parameter that named a neighbour's storage would show.
        qToLittleEndian<int32_t>(i * 10, memory.Bytes(data, 4));
        parms.AddParameter(data, ty::Integer, false, false, false);
    }
    EXPECT_EQ(parms.Count(), 9);
    for (int i = 2; i <= 9; ++i)
        EXPECT_EQ(parms.GetParameter(i).GetAsInteger(), i * 10) << i;
    EXPECT_TRUE(refusedWith([&] { parms.GetParameter(10); }, outOfRange));
}

TEST_F(ProcParmsTest, NumbersConvertBetweenTheIntegerTypes)
{
    TParameter word = parameter(ty::Word, 2);
    word.SetAsWord(65535);
    EXPECT_EQ(word.GetAsInteger(), 65535);
    TParameter integer = parameter(ty::Integer, 4);
    integer.SetAsInteger(65536);
    // 65536 has its low 16 bits clear, so a narrower read gives 0 and raises nothing.
    EXPECT_EQ(integer.GetAsWord(), 0);
    EXPECT_EQ(integer.GetAsByte(), 0);
    integer.SetAsReal(-2.7);
    EXPECT_EQ(integer.GetAsInteger(), -2);
    EXPECT_EQ(integer.GetAsReal(), -2.0);
    TParameter byte = parameter(ty::Byte, 1);
    byte.SetAsReal(300.9);
    // The fraction goes first, then 300 wraps in a byte: 300 - 256 = 44.
    EXPECT_EQ(byte.GetAsByte(), 44);
    byte.SetAsInteger(-1);
    EXPECT_EQ(byte.GetAsInteger(), 255);
    // The word held 65535, so reading 7 shows that both of its bytes were written.
    word.SetAsByte(7);
    EXPECT_EQ(word.GetAsWord(), 7);
    TParameter real = parameter(ty::Real, 8);
    real.SetAsReal(2.5);
    EXPECT_EQ(real.GetAsReal(), 2.5);
    // A real is not cut down to an integer silently; the read is refused.
    EXPECT_TRUE(refusedWith([&] { real.GetAsInteger(); }, "Bad Parameter Type"));
}

TEST_F(ProcParmsTest, TruthValuesAndCharacters)
{
    TParameter flag = parameter(ty::Bool, 2);
    // The low byte of 256 is zero, so this is true only if both bytes are looked at.
    qToLittleEndian<uint16_t>(256, memory.Bytes(flag.GetData(), 2));
    EXPECT_TRUE(flag.GetAsBoolean());
    flag.SetAsBoolean(false);
    EXPECT_FALSE(flag.GetAsBoolean());
    EXPECT_EQ(qFromLittleEndian<uint16_t>(memory.Bytes(flag.GetData(), 2)), 0);

    TParameter c = parameter(ty::Char, 1);
    c.SetAsChar('x');
    EXPECT_EQ(c.GetAsString(), "x");
    TParameter s = parameter(ty::String, ty::stringStorage);
    s.SetAsChar('y');
    EXPECT_EQ(s.GetAsString(), "y");
    // A string is refused as a character even when it holds exactly one.
    EXPECT_TRUE(refusedWith([&] { s.GetAsChar(); }, "Bad Parameter Type"));
    s.SetAsString(std::string(300, 's'));
    EXPECT_EQ(s.GetAsString(), std::string(255, 's'));
}

TEST_F(ProcParmsTest, PCharTextsStayInsideTheirBuffers)
{
    TParameter longText = pchar(std::string(300, 'p'), 400);
    EXPECT_EQ(longText.GetAsString(), std::string(255, 'p'));

    // Room for three characters and the NUL, so "xyz" just fits and "wxyz" does not.
    TParameter small = pchar("abc", 4);
    small.SetAsString("xyz");
    EXPECT_EQ(small.GetAsString(), "xyz");
    EXPECT_TRUE(refusedWith([&] { small.SetAsString("wxyz"); }, "Parameter data"));
    // The refused write must not have changed a single character.
    EXPECT_EQ(small.GetAsString(), "xyz");

    // A text without its NUL ends with its buffer.
    TParameter unterminated = pchar("abcd", 4);
    EXPECT_EQ(unterminated.GetAsString(), "abcd");

    // A cell holding address 0 reads as an empty text, while an address outside script memory is
    // refused.
    const uint32_t cell = memory.Allocate(4);
    EXPECT_EQ(TParameter(memory, cell, ty::PCharAlias, false, false, false).GetAsString(), "");
    qToLittleEndian<uint32_t>(0xDEAD0000, memory.Bytes(cell, 4));
    EXPECT_TRUE(
        refusedWith([&] { TParameter(memory, cell, ty::PChar, false, false, false).GetAsString(); },
            "Parameter data"));
}

TEST_F(ProcParmsTest, ReadOnlyParametersRefuseWrites)
{
    TParameter fixed(memory, memory.Allocate(4), ty::Integer, false, true, false);
    EXPECT_TRUE(refusedWith([&] { fixed.SetAsInteger(1); }, "Can not write to a Read Only"));
    EXPECT_TRUE(refusedWith([&] { fixed.SetAsReal(1); }, "Can not write to a Read Only"));
    // Still the zero of new storage, so neither refused write got through.
    EXPECT_EQ(fixed.GetAsInteger(), 0);
}

TEST_F(ProcParmsTest, TheResultWritesIntoTheSlotOfItsType)
{
    TProcParms parms(memory, resultSlots);
    // Until a result type is set there is nowhere to write, so the write is refused.
    EXPECT_TRUE(refusedWith([&] { parms.Result().SetAsInteger(1); }, "Bad Parameter Type"));
    parms.SetResultType(ty::Text);
    // A type without a result slot leaves the result without a type.
    EXPECT_EQ(parms.Result().ParamType(), ty::None);
    parms.SetResultType(ty::String);
    parms.Result().SetAsString("done");

    // A second call with the same result type sees what the first one left, because slots belong
    // to the type and not to the call.
    TProcParms later(memory, resultSlots);
    later.SetResultType(ty::String);
    EXPECT_EQ(later.Result().GetAsString(), "done");
    EXPECT_EQ(resultSlots.SlotOf(ty::PChar), resultSlots.SlotOf(ty::PCharAlias));
    // Address 0 stands for no slot, also for type numbers that are unknown.
    EXPECT_EQ(resultSlots.SlotOf(ty::Text), 0u);
    EXPECT_EQ(resultSlots.SlotOf(999), 0u);
}

} // namespace
