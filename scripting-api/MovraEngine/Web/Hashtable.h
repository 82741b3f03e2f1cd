#pragma once
// A small insertion-ordered table of key and value objects for request and response
// headers (the class library's hash table and string dictionary in one): string keys
// compare by text, other keys by reference; enumeration follows insertion order.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace MovraEngine::Web
{
struct Hashtable : tressel::Object
{
    tressel::ArrayOf<tressel::Object*>* m_Keys;
    tressel::ArrayOf<tressel::Object*>* m_Values;
    int32_t m_Count;

    static Hashtable* New();
    void Construct();
    int32_t get_Count() { return m_Count; }
    // Null when the key is absent; a null key raises ArgumentNullException.
    tressel::Object* get_Item(tressel::Object* key);
    // Replaces the value of a present key, else appends.
    void set_Item(tressel::Object* key, tressel::Object* value);
    // A present key raises ArgumentException.
    void Add(tressel::Object* key, tressel::Object* value);
    bool ContainsKey(tressel::Object* key);
    tressel::Object* KeyAt(int32_t index);
    tressel::Object* ValueAt(int32_t index);

    // The same for string keys, as C++ callers hold them.
    tressel::String* Get(const char* key);
    void Set(const char* key, const char* value);
};
} // namespace MovraEngine::Web
