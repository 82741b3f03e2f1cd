/*
 * Registers the layout interfaces with the managed run time and lets native code call them on a
 * managed object. A static wrapper finds its interface method once by name, a table shared by the
 * wrappers maps it to the method of the object's class, and the result is unboxed into the native
 * return type. The remaining helpers find components by interface and strip switched-off
 * behaviours from the lists, which the layout passes do before calling the wrappers.
 */
#include "scripting-api/UI/Layout/LayoutInterfaces.h"

#include <gc/gc_allocator.h>

#include <functional>
#include <unordered_map>
#include <utility>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/UI/Core/GraphicSupport.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint32_t kLayoutInterfaceFlags = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;

// The names and the empty parameter lists must agree with the strings in the LAYOUT_CALL lines
// below, since the wrappers find these methods by name with zero parameters. The return types must
// agree too, because the boxed result is read back as that type.
ClassDef<LayoutSizeProvider> s_LayoutSizeProvider(kUIImageName, kUINamespace, "LayoutSizeProvider",
                                                  [](ClassBuilder<LayoutSizeProvider>& c) {
    c.Abstract<void()>("ComputeHorizontalInput");
    c.Abstract<void()>("ComputeVerticalInput");
    c.Abstract<float()>("get_minWidth");
    c.Abstract<float()>("get_preferredWidth");
    c.Abstract<float()>("get_flexibleWidth");
    c.Abstract<float()>("get_minHeight");
    c.Abstract<float()>("get_preferredHeight");
    c.Abstract<float()>("get_flexibleHeight");
    c.Abstract<int32_t()>("get_sizePriority");
}, kLayoutInterfaceFlags);

ClassDef<LayoutDriver> s_LayoutDriver(kUIImageName, kUINamespace, "LayoutDriver", [](ClassBuilder<LayoutDriver>& c) {
    c.Abstract<void()>("DriveHorizontal");
    c.Abstract<void()>("DriveVertical");
}, kLayoutInterfaceFlags);

// Adds no methods of its own and serves as a marker: a search for LayoutDriver finds groups and
// fitters alike, while a search for this interface finds the groups alone.
ClassDef<ChildLayoutDriver> s_ChildLayoutDriver(kUIImageName, kUINamespace, "ChildLayoutDriver",
                                                [](ClassBuilder<ChildLayoutDriver>& c) {
    c.Implements<LayoutDriver>();
}, kLayoutInterfaceFlags);

ClassDef<SelfLayoutDriver> s_SelfLayoutDriver(kUIImageName, kUINamespace, "SelfLayoutDriver",
                                              [](ClassBuilder<SelfLayoutDriver>& c) {
    c.Implements<LayoutDriver>();
}, kLayoutInterfaceFlags);

ClassDef<LayoutExemption> s_LayoutExemption(kUIImageName, kUINamespace, "LayoutExemption",
                                            [](ClassBuilder<LayoutExemption>& c) {
    c.Abstract<bool()>("get_excludeFromLayout");
}, kLayoutInterfaceFlags);

// The implementing method of an interface method, per class: interface calls bind by name, and
// layout passes make many of them, so each pair is looked up once.
struct ClassMethodKey
{
    tressel::Class* klass;
    tressel::Method* method;
    bool operator==(const ClassMethodKey& other) const { return klass == other.klass && method == other.method; }
};
// Multiplying one half by 31 before the xor keeps the hash from being symmetric. Where a pointer
// hashes to its own address, class 2 with method 3 gives 62 ^ 3 = 61, and the swapped pair gives
// 93 ^ 2 = 95.
struct ClassMethodHash
{
    size_t operator()(const ClassMethodKey& key) const
    {
        return std::hash<void*>()(key.klass) * 31u ^ std::hash<void*>()(key.method);
    }
};

// The object must not be null, as its class is read at once. The key is the exact class, so a
// subclass gets its own entry even when it inherits the method unchanged. Whatever the first
// lookup yields is kept for good, so later calls for the pair skip the resolution.
tressel::Method* Implementation(tressel::Object* object, tressel::Method* interfaceMethod)
{
    // Classes and methods live as long as the run time; the table holds no managed objects.
    static auto* table = new std::unordered_map<ClassMethodKey, tressel::Method*, ClassMethodHash>();
    const ClassMethodKey key{object->klass, interfaceMethod};
    auto found = table->find(key);
    if (found != table->end())
        return found->second;
    tressel::Method* resolved =
        tressel::VirtualMethodFor(object, tressel::MethodHandle{interfaceMethod, nullptr}).method;
    table->emplace(key, resolved);
    return resolved;
}

// The 0 is the parameter count, which suits the interface methods above because none of them takes
// arguments.
tressel::Method* LayoutInterfaceMethod(tressel::Class* iface, const char* name)
{
    return tressel::FindMethod(iface, name, 0).method;
}

// The managed call hands back an object, so a value result arrives boxed and is copied out as R. R
// must be the exact declared type: reading a boxed int32_t as a float would reinterpret its bits
// rather than convert them.
template <class R>
R CallInterface(tressel::Object* object, tressel::Method* interfaceMethod)
{
    tressel::Object* result = tressel::Call(Implementation(object, interfaceMethod), object);
    if constexpr (std::is_void_v<R>)
        return;
    else
        return *static_cast<R*>(tressel::Unbox(result));
}

// Each expansion has its own static, filled on the wrapper's first call rather than at library
// load. The macro is expanded after the unnamed namespace closes because these are member
// definitions, which have to stand in a namespace that encloses their class.
#define LAYOUT_CALL(Iface, R, Name, Managed)                                                                         \
    R Iface::Name(tressel::Object* target)                                                                           \
    {                                                                                                                \
        static tressel::Method* const method = LayoutInterfaceMethod(tressel::ClassOf<Iface>(), Managed);                \
        return CallInterface<R>(target, method);                                                                     \
    }
} // namespace

// The native name may differ from the managed one, as with MinWidth and get_minWidth. The compiler
// can't check the string, so a mismatch shows only at run time.
LAYOUT_CALL(LayoutSizeProvider, void, ComputeHorizontalInput, "ComputeHorizontalInput")
LAYOUT_CALL(LayoutSizeProvider, void, ComputeVerticalInput, "ComputeVerticalInput")
LAYOUT_CALL(LayoutSizeProvider, float, MinWidth, "get_minWidth")
LAYOUT_CALL(LayoutSizeProvider, float, PreferredWidth, "get_preferredWidth")
LAYOUT_CALL(LayoutSizeProvider, float, FlexibleWidth, "get_flexibleWidth")
LAYOUT_CALL(LayoutSizeProvider, float, MinHeight, "get_minHeight")
LAYOUT_CALL(LayoutSizeProvider, float, PreferredHeight, "get_preferredHeight")
LAYOUT_CALL(LayoutSizeProvider, float, FlexibleHeight, "get_flexibleHeight")
LAYOUT_CALL(LayoutSizeProvider, int32_t, SizePriority, "get_sizePriority")
LAYOUT_CALL(LayoutDriver, void, DriveHorizontal, "DriveHorizontal")
LAYOUT_CALL(LayoutDriver, void, DriveVertical, "DriveVertical")
LAYOUT_CALL(LayoutExemption, bool, ExcludeFromLayout, "get_excludeFromLayout")
#undef LAYOUT_CALL

bool IsSwitchedOffBehaviour(Component* component)
{
    // The type test guards the cast below; a component without an enabled state counts as switched
    // on.
    if (!tressel::IsInstanceOf(component, tressel::ClassOf<Behaviour>()))
        return false;
    auto* behaviour = static_cast<Behaviour*>(component);
    // The second test catches a behaviour that is itself enabled but sits on an inactive object.
    return !behaviour->get_enabled() || !behaviour->get_isActiveAndEnabled();
}

// Compacts in one pass. The write position never passes the read position, so no unread component
// is overwritten: A, a disabled B and C become A, C with size 2 and a null in slot 2.
void DropDisabledBehaviours(tressel::List<Component*>* components)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < components->size; ++i)
    {
        Component* component = components->items->Items()[i];
        if (!IsSwitchedOffBehaviour(component))
            components->items->Items()[kept++] = component;
    }
    // Clearing the tail stops the backing array from keeping dropped components reachable, which
    // matters for pooled lists whose arrays outlive one use. It has to come before size shrinks,
    // because the old size bounds the loop.
    for (int32_t i = kept; i < components->size; ++i)
        components->items->Items()[i] = nullptr;
    components->size = kept;
}

void ComponentsImplementing(GameObject* owner, tressel::Class* iface, tressel::List<Component*>* results)
{
    CollectComponents(owner, iface, results);
}

// The engine's conversion decides, not the pointer, so a non-null reference to a destroyed object
// is missing as well; a plain null check is no substitute.
bool IsMissing(MovraEngine::Object* object) { return !MovraEngine::Object::op_Implicit(object); }

namespace detail
{
// Does nothing when run. A call to it from elsewhere makes a static link bring in this object
// file, and with it the class registrations above.
void LinkLayoutInterfaces() {}
} // namespace detail
} // namespace MovraEngine::UI
