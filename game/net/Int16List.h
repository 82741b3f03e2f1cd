#pragma once
// QNET.Int16List: a growable list of boxed signed 16-bit integers that marshals as a
// compact count and big-endian 16-bit values.
#include <cstdint>

#include "game/net/OctetsStream.h"

namespace Game::QNET
{
struct Int16List : tressel::Object
{
    ObjectArray* items;
    int32_t size;

    static Int16List* New();
    // The collection's entries in order (a one-dimensional array or a generic list, of
    // 16-bit integers or of objects); null when an entry is not a 16-bit integer or the
    // collection cannot be enumerated.
    static Int16List* FromCollection(tressel::Object* collection);

    void Add(tressel::Object* entry) { BoxedAdd(items, size, entry); }
    int32_t get_Count() { return size; }
    tressel::Object* get_Item(int32_t index) { return BoxedAt(items, size, index); }

    Common::OctetsStream* Marshal(Common::OctetsStream* os);
    // Appends to the entries already there.
    Common::OctetsStream* Unmarshal(Common::OctetsStream* os);
};
} // namespace Game::QNET
