/*
 * Hands out zero-filled blocks under 32-bit addresses and turns an address back into real memory
 * only after finding the live block around it. Allocate takes a freed address of the same rounded
 * size before raising the top, and Free feeds that reuse. Bytes and Available both look up through
 * blockOf, which remembers the last block hit until Free removes it.
 */
#include "interp/engine/ScriptMemory.h"

#include <cstring>

namespace interp {

namespace {

// Blocks are 16-byte aligned, with at least one unused byte between two, so an address one
// past a block's end never lands in its neighbour.
uint32_t rangeOf(uint32_t size)
{
    // Sizes 0 to 15 take 16, while 16 takes 32, since a range of 16 would leave no unused byte.
    return (size + 16) & ~uint32_t(15);
}

constexpr uint64_t addressSpace = uint64_t(1) << 32;

} // namespace

TScriptMemory::TScriptMemory()
    : m_lastHit(m_blocks.end())
{
}

TScriptMemory::~TScriptMemory() = default;

uint32_t TScriptMemory::reuseRange(uint32_t range)
{
    if (range <= maxSmallRange) {
        std::deque<uint32_t> &freed = m_freeSmallRanges[range / 16];
        if (freed.empty())
            return 0;
        const uint32_t address = freed.front();
        freed.pop_front();
        return address;
    }
    // Larger ranges are reused on an exact match only; they are neither split nor merged.
    const auto reusable = m_freeRanges.find(range);
    if (reusable == m_freeRanges.end())
        return 0;
    const uint32_t address = reusable->second;
    m_freeRanges.erase(reusable);
    return address;
}

uint32_t TScriptMemory::Allocate(uint32_t size)
{
    // Also keeps size at 256 MB or less, so the rounding in rangeOf cannot wrap around.
    if (m_liveBytes + size > maxLiveBytes)
        throw EScriptMemory(QStringLiteral("Script storage exhausted: %1 bytes asked, %2 in use")
                                .arg(size)
                                .arg(m_liveBytes));
    const uint32_t range = rangeOf(size);
    uint32_t address = reuseRange(range);
    if (address == 0) {
        if (m_top + range > addressSpace)
            throw EScriptMemory(
                QStringLiteral("Script storage has no address left for %1 bytes").arg(size));
        address = uint32_t(m_top);
        m_top += range;
    }
    if (range <= maxSmallRange && !m_spareBlocks[range / 16].empty()) {
        TBlocks::node_type block = std::move(m_spareBlocks[range / 16].back());
        m_spareBlocks[range / 16].pop_back();
        // A node taken out of the map lets its key change, so the block moves to the new address
        // without a new allocation.
        block.key() = address;
        block.mapped().size = size;
        // Clears what the former owner left; size + 1 fits because the range is at least that
        // large.
        std::memset(block.mapped().bytes.get(), 0, size_t(size) + 1);
        m_blocks.insert(std::move(block));
    } else {
        // A small block gets the bytes of its whole range, so any block of the range can
        // take them over.
        const size_t bytes = range <= maxSmallRange ? range : size_t(size) + 1;
        m_blocks.emplace(address, TBlock {size, std::make_unique<uint8_t[]>(bytes)});
    }
    m_liveBytes += size;
    return address;
}

void TScriptMemory::Free(uint32_t address)
{
    const auto found = m_blocks.find(address);
    if (found == m_blocks.end())
        return;
    const uint32_t range = rangeOf(found->second.size);
    m_liveBytes -= found->second.size;
    // The remembered iterator must not outlive the block's place in the map.
    if (m_lastHit == found)
        m_lastHit = m_blocks.end();
    if (range > maxSmallRange) {
        m_freeRanges.emplace(range, address);
        m_blocks.erase(found);
        return;
    }
    m_freeSmallRanges[range / 16].push_back(address);
    std::vector<TBlocks::node_type> &spare = m_spareBlocks[range / 16];
    if (spare.size() < maxSpareBlocks)
        spare.push_back(m_blocks.extract(found));
    else
        m_blocks.erase(found);
}

TScriptMemory::TBlocks::iterator TScriptMemory::blockOf(uint32_t address)
{
    if (m_lastHit != m_blocks.end() && address >= m_lastHit->first
        && address - m_lastHit->first < m_lastHit->second.size)
        return m_lastHit;
    // Finds the last block starting at or below the address. With a block of 20 bytes at 0x10000
    // and the next at 0x10020, 0x10013 steps back to the first and hits, while 0x10014 misses.
    auto found = m_blocks.upper_bound(address);
    if (found == m_blocks.begin())
        return m_blocks.end();
    --found;
    if (address - found->first >= found->second.size)
        return m_blocks.end();
    m_lastHit = found;
    return found;
}

uint8_t *TScriptMemory::Bytes(uint32_t address, uint32_t size)
{
    const auto block = blockOf(address);
    if (block == m_blocks.end())
        return nullptr;
    const uint32_t offset = address - block->first;
    // Compared by subtraction because offset + size could wrap; blockOf has ensured that the
    // offset is below the block's size.
    if (size > block->second.size - offset)
        return nullptr;
    return block->second.bytes.get() + offset;
}

uint32_t TScriptMemory::Available(uint32_t address)
{
    const auto block = blockOf(address);
    return block == m_blocks.end() ? 0 : block->second.size - (address - block->first);
}

} // namespace interp
