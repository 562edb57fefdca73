#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// An owning, growable list of heap records: it allocates every record it holds
// and deletes every record it drops. P is a pointer to T, PP a pointer to P.
template <typename T, typename P, typename PP> class ObjectFactoryT {
public:
    ObjectFactoryT() = default;
    ~ObjectFactoryT() { Clear(); }
    ObjectFactoryT(const ObjectFactoryT&) = delete;
    ObjectFactoryT& operator=(const ObjectFactoryT&) = delete;

    // Makes the list n records long: records past n are deleted, new ones are
    // value-initialised at the end for the caller to fill. n <= 0 clears.
    // When memory cannot be had the list stays as it was and the result is
    // false: dropping records here could free ones still in use.
    bool Resize(std::int32_t n)
    {
        if (n == Count)
            return true;
        if (n <= 0) {
            Clear();
            return true;
        }
        const auto newCount = static_cast<std::size_t>(n);
        const auto oldCount = static_cast<std::size_t>(Count);
        PP items = new (std::nothrow) P[newCount];
        if (!items)
            return false;
        for (std::size_t i = 0; i < newCount; ++i) {
            if (i < oldCount) {
                items[i] = Items[i];
                continue;
            }
            items[i] = new (std::nothrow) T();
            if (!items[i]) {
                for (std::size_t k = oldCount; k < i; ++k)
                    delete items[k];
                delete[] items;
                return false;
            }
        }
        for (std::size_t i = newCount; i < oldCount; ++i)
            delete Items[i];
        delete[] Items;
        Items = items;
        Count = n;
        return true;
    }

    // Deletes the record that item points to and sets item to null. False,
    // with item unchanged, when the record is not in the list.
    bool Remove(P& item)
    {
        for (std::int32_t i = 0; i < Count; ++i) {
            if (Items[i] != item)
                continue;
            delete Items[i];
            item = nullptr;
            for (std::int32_t k = i + 1; k < Count; ++k)
                Items[k - 1] = Items[k];
            --Count;
            if (Count == 0) {
                delete[] Items;
                Items = nullptr;
            }
            return true;
        }
        return false;
    }

    // Deletes every record and the array.
    void Clear()
    {
        for (std::int32_t i = 0; i < Count; ++i)
            delete Items[i];
        delete[] Items;
        Items = nullptr;
        Count = 0;
    }

    PP Items = nullptr;
    std::int32_t Count = 0;
};
