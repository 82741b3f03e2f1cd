#pragma once
// The toolkit's growable list: a public item array whose length is the capacity and a
// count of items in use. Clearing keeps the array, so lists refilled every frame stop
// allocating once warm; growth doubles from 32; Trim/ToArray hand out the list's own
// array; sorting is a stable adjacent-swap sort. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace XUI
{
// Equality used by Contains, IndexOf and Remove: the stored item's own equality.
inline bool FloatItemEquals(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
inline bool GrowListItemEquals(float a, float b) { return FloatItemEquals(a, b); }
inline bool GrowListItemEquals(int32_t a, int32_t b) { return a == b; }
inline bool GrowListItemEquals(const MovraEngine::Vector2& a, const MovraEngine::Vector2& b)
{
    return FloatItemEquals(a.x, b.x) && FloatItemEquals(a.y, b.y);
}
inline bool GrowListItemEquals(const MovraEngine::Vector3& a, const MovraEngine::Vector3& b)
{
    return FloatItemEquals(a.x, b.x) && FloatItemEquals(a.y, b.y) && FloatItemEquals(a.z, b.z);
}
inline bool GrowListItemEquals(const MovraEngine::Vector4& a, const MovraEngine::Vector4& b)
{
    return FloatItemEquals(a.x, b.x) && FloatItemEquals(a.y, b.y) && FloatItemEquals(a.z, b.z) &&
           FloatItemEquals(a.w, b.w);
}
inline bool GrowListItemEquals(const MovraEngine::Color& a, const MovraEngine::Color& b)
{
    return FloatItemEquals(a.r, b.r) && FloatItemEquals(a.g, b.g) && FloatItemEquals(a.b, b.b) &&
           FloatItemEquals(a.a, b.a);
}
inline bool GrowListItemEquals(const MovraEngine::Color32& a, const MovraEngine::Color32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
// Texts compare ordinally; a null entry equals only a null argument.
inline bool GrowListItemEquals(tressel::String* a, tressel::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length &&
           std::memcmp(a->Chars(), b->Chars(), static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}
// Engine objects use the engine's object equality (a destroyed entry equals null only
// through that rule); other classes compare by identity.
template <class T, std::enable_if_t<std::is_base_of_v<tressel::Object, T>, int> = 0> bool GrowListItemEquals(T* a, T* b)
{
    if (a == nullptr)
        return b == nullptr;
    if constexpr (std::is_base_of_v<MovraEngine::Object, T>)
        return a->Equals(b);
    else
        return a == b;
}
// Plain value records compare field by field through their own ==.
template <class T, std::enable_if_t<std::is_class_v<T>, int> = 0>
auto GrowListItemEquals(const T& a, const T& b) -> decltype(a == b)
{
    return a == b;
}

// The generic definition "GrowList`1": every instantiation shares its layout.
struct GrowListDefinition;
tressel::Class* GrowListDefinitionClass();

template <class T> struct GrowList : tressel::Object
{
    tressel::ArrayOf<T>* items;
    int32_t count;

    // A positive result means left belongs after right.
    using Comparison = std::function<int32_t(const T&, const T&)>;

    // Walks the list live: items added while walking are visited when below the count.
    struct Enumerator
    {
        int32_t index = 0;
        int32_t state = 0;
        T current{};
        GrowList* list = nullptr;

        bool MoveNext()
        {
            const int32_t was = state;
            state = -1;
            if (was == 0)
            {
                if (list->items == nullptr)
                    return false;
                index = 0;
            }
            else if (was == 1)
                ++index;
            else
                return false;
            if (index < list->count)
            {
                current = list->items->Items()[index];
                state = 1;
                return true;
            }
            return false;
        }
        T get_Current() const { return current; }
        // The untyped form: the same item as a plain object (an inline value boxed).
        tressel::Object* get_CurrentObject() const
        {
            if constexpr (std::is_pointer_v<T>)
                return const_cast<tressel::Object*>(static_cast<const tressel::Object*>(current));
            else
                return tressel::Box(tressel::ClassOf<T>(), &current);
        }
        void Dispose() { state = -1; }
        [[noreturn]] void Reset()
        {
            tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
        }
    };

    // The inflated class, made on first use (null while the item class is not registered);
    // ClassOf answers it for this list type, so fields and members of any list type can be
    // described in any order.
    static tressel::Class* ListClass()
    {
        static tressel::Class* klass = nullptr;
        if (klass == nullptr)
            if (tressel::Class* item = tressel::ClassOf<T>())
                klass = tressel::InflateGenericClass(GrowListDefinitionClass(), item);
        return klass;
    }
    static tressel::Class* ArrayClass()
    {
        static tressel::Class* const klass = tressel::ArrayClass(tressel::ClassOf<T>(), 1);
        return klass;
    }
    static GrowList* New()
    {
        tressel::Class* klass = ListClass();
        if (klass == nullptr)
            tressel::RaiseArgumentException("GrowList: item class %s is not registered", "of this list");
        return static_cast<GrowList*>(tressel::NewObject(klass));
    }
    static tressel::ArrayOf<T>* NewItems(int32_t length)
    {
        return static_cast<tressel::ArrayOf<T>*>(tressel::NewArrayOfClass(ArrayClass(), length));
    }

    int32_t Capacity() const { return items ? static_cast<int32_t>(items->length) : 0; }

    Enumerator GetEnumerator()
    {
        Enumerator e;
        e.list = this;
        return e;
    }

    T get_Item(int32_t index)
    {
        if (items == nullptr)
            tressel::RaiseNullReferenceEmpty();
        return (*items)[index];
    }
    void set_Item(int32_t index, T item)
    {
        if (items == nullptr)
            tressel::RaiseNullReferenceEmpty();
        (*items)[index] = item;
    }

    void Grow()
    {
        const int32_t capacity = items ? std::max<int32_t>(static_cast<int32_t>(items->length) * 2, 32) : 32;
        tressel::ArrayOf<T>* grown = NewItems(capacity);
        if (items != nullptr && count > 0)
            for (uint32_t i = 0; i < items->length; ++i)
                grown->Items()[i] = items->Items()[i];
        items = grown;
    }

    void Trim()
    {
        if (count <= 0)
        {
            items = nullptr;
            count = 0;
            return;
        }
        if (count < Capacity())
        {
            tressel::ArrayOf<T>* exact = NewItems(count);
            for (int32_t i = 0; i < count; ++i)
                exact->Items()[i] = items->Items()[i];
            items = exact;
        }
    }

    void Clear() { count = 0; }
    void Release()
    {
        count = 0;
        items = nullptr;
    }

    void Add(T item)
    {
        if (items == nullptr || count == static_cast<int32_t>(items->length))
            Grow();
        items->Items()[count++] = item;
    }

    void Insert(int32_t index, T item)
    {
        if (items == nullptr || count == static_cast<int32_t>(items->length))
            Grow();
        if (index < 0 || index >= count)
        {
            Add(item);
            return;
        }
        for (int32_t i = count; i > index; --i)
            items->Items()[i] = items->Items()[i - 1];
        items->Items()[index] = item;
        ++count;
    }

    int32_t IndexOf(T item)
    {
        if (items == nullptr || count < 1)
            return -1;
        for (int32_t i = 0; i < count; ++i)
            if (GrowListItemEquals(items->Items()[i], item))
                return i;
        return -1;
    }
    bool Contains(T item) { return IndexOf(item) >= 0; }

    bool Remove(T item)
    {
        const int32_t at = IndexOf(item);
        if (at < 0)
            return false;
        RemoveAt(at);
        return true;
    }

    void RemoveAt(int32_t index)
    {
        if (items == nullptr || index < 0 || index >= count)
            return;
        --count;
        for (int32_t b = index; b < count; ++b)
            items->Items()[b] = items->Items()[b + 1];
        items->Items()[count] = T{};
    }

    T Pop()
    {
        if (items == nullptr || count == 0)
            return T{};
        --count;
        T taken = items->Items()[count];
        items->Items()[count] = T{};
        return taken;
    }

    tressel::ArrayOf<T>* ToArray()
    {
        Trim();
        return items;
    }

    // Stable: items that compare equal (result <= 0) are never swapped.
    void Sort(const Comparison& comparison)
    {
        const int32_t last = count - 1;
        if (last < 1)
            return;
        if (!comparison)
            tressel::RaiseNullReferenceEmpty();
        int32_t start = 0;
        int32_t restart = 0;
        for (;;)
        {
            bool noSwapYet = true;
            for (int32_t i = start; i < last; ++i)
            {
                T* slots = items->Items();
                if (comparison(slots[i], slots[i + 1]) > 0)
                {
                    T held = slots[i];
                    slots[i] = slots[i + 1];
                    slots[i + 1] = held;
                    noSwapYet = false;
                }
                else if (noSwapYet)
                    restart = i == 0 ? 0 : i - 1;
            }
            if (noSwapYet)
                return;
            start = restart;
        }
    }

    void FillToCapacity(T item)
    {
        if (items == nullptr)
            return;
        for (int32_t i = count; i < static_cast<int32_t>(items->length); ++i)
            items->Items()[i] = item;
        count = static_cast<int32_t>(items->length);
    }
    void ExpandToCapacity()
    {
        if (items != nullptr)
            count = static_cast<int32_t>(items->length);
    }
};

struct GrowListDefinition : GrowList<tressel::GenericParameter*>
{
};
} // namespace XUI

namespace tressel
{
// ClassOf of a growable list inflates its class when first asked.
template <class T> struct ClassSlot<XUI::GrowList<T>>
{
    struct Inflated
    {
        operator Class*() const { return XUI::GrowList<T>::ListClass(); }
    };
    static constexpr Inflated value{};
};
} // namespace tressel
