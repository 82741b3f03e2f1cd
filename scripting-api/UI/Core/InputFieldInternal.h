#pragma once
// What the input field's sources share: its text as UTF-16 strings, lengths and clamped parts,
// the liveness of engine objects and the items of managed lists.
#include <algorithm>
#include <string>

#include "scripting-api/UI/Core/InputField.h"

namespace MovraEngine::UI
{
namespace
{
inline bool FieldAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

inline std::u16string FieldText(const tressel::String* s)

{
    return s != nullptr ? std::u16string(s->Chars(), static_cast<size_t>(s->length)) : std::u16string();
}

inline tressel::String* FieldString(const std::u16string& s)
{
    return tressel::NewStringUtf16(s.data(), static_cast<int32_t>(s.size()));
}

inline int32_t FieldLength(const tressel::String* s) { return s != nullptr ? s->length : 0; }

inline bool SameFieldText(const tressel::String* a, const tressel::String* b)
{
    if (FieldLength(a) != FieldLength(b))
        return false;
    return FieldLength(a) == 0 || std::equal(a->Chars(), a->Chars() + a->length, b->Chars());
}

// A substring with its bounds clamped into the text: composition shifts can point past it.
inline std::u16string FieldPart(const std::u16string& s, int32_t from, int32_t to)
{
    const int32_t n = static_cast<int32_t>(s.size());
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    return s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

template <class T>
inline T* ListItems(tressel::List<T>* list)
{
    return list->items->Items();
}
} // namespace
} // namespace MovraEngine::UI
