#pragma once
// QNET.Common.ByteVector, Int32Vector, Int64Vector and OctetsVector: growable lists
// of boxed items of one type that marshal as a compact count and the items.
#include <cstdint>

#include "game/net/OctetsStream.h"

namespace Game::QNET::Common
{
template <class Item>
struct BoxedVector : tressel::Object
{
    ObjectArray* items;
    int32_t size;

    void Add(tressel::Object* item) { BoxedAdd(items, size, item); }
    int32_t get_Count() { return size; }
    tressel::Object* get_Item(int32_t index) { return BoxedAt(items, size, index); }
};

struct ByteVector : BoxedVector<uint8_t>
{
    static ByteVector* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    ByteVector* Clone();
};

struct Int32Vector : BoxedVector<int32_t>
{
    static Int32Vector* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Int32Vector* Clone();
};

struct Int64Vector : BoxedVector<int64_t>
{
    static Int64Vector* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    Int64Vector* Clone();
};

struct OctetsVector : BoxedVector<Octets*>
{
    static OctetsVector* New();
    OctetsStream* Marshal(OctetsStream* os);
    OctetsStream* Unmarshal(OctetsStream* os);
    OctetsVector* Clone();
};
} // namespace Game::QNET::Common
