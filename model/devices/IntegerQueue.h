#pragma once
// A first-in-first-out ring of integers: the start channels a device's room check leaves for the
// connection requests that follow it.
#include <array>

class TIntegerQueue
{
public:
    static constexpr int slotCount = 1001;

    void Clear() { m_read = m_write = 0; }
    // False, and nothing stored, when the ring is full: a stored value would make it look empty.
    bool Push(int value)
    {
        const int next = advanced(m_write);
        if (next == m_read)
            return false;
        m_slots[m_write] = value;
        m_write = next;
        return true;
    }
    // 0 when the ring is empty.
    int Pop()
    {
        if (m_read == m_write)
            return 0;
        const int value = m_slots[m_read];
        m_read = advanced(m_read);
        return value;
    }

private:
    static int advanced(int index) { return (index + 1) % slotCount; }

    std::array<int, slotCount> m_slots {};
    int m_read = 0;
    int m_write = 0;
};
