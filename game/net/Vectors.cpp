#include "game/net/Vectors.h"

namespace Game::QNET::Common
{
namespace
{
template <class Item>
tressel::Class* ItemClass()
{
    if constexpr (std::is_same_v<Item, Octets*>)
        return tressel::ClassOf<Octets>();
    else
        return tressel::ClassOf<Item>();
}

// The item itself; an item of another type is a cast failure.
template <class Item>
Item ItemOf(tressel::Object* boxed)
{
    if constexpr (std::is_same_v<Item, Octets*>)
        return static_cast<Octets*>(tressel::CastClass(boxed, tressel::ClassOf<Octets>()));
    else
    {
        tressel::CheckNotNull(boxed);
        if (tressel::ObjectClass(boxed) != tressel::ClassOf<Item>())
            tressel::RaiseInvalidCast(tressel::ObjectClass(boxed), tressel::ClassOf<Item>());
        return *static_cast<Item*>(tressel::Unbox(boxed));
    }
}

template <class Item>
tressel::Object* BoxOf(Item value)
{
    if constexpr (std::is_same_v<Item, Octets*>)
        return value;
    else
        return tressel::Box(tressel::ClassOf<Item>(), &value);
}

void WriteItem(OctetsStream* os, uint8_t v) { os->WriteByte(v); }
void WriteItem(OctetsStream* os, int32_t v) { os->WriteInt32(v); }
void WriteItem(OctetsStream* os, int64_t v) { os->WriteInt64(v); }
void WriteItem(OctetsStream* os, Octets* v) { os->Marshal(v); }

template <class Item>
Item ReadItem(OctetsStream* os)
{
    if constexpr (std::is_same_v<Item, uint8_t>)
        return os->ReadByte();
    else if constexpr (std::is_same_v<Item, int32_t>)
        return os->ReadInt32();
    else if constexpr (std::is_same_v<Item, int64_t>)
        return os->ReadInt64();
    else
        return os->ReadOctets();
}

template <class V>
V* NewVector()
{
    return static_cast<V*>(tressel::NewObject(tressel::ClassOf<V>()));
}

template <class Item, class V>
OctetsStream* MarshalVector(V* v, OctetsStream* os)
{
    os->WriteCompactUInt(uint32_t(v->size));
    for (int32_t k = 0; k < v->size; ++k)
        WriteItem(os, ItemOf<Item>(v->items->Items()[k]));
    return os;
}

template <class Item, class V>
OctetsStream* UnmarshalVector(V* v, OctetsStream* os)
{
    uint32_t n = os->ReadCompactUInt();
    for (uint32_t k = 0; k < n; ++k)
        v->Add(BoxOf<Item>(ReadItem<Item>(os)));
    return os;
}

// A copy with the same items, or null when an item is not of the vector's type.
template <class Item, class V>
V* CloneVector(V* v)
{
    V* copy = NewVector<V>();
    for (int32_t k = 0; k < v->size; ++k)
    {
        tressel::Object* item = v->items->Items()[k];
        if (item == nullptr || !tressel::IsInstanceOf(item, ItemClass<Item>()))
            return nullptr;
        copy->Add(item);
    }
    return copy;
}
} // namespace

ByteVector* ByteVector::New() { return NewVector<ByteVector>(); }
OctetsStream* ByteVector::Marshal(OctetsStream* os) { return MarshalVector<uint8_t>(this, os); }
OctetsStream* ByteVector::Unmarshal(OctetsStream* os) { return UnmarshalVector<uint8_t>(this, os); }
ByteVector* ByteVector::Clone() { return CloneVector<uint8_t>(this); }

Int32Vector* Int32Vector::New() { return NewVector<Int32Vector>(); }
OctetsStream* Int32Vector::Marshal(OctetsStream* os) { return MarshalVector<int32_t>(this, os); }
OctetsStream* Int32Vector::Unmarshal(OctetsStream* os) { return UnmarshalVector<int32_t>(this, os); }
Int32Vector* Int32Vector::Clone() { return CloneVector<int32_t>(this); }

Int64Vector* Int64Vector::New() { return NewVector<Int64Vector>(); }
OctetsStream* Int64Vector::Marshal(OctetsStream* os) { return MarshalVector<int64_t>(this, os); }
OctetsStream* Int64Vector::Unmarshal(OctetsStream* os) { return UnmarshalVector<int64_t>(this, os); }
Int64Vector* Int64Vector::Clone() { return CloneVector<int64_t>(this); }

OctetsVector* OctetsVector::New() { return NewVector<OctetsVector>(); }
OctetsStream* OctetsVector::Marshal(OctetsStream* os) { return MarshalVector<Octets*>(this, os); }
OctetsStream* OctetsVector::Unmarshal(OctetsStream* os) { return UnmarshalVector<Octets*>(this, os); }
OctetsVector* OctetsVector::Clone() { return CloneVector<Octets*>(this); }

namespace
{
template <class V>
void DescribeVector(tressel::ClassBuilder<V>& c)
{
    c.template Implements<Common::Marshal>();
    c.Field("items", &V::items);
    c.Field("size", &V::size);
    c.template Method<&V::Add>("Add");
    c.template Method<&V::get_Count>("get_Count");
    c.template Method<&V::get_Item>("get_Item");
    c.template Method<&V::Marshal>("Marshal");
    c.template Method<&V::Unmarshal>("Unmarshal");
    c.template Method<&V::Clone>("Clone");
}

tressel::ClassDef<ByteVector> s_ByteVector(kGameImage, "QNET.Common", "ByteVector", &DescribeVector<ByteVector>);
tressel::ClassDef<Int32Vector> s_Int32Vector(kGameImage, "QNET.Common", "Int32Vector", &DescribeVector<Int32Vector>);
tressel::ClassDef<Int64Vector> s_Int64Vector(kGameImage, "QNET.Common", "Int64Vector", &DescribeVector<Int64Vector>);
tressel::ClassDef<OctetsVector> s_OctetsVector(kGameImage, "QNET.Common", "OctetsVector",
                                               &DescribeVector<OctetsVector>);
} // namespace
} // namespace Game::QNET::Common
