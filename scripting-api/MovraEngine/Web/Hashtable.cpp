/*
 * Keeps key and value pairs in two parallel managed arrays, in insertion order, and finds a key by
 * scanning from the front. Reading, writing, adding and testing for a key go through IndexOf, and
 * both ways of inserting end in Append, where the arrays are made and grown. Entries are not
 * removed here, so an index given to KeyAt or ValueAt keeps naming the same key.
 */
#include "scripting-api/MovraEngine/Web/Hashtable.h"

#include <cstring>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine::Web
{
namespace
{
tressel::ClassDef<Hashtable> s_Hashtable(kEngineImageName, "System.Collections", "Hashtable",
                                         [](tressel::ClassBuilder<Hashtable>& c) {
    c.Field("m_Keys", &Hashtable::m_Keys, tressel::kFieldPrivate);
    c.Field("m_Values", &Hashtable::m_Values, tressel::kFieldPrivate);
    c.Field("m_Count", &Hashtable::m_Count, tressel::kFieldPrivate);
    c.Constructor<&Hashtable::Construct>();
    c.Method<&Hashtable::get_Count>("get_Count");
    c.Method<&Hashtable::get_Item>("get_Item");
    c.Method<&Hashtable::set_Item>("set_Item");
    c.Method<&Hashtable::Add>("Add");
    c.Method<&Hashtable::ContainsKey>("ContainsKey");
});

// Two strings match by length and then by their UTF-16 units, two bytes each, so case counts:
// "Accept" and "ACCEPT" are different keys. Other objects, and a string against a non-string,
// match only when they are the same object.
bool SameKey(tressel::Object* a, tressel::Object* b)
{
    if (a == b)
        return true;
    tressel::Class* stringClass = tressel::ClassOf<tressel::String>();
    if (a == nullptr || b == nullptr || a->klass != stringClass || b->klass != stringClass)
        return false;
    auto* x = static_cast<tressel::String*>(a);
    auto* y = static_cast<tressel::String*>(b);
    return x->length == y->length && std::memcmp(x->Chars(), y->Chars(), static_cast<size_t>(x->length) * 2) == 0;
}

int32_t IndexOf(Hashtable* table, tressel::Object* key)
{
    if (key == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: key");
    // The bound is the count, not the array length: slots past it are unused, and an empty table
    // never touches its arrays, which may still be null.
    for (int32_t i = 0; i < table->m_Count; ++i)
        if (SameKey(table->m_Keys->Items()[i], key))
            return i;
    return -1;
}

tressel::ArrayOf<tressel::Object*>* Grown(tressel::ArrayOf<tressel::Object*>* items, int32_t count, int32_t capacity)
{
    auto* grown = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), capacity);
    for (int32_t i = 0; i < count; ++i)
        grown->Items()[i] = items->Items()[i];
    return grown;
}

void Append(Hashtable* table, tressel::Object* key, tressel::Object* value)
{
    const int32_t capacity = table->m_Keys ? static_cast<int32_t>(table->m_Keys->length) : 0;
    if (table->m_Count == capacity)
    {
        // Capacity runs 0, 4, 8, 16. Both arrays must grow to the same length, because only the
        // key array's length is read to decide when the next growth is due.
        const int32_t grown = capacity == 0 ? 4 : capacity * 2;
        table->m_Keys = Grown(table->m_Keys, table->m_Count, grown);
        table->m_Values = Grown(table->m_Values, table->m_Count, grown);
    }
    table->m_Keys->Items()[table->m_Count] = key;
    table->m_Values->Items()[table->m_Count] = value;
    ++table->m_Count;
}
} // namespace

Hashtable* Hashtable::New()
{
    auto* table = static_cast<Hashtable*>(tressel::NewObject(tressel::ClassOf<Hashtable>()));
    table->Construct();
    return table;
}

void Hashtable::Construct() { m_Count = 0; }

tressel::Object* Hashtable::get_Item(tressel::Object* key)
{
    const int32_t index = IndexOf(this, key);
    // Null means either a missing key or a stored null; ContainsKey tells them apart.
    return index < 0 ? nullptr : m_Values->Items()[index];
}

void Hashtable::set_Item(tressel::Object* key, tressel::Object* value)
{
    const int32_t index = IndexOf(this, key);
    // An existing key keeps its place in the order; only its value changes.
    if (index >= 0)
        m_Values->Items()[index] = value;
    else
        Append(this, key, value);
}

void Hashtable::Add(tressel::Object* key, tressel::Object* value)
{
    if (IndexOf(this, key) >= 0)
        tressel::RaiseArgumentException("An item with the same key has already been added.");
    Append(this, key, value);
}

bool Hashtable::ContainsKey(tressel::Object* key) { return IndexOf(this, key) >= 0; }

tressel::Object* Hashtable::KeyAt(int32_t index)
{
    // Checked against the count, since the array can have spare slots past the last entry that its
    // own length would let through.
    if (index < 0 || index >= m_Count)
        tressel::RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    return m_Keys->Items()[index];
}

tressel::Object* Hashtable::ValueAt(int32_t index)
{
    if (index < 0 || index >= m_Count)
        tressel::RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    return m_Values->Items()[index];
}

tressel::String* Hashtable::Get(const char* key)
{
    return static_cast<tressel::String*>(get_Item(tressel::NewString(key)));
}

void Hashtable::Set(const char* key, const char* value) { set_Item(tressel::NewString(key), tressel::NewString(value)); }
} // namespace MovraEngine::Web
