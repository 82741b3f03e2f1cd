#pragma once
// Small helpers of the graphics: vertex-list capacity and the components of an object that
// implement one of the library's interfaces.
#include <cstdint>

#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Text/TextGenerator.h"

namespace MovraEngine::UI
{
// Grows the list's item array to at least `capacity` items, keeping its contents.
inline void ReserveVertices(tressel::List<UIVertex>* list, int32_t capacity)
{
    const int32_t current = list->items != nullptr ? static_cast<int32_t>(list->items->length) : 0;
    if (current >= capacity)
        return;
    auto* items = static_cast<tressel::ArrayOf<UIVertex>*>(
        tressel::NewArrayOfClass(tressel::ListArrayClassOf<UIVertex>(), capacity));
    for (int32_t k = 0; k < list->size; ++k)
        items->Items()[k] = list->items->Items()[k];
    list->items = items;
}

inline int32_t VertexCapacity(const tressel::List<UIVertex>* list)
{
    return list->items != nullptr ? static_cast<int32_t>(list->items->length) : 0;
}

// The components of the object (in component order) whose class implements `iface`.
inline void CollectComponents(GameObject* owner, tressel::Class* iface, tressel::List<Component*>* results)
{
    tressel::ListClear(results);
    if (owner == nullptr)
        return;
    owner->GetComponents<Component>(results);
    int32_t kept = 0;
    for (int32_t i = 0; i < results->size; ++i)
    {
        Component* component = results->items->Items()[i];
        if (component != nullptr && tressel::IsInstanceOf(component, iface))
            results->items->Items()[kept++] = component;
    }
    for (int32_t i = kept; i < results->size; ++i)
        results->items->Items()[i] = nullptr;
    results->size = kept;
}
} // namespace MovraEngine::UI
