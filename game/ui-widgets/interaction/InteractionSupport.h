#pragma once
// Small steps the interaction components share (not part of the managed interface).
#include <cstdint>

#include "platform/tressel/Class.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIPanel;

namespace interaction
{
inline bool Alive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
// The names in the class library's default order: case folded first, then by code unit.
int32_t CompareNames(tressel::String* a, tressel::String* b);

// Calls a virtual member through its slot, so a managed subclass's override runs; a class
// that does not override it gets the member called directly.
template <auto Member, class K, class... A>
void CallVirtualSlot(K* self, const char* name, A... arguments)
{
    static tressel::Method* const slot =
        tressel::FindMethod(tressel::ClassOf<K>(), name, static_cast<int>(sizeof...(A)),
                            tressel::kFindInstanceOnly | tressel::kFindThisClassOnly)
            .method;
    const tressel::Method* bound =
        slot != nullptr ? tressel::VirtualMethodFor(self, tressel::MethodHandle{slot, nullptr}).method : nullptr;
    if (bound == nullptr || bound == slot)
        (self->*Member)(arguments...);
    else
        tressel::Call(bound, self, arguments...);
}
} // namespace interaction
} // namespace XUI
