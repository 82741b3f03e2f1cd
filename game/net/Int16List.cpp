#include "game/net/Int16List.h"

#include "platform/tressel/Class.h"

namespace Game::QNET
{
using Common::OctetsStream;

Int16List* Int16List::New()
{
    return static_cast<Int16List*>(tressel::NewObject(tressel::ClassOf<Int16List>()));
}

Int16List* Int16List::FromCollection(tressel::Object* collection)
{
    if (collection == nullptr)
        return nullptr;
    tressel::Class* klass = tressel::ObjectClass(collection);
    ObjectArray* entries = nullptr;
    int32_t count = 0;
    if (tressel::IsListClass(klass))
    {
        auto* list = static_cast<tressel::List<tressel::Object*>*>(collection);
        entries = list->items;
        count = list->size;
    }
    else if (klass->rank == 1 && klass->elementClass == tressel::ClassOf<int16_t>())
    {
        // An array of 16-bit integers enumerates its values, each one an entry.
        auto* values = static_cast<tressel::Array*>(collection);
        Int16List* result = New();
        for (int32_t k = 0; k < int32_t(values->length); ++k)
            result->Add(tressel::Box(tressel::ClassOf<int16_t>(),
                                     tressel::ArrayElementAddress(values, k, int32_t(sizeof(int16_t)))));
        return result;
    }
    else if (klass->rank == 1 && klass->elementClass != nullptr && !klass->elementClass->valueType)
    {
        entries = static_cast<ObjectArray*>(collection);
        count = int32_t(entries->length);
    }
    else
        return nullptr;

    Int16List* result = New();
    for (int32_t k = 0; k < count; ++k)
    {
        tressel::Object* entry = entries->Items()[k];
        if (entry == nullptr || tressel::ObjectClass(entry) != tressel::ClassOf<int16_t>())
            return nullptr;
        result->Add(entry);
    }
    return result;
}

OctetsStream* Int16List::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    os->WriteCompactUInt(uint32_t(size));
    for (int32_t k = 0; k < size; ++k)
    {
        tressel::Object* entry = items->Items()[k];
        tressel::CheckNotNull(entry);
        if (tressel::ObjectClass(entry) != tressel::ClassOf<int16_t>())
            tressel::RaiseInvalidCast(tressel::ObjectClass(entry), tressel::ClassOf<int16_t>());
        os->WriteInt16(*static_cast<int16_t*>(tressel::Unbox(entry)));
    }
    return os;
}

OctetsStream* Int16List::Unmarshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    uint32_t n = os->ReadCompactUInt();
    for (uint32_t k = 0; k < n; ++k)
    {
        int16_t value = os->ReadShort();
        Add(tressel::Box(tressel::ClassOf<int16_t>(), &value));
    }
    return os;
}

namespace
{
tressel::ClassDef<Int16List> s_Class(kGameImage, "QNET", "Int16List",
                                     [](tressel::ClassBuilder<Int16List>& c)
                                     {
                                         c.Implements<Common::Marshal>();
                                         c.Field("items", &Int16List::items);
                                         c.Field("size", &Int16List::size);
                                         c.Method<&Int16List::FromCollection>("FromCollection");
                                         c.Method<&Int16List::Add>("Add");
                                         c.Method<&Int16List::get_Count>("get_Count");
                                         c.Method<&Int16List::get_Item>("get_Item");
                                         c.Method<&Int16List::Marshal>("Marshal");
                                         c.Method<&Int16List::Unmarshal>("Unmarshal");
                                     });
} // namespace
} // namespace Game::QNET
