#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <vector>

// The names of one folder by a hash of each, for folders of a great many names: one flat array of 64-bit
// slots, a name's search starting at a slot its hash picks and going on to the next slot until an empty
// one, so a name costs one probe most of the time. Each slot keeps the high bits of its name's hash and a
// value of ValueBits bits that the user of the table gives the name: an index into its own array of the
// names, or a bit of what it knows of the name.
//
// Names are told apart by the hash bits their slots keep; names that share them are told apart by the
// caller's own test on the value, where it has one. A search starts from the bits a slot keeps, so the
// table rebuilt from its slots alone when it grows puts every name where a search will look for it.
template <int ValueBits> class NameTable {
    static_assert(ValueBits >= 1 && ValueBits <= 32);

public:
    using Value = quint32;
    static constexpr Value MaxValue = Value((quint64(1) << ValueBits) - 1);

    // The table's slots come from `memory`, for a table that lives in an arena.
    explicit NameTable(std::pmr::memory_resource *memory = std::pmr::get_default_resource()) : m_slots(memory) { }

    // Empties the table, with room for this many names before it has to grow.
    void reset(qsizetype names)
    {
        qsizetype size = MinSlots;
        while (size < 2 * names)
            size *= 2;
        m_slots.assign(std::size_t(size), 0);
        m_mask = std::size_t(size) - 1;
        m_used = 0;
        m_count = 0;
    }

    // The slot of the first name of this hash whose value `isName` accepts; -1 when there is none.
    template <typename IsName> qsizetype find(std::size_t hash, IsName &&isName) const
    {
        if (m_slots.empty())
            return -1;
        const quint64 kept = spread(hash) & KeptBits;
        for (std::size_t i = home(kept);; i = (i + 1) & m_mask) {
            const quint64 slot = m_slots[i];
            if (slot == Empty)
                return -1;
            if ((slot & (KeptBits | LiveBit)) == (kept | LiveBit) && isName(Value(slot & MaxValue)))
                return qsizetype(i);
        }
    }
    // The slot of the first name of this hash.
    qsizetype find(std::size_t hash) const
    {
        return find(hash, [](Value) { return true; });
    }

    // Adds a name, whatever names of the same hash the table holds already. The table may grow: slots
    // found before are no longer where they were.
    void add(std::size_t hash, Value value)
    {
        if (2 * (m_used + 1) > qsizetype(m_slots.size()))
            grow();
        const quint64 slot = (spread(hash) & KeptBits) | LiveBit | (value & MaxValue);
        std::size_t i = home(slot);
        while (m_slots[i] & LiveBit)
            i = (i + 1) & m_mask;
        if (m_slots[i] == Empty)
            ++m_used;
        m_slots[i] = slot;
        ++m_count;
    }

    Value value(qsizetype slot) const { return Value(m_slots[std::size_t(slot)] & MaxValue); }
    void setValue(qsizetype slot, Value value)
    {
        quint64 &kept = m_slots[std::size_t(slot)];
        kept = (kept & ~quint64(MaxValue)) | (value & MaxValue);
    }
    // Takes the name in this slot out of the table.
    void remove(qsizetype slot)
    {
        m_slots[std::size_t(slot)] = Removed;
        --m_count;
    }

    // The names the table holds.
    qsizetype count() const { return m_count; }
    // The slots it has, for a look at its growth.
    qsizetype slotCount() const { return qsizetype(m_slots.size()); }

private:
    // A slot: Empty, Removed, or the hash's high bits | LiveBit | the value. A search goes on past a
    // removed name, and a name added takes its slot.
    static constexpr quint64 Empty = 0;
    static constexpr quint64 Removed = 1;
    static constexpr quint64 LiveBit = quint64(1) << ValueBits;
    static constexpr quint64 KeptBits = ~quint64(0) << (ValueBits + 1);
    static constexpr qsizetype MinSlots = 16;

    // The hash over all 64 bits, where a hash has fewer.
    static quint64 spread(std::size_t hash)
    {
        if constexpr (sizeof(std::size_t) < sizeof(quint64))
            return quint64(hash) * 0x9E3779B97F4A7C15ULL;
        else
            return hash;
    }
    // Where the search for a hash, or for the name a slot holds, starts.
    std::size_t home(quint64 keptOrSlot) const { return std::size_t(keptOrSlot >> (ValueBits + 1)) & m_mask; }

    // Rebuilds the table without its removed names, twice as large when its names need it.
    void grow()
    {
        std::pmr::vector<quint64> old(m_slots.get_allocator());
        old.swap(m_slots);
        qsizetype size = std::max(MinSlots, qsizetype(old.size()));
        while (4 * m_count > size)
            size *= 2;
        m_slots.assign(std::size_t(size), Empty);
        m_mask = std::size_t(size) - 1;
        for (const quint64 slot : old) {
            if (!(slot & LiveBit))
                continue;
            std::size_t i = home(slot);
            while (m_slots[i] != Empty)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
        m_used = m_count;
    }

    std::pmr::vector<quint64> m_slots;
    std::size_t m_mask = 0;
    qsizetype m_used = 0; // slots not empty: names and removed ones
    qsizetype m_count = 0; // names
};
