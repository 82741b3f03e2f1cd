/*
 * Finds out whether a graphic lies under a mask and, if so, renders it with a stencil copy of its
 * material in place of the plain one. Events that may change the answer just set needsRecalc; the
 * walk up the hierarchy waits until get_material runs. From there RecalculateMasking fills
 * stencilDepth and includedInMask, and the copy is acquired from StencilMaterialCache and held in
 * maskMaterial. MarkMaterialDirty and OnDisable give the copy back, so a later get_material has to
 * acquire a new one.
 */
#include "scripting-api/UI/Core/MaskedGraphic.h"

#include <algorithm>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/GraphicSupport.h"
#include "scripting-api/UI/Core/StencilMaterialCache.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint32_t kMaskInterfaceFlags = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;

ClassDef<MaskSource> s_MaskSource(kUIImageName, kUINamespace, "MaskSource", [](ClassBuilder<MaskSource>& c) {
    c.Abstract<bool()>("IsMasking");
}, kMaskInterfaceFlags);

ClassDef<MaskReceiver> s_MaskReceiver(kUIImageName, kUINamespace, "MaskReceiver", [](ClassBuilder<MaskReceiver>& c) {
    c.Abstract<void()>("OnAncestorMaskChanged");
}, kMaskInterfaceFlags);

ClassDef<MaskedGraphic, Graphic> s_MaskedGraphic(kUIImageName, kUINamespace, "MaskedGraphic",
                                                 [](ClassBuilder<MaskedGraphic>& c) {
    c.Implements<MaskReceiver>();
    c.Field("m_ShouldRecalculate", &MaskedGraphic::needsRecalc,
            tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("m_MaskMaterial", &MaskedGraphic::maskMaterial, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("m_IncludeForMasking", &MaskedGraphic::includedInMask,
            tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("m_StencilValue", &MaskedGraphic::stencilDepth, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    // The one stored setting; the other four fields are working state that is rebuilt at run time
    // and so stays out of serialization.
    c.Field("m_Maskable", &MaskedGraphic::honoursMasks, tressel::kFieldPrivate).Attribute<SerializeField>();
    c.Constructor<&MaskedGraphic::Construct>();
    c.Method<&MaskedGraphic::get_honoursMasks>("get_honoursMasks");
    c.Method<&MaskedGraphic::set_honoursMasks>("set_honoursMasks");
    c.Virtual<&MaskedGraphic::get_material>("get_material");
    c.Virtual<&MaskedGraphic::MarkMaterialDirty>("MarkMaterialDirty");
    c.Virtual<&MaskedGraphic::OnEnable>("OnEnable");
    c.Virtual<&MaskedGraphic::OnDisable>("OnDisable");
    c.Virtual<&MaskedGraphic::OnTransformParentChanged>("OnTransformParentChanged");
    c.Method<&MaskedGraphic::OnAncestorMaskChanged>("OnAncestorMaskChanged");
}, tressel::kTypePublic | tressel::kTypeAbstract);

tressel::Method* MaskInterfaceSlot(tressel::Class* iface, const char* name)
{
    // The 0 asks for the overload without parameters, which both interface methods are.
    return tressel::FindMethod(iface, name, 0).method;
}
} // namespace

bool MaskSource::IsMasking(tressel::Object* source)
{
    // Looked up on the first call and kept, so later calls pay for the virtual dispatch alone.
    static tressel::Method* const method = MaskInterfaceSlot(tressel::ClassOf<MaskSource>(), "IsMasking");
    return Reflection::CallVirtual<bool>(source, method);
}

void MaskReceiver::OnAncestorMaskChanged(tressel::Object* receiver)
{
    static tressel::Method* const method =
        MaskInterfaceSlot(tressel::ClassOf<MaskReceiver>(), "OnAncestorMaskChanged");
    Reflection::CallVirtual<void>(receiver, method);
}

void MaskedGraphic::Construct()
{
    honoursMasks = true;
    // Starts out stale so that the first get_material walks the hierarchy.
    needsRecalc = true;
    Graphic::Construct();
}

void MaskedGraphic::set_honoursMasks(bool value)
{
    if (value == honoursMasks)
        return;
    honoursMasks = value;
    // A change of the flag changes what the masks above mean for this graphic.
    needsRecalc = true;
    CallMarkMaterialDirty();
}

Material* MaskedGraphic::get_material()
{
    // Has to come first: it sets includedInMask, and StencilId below is worked out from the
    // stencilDepth it stores. Two masks above give depth 2 and an id of (1 << 2) - 1 = 3.
    RecalculateMasking();
    if (includedInMask)
    {
        // Acquires only while no live copy is held, so repeated calls do not take further copies
        // that ReleaseMaskMaterial would never return. If the cache yields null, the plain
        // material is used.
        if (!MovraEngine::Object::op_Implicit(maskMaterial))
            maskMaterial = StencilMaterialCache::Acquire(Graphic::get_material(), StencilId());
        if (maskMaterial != nullptr)
            return maskMaterial;
    }
    return Graphic::get_material();
}

void MaskedGraphic::OnEnable()
{
    Graphic::OnEnable();
    // OnDisable released the copy, and the parents may have changed since, so the masks above are
    // looked at again.
    needsRecalc = true;
}

void MaskedGraphic::OnDisable()
{
    Graphic::OnDisable();
    ReleaseMaskMaterial();
}

void MaskedGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    needsRecalc = true;
}

void MaskedGraphic::OnAncestorMaskChanged()
{
    needsRecalc = true;
    CallMarkMaterialDirty();
}

void MaskedGraphic::MarkMaterialDirty()
{
    Graphic::MarkMaterialDirty();
    // The held copy was made from the material as it was before the change; keeping it would go on
    // showing the old one.
    ReleaseMaskMaterial();
}

void MaskedGraphic::ReleaseMaskMaterial()
{
    StencilMaterialCache::Release(maskMaterial);
    // Clearing the pointer stops a second call from releasing the same copy twice and makes
    // get_material acquire anew.
    maskMaterial = nullptr;
}

void MaskedGraphic::RecalculateMasking()
{
    if (!needsRecalc)
        return;
    stencilDepth = StencilDepth();
    includedInMask = false;
    tressel::List<Component*>* sources = ListPool<Component*>::Get();
    try
    {
        // Starts at the parent, so a mask on the graphic's own object does not count for the
        // graphic itself.
        Transform* t = get_transform()->get_parent();
        // With honoursMasks off the loop is never entered and includedInMask stays false, whatever
        // lies above.
        while (honoursMasks && MovraEngine::Object::op_Implicit(t))
        {
            CollectComponents(t->get_gameObject(), tressel::ClassOf<MaskSource>(), sources);
            if (sources->size > 0)
            {
                includedInMask = true;
                break;
            }
            t = t->get_parent();
        }
    }
    catch (...)
    {
        // The list goes back to the pool on the failing path too; the exception then travels on.
        ListPool<Component*>::Release(sources);
        throw;
    }
    // Cleared only once the walk has finished: after an exception the flag is still set and the
    // next call tries again.
    needsRecalc = false;
    ListPool<Component*>::Release(sources);
}

int32_t MaskedGraphic::StencilDepth()
{
    int32_t depth = 0;
    tressel::List<Component*>* sources = ListPool<Component*>::Get();
    try
    {
        Transform* t = get_transform()->get_parent();
        while (MovraEngine::Object::op_Implicit(t))
        {
            CollectComponents(t->get_gameObject(), tressel::ClassOf<MaskSource>(), sources);
            for (int32_t i = 0; i < sources->size; ++i)
            {
                Component* source = sources->items->Items()[i];
                if (MovraEngine::Object::op_Implicit(source) && MaskSource::IsMasking(source))
                {
                    // One level per object, however many masking components it carries, hence the
                    // break. The clamp holds nine nested masks at 8, which keeps the id within
                    // 255, the range of eight stencil bits.
                    depth = std::clamp(depth + 1, 0, kMaxStencilDepth);
                    break;
                }
            }
            t = t->get_parent();
        }
    }
    catch (...)
    {
        ListPool<Component*>::Release(sources);
        throw;
    }
    ListPool<Component*>::Release(sources);
    return depth;
}

namespace detail
{
// Does nothing when run. A reference to it from another translation unit makes the linker take
// this object file out of a static library, and with it the static ClassDef objects above.
void LinkMaskedGraphic() {}
} // namespace detail
} // namespace MovraEngine::UI
