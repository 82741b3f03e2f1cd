// Internal calls of Canvas (root-derived values, order, default materials), CanvasGroup (flags),
// CanvasRenderer (colour, mask, material, vertices), RectTransform (rectangle and the five
// placement values) and RectTransformUtility (screen-point test, pixel snapping).
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasGroup.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/CanvasUI/RectTransformUtility.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Runtime.h"

namespace CanvasBindings
{
namespace
{
// `this` of an instance member: a missing object, or one of another class, raises with an
// empty message (a cached pointer is not class-checked by the lookup, so test it here).
template <class T>
T& CanvasThis(ScriptingObjectPtr self)
{
    // The lookup asks for the base class and leaves the class test to dynamic_cast, which checks
    // the real type of the object. A missing object raises inside the lookup, a wrong class on the
    // next line.
    T* native = dynamic_cast<T*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    if (native == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *native;
}

// An object argument: a missing object, or one of another class, is null.
template <class T>
T* CanvasArgument(ScriptingObjectPtr object)
{
    // dynamic_cast of a null pointer is null, so a missing object needs no test of its own.
    return dynamic_cast<T*>(ScriptApi::ObjectFromManaged<::Object>(object));
}

// Keeps GetScriptingWrapper from being called without an object; scripts get a null reference
// instead.
ScriptingObjectPtr CanvasWrapper(::Object* object) { return object != nullptr ? GetScriptingWrapper(object) : nullptr; }

// The vertices of a managed UIVertex array: at most its length, never a negative count.
int ClampedVertexCount(ScriptingArrayPtr array, int32_t count)
{
    // The length is kept in 64 bits so that it is compared in full before the result is narrowed.
    // It is never below 0, which std::clamp needs, as its lower bound must not exceed its upper
    // one.
    const int64_t length = array != nullptr ? static_cast<int64_t>(ScriptApi::ArrayLength(array)) : 0;
    // With an array of 4, a count of 10 gives 4, 3 stays 3 and -2 gives 0. A null array has length
    // 0, so every count becomes 0.
    return static_cast<int>(std::clamp<int64_t>(count, 0, length));
}

const UIVertex* VertexData(ScriptingArrayPtr array)
{
    // An empty array has no first element whose address could be taken.
    if (array == nullptr || ScriptApi::ArrayLength(array) == 0)
        return nullptr;
    // The managed vertices are read in place, with the native struct's size as the element size.
    // The fields of UIVertex must therefore keep the same order and size on both sides.
    return static_cast<const UIVertex*>(ScriptApi::ArrayElementAddress(array, 0, sizeof(UIVertex)));
}
} // namespace

// --- Canvas ---------------------------------------------------------------------------------

int32_t Canvas_get_renderMode(ScriptingObjectPtr self) { return CanvasThis<UI::Canvas>(self).GetRenderMode(); }

// Like the other plain accessors of Canvas, this resolves `self` first and raises if it is not a
// Canvas, then asks the native object.
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self) { return CanvasThis<UI::Canvas>(self).IsRootCanvas(); }

ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    // The root's reference resolves only to a live camera; anything else reads as null.
    return CanvasWrapper(CanvasThis<UI::Canvas>(self).GetRootCamera());
}

float Canvas_get_scaleFactor(ScriptingObjectPtr self) { return CanvasThis<UI::Canvas>(self).GetScaleFactor(); }

// The value is not checked here; zero or negative factors reach SetScaleFactor as given.
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value) { CanvasThis<UI::Canvas>(self).SetScaleFactor(value); }

float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return CanvasThis<UI::Canvas>(self).GetReferencePixelsPerUnit();
}

void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    CanvasThis<UI::Canvas>(self).SetReferencePixelsPerUnit(value);
}

bool Canvas_get_pixelPerfect(ScriptingObjectPtr self) { return CanvasThis<UI::Canvas>(self).GetPixelPerfect(); }

int32_t Canvas_get_renderOrder(ScriptingObjectPtr self) { return CanvasThis<UI::Canvas>(self).GetRenderOrder(); }

int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self) { return CanvasThis<UI::Canvas>(self).GetSortingOrder(); }

int32_t Canvas_get_cachedSortingLayerValue(ScriptingObjectPtr self)
{
    return CanvasThis<UI::Canvas>(self).GetCachedSortingLayerValue();
}

// A static call without `self`: the material belongs to the Canvas class, and scripts get null
// when there is none.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial() { return CanvasWrapper(UI::Canvas::GetDefaultCanvasMaterial()); }

ScriptingObjectPtr Canvas_GetDefaultCanvasTextMaterial()
{
    return CanvasWrapper(UI::Canvas::GetDefaultCanvasTextMaterial());
}

// --- CanvasGroup ----------------------------------------------------------------------------

bool CanvasGroup_get_interactable(ScriptingObjectPtr self) { return CanvasThis<UI::CanvasGroup>(self).GetInteractable(); }

bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return CanvasThis<UI::CanvasGroup>(self).GetBlocksRaycasts();
}

bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return CanvasThis<UI::CanvasGroup>(self).GetIgnoreParentGroups();
}

// --- CanvasRenderer -------------------------------------------------------------------------

void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // The renderer is resolved before the colour pointer is tested, so a bad `self` is the error
    // reported when both are wrong.
    UI::CanvasRenderer& renderer = CanvasThis<UI::CanvasRenderer>(self);
    // The colour arrives by address from the managed side, so it is tested before it is
    // dereferenced.
    ScriptApi::CheckNotNull(color);
    renderer.SetColor(*color);
}

// The colour is returned by value here, whereas the setter takes it by address; the two managed
// declarations have to differ in the same way.
ColorRGBAf CanvasRenderer_GetColor(ScriptingObjectPtr self) { return CanvasThis<UI::CanvasRenderer>(self).GetColor(); }

void CanvasRenderer_set_isMask(ScriptingObjectPtr self, bool value) { CanvasThis<UI::CanvasRenderer>(self).SetIsMask(value); }

void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, ScriptingObjectPtr texture)
{
    UI::CanvasRenderer& renderer = CanvasThis<UI::CanvasRenderer>(self);
    // Both arguments may be null, and an object of another class counts as null too. A script can
    // thus pass a material without a texture.
    renderer.SetMaterial(CanvasArgument<::Material>(material), CanvasArgument<::Texture>(texture));
}

// Sends the contents of a managed List of UIVertex to the renderer without copying them into a
// native array first. The list's fields are read directly, so tressel::List must match the managed
// list's layout.
void CanvasRenderer_SetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices)
{
    UI::CanvasRenderer& renderer = CanvasThis<UI::CanvasRenderer>(self);
    if (vertices == nullptr)
    {
        // A null list is not an error: it leaves the renderer with no vertices.
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // The list's first `size` entries; a count past its backing array is cut to the array.
    auto* list = static_cast<tressel::List<UIVertex>*>(vertices);
    // The backing array is usually longer than the list, as lists grow in steps, so its length
    // alone must not be used as the count.
    ScriptingArrayPtr items = list->items;
    // A list of 3 vertices in an array of 4 sends 3, and the spare slot with its old contents
    // stays out.
    const int count = ClampedVertexCount(items, list->size);
    // An emptied list can still own a large backing array. With count 0 the pointer is null as
    // well, so the renderer never gets a pointer without vertices to go with it.
    renderer.SetVertices(count != 0 ? VertexData(items) : nullptr, count);
}

// Takes a plain array with a separate count, for scripts that reuse one buffer and fill only part
// of it.
void CanvasRenderer_SetVerticesInternalArray(ScriptingObjectPtr self, ScriptingArrayPtr vertices, int32_t size)
{
    UI::CanvasRenderer& renderer = CanvasThis<UI::CanvasRenderer>(self);
    // A negative count is the caller's error: raised, not handed on to size the vertex copy.
    if (size < 0)
        ScriptApi::RaiseArgumentException("The vertex count cannot be negative (%d)", size);
    // Only the upper bound can matter by now: 5 asked of an array of 3 gives 3, and a null array
    // gives 0 and clears the vertices without raising.
    const int count = ClampedVertexCount(vertices, size);
    renderer.SetVertices(count != 0 ? VertexData(vertices) : nullptr, count);
}

void CanvasRenderer_Clear(ScriptingObjectPtr self) { CanvasThis<UI::CanvasRenderer>(self).Clear(); }

int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    return CanvasThis<UI::CanvasRenderer>(self).GetAbsoluteDepth();
}

// --- RectTransform --------------------------------------------------------------------------

void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    // As in the property pairs below, `self` is resolved first, then the pointer is tested, and
    // only then is the rectangle computed and written.
    UI::RectTransform& rect = CanvasThis<UI::RectTransform>(self);
    ScriptApi::CheckNotNull(out);
    *out = rect.GetRect();
}

// The getter and setter of one Vector2 value; the setters keep a value within the tolerance.
#define RECT_VECTOR_PROPERTY(name, getter, setter)                                                   \
    void RectTransform_INTERNAL_get_##name(ScriptingObjectPtr self, Vector2f* out)                   \
    {                                                                                                \
        UI::RectTransform& rect = CanvasThis<UI::RectTransform>(self);                               \
        ScriptApi::CheckNotNull(out);                                                                \
        *out = rect.getter();                                                                        \
    }                                                                                                \
    void RectTransform_INTERNAL_set_##name(ScriptingObjectPtr self, const Vector2f* value)           \
    {                                                                                                \
        UI::RectTransform& rect = CanvasThis<UI::RectTransform>(self);                               \
        ScriptApi::CheckNotNull(value);                                                              \
        rect.setter(*value);                                                                         \
    }
// Each line defines two functions, here RectTransform_INTERNAL_get_anchorMin and
// RectTransform_INTERNAL_set_anchorMin. The body table further down refers to them by these
// generated names, so a new value needs a line here, two entries there and a higher count in the
// assertion.
RECT_VECTOR_PROPERTY(anchorMin, GetAnchorMin, SetAnchorMin)
RECT_VECTOR_PROPERTY(anchorMax, GetAnchorMax, SetAnchorMax)
RECT_VECTOR_PROPERTY(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
RECT_VECTOR_PROPERTY(sizeDelta, GetSizeDelta, SetSizeDelta)
RECT_VECTOR_PROPERTY(pivot, GetPivot, SetPivot)
#undef RECT_VECTOR_PROPERTY

// --- RectTransformUtility -------------------------------------------------------------------

bool RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rect, const Vector2f* point,
                                                                     ScriptingObjectPtr camera)
{
    // Only the point is required. A rectangle or camera that is missing or of another class is
    // handed on as null, so what null means is decided in RectTransformUtility. The point comes
    // second in the managed call but first in the native one.
    ScriptApi::CheckNotNull(point);
    return UI::RectTransformUtility::RectangleContainsScreenPoint(*point, CanvasArgument<UI::RectTransform>(rect),
                                                                  CanvasArgument<::Camera>(camera));
}

void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr transform,
                                                         ScriptingObjectPtr canvas, Vector2f* out)
{
    // Both pointers are tested before anything is computed, so a failed call leaves the output as
    // it was.
    ScriptApi::CheckNotNull(point);
    ScriptApi::CheckNotNull(out);
    *out = UI::RectTransformUtility::PixelAdjustPoint(*point, CanvasArgument<::Transform>(transform),
                                                      CanvasArgument<UI::Canvas>(canvas));
}

// Returns the rectangle by value, unlike PixelAdjustPoint, which writes through a pointer. Both
// arguments may be null here, and nothing in this function raises for them.
Rectf RectTransformUtility_PixelAdjustRect(ScriptingObjectPtr rect, ScriptingObjectPtr canvas)
{
    return UI::RectTransformUtility::PixelAdjustRect(CanvasArgument<UI::RectTransform>(rect),
                                                     CanvasArgument<UI::Canvas>(canvas));
}

namespace
{
// One row of the table: the full managed name and the function that answers it. The name is a
// string literal, so it stays valid for the whole run.
struct CanvasBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// Builds both halves of a row from the same two words: CANVAS_BODY(Canvas, get_scaleFactor) gives
// the name "MovraEngine.Canvas::get_scaleFactor" and the function Canvas_get_scaleFactor. A body
// must therefore be named class, underscore, member; a misspelt member fails to compile unless
// such a function exists.
#define CANVAS_BODY(klass, name) {"MovraEngine." #klass "::" #name, tressel::InternalCallOf<&klass##_##name>()}
// The table has to stand above the flag that walks it, because statics of one unit are initialised
// in the order of their definitions.
const CanvasBodyEntry kCanvasBodies[] = {
    CANVAS_BODY(Canvas, get_renderMode),
    CANVAS_BODY(Canvas, get_isRootCanvas),
    CANVAS_BODY(Canvas, get_worldCamera),
    CANVAS_BODY(Canvas, get_scaleFactor),
    CANVAS_BODY(Canvas, set_scaleFactor),
    CANVAS_BODY(Canvas, get_referencePixelsPerUnit),
    CANVAS_BODY(Canvas, set_referencePixelsPerUnit),
    CANVAS_BODY(Canvas, get_pixelPerfect),
    CANVAS_BODY(Canvas, get_renderOrder),
    CANVAS_BODY(Canvas, get_sortingOrder),
    CANVAS_BODY(Canvas, get_cachedSortingLayerValue),
    CANVAS_BODY(Canvas, GetDefaultCanvasMaterial),
    CANVAS_BODY(Canvas, GetDefaultCanvasTextMaterial),
    CANVAS_BODY(CanvasGroup, get_interactable),
    CANVAS_BODY(CanvasGroup, get_blocksRaycasts),
    CANVAS_BODY(CanvasGroup, get_ignoreParentGroups),
    CANVAS_BODY(CanvasRenderer, INTERNAL_CALL_SetColor),
    CANVAS_BODY(CanvasRenderer, GetColor),
    CANVAS_BODY(CanvasRenderer, set_isMask),
    CANVAS_BODY(CanvasRenderer, SetMaterial),
    CANVAS_BODY(CanvasRenderer, SetVerticesInternal),
    CANVAS_BODY(CanvasRenderer, SetVerticesInternalArray),
    CANVAS_BODY(CanvasRenderer, Clear),
    CANVAS_BODY(CanvasRenderer, get_absoluteDepth),
    CANVAS_BODY(RectTransform, INTERNAL_get_rect),
    CANVAS_BODY(RectTransform, INTERNAL_get_anchorMin),
    CANVAS_BODY(RectTransform, INTERNAL_set_anchorMin),
    CANVAS_BODY(RectTransform, INTERNAL_get_anchorMax),
    CANVAS_BODY(RectTransform, INTERNAL_set_anchorMax),
    CANVAS_BODY(RectTransform, INTERNAL_get_anchoredPosition),
    CANVAS_BODY(RectTransform, INTERNAL_set_anchoredPosition),
    CANVAS_BODY(RectTransform, INTERNAL_get_sizeDelta),
    CANVAS_BODY(RectTransform, INTERNAL_set_sizeDelta),
    CANVAS_BODY(RectTransform, INTERNAL_get_pivot),
    CANVAS_BODY(RectTransform, INTERNAL_set_pivot),
    CANVAS_BODY(RectTransformUtility, INTERNAL_CALL_RectangleContainsScreenPoint),
    CANVAS_BODY(RectTransformUtility, INTERNAL_CALL_PixelAdjustPoint),
    CANVAS_BODY(RectTransformUtility, PixelAdjustRect),
};
#undef CANVAS_BODY
// The rows are 13 for Canvas, 3 for CanvasGroup, 8 for CanvasRenderer, 11 for RectTransform and 3
// for RectTransformUtility. The check catches a row added or dropped without updating the number;
// it cannot notice one row swapped for another.
static_assert(sizeof(kCanvasBodies) / sizeof(kCanvasBodies[0]) == 38,
              "every internal call of the canvas classes has a body");

// The lambda is called on the spot, so its loop runs while the program's statics are built. The
// flag's value carries no information; it only gives the loop a place to run.
const bool s_CanvasBodiesRegistered = [] {
    // Each InternalCallBody is a temporary that is destroyed at the end of its statement, so
    // registration rests on what its constructor does and not on the object staying alive.
    for (const CanvasBodyEntry& entry : kCanvasBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace
} // namespace CanvasBindings

// Besides keeping this unit and its table in the program, this passes on the function that
// registers the native canvas classes. It is handed over as a pointer and not called on this line,
// so the call must be made before the engine runs its class registrars.
void RegisterCanvasBindings() { AddNativeClassRegistrar(&UI::RegisterCanvasClasses); }
