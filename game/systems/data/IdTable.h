#pragma once
// IdTable: managed records keyed by a 32-bit id, enumerated in insertion order. Values live
// in a managed list and the index in a managed array, so the collector sees every record
// the table holds and nothing needs freeing.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace Game
{
struct IdTable : tressel::Object
{
    tressel::List<tressel::Object*>* values;
    // Open addressing over (key, index + 1) pairs; 0 marks a free slot.
    tressel::ArrayOf<int32_t>* slots;

    static IdTable* New();
    int32_t Count() const;
    // -1 when absent.
    int32_t IndexOf(int32_t key) const;
    bool Contains(int32_t key) const { return IndexOf(key) >= 0; }
    tressel::Object* Find(int32_t key) const;
    // False, and nothing changes, when the key is present.
    bool Add(int32_t key, tressel::Object* value);
    // Replaces the value of a present key, else adds.
    void Set(int32_t key, tressel::Object* value);
    void Clear();
    tressel::Object* ValueAt(int32_t index) const;

    template <class T>
    T* Get(int32_t key) const
    {
        return static_cast<T*>(Find(key));
    }
};
} // namespace Game
