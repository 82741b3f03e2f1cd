/*
 * Implements the managed hash table as two parallel arrays searched from the front; no hash is
 * computed, so a lookup costs time proportional to the entry count. Add, set_Item and Remove first
 * find the key with TableIndexOf, and new entries go through TableAppend, which grows both arrays
 * together. Slots below m_Count are live, in insertion order. Every change raises m_Version, and
 * enumerators compare it with the value they saved to detect that the table moved under them. The
 * static definitions at the top register the types and their members with the class library.
 */
#include "platform/tressel/Hashtable.h"

#include <cstring>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace tressel
{
namespace
{
constexpr const char* kTableImage = kCoreLibraryImageName;
constexpr int32_t kTableFirstCapacity = 4;

ClassDef<DictionaryEntry> s_DictionaryEntry(kTableImage, "System.Collections", "DictionaryEntry",
                                            [](ClassBuilder<DictionaryEntry>& c) {
    c.Field("_key", &DictionaryEntry::key, kFieldPrivate);
    c.Field("_value", &DictionaryEntry::value, kFieldPrivate);
    c.Method<&DictionaryEntry::get_Key>("get_Key");
    c.Method<&DictionaryEntry::get_Value>("get_Value");
});

ClassDef<Hashtable> s_Hashtable(kTableImage, "System.Collections", "Hashtable", [](ClassBuilder<Hashtable>& c) {
    c.Field("m_Keys", &Hashtable::m_Keys, kFieldPrivate);
    c.Field("m_Values", &Hashtable::m_Values, kFieldPrivate);
    c.Field("m_Count", &Hashtable::m_Count, kFieldPrivate);
    c.Field("m_Version", &Hashtable::m_Version, kFieldPrivate);
    // The casts choose between the two Construct overloads, which a bare member pointer could not
    // do.
    c.Constructor<static_cast<void (Hashtable::*)()>(&Hashtable::Construct)>();
    c.Constructor<static_cast<void (Hashtable::*)(int32_t)>(&Hashtable::Construct)>();
    c.Method<&Hashtable::get_Count>("get_Count");
    c.Method<&Hashtable::get_Item>("get_Item");
    c.Method<&Hashtable::set_Item>("set_Item");
    c.Method<&Hashtable::Add>("Add");
    c.Method<&Hashtable::ContainsKey>("ContainsKey");
    c.Method<&Hashtable::Contains>("Contains");
    c.Method<&Hashtable::Remove>("Remove");
    c.Method<&Hashtable::Clear>("Clear");
    c.Method<&Hashtable::Clone>("Clone");
    c.Method<&Hashtable::GetEnumerator>("GetEnumerator");
});

ClassDef<HashtableEnumerator, IEnumerator> s_HashtableEnumerator(kTableImage, "System.Collections", "HashtableEnumerator",
                                                                 [](ClassBuilder<HashtableEnumerator>& c) {
    c.Implements<IEnumerator>();
    c.Field("table", &HashtableEnumerator::table, kFieldPrivate);
    c.Field("index", &HashtableEnumerator::index, kFieldPrivate);
    c.Field("version", &HashtableEnumerator::version, kFieldPrivate);
    c.Virtual<&HashtableEnumerator::MoveNext>("MoveNext");
    c.Virtual<&HashtableEnumerator::get_Current>("get_Current");
    c.Method<&HashtableEnumerator::get_Key>("get_Key");
    c.Method<&HashtableEnumerator::get_Value>("get_Value");
    c.Method<&HashtableEnumerator::get_Entry>("get_Entry");
    c.Virtual<&HashtableEnumerator::Reset>("Reset");
});

// Gives the position of the key, or -1. Null keys are refused here, before the callers change
// anything, so neither Add nor set_Item can store one.
int32_t TableIndexOf(Hashtable* table, Object* key)
{
    if (key == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: key");
    for (int32_t i = 0; i < table->m_Count; ++i)
        if (HashtableSameKey(table->m_Keys->Items()[i], key))
            return i;
    return -1;
}

// Copies the first count entries into a new array. With a count of 0 the old array is never read,
// so it may be null, as it is before the first allocation.
ArrayOf<Object*>* TableGrown(ArrayOf<Object*>* items, int32_t count, int32_t capacity)
{
    auto* grown = NewArrayOf<Object*>(ClassOf<Object>(), capacity);
    for (int32_t i = 0; i < count; ++i)
        grown->Items()[i] = items->Items()[i];
    return grown;
}

// Both arrays get the same length, since TableAppend reads the capacity from m_Keys alone. The
// capacity must not be below m_Count.
void TableReserve(Hashtable* table, int32_t capacity)
{
    table->m_Keys = TableGrown(table->m_Keys, table->m_Count, capacity);
    table->m_Values = TableGrown(table->m_Values, table->m_Count, capacity);
}

// Does not look for duplicates: the caller must know that the key is absent.
void TableAppend(Hashtable* table, Object* key, Object* value)
{
    const int32_t capacity = table->m_Keys ? static_cast<int32_t>(table->m_Keys->length) : 0;
    // Grows only when full: an unallocated table goes to 4, then 8, then 16, while one created
    // with capacity 3 goes to 6.
    if (table->m_Count == capacity)
        TableReserve(table, capacity == 0 ? kTableFirstCapacity : capacity * 2);
    table->m_Keys->Items()[table->m_Count] = key;
    table->m_Values->Items()[table->m_Count] = value;
    ++table->m_Count;
    ++table->m_Version;
}

[[noreturn]] void RaiseNotPositioned()
{
    RaiseException("System", "InvalidOperationException",
                   "Enumeration has either not started or has already finished.");
}
} // namespace

bool HashtableSameKey(Object* a, Object* b)
{
    if (a == b)
        return true;
    Class* stringClass = ClassOf<String>();
    // Only two strings are compared by content. Two separate boxes of the same number are
    // therefore different keys.
    if (a == nullptr || b == nullptr || a->klass != stringClass || b->klass != stringClass)
        return false;
    auto* x = static_cast<String*>(a);
    auto* y = static_cast<String*>(b);
    // Characters are 16-bit units, so three of them compare as 6 bytes. The length test comes
    // first and keeps memcmp within both strings.
    return x->length == y->length && std::memcmp(x->Chars(), y->Chars(), static_cast<size_t>(x->length) * 2) == 0;
}

Hashtable* Hashtable::New()
{
    auto* table = static_cast<Hashtable*>(NewObject(ClassOf<Hashtable>()));
    table->Construct();
    return table;
}

Hashtable* Hashtable::New(int32_t capacity)
{
    auto* table = static_cast<Hashtable*>(NewObject(ClassOf<Hashtable>()));
    table->Construct(capacity);
    return table;
}

void Hashtable::Construct()
{
    m_Count = 0;
    m_Version = 0;
}

void Hashtable::Construct(int32_t capacity)
{
    if (capacity < 0)
        RaiseException("System", "ArgumentOutOfRangeException",
                       "Non-negative number required.\nParameter name: capacity");
    Construct();
    // Capacity 0 allocates nothing; the first append then makes the arrays.
    if (capacity > 0)
        TableReserve(this, capacity);
}

Object* Hashtable::get_Item(Object* key)
{
    const int32_t index = TableIndexOf(this, key);
    // A stored null value looks the same as an absent key; ContainsKey tells them apart.
    return index < 0 ? nullptr : m_Values->Items()[index];
}

void Hashtable::set_Item(Object* key, Object* value)
{
    const int32_t index = TableIndexOf(this, key);
    if (index < 0)
    {
        TableAppend(this, key, value);
        return;
    }
    m_Values->Items()[index] = value;
    // Replacing a value counts as a change too, so assigning to a present key during enumeration
    // ends that enumeration with an exception.
    ++m_Version;
}

void Hashtable::Add(Object* key, Object* value)
{
    if (TableIndexOf(this, key) >= 0)
        RaiseArgumentException("An item with the same key has already been added.");
    TableAppend(this, key, value);
}

bool Hashtable::ContainsKey(Object* key) { return TableIndexOf(this, key) >= 0; }

void Hashtable::Remove(Object* key)
{
    const int32_t index = TableIndexOf(this, key);
    if (index < 0)
        return;
    // Closes the gap so that order is kept: removing B from A, B, C, D moves C and D down one
    // place and leaves position 3 vacant.
    for (int32_t i = index + 1; i < m_Count; ++i)
    {
        m_Keys->Items()[i - 1] = m_Keys->Items()[i];
        m_Values->Items()[i - 1] = m_Values->Items()[i];
    }
    --m_Count;
    // The vacated slot is cleared so that the spare part of the arrays does not keep the removed
    // objects alive.
    m_Keys->Items()[m_Count] = nullptr;
    m_Values->Items()[m_Count] = nullptr;
    ++m_Version;
}

// Drops the references but keeps the arrays, so refilling needs no new allocation up to the old
// capacity. The version changes even if the table was already empty.
void Hashtable::Clear()
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        m_Keys->Items()[i] = nullptr;
        m_Values->Items()[i] = nullptr;
    }
    m_Count = 0;
    ++m_Version;
}

Hashtable* Hashtable::Clone()
{
    // Sized to the exact count, so the copying never reallocates. The keys are already distinct,
    // so TableAppend can be used without a search. The copy has its own version count.
    Hashtable* copy = New(m_Count);
    for (int32_t i = 0; i < m_Count; ++i)
        TableAppend(copy, m_Keys->Items()[i], m_Values->Items()[i]);
    return copy;
}

IEnumerator* Hashtable::GetEnumerator()
{
    auto* enumerator = static_cast<HashtableEnumerator*>(NewObject(ClassOf<HashtableEnumerator>()));
    // The enumerator reads the live table, not a snapshot; the saved version is what reveals later
    // changes.
    enumerator->table = this;
    // Starts before the first entry, so MoveNext has to be called before Current.
    enumerator->index = -1;
    enumerator->version = m_Version;
    return enumerator;
}

Object* Hashtable::KeyAt(int32_t index)
{
    // The bound is m_Count, not the array length: with 3 entries in arrays of 4, index 3 raises
    // instead of returning the empty spare slot.
    if (index < 0 || index >= m_Count)
        RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    return m_Keys->Items()[index];
}

Object* Hashtable::ValueAt(int32_t index)
{
    if (index < 0 || index >= m_Count)
        RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    return m_Values->Items()[index];
}

// The cast is unchecked, so the value under this key must be a String or null; GetValue serves
// values of other types.
String* Hashtable::Get(const char* key) { return static_cast<String*>(get_Item(NewString(key))); }

// A new key string is made per call, yet it finds earlier entries because strings match by text.
void Hashtable::Set(const char* key, const char* value) { set_Item(NewString(key), NewString(value)); }

Object* Hashtable::GetValue(const char* key) { return get_Item(NewString(key)); }

bool Hashtable::Has(const char* key) { return ContainsKey(NewString(key)); }

bool HashtableEnumerator::MoveNext()
{
    if (version != table->m_Version)
        RaiseException("System", "InvalidOperationException",
                       "Collection was modified; enumeration operation may not execute.");
    // Stops at m_Count, so calls after the end keep returning false. With two entries the index
    // goes from -1 to 0, 1 and then stays at 2.
    if (index < table->m_Count)
        ++index;
    return index < table->m_Count;
}

DictionaryEntry HashtableEnumerator::get_Entry()
{
    // Covers the position before the first entry, the one past the last, and a table changed since
    // the enumerator was made or reset; the last case gives the same message here, unlike in
    // MoveNext.
    if (index < 0 || index >= table->m_Count || version != table->m_Version)
        RaiseNotPositioned();
    return DictionaryEntry{table->m_Keys->Items()[index], table->m_Values->Items()[index]};
}

// Boxes an entry on each call; get_Key and get_Value read the same position without that
// allocation.
Object* HashtableEnumerator::get_Current()
{
    DictionaryEntry entry = get_Entry();
    return Box(ClassOf<DictionaryEntry>(), &entry);
}

Object* HashtableEnumerator::get_Key() { return get_Entry().key; }

Object* HashtableEnumerator::get_Value() { return get_Entry().value; }

void HashtableEnumerator::Reset()
{
    // Reset does not adopt the new version: once the table has changed, a new enumerator is
    // needed.
    if (version != table->m_Version)
        RaiseException("System", "InvalidOperationException",
                       "Collection was modified; enumeration operation may not execute.");
    index = -1;
}
} // namespace tressel
