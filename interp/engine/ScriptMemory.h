#pragma once
// The storage of a script's values, addressed by 32-bit numbers as the language's POINTER and
// PCHAR values and the tables' data fields hold them. An address names a byte of a live block
// (or nothing); every access is checked against the block it falls in, so a stale, forged or
// cut-off address can only miss, never reach memory outside the script's own.
#include "interp/tables/TableBase.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace interp {

class EScriptMemory : public ETableError
{
public:
    using ETableError::ETableError;
};

class TScriptMemory
{
public:
    // No block starts below this, so small numbers (NIL among them) never address anything.
    static constexpr uint32_t firstAddress = 0x10000;
    // Live blocks may hold this much at most.
    static constexpr uint64_t maxLiveBytes = uint64_t(256) << 20;

    TScriptMemory();
    ~TScriptMemory();
    TScriptMemory(const TScriptMemory &) = delete;
    TScriptMemory &operator=(const TScriptMemory &) = delete;

    // A new zero-filled block; raises EScriptMemory when the script's storage is exhausted.
    uint32_t Allocate(uint32_t size);
    // Frees the block that starts at the address; other addresses are ignored.
    void Free(uint32_t address);
    // The bytes from the address on, when that many lie inside one live block; else null.
    uint8_t *Bytes(uint32_t address, uint32_t size);
    // The bytes a block has from the address to its end (0 when the address misses).
    uint32_t Available(uint32_t address);
    uint64_t LiveBytes() const { return m_liveBytes; }

private:
    struct TBlock
    {
        uint32_t size;
        std::unique_ptr<uint8_t[]> bytes;
    };
    using TBlocks = std::map<uint32_t, TBlock>;

    TBlocks::iterator blockOf(uint32_t address);
    // The next freed address of the range, the oldest first; 0 for none.
    uint32_t reuseRange(uint32_t range);

    // Ranges up to this size are the values most often made and freed (numbers, strings):
    // their freed addresses queue by size, and their freed blocks wait with their bytes to be
    // used again, so that making one allocates nothing.
    static constexpr uint32_t maxSmallRange = 272;
    static constexpr size_t maxSpareBlocks = 64;

    TBlocks m_blocks;
    // Freed address ranges by their rounded size, reused before the top grows.
    std::multimap<uint32_t, uint32_t> m_freeRanges;
    std::array<std::deque<uint32_t>, maxSmallRange / 16 + 1> m_freeSmallRanges;
    std::array<std::vector<TBlocks::node_type>, maxSmallRange / 16 + 1> m_spareBlocks;
    uint64_t m_top = firstAddress;
    uint64_t m_liveBytes = 0;
    TBlocks::iterator m_lastHit;
};

} // namespace interp
