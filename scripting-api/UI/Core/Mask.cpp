/*
 * Makes the graphic on the same object act as a mask for the objects below it. Each change of
 * state marks the renderer, dirties the graphic's material and tells the mask receivers further
 * down. When the graphic's material is built again, the mask hands out its own copy, whose colour
 * writes are on or off; it owns that copy and drops it before making the next one or when it is
 * disabled.
 */
#include "scripting-api/UI/Core/Mask.h"

#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/UI/Core/MaskedGraphic.h"
#include "scripting-api/UI/Core/StencilMaterialCache.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

constexpr int32_t kMaskCopyHideFlags = 13;
// Four set bits, one for each colour channel; 0 in its place writes no colour at all.
constexpr int32_t kAllColourChannels = 15;

// Registers the class with the scripting runtime. The strings are the names that scripts and saved
// data see, so renaming one needs the same care as m_ShowMaskGraphic below. Only that field is
// saved; the material copy and the two cached components are runtime state.
ClassDef<Mask, UIComponentBase> s_Mask(kUIImageName, kUINamespace, "Mask", [](ClassBuilder<Mask>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Mask", 13);
    c.Implements<MaterialModifier>();
    c.Implements<GraphicStateListener>();
    c.Implements<MaskSource>();
    c.Implements<CanvasRaycastFilter>();
    // "m_ShowGraphic" was this field's earlier name.
    tressel::FieldBuilder shown = c.Field("m_ShowMaskGraphic", &Mask::showMaskGraphic, tressel::kFieldPrivate);
    shown.FormerlySerializedAs("m_ShowGraphic");
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        shown.Get()->attributeClasses.push_back(attribute);
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_RenderMaterial", &Mask::maskMaterial, kState);
    c.Field("m_Graphic", &Mask::cachedGraphic, kState);
    c.Field("m_RectTransform", &Mask::cachedRectTransform, kState);
    c.Constructor<&Mask::Construct>();
    c.Method<&Mask::get_showMaskGraphic>("get_showMaskGraphic");
    c.Method<&Mask::set_showMaskGraphic>("set_showMaskGraphic");
    c.Method<&Mask::get_graphic>("get_graphic");
    c.Method<&Mask::get_rectTransform>("get_rectTransform");
    c.Virtual<&Mask::IsMasking>("IsMasking");
    c.Virtual<&Mask::OnSiblingGraphicEnabledDisabled>("OnSiblingGraphicEnabledDisabled");
    c.Virtual<&Mask::AcceptsRaycastAt>("AcceptsRaycastAt");
    c.Virtual<&Mask::GetModifiedMaterial>("GetModifiedMaterial");
    c.Virtual<&Mask::OnEnable>("OnEnable");
    c.Virtual<&Mask::OnDisable>("OnDisable");
});
} // namespace

void Mask::Construct()
{
    showMaskGraphic = true;
    UIComponentBase::Construct();
}

void Mask::set_showMaskGraphic(bool value)
{
    if (showMaskGraphic == value)
        return;
    showMaskGraphic = value;
    // The flag is read only while GetModifiedMaterial builds a copy, so a change has no effect
    // until the material is rebuilt.
    if (Graphic* g = get_graphic(); g != nullptr)
        g->CallMarkMaterialDirty();
}

Graphic* Mask::get_graphic()
{
    // A destroyed component can leave a pointer that is not null, so liveness is tested and the
    // lookup repeated. The result is either alive or nullptr, which lets callers use a plain null
    // test.
    if (!MovraEngine::Object::op_Implicit(cachedGraphic))
        cachedGraphic = GetComponent<Graphic>();
    return MovraEngine::Object::op_Implicit(cachedGraphic) ? cachedGraphic : nullptr;
}

RectTransform* Mask::get_rectTransform()
{
    if (cachedRectTransform == nullptr)
        cachedRectTransform = GetComponent<RectTransform>();
    return cachedRectTransform;
}

bool Mask::IsMasking() { return CallIsActive() && get_graphic() != nullptr; }

bool Mask::AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera)
{
    // Tests the rectangle, not the drawn shape: a hit in the empty corner of a round image still
    // counts as inside.
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

void Mask::NotifyMaskStateChanged()
{
    if (Graphic* g = get_graphic(); g != nullptr)
    {
        if (CanvasRenderer* renderer = g->get_canvasRenderer(); renderer != nullptr)
            renderer->set_isMask(CallIsActive());
        g->CallMarkMaterialDirty();
    }
    tressel::List<Component*>* receivers = ListPool<Component*>::Get();
    try
    {
        get_gameObject()->GetComponentsInChildren<Component>(false, receivers);
        GameObject* own = get_gameObject();
        for (int32_t i = 0; i < receivers->size; ++i)
        {
            // The list is filled before any receiver is called, so a component that an earlier
            // call destroyed may still be in it. The search also returns this object's own
            // components, which are skipped because the mask applies only to those below.
            Component* receiver = receivers->items->Items()[i];
            if (!MovraEngine::Object::op_Implicit(receiver) ||
                !tressel::IsInstanceOf(receiver, tressel::ClassOf<MaskReceiver>()) ||
                receiver->get_gameObject() == own)
                continue;
            MaskReceiver::OnAncestorMaskChanged(receiver);
        }
    }
    catch (...)
    {
        // The list is borrowed from a pool, so it is given back on the failing path as well before
        // the exception goes on.
        ListPool<Component*>::Release(receivers);
        throw;
    }
    ListPool<Component*>::Release(receivers);
}

void Mask::DropMaskCopy()
{
    if (maskMaterial != nullptr)
        UICleanup::DestroyImmediateInEditor(maskMaterial);
    maskMaterial = nullptr;
}

Material* Mask::GetModifiedMaterial(Material* baseMaterial)
{
    // Runs before the active test, so an inactive mask also gives up its old copy. The material
    // returned earlier is therefore no longer valid after another call.
    DropMaskCopy();
    if (!CallIsActive())
        return baseMaterial;
    Material* copy = Material::New(baseMaterial);
    const std::string baseName = tressel::StringToUtf8(baseMaterial->get_name());
    // A base material named "Panel" gives "Mask Material (Panel)".
    copy->set_name(tressel::NewString(("Mask Material (" + baseName + ")").c_str()));
    copy->set_hideFlags(kMaskCopyHideFlags);
    tressel::String* property = tressel::NewString(kColorMaskProperty);
    // Without the property the copy is still returned and owned, but showMaskGraphic has no
    // influence on it.
    if (copy->HasProperty(property))
        copy->SetInt(property, showMaskGraphic ? kAllColourChannels : 0);
    else
        Debug::LogWarning(tressel::NewString(("Material " + baseName +
                                              " has no _ColorMask property; the mask graphic is drawn as it is.")
                                                 .c_str()),
                          baseMaterial);
    maskMaterial = copy;
    return copy;
}

void Mask::OnEnable()
{
    UIComponentBase::OnEnable();
    // Comes after the base call, because the renderer's mask flag is taken from the active state
    // at this moment.
    NotifyMaskStateChanged();
}

void Mask::OnDisable()
{
    UIComponentBase::OnDisable();
    // The graphic may still refer to the dropped copy, so the notification that follows must mark
    // its material dirty.
    DropMaskCopy();
    NotifyMaskStateChanged();
}

namespace detail
{
// A reference to this empty function makes the linker take in this object file from a static
// library, and with it the registration done by s_Mask.
void LinkMask() {}
} // namespace detail
} // namespace MovraEngine::UI
