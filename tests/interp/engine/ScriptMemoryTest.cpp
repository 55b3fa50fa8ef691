/*
 * Checks the memory that scripts address by 32-bit numbers. Allocate hands out an address, Bytes
 * turns an address and size into a pointer, or null unless the whole range lies in one live block,
 * and Free ends the block.
 */
#include "interp/engine/ScriptMemory.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;

TEST(ScriptMemoryTest, AddressesReachOnlyTheBytesOfLiveBlocks)
{
    TScriptMemory memory;
    const uint32_t a = memory.Allocate(8);
    const uint32_t b = memory.Allocate(256);
    EXPECT_GE(a, TScriptMemory::firstAddress);
    ASSERT_NE(memory.Bytes(a, 8), nullptr);
    EXPECT_EQ(memory.Bytes(a, 8)[7], 0);
    EXPECT_EQ(memory.Bytes(a + 4, 4), memory.Bytes(a, 8) + 4);
    EXPECT_EQ(memory.Available(a + 3), 5u);

    // The last byte of a is at a + 7, so two bytes from there already miss. Even a size of 0
    // misses at the end of b.
    const struct
    {
        uint32_t address;
        uint32_t size;
    } misses[] = {{0, 1}, {a, 9}, {a + 8, 1}, {a + 7, 2}, {a - 1, 1}, {b + 255, 2}, {b + 256, 0},
        {0xFFFFFFFF, 1}, {a, 0xFFFFFFFF}};
    for (const auto &miss : misses)
        EXPECT_EQ(memory.Bytes(miss.address, miss.size), nullptr) << miss.address;
    EXPECT_EQ(memory.Available(a + 8), 0u);

    memory.Free(a);
    EXPECT_EQ(memory.Bytes(a, 1), nullptr);
    ASSERT_NE(memory.Bytes(b, 256), nullptr);
    EXPECT_EQ(memory.LiveBytes(), 256u);
}

TEST(ScriptMemoryTest, FreedAddressesAreReusedZeroed)
{
    TScriptMemory memory;
    const uint32_t a = memory.Allocate(4);
    memory.Bytes(a, 4)[0] = 0x5A;
    // An address inside a block frees nothing; only its start does.
    memory.Free(a + 1);
    EXPECT_NE(memory.Bytes(a, 4), nullptr);
    memory.Free(a);
    const uint32_t again = memory.Allocate(4);
    EXPECT_EQ(again, a);
    EXPECT_EQ(memory.Bytes(again, 4)[0], 0);
}

TEST(ScriptMemoryTest, StorageBeyondTheLimitIsRefused)
{
    TScriptMemory memory;
    EXPECT_THROW(memory.Allocate(uint32_t(TScriptMemory::maxLiveBytes + 1)), EScriptMemory);
    EXPECT_EQ(memory.LiveBytes(), 0u);
}

} // namespace
