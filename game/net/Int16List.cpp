/*
 * Builds lists of boxed 16-bit integers from managed arrays or generic lists and moves them to and
 * from an octet stream. Collections are checked by their runtime classes before an item is read,
 * because the element class decides whether slots hold raw values or pointers. Entries are stored
 * as plain objects, so marshalling checks each one's class again before unboxing it. The class
 * definition at the end ties the native members to their managed names.
 */
#include "game/net/Int16List.h"

#include "platform/tressel/Class.h"

namespace Game::QNET
{
using Common::OctetsStream;

Int16List* Int16List::New()
{
    return static_cast<Int16List*>(tressel::NewObject(tressel::ClassOf<Int16List>()));
}

namespace
{
// Entries [0, count) of an item array whose items are of the given class: 16-bit
// values are boxed one by one, object items must each be a boxed 16-bit integer, and
// items of any other value class are never 16-bit integers.
Int16List* FromItems(tressel::Array* items, tressel::Class* itemClass, int32_t count)
{
    // A missing item array is accepted only for a count of zero, which gives an empty list.
    if (itemClass == nullptr || count < 0 || (count > 0 && (items == nullptr || count > int32_t(items->length))))
        return nullptr;
    // The array's real element class must agree with the stated one, since it fixes how the slots
    // are read below.
    if (items != nullptr && tressel::ObjectClass(items)->elementClass != itemClass)
        return nullptr;
    tressel::Class* int16Class = tressel::ClassOf<int16_t>();
    Int16List* result = Int16List::New();
    if (itemClass == int16Class)
    {
        // The slots hold bare two-byte values, so each is addressed by its size and boxed into an
        // object of its own.
        for (int32_t k = 0; k < count; ++k)
            result->Add(tressel::Box(int16Class, tressel::ArrayElementAddress(items, k, int32_t(sizeof(int16_t)))));
        return result;
    }
    // Slots of other value types hold raw data, and reading them as object pointers would be
    // invalid.
    if (itemClass->valueType)
        return nullptr;
    for (int32_t k = 0; k < count; ++k)
    {
        tressel::Object* entry = static_cast<ObjectArray*>(items)->Items()[k];
        // A single null or differently typed entry rejects the whole collection, and the part
        // gathered so far is not returned.
        if (entry == nullptr || tressel::ObjectClass(entry) != int16Class)
            return nullptr;
        result->Add(entry);
    }
    return result;
}
} // namespace

Int16List* Int16List::FromCollection(tressel::Object* collection)
{
    if (collection == nullptr)
        return nullptr;
    tressel::Class* klass = tressel::ObjectClass(collection);
    if (tressel::IsListClass(klass))
    {
        // The list's item array is laid out by its element class: only a list of objects
        // holds pointers.
        auto* list = static_cast<tressel::List<tressel::Object*>*>(collection);
        // Uses the list's size and not the array's length, because the item array may have spare
        // slots at its end.
        return FromItems(list->items, klass->genericArgument, list->size);
    }
    // Only one-dimensional arrays are taken, as FromItems walks a single index.
    if (klass->rank == 1)
    {
        auto* values = static_cast<tressel::Array*>(collection);
        return FromItems(values, klass->elementClass, int32_t(values->length));
    }
    return nullptr;
}

OctetsStream* Int16List::Marshal(OctetsStream* os)
{
    tressel::CheckNotNull(os);
    // The count goes out first, and Unmarshal reads it to know how many values follow: three
    // entries give the count 3 and then six bytes.
    os->WriteCompactUInt(uint32_t(size));
    for (int32_t k = 0; k < size; ++k)
    {
        tressel::Object* entry = items->Items()[k];
        tressel::CheckNotNull(entry);
        // Add takes objects of other classes too, so the check has to happen here. When it raises,
        // the count and the earlier entries are already in the stream.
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
        // The value is boxed anew for each entry, so entries do not share an object.
        Add(tressel::Box(tressel::ClassOf<int16_t>(), &value));
    }
    return os;
}

namespace
{
// Constructed during static initialisation. The strings are the managed names, so renaming a
// native member does not change them.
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
