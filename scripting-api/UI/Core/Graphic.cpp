/*
 * Implements the base of drawable UI items, which collect changes and rebuild their vertices and
 * material just before rendering. The Mark methods set a flag and queue the item with
 * CanvasUpdateRegistry; Rebuild later runs RebuildGeometry and ApplyMaterial for the flags that
 * are set, and these hand the results to the CanvasRenderer. Steps that a subclass may override
 * are reached through the Call wrappers, which dispatch by virtual slot. GraphicRegistry lists
 * graphics per canvas, and the enable, disable and hierarchy handlers keep those lists in step
 * with the cached canvas.
 */
#include "scripting-api/UI/Core/Graphic.h"

#include <unordered_map>
#include <vector>

#include "platform/tressel/Delegate.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/GraphicSupport.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
// Both defaults are shared by all graphics and filled late: the material by get_defaultMaterial,
// the texture by the first OnEnable.
Material* Graphic::s_DefaultGraphicMaterial = nullptr;
Texture2D* Graphic::s_DefaultWhiteTexture = nullptr;

namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint32_t kGraphicInterfaceFlags = tressel::kTypePublic | tressel::kTypeInterface | tressel::kTypeAbstract;
constexpr int32_t kPooledVertexCapacity = 300;

// The three interfaces have no C++ bodies. The static functions further down look their methods up
// by name and argument count, so the strings here and there have to match.
ClassDef<VertexModifier> s_VertexModifier(kUIImageName, kUINamespace, "VertexModifier",
                                          [](ClassBuilder<VertexModifier>& c) {
    c.Abstract<void(VertexList*)>("ModifyVertices");
}, kGraphicInterfaceFlags);

ClassDef<MaterialModifier> s_MaterialModifier(kUIImageName, kUINamespace, "MaterialModifier",
                                              [](ClassBuilder<MaterialModifier>& c) {
    c.Abstract<Material*(Material*)>("GetModifiedMaterial");
}, kGraphicInterfaceFlags);

ClassDef<GraphicStateListener> s_GraphicStateListener(kUIImageName, kUINamespace, "GraphicStateListener",
                                                      [](ClassBuilder<GraphicStateListener>& c) {
    c.Abstract<void()>("OnSiblingGraphicEnabledDisabled");
}, kGraphicInterfaceFlags);

ClassDef<Graphic, UIComponentBase> s_Graphic(kUIImageName, kUINamespace, "Graphic", [](ClassBuilder<Graphic>& c) {
    // Declares the two components a graphic relies on. The code below still handles a missing
    // renderer or rect.
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>(),
                                           tressel::ClassOf<MovraEngine::CanvasRenderer>());
    c.Implements<CanvasRebuildable>();
    // "m_Mat" was this field's earlier name; the transfer reads data under either.
    c.Field("m_Material", &Graphic::material, tressel::kFieldPrivate).Attribute<SerializeField>().FormerlySerializedAs("m_Mat");
    c.Field("m_Color", &Graphic::color, tressel::kFieldPrivate).Attribute<SerializeField>();
    // Caches, dirty flags and callbacks are runtime state and are not stored with the item. The
    // caches refill on use, and OnEnable marks everything dirty.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("m_RectTransform", &Graphic::cachedRectTransform, kState);
    c.Field("m_CanvasRender", &Graphic::cachedCanvasRenderer, kState);
    c.Field("m_Canvas", &Graphic::cachedCanvas, kState);
    c.Field("m_VertsDirty", &Graphic::verticesDirty, kState);
    c.Field("m_MaterialDirty", &Graphic::materialDirty, kState);
    c.Field("m_OnDirtyLayoutCallback", &Graphic::onDirtyLayout, kState);
    c.Field("m_OnDirtyVertsCallback", &Graphic::onDirtyVertices, kState);
    c.Field("m_OnDirtyMaterialCallback", &Graphic::onDirtyMaterial, kState);
    c.Field("m_ColorTweenRunner", &Graphic::colorTweenRunner, kState);
    c.StaticField("s_DefaultUI", &Graphic::s_DefaultGraphicMaterial, tressel::kFieldPrivate);
    c.StaticField("s_WhiteTexture", &Graphic::s_DefaultWhiteTexture, tressel::kFieldPrivate);
    c.Constructor<&Graphic::Construct>();
    // Virtual members in slot order.
    c.Virtual<&Graphic::MarkAllDirty>("MarkAllDirty");
    c.Virtual<&Graphic::MarkLayoutDirty>("MarkLayoutDirty");
    c.Virtual<&Graphic::MarkVerticesDirty>("MarkVerticesDirty");
    c.Virtual<&Graphic::MarkMaterialDirty>("MarkMaterialDirty");
    c.Virtual<&Graphic::get_defaultMaterial>("get_defaultMaterial");
    c.Virtual<&Graphic::get_material>("get_material");
    c.Virtual<&Graphic::set_material>("set_material");
    c.Virtual<&Graphic::get_materialForRendering>("get_materialForRendering");
    c.Virtual<&Graphic::get_mainTexture>("get_mainTexture");
    c.Virtual<&Graphic::Rebuild>("Rebuild");
    c.Virtual<&Graphic::RebuildGeometry>("RebuildGeometry");
    c.Virtual<&Graphic::ApplyMaterial>("ApplyMaterial");
    c.Virtual<&Graphic::FillVertices>("FillVertices");
    c.Virtual<&Graphic::SetNativeSize>("SetNativeSize");
    c.Virtual<&Graphic::PassesRaycastFilters>("PassesRaycastFilters");
    c.Virtual<&Graphic::OnEnable>("OnEnable");
    c.Virtual<&Graphic::OnDisable>("OnDisable");
    c.Virtual<&Graphic::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
    c.Virtual<&Graphic::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged");
    c.Virtual<&Graphic::OnTransformParentChanged>("OnTransformParentChanged");
    c.Virtual<&Graphic::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties");
    c.Virtual<&Graphic::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged");
    c.Method<&Graphic::GetTransform>("GetTransform");
    c.Method<&Graphic::get_color>("get_color");
    c.Method<&Graphic::set_color>("set_color");
    c.Method<&Graphic::get_depth>("get_depth");
    c.Method<&Graphic::get_rectTransform>("get_rectTransform");
    c.Method<&Graphic::get_canvasRenderer>("get_canvasRenderer");
    c.Method<&Graphic::get_canvas>("get_canvas");
    c.Method<&Graphic::CacheCanvas>("CacheCanvas");
    c.Method<&Graphic::AddDirtyLayoutCallback>("AddDirtyLayoutCallback");
    c.Method<&Graphic::RemoveDirtyLayoutCallback>("RemoveDirtyLayoutCallback");
    c.Method<&Graphic::AddDirtyVerticesCallback>("AddDirtyVerticesCallback");
    c.Method<&Graphic::RemoveDirtyVerticesCallback>("RemoveDirtyVerticesCallback");
    c.Method<&Graphic::AddDirtyMaterialCallback>("AddDirtyMaterialCallback");
    c.Method<&Graphic::RemoveDirtyMaterialCallback>("RemoveDirtyMaterialCallback");
    c.Method<&Graphic::PixelAdjustPoint>("PixelAdjustPoint");
    c.Method<&Graphic::GetPixelAdjustedRect>("GetPixelAdjustedRect");
    // CrossFadeColor is overloaded, so the casts pick the function; scripts see both under one
    // name and tell them apart by their parameters.
    c.Method<static_cast<void (Graphic::*)(Color, float, bool, bool, bool)>(&Graphic::CrossFadeColor)>(
        "CrossFadeColor");
    c.Method<static_cast<void (Graphic::*)(Color, float, bool, bool)>(&Graphic::CrossFadeColor)>("CrossFadeColor");
    c.Method<&Graphic::CrossFadeAlpha>("CrossFadeAlpha");
}, tressel::kTypePublic | tressel::kTypeAbstract);

ClassDef<GraphicRegistry> s_GraphicRegistry(kUIImageName, kUINamespace, "GraphicRegistry",
                                            [](ClassBuilder<GraphicRegistry>& c) {
    c.Method<&GraphicRegistry::AddGraphic>("AddGraphic");
    c.Method<&GraphicRegistry::RemoveGraphic>("RemoveGraphic");
    // Scripts get the copying variant under the plain name, as the native function returns a
    // reference to a C++ list.
    c.Method<&GraphicRegistry::GetGraphicsForCanvasScripted>("GetGraphicsForCanvas");
}, tressel::kTypePublic | tressel::kTypeSealed);

// Name and argument count must match a virtual registered on Graphic above. Callers keep the
// result in a function static, so each lookup runs once.
tressel::Method* GraphicSlot(const char* name, int arguments)
{
    return Reflection::BaseVirtual(tressel::ClassOf<Graphic>(), name, arguments);
}

tressel::Method* InterfaceSlot(tressel::Class* iface, const char* name, int arguments)
{
    return tressel::FindMethod(iface, name, arguments).method;
}

void RunCallbacks(Events::EngineAction* callbacks)
{
    if (callbacks != nullptr)
        tressel::InvokeDelegate(callbacks, nullptr);
}

// Combining and removing return the base delegate type. The cast holds because both operands are
// EngineAction delegates, and a null result stays null.
Events::EngineAction* Combined(tressel::Delegate* result)
{
    return static_cast<Events::EngineAction*>(result);
}

// An exact comparison without tolerance: even the smallest change counts as a different colour.
bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The canvas-to-graphics map; lists are kept once made (an emptied one stays).
struct CanvasGraphics
{
    using Map = std::unordered_map<Canvas*, GraphicRegistry::GraphicList*, std::hash<Canvas*>, std::equal_to<Canvas*>,
                                   traceable_allocator<std::pair<Canvas* const, GraphicRegistry::GraphicList*>>>;
    Map byCanvas;
    // Returned by reference for a canvas that has no list, so callers can loop without a null
    // check.
    GraphicRegistry::GraphicList empty;
    // The lists again, from memory the leak checker reads (the map's nodes are the collector's).
    std::vector<GraphicRegistry::GraphicList*> lists;
};

// Never deleted, so graphics can still be removed while static objects are being destroyed.
CanvasGraphics& CanvasGraphicsMap()
{
    static CanvasGraphics* registry = new CanvasGraphics();
    return *registry;
}

// Null until SetLayoutRebuildRequest installs a function.
LayoutRebuildRequest g_LayoutRebuildRequest = nullptr;
} // namespace

// --- Interfaces ---
void VertexModifier::ModifyVertices(tressel::Object* modifier, VertexList* vertices)
{
    // The slot is looked up on the first call only. The modifier's class has to implement the
    // interface, which callers ensure by collecting or testing components by that interface.
    static tressel::Method* const method = InterfaceSlot(tressel::ClassOf<VertexModifier>(), "ModifyVertices", 1);
    Reflection::CallVirtual<void>(modifier, method, vertices);
}

Material* MaterialModifier::GetModifiedMaterial(tressel::Object* modifier, Material* baseMaterial)
{
    static tressel::Method* const method =
        InterfaceSlot(tressel::ClassOf<MaterialModifier>(), "GetModifiedMaterial", 1);
    return Reflection::CallVirtual<Material*>(modifier, method, baseMaterial);
}

void GraphicStateListener::OnSiblingGraphicEnabledDisabled(tressel::Object* listener)
{
    static tressel::Method* const method =
        InterfaceSlot(tressel::ClassOf<GraphicStateListener>(), "OnSiblingGraphicEnabledDisabled", 0);
    Reflection::CallVirtual<void>(listener, method);
}

bool RaycastFilterCall::AcceptsRaycastAt(tressel::Object* filter, Vector2 screenPoint, Camera* eventCamera)
{
    static tressel::Method* const method =
        InterfaceSlot(tressel::ClassOf<CanvasRaycastFilter>(), "AcceptsRaycastAt", 2);
    return Reflection::CallVirtual<bool>(filter, method, screenPoint, eventCamera);
}

// --- Layout hook ---
void SetLayoutRebuildRequest(LayoutRebuildRequest request) { g_LayoutRebuildRequest = request; }
LayoutRebuildRequest GetLayoutRebuildRequest() { return g_LayoutRebuildRequest; }

// Layout code connects through the hook, so graphics need not know it. While no hook is set,
// requests are dropped.
void RequestLayoutRebuild(RectTransform* rect)
{
    if (g_LayoutRebuildRequest != nullptr)
        g_LayoutRebuildRequest(rect);
}

// --- Graphic ---
ObjectPool<VertexList>& Graphic::VertexListPool()
{
    // Rebuilds borrow their vertex lists here instead of allocating one each time. Room for 300
    // vertices holds 75 quads of four before a list has to grow, and clearing keeps one item's
    // vertices out of the next item's rebuild.
    static ObjectPool<VertexList> pool([](VertexList* list) { ReserveVertices(list, kPooledVertexCapacity); },
                                       [](VertexList* list) { tressel::ListClear(list); });
    return pool;
}

void Graphic::Construct()
{
    color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    UIComponentBase::Construct();
    // The runner is made only if there is none yet; Init then makes this graphic the host whose
    // coroutines drive the colour fades.
    if (colorTweenRunner == nullptr)
        colorTweenRunner = ColorTweenDriver::New();
    colorTweenRunner->Init(this);
}

// The colour is written into every vertex by TemplateVertex, so a change needs new vertices but no
// new material. An equal colour returns early and costs no rebuild.
void Graphic::set_color(Color value)
{
    if (SameColor(color, value))
        return;
    color = value;
    CallMarkVerticesDirty();
}

// The shared material is fetched again whenever the stored one fails the engine's object check,
// not just the first time.
Material* Graphic::get_defaultMaterial()
{
    if (!MovraEngine::Object::op_Implicit(s_DefaultGraphicMaterial))
        s_DefaultGraphicMaterial = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultGraphicMaterial;
}

Material* Graphic::get_material()
{
    if (MovraEngine::Object::op_Implicit(material))
        return material;
    // Goes through the virtual slot, so a subclass with its own default material is respected.
    return CallDefaultMaterial();
}

// Compares with the item's own field and not with get_material, so assigning the default material
// to an item that has none still stores it and marks the material dirty.
void Graphic::set_material(Material* value)
{
    if (MovraEngine::Object::op_Equality(material, value))
        return;
    material = value;
    CallMarkMaterialDirty();
}

// Passes the material through the MaterialModifier components of the object, each getting the
// result of the one before. With modifiers A and then B the result is B(A(material)); with none it
// is the material itself.
Material* Graphic::get_materialForRendering()
{
    tressel::List<Component*>* components = ListPool<Component*>::Get();
    CollectComponents(get_gameObject(), tressel::ClassOf<MaterialModifier>(), components);
    Material* current = CallMaterial();
    try
    {
        for (int32_t i = 0; i < components->size; ++i)
            current = MaterialModifier::GetModifiedMaterial(components->items->Items()[i], current);
    }
    catch (...)
    {
        // A modifier may raise an exception. The borrowed list has to go back on that path too, or
        // the pool would lose it.
        ListPool<Component*>::Release(components);
        throw;
    }
    ListPool<Component*>::Release(components);
    return current;
}

// Null until the first graphic has been enabled, since OnEnable fills the shared texture.
Texture* Graphic::get_mainTexture() { return s_DefaultWhiteTexture; }

// A depth of -1 stands for an object without a renderer.
int32_t Graphic::get_depth()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    return renderer == nullptr ? -1 : renderer->get_absoluteDepth();
}

// This cache is tested against plain null, while the renderer and canvas caches below use the
// engine's object check and are fetched again once it fails.
RectTransform* Graphic::get_rectTransform()
{
    if (cachedRectTransform == nullptr)
        cachedRectTransform = GetComponent<RectTransform>();
    return cachedRectTransform;
}

CanvasRenderer* Graphic::get_canvasRenderer()
{
    if (!MovraEngine::Object::op_Implicit(cachedCanvasRenderer))
        cachedCanvasRenderer = GetComponent<CanvasRenderer>();
    return cachedCanvasRenderer;
}

// Can still return null after the search, when the object sits under no canvas; callers test for
// that.
Canvas* Graphic::get_canvas()
{
    if (!MovraEngine::Object::op_Implicit(cachedCanvas))
        CacheCanvas();
    return cachedCanvas;
}

// Takes the first canvas that the search through the parents yields. The cache is replaced only
// when one is found.
void Graphic::CacheCanvas()
{
    tressel::List<Canvas*>* canvases = ListPool<Canvas*>::Get();
    GameObject* owner = get_gameObject();
    if (owner != nullptr)
        owner->GetComponentsInParent<Canvas>(false, canvases);
    if (canvases->size > 0)
        cachedCanvas = canvases->items->Items()[0];
    ListPool<Canvas*>::Release(canvases);
}

void Graphic::AddDirtyLayoutCallback(Events::EngineAction* action)
{
    onDirtyLayout = Combined(tressel::DelegateCombine(onDirtyLayout, action));
}
void Graphic::RemoveDirtyLayoutCallback(Events::EngineAction* action)
{
    onDirtyLayout = Combined(tressel::DelegateRemove(onDirtyLayout, action));
}
void Graphic::AddDirtyVerticesCallback(Events::EngineAction* action)
{
    onDirtyVertices = Combined(tressel::DelegateCombine(onDirtyVertices, action));
}
void Graphic::RemoveDirtyVerticesCallback(Events::EngineAction* action)
{
    onDirtyVertices = Combined(tressel::DelegateRemove(onDirtyVertices, action));
}
void Graphic::AddDirtyMaterialCallback(Events::EngineAction* action)
{
    onDirtyMaterial = Combined(tressel::DelegateCombine(onDirtyMaterial, action));
}
void Graphic::RemoveDirtyMaterialCallback(Events::EngineAction* action)
{
    onDirtyMaterial = Combined(tressel::DelegateRemove(onDirtyMaterial, action));
}

// Points are adjusted only under a pixel-perfect canvas; otherwise, and without a canvas, they
// come back unchanged.
Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    Canvas* owner = get_canvas();
    if (!MovraEngine::Object::op_Implicit(owner) || !owner->get_pixelPerfect())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), owner);
}

// Gives an empty rect when the object has no RectTransform, and the plain rect unless the canvas
// is pixel-perfect.
Rect Graphic::GetPixelAdjustedRect()
{
    if (get_rectTransform() == nullptr)
        return Rect();
    Canvas* owner = get_canvas();
    if (!MovraEngine::Object::op_Implicit(owner) || !owner->get_pixelPerfect())
        return get_rectTransform()->get_rect();
    return RectTransformUtility::PixelAdjustRect(get_rectTransform(), owner);
}

// Fades the renderer's colour and leaves the graphic's own color field alone, so get_color does
// not change and no vertices are rebuilt. The fade starts from the renderer's current colour, so
// one begun halfway through another goes on from there without a jump.
void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if ((!useRGB && !useAlpha) || renderer == nullptr)
        return;
    const Color current = renderer->GetColor();
    // Compares all four channels, whichever of them the mode will fade.
    if (SameColor(current, targetColor))
        return;
    // The case with neither flag has returned above, so the last branch means alpha only.
    const ColorTweenMode mode = useRGB && useAlpha ? ColorTweenMode::All
                                : useRGB           ? ColorTweenMode::RGB
                                                   : ColorTweenMode::Alpha;
    ColorTween tween{};
    tween.startColor = current;
    tween.targetColor = targetColor;
    tween.duration = duration;
    tween.ignoreTimeScale = ignoreTimeScale;
    tween.tweenMode = mode;
    static tressel::Method* const setColor =
        tressel::FindMethod(tressel::ClassOf<CanvasRenderer>(), "SetColor", 1).method;
    // The delegate is bound to this renderer, so every colour the tween computes goes straight to
    // its SetColor. The callback also gives the tween a target, without which its routine would
    // end at once.
    tween.AddOnChangedCallback(static_cast<Events::ActionOf<Color>*>(
        tressel::CreateDelegate(tressel::ClassOf<Events::ActionOf<Color>>(), renderer, setColor)));
    colorTweenRunner->StartTween(tween);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // The zero RGB values never reach the renderer, because Alpha mode puts the start channels
    // back. Fading from (1, 0.5, 0, 1) to alpha 0 ends at (1, 0.5, 0, 0).
    CrossFadeColor(Color(0.0f, 0.0f, 0.0f, alpha), duration, ignoreTimeScale, true, false);
}

// Each part goes through its own virtual slot, so a subclass that overrides just one of them is
// still called from here.
void Graphic::MarkAllDirty()
{
    CallMarkLayoutDirty();
    CallMarkVerticesDirty();
    CallMarkMaterialDirty();
}

// Layout has no flag of its own: the request goes to the layout hook and the graphic is not queued
// here. An inactive item is skipped, which loses nothing, since OnEnable marks everything again.
void Graphic::MarkLayoutDirty()
{
    if (!CallIsActive())
        return;
    RequestLayoutRebuild(get_rectTransform());
    RunCallbacks(onDirtyLayout);
}

void Graphic::MarkVerticesDirty()
{
    if (!CallIsActive())
        return;
    // The queue only says that the item needs a rebuild; the flag tells Rebuild which part to do.
    // Setting it before the callbacks run means that they see the item already marked.
    verticesDirty = true;
    CanvasUpdateRegistry::QueueGraphicRebuild(this);
    RunCallbacks(onDirtyVertices);
}

void Graphic::MarkMaterialDirty()
{
    if (!CallIsActive())
        return;
    materialDirty = true;
    CanvasUpdateRegistry::QueueGraphicRebuild(this);
    RunCallbacks(onDirtyMaterial);
}

// The registry calls this in every phase, but the work is done in BeforeRender only. By then the
// layout phases are over, so the vertices are built from final sizes.
void Graphic::Rebuild(CanvasUpdatePhase phase)
{
    if (phase != CanvasUpdatePhase::BeforeRender)
        return;
    if (verticesDirty)
    {
        CallRebuildGeometry();
        // Cleared after the call, so geometry stays marked if the rebuild throws.
        verticesDirty = false;
    }
    if (materialDirty)
    {
        CallApplyMaterial();
        materialDirty = false;
    }
}

// Has FillVertices build the vertices, lets each VertexModifier on the object change them in turn,
// and hands the result to the renderer. The list belongs to the pool and goes back on every path,
// so neither modifiers nor renderer may keep hold of it.
void Graphic::RebuildGeometry()
{
    VertexList* vertices = VertexListPool().Get();
    // Null means that no modifier list is borrowed at the moment. The handler below relies on this
    // to release the list once and not twice.
    tressel::List<Component*>* modifiers = nullptr;
    try
    {
        RectTransform* rect = get_rectTransform();
        if (rect != nullptr)
        {
            const Rect r = rect->get_rect();
            // A rect of negative size gets no fill, while a size of zero does. The modifiers and
            // the renderer still run, so a collapsed item hands over only what its modifiers add.
            if (r.get_width() >= 0.0f && r.get_height() >= 0.0f)
                CallFillVertices(vertices);
        }
        modifiers = ListPool<Component*>::Get();
        CollectComponents(get_gameObject(), tressel::ClassOf<VertexModifier>(), modifiers);
        for (int32_t i = 0; i < modifiers->size; ++i)
            VertexModifier::ModifyVertices(modifiers->items->Items()[i], vertices);
        ListPool<Component*>::Release(modifiers);
        modifiers = nullptr;
        // Without a renderer on the object there is nothing to hand the vertices to.
        if (CanvasRenderer* renderer = get_canvasRenderer(); renderer != nullptr)
            renderer->SetVertices(vertices);
    }
    catch (...)
    {
        if (modifiers != nullptr)
            ListPool<Component*>::Release(modifiers);
        VertexListPool().Release(vertices);
        throw;
    }
    VertexListPool().Release(vertices);
}

// Both the material and the texture come from virtual slots, so the modifiers and a subclass's own
// texture are taken into account.
void Graphic::ApplyMaterial()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (!CallIsActive() || renderer == nullptr)
        return;
    renderer->SetMaterial(CallMaterialForRendering(), CallMainTexture());
}

// Starts from the default vertex, so that fields the caller does not set hold defined values, and
// adds the graphic's colour.
UIVertex Graphic::TemplateVertex()
{
    UIVertex v = UIVertexDefaults::SimpleVert();
    v.color = Color::ToColor32(color);
    return v;
}

// Adds four corners in the order lower left, upper left, upper right, lower right. A rect at (-50,
// -20) of size 100 by 40 gives (-50, -20), (-50, 20), (50, 20), (50, -20) with texture coordinates
// (0, 0), (0, 1), (1, 1), (1, 0). The renderer receives no index list, so this order has to be
// kept.
void Graphic::FillDefaultQuad(VertexList* vertices)
{
    const Rect r = GetPixelAdjustedRect();
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_x() + r.get_width(), y1 = r.get_y() + r.get_height();
    UIVertex v = TemplateVertex();
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y0, y1, y1, y0};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        v.position = Vector3(xs[i], ys[i], 0.0f);
        v.uv0 = Vector2(us[i], vs[i]);
        tressel::ListAdd(vertices, v);
    }
}

void Graphic::FillVertices(VertexList* vertices) { FillDefaultQuad(vertices); }

// Walks from the graphic up to the root and asks each raycast filter on the way. The first refusal
// decides; with no filters the point is accepted.
bool Graphic::PassesRaycastFilters(Vector2 screenPoint, Camera* eventCamera)
{
    tressel::List<Component*>* components = ListPool<Component*>::Get();
    bool skipGroups = false;
    bool accepted = true;
    try
    {
        Transform* t = get_transform();
        while (accepted && MovraEngine::Object::op_Implicit(t))
        {
            // One list serves all levels, so it is emptied before each object's components are
            // read.
            tressel::ListClear(components);
            t->get_gameObject()->GetComponents<Component>(components);
            for (int32_t i = 0; i < components->size; ++i)
            {
                Component* component = components->items->Items()[i];
                if (!tressel::IsInstanceOf(component, tressel::ClassOf<CanvasRaycastFilter>()))
                    continue;
                if (tressel::IsInstanceOf(component, tressel::ClassOf<CanvasGroup>()))
                {
                    // Once a group has asked to ignore its parents, later groups are passed over.
                    // If group B inside group A sets this, B itself is still asked and A is not.
                    // Filters that are not groups are asked at every level regardless.
                    if (skipGroups)
                        continue;
                    skipGroups = static_cast<CanvasGroup*>(component)->get_ignoreParentGroups();
                }
                if (!RaycastFilterCall::AcceptsRaycastAt(component, screenPoint, eventCamera))
                {
                    accepted = false;
                    // Leaves only the component loop; the accepted flag ends the walk up the
                    // parents.
                    break;
                }
            }
            t = t->get_parent();
        }
    }
    catch (...)
    {
        ListPool<Component*>::Release(components);
        throw;
    }
    ListPool<Component*>::Release(components);
    return accepted;
}

// Tells every component on the same object that implements GraphicStateListener. That includes the
// graphic itself if its class does.
void Graphic::NotifyStateListeners()
{
    tressel::List<Component*>* components = ListPool<Component*>::Get();
    try
    {
        get_gameObject()->GetComponents<Component>(components);
        for (int32_t i = 0; i < components->size; ++i)
        {
            Component* component = components->items->Items()[i];
            if (tressel::IsInstanceOf(component, tressel::ClassOf<GraphicStateListener>()))
                GraphicStateListener::OnSiblingGraphicEnabledDisabled(component);
        }
    }
    catch (...)
    {
        ListPool<Component*>::Release(components);
        throw;
    }
    ListPool<Component*>::Release(components);
}

void Graphic::OnEnable()
{
    // The canvas is looked up afresh before registering, since the object may have moved to
    // another canvas while it was disabled.
    CacheCanvas();
    GraphicRegistry::AddGraphic(get_canvas(), this);
    if (!MovraEngine::Object::op_Implicit(s_DefaultWhiteTexture))
        s_DefaultWhiteTexture = Texture2D::get_whiteTexture();
    // Comes after the texture is set, and the listeners are told last, when the item is registered
    // and marked.
    CallMarkAllDirty();
    NotifyStateListeners();
}

void Graphic::OnDisable()
{
    GraphicRegistry::RemoveGraphic(get_canvas(), this);
    // Without this, an item queued earlier in the frame would still be rebuilt after it was
    // disabled.
    CanvasUpdateRegistry::RemoveFromRebuildQueues(this);
    if (CanvasRenderer* renderer = get_canvasRenderer(); MovraEngine::Object::op_Implicit(renderer))
        renderer->Clear();
    // Asks the hook directly, because MarkLayoutDirty does nothing for an inactive item, while the
    // parent layout still has to close the gap.
    RequestLayoutRebuild(get_rectTransform());
    NotifyStateListeners();
}

void Graphic::OnRectTransformDimensionsChange()
{
    GameObject* owner = get_gameObject();
    if (owner == nullptr || !owner->get_activeInHierarchy())
        return;
    CallMarkVerticesDirty();
    // The layout phases resize rects themselves, so asking for layout again from inside them would
    // answer layout with more layout. The vertices are marked in either case, as the graphic
    // phases come afterwards.
    if (!CanvasUpdateRegistry::IsRunningLayoutPhases())
        CallMarkLayoutDirty();
}

// Runs while the cached canvas is still the old one, so the graphic leaves the right list.
// OnTransformParentChanged adds it to the new one.
void Graphic::OnBeforeTransformParentChanged()
{
    GraphicRegistry::RemoveGraphic(get_canvas(), this);
    RequestLayoutRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // An inactive item is registered by OnEnable later, so nothing is needed here.
    if (!CallIsActive())
        return;
    CacheCanvas();
    GraphicRegistry::AddGraphic(get_canvas(), this);
    CallMarkAllDirty();
}

// Which properties the animation wrote is not known here, so every part is marked.
void Graphic::OnDidApplyAnimationProperties() { CallMarkAllDirty(); }

void Graphic::OnCanvasHierarchyChanged()
{
    if (!CallIsActive())
        return;
    // The old canvas has to be saved before CacheCanvas replaces it, since RemoveGraphic needs it
    // to find the list to leave. If the canvas is the same, the lists are not touched.
    Canvas* previous = cachedCanvas;
    CacheCanvas();
    if (MovraEngine::Object::op_Inequality(previous, cachedCanvas))
    {
        GraphicRegistry::RemoveGraphic(previous, this);
        GraphicRegistry::AddGraphic(get_canvas(), this);
    }
}

// Part of what the update registry needs of a queued item.
Transform* Graphic::GetTransform() { return get_transform(); }

// --- Dispatch ---
void Graphic::CallMarkAllDirty()
{
    // Like the wrappers below, this dispatches on the object's actual class, so a subclass's
    // override runs. Calling MarkAllDirty directly from C++ would run the body in this file.
    static tressel::Method* const slot = GraphicSlot("MarkAllDirty", 0);
    Reflection::CallVirtual<void>(this, slot);
}
void Graphic::CallMarkLayoutDirty()
{
    static tressel::Method* const slot = GraphicSlot("MarkLayoutDirty", 0);
    Reflection::CallVirtual<void>(this, slot);
}
void Graphic::CallMarkVerticesDirty()
{
    static tressel::Method* const slot = GraphicSlot("MarkVerticesDirty", 0);
    Reflection::CallVirtual<void>(this, slot);
}
void Graphic::CallMarkMaterialDirty()
{
    static tressel::Method* const slot = GraphicSlot("MarkMaterialDirty", 0);
    Reflection::CallVirtual<void>(this, slot);
}
Material* Graphic::CallMaterial()
{
    static tressel::Method* const slot = GraphicSlot("get_material", 0);
    return Reflection::CallVirtual<Material*>(this, slot);
}
Material* Graphic::CallMaterialForRendering()
{
    static tressel::Method* const slot = GraphicSlot("get_materialForRendering", 0);
    return Reflection::CallVirtual<Material*>(this, slot);
}
Material* Graphic::CallDefaultMaterial()
{
    static tressel::Method* const slot = GraphicSlot("get_defaultMaterial", 0);
    return Reflection::CallVirtual<Material*>(this, slot);
}
Texture* Graphic::CallMainTexture()
{
    static tressel::Method* const slot = GraphicSlot("get_mainTexture", 0);
    return Reflection::CallVirtual<Texture*>(this, slot);
}
void Graphic::CallRebuildGeometry()
{
    static tressel::Method* const slot = GraphicSlot("RebuildGeometry", 0);
    Reflection::CallVirtual<void>(this, slot);
}
void Graphic::CallApplyMaterial()
{
    static tressel::Method* const slot = GraphicSlot("ApplyMaterial", 0);
    Reflection::CallVirtual<void>(this, slot);
}
void Graphic::CallFillVertices(VertexList* vertices)
{
    // The number is the argument count used in the lookup, and it must change together with the
    // method's signature.
    static tressel::Method* const slot = GraphicSlot("FillVertices", 1);
    Reflection::CallVirtual<void>(this, slot, vertices);
}
void Graphic::CallSetNativeSize()
{
    static tressel::Method* const slot = GraphicSlot("SetNativeSize", 0);
    Reflection::CallVirtual<void>(this, slot);
}
bool Graphic::CallPassesRaycastFilters(Vector2 screenPoint, Camera* eventCamera)
{
    static tressel::Method* const slot = GraphicSlot("PassesRaycastFilters", 2);
    return Reflection::CallVirtual<bool>(this, slot, screenPoint, eventCamera);
}

// --- Registry ---
void GraphicRegistry::AddGraphic(Canvas* canvas, Graphic* graphic)
{
    // A graphic without a usable canvas is simply not listed. OnCanvasHierarchyChanged adds it
    // once a canvas appears.
    if (!MovraEngine::Object::op_Implicit(canvas))
        return;
    CanvasGraphics& registry = CanvasGraphicsMap();
    auto found = registry.byCanvas.find(canvas);
    if (found != registry.byCanvas.end())
    {
        found->second->Add(graphic);
        return;
    }
    // A canvas gets its list with its first graphic. The pointer goes into both containers, and
    // the list is reused if the canvas empties and fills again.
    auto* list = new GraphicList();
    registry.lists.push_back(list);
    list->Add(graphic);
    registry.byCanvas.emplace(canvas, list);
}

// A canvas that never had a graphic is no error and is ignored.
void GraphicRegistry::RemoveGraphic(Canvas* canvas, Graphic* graphic)
{
    if (!MovraEngine::Object::op_Implicit(canvas))
        return;
    CanvasGraphics& registry = CanvasGraphicsMap();
    auto found = registry.byCanvas.find(canvas);
    if (found != registry.byCanvas.end())
        found->second->Remove(graphic);
}

// Returns the live list and not a copy, so it changes as graphics are enabled, disabled or moved.
// Code that may trigger such changes while looping has to allow for that.
const GraphicRegistry::GraphicList& GraphicRegistry::GetGraphicsForCanvas(Canvas* canvas)
{
    CanvasGraphics& registry = CanvasGraphicsMap();
    auto found = registry.byCanvas.find(canvas);
    return found != registry.byCanvas.end() ? *found->second : registry.empty;
}

// Returns a new managed list on each call. A script may change it, or enable and disable graphics
// while looping over it, without disturbing the registry or its own loop.
tressel::List<Graphic*>* GraphicRegistry::GetGraphicsForCanvasScripted(Canvas* canvas)
{
    const GraphicList& graphics = GetGraphicsForCanvas(canvas);
    tressel::List<Graphic*>* copy = tressel::NewList<Graphic*>();
    for (int32_t i = 0; i < graphics.get_Count(); ++i)
        tressel::ListAdd(copy, graphics.get_Item(i));
    return copy;
}

namespace detail
{
// Empty, but a call to it keeps this object file and its static registrations in the link.
void LinkGraphic() {}
} // namespace detail
} // namespace MovraEngine::UI
