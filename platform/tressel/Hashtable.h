#pragma once
// The class library's hash table ("System.Collections.Hashtable"): keys and values are
// objects; string keys compare by their exact text (letter case matters), other keys by
// reference. Entries keep insertion order, which is also the order of enumeration.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Object.h"

namespace tressel
{
// Layout of System.Collections.DictionaryEntry: one key and its value.
struct DictionaryEntry
{
    Object* key;
    Object* value;

    Object* get_Key() const { return key; }
    Object* get_Value() const { return value; }
};

struct Hashtable : Object
{
    ArrayOf<Object*>* m_Keys;
    ArrayOf<Object*>* m_Values;
    int32_t m_Count;
    // Changed by every insertion, replacement and removal; enumerators test it.
    int32_t m_Version;

    static Hashtable* New();
    // Room for that many entries before the arrays grow; a negative capacity raises
    // ArgumentOutOfRangeException.
    static Hashtable* New(int32_t capacity);
    void Construct();
    void Construct(int32_t capacity);

    int32_t get_Count() { return m_Count; }
    // Null when the key is absent; a null key raises ArgumentNullException.
    Object* get_Item(Object* key);
    // Replaces the value of a present key, else appends.
    void set_Item(Object* key, Object* value);
    // A present key raises ArgumentException.
    void Add(Object* key, Object* value);
    bool ContainsKey(Object* key);
    bool Contains(Object* key) { return ContainsKey(key); }
    // An absent key is no error.
    void Remove(Object* key);
    void Clear();
    // A new table with the same keys and values (the objects themselves are shared).
    Hashtable* Clone();
    // Entries in insertion order; changing the table invalidates the enumerator.
    IEnumerator* GetEnumerator();

    Object* KeyAt(int32_t index);
    Object* ValueAt(int32_t index);

    // The same for string keys, as C++ callers hold them.
    String* Get(const char* key);
    void Set(const char* key, const char* value);
    Object* GetValue(const char* key);
    bool Has(const char* key);
};

// Enumerator of a hash table's entries (IDictionaryEnumerator): Current is the boxed entry.
struct HashtableEnumerator : IEnumerator
{
    Hashtable* table;
    int32_t index;
    int32_t version;

    bool MoveNext();
    Object* get_Current();
    Object* get_Key();
    Object* get_Value();
    DictionaryEntry get_Entry();
    void Reset();
};

// Whether two keys are the same key: identical references, or strings of equal text.
bool HashtableSameKey(Object* a, Object* b);
} // namespace tressel
