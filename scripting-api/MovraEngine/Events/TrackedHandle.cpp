/*
 * Registers a handle class with the type system and defines its equality by native pointer. Both
 * operators, the liveness conversion and the virtual Equals end in Equal, so the null rule lives
 * in that one function.
 */
#include "scripting-api/MovraEngine/Events/TrackedHandle.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine
{
namespace
{
tressel::ClassDef<TrackedHandle> s_TrackedHandle(kEngineImageName, "MovraEngine", "TrackedHandle",
                                                 [](tressel::ClassBuilder<TrackedHandle>& c) {
    c.Field("m_Ptr", &TrackedHandle::m_Ptr, tressel::kFieldPrivate);
    c.Method<&TrackedHandle::Equal>("op_Equality");
    c.Method<&TrackedHandle::NotEqual>("op_Inequality");
    c.Method<&TrackedHandle::IsAlive>("op_Implicit");
    c.Virtual<&TrackedHandle::Equals>("Equals");
    c.Virtual<&TrackedHandle::GetHashCode>("GetHashCode");
});
} // namespace

bool TrackedHandle::Equal(TrackedHandle* a, TrackedHandle* b)
{
    if (a == nullptr && b == nullptr)
        return true;
    // The null tests come first because the last comparison reads m_Ptr on both sides. A null a
    // matches a b holding zero, but not one holding 0x10.
    if (a == nullptr)
        return b->m_Ptr == nullptr;
    if (b == nullptr)
        return a->m_Ptr == nullptr;
    return a->m_Ptr == b->m_Ptr;
}

bool TrackedHandle::Equals(tressel::Object* other)
{
    TrackedHandle* handle =
        tressel::IsInstanceOf(other, tressel::ClassOf<TrackedHandle>()) ? static_cast<TrackedHandle*>(other) : nullptr;
    return Equal(handle, this);
}
} // namespace MovraEngine
