/*
 * Registers and implements the components that rewrite the vertex list of the graphic beside them.
 * A change of setting, or enabling or disabling the component, marks the graphic's vertices dirty,
 * and the new state shows once ModifyVertices runs on a fresh list. Each ModifyVertices first asks
 * CallIsActive and leaves the list untouched when the answer is false. Shadow and Outline share
 * AddShadowCopies, which relies on the list order: the unchanged vertices must end up last so that
 * they draw over the tinted ones.
 */
#include "scripting-api/UI/Core/VertexEffects.h"

#include <algorithm>

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/Core/GraphicSupport.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// Marks a private field with the SerializeField attribute, so that it is stored although scripts
// cannot reach it. If the attribute class does not resolve, the field stays unmarked.
void StoredEffectField(tressel::FieldBuilder field)
{
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        field.Get()->attributeClasses.push_back(attribute);
}

// ModifyVertices has no body at this level; concrete effects register theirs under the same name.
// m_Graphic is a cache that get_graphic can refill, hence not serialized.
ClassDef<VertexEffectBase, UIComponentBase> s_VertexEffectBase(
    kUIImageName, kUINamespace, "VertexEffectBase", [](ClassBuilder<VertexEffectBase>& c) {
        c.Implements<VertexModifier>();
        c.Field("m_Graphic", &VertexEffectBase::cachedGraphic, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&VertexEffectBase::get_graphic>("get_graphic");
        c.Abstract<void(VertexList*)>("ModifyVertices");
        c.Virtual<&VertexEffectBase::OnEnable>("OnEnable");
        c.Virtual<&VertexEffectBase::OnDisable>("OnDisable");
    }, tressel::kTypePublic | tressel::kTypeAbstract);

ClassDef<Shadow, VertexEffectBase> s_Shadow(kUIImageName, kUINamespace, "Shadow", [](ClassBuilder<Shadow>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Effects/Shadow", 14);
    StoredEffectField(c.Field("m_EffectColor", &Shadow::effectColor, tressel::kFieldPrivate));
    StoredEffectField(c.Field("m_EffectDistance", &Shadow::effectDistance, tressel::kFieldPrivate));
    StoredEffectField(c.Field("m_UseGraphicAlpha", &Shadow::useGraphicAlpha, tressel::kFieldPrivate));
    c.Constructor<&Shadow::Construct>();
    c.Method<&Shadow::get_effectColor>("get_effectColor");
    c.Method<&Shadow::set_effectColor>("set_effectColor");
    c.Method<&Shadow::get_effectDistance>("get_effectDistance");
    c.Method<&Shadow::set_effectDistance>("set_effectDistance");
    c.Method<&Shadow::get_useGraphicAlpha>("get_useGraphicAlpha");
    c.Method<&Shadow::set_useGraphicAlpha>("set_useGraphicAlpha");
    c.Virtual<&Shadow::ModifyVertices>("ModifyVertices");
});

// Adds no fields: colour, distance and the alpha switch come from Shadow, accessors included.
ClassDef<Outline, Shadow> s_Outline(kUIImageName, kUINamespace, "Outline", [](ClassBuilder<Outline>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Effects/Outline", 15);
    c.Constructor<&Outline::Construct>();
    c.Virtual<&Outline::ModifyVertices>("ModifyVertices");
});

ClassDef<PositionAsUV1, VertexEffectBase> s_PositionAsUV1(kUIImageName, kUINamespace, "PositionAsUV1",
                                                          [](ClassBuilder<PositionAsUV1>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Effects/Position As UV1", 16);
    c.Constructor<&PositionAsUV1::Construct>();
    c.Virtual<&PositionAsUV1::ModifyVertices>("ModifyVertices");
});
} // namespace

// Looks the graphic up once and again whenever the cached one has been destroyed. The final test
// turns a dead handle into a real null, so callers can compare with nullptr.
Graphic* VertexEffectBase::get_graphic()
{
    if (!MovraEngine::Object::op_Implicit(cachedGraphic))
        cachedGraphic = GetComponent<Graphic>();
    return MovraEngine::Object::op_Implicit(cachedGraphic) ? cachedGraphic : nullptr;
}

// Without a graphic on the same game object this does nothing, so setters still store their value.
void VertexEffectBase::MarkGraphicDirty()
{
    if (Graphic* g = get_graphic(); g != nullptr)
        g->CallMarkVerticesDirty();
}

void VertexEffectBase::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkGraphicDirty();
}

void VertexEffectBase::OnDisable()
{
    // The rebuild requested here is what removes the effect, because ModifyVertices skips its work
    // once IsActive is false.
    MarkGraphicDirty();
    UIComponentBase::OnDisable();
}

void Shadow::Construct()
{
    // Fields are written directly; the setters would look for a graphic while the object is still
    // being constructed.
    effectColor = Color(0.0f, 0.0f, 0.0f, 0.5f);
    effectDistance = Vector2(1.0f, -1.0f);
    useGraphicAlpha = true;
    VertexEffectBase::Construct();
}

void Shadow::set_effectColor(Color value)
{
    effectColor = value;
    MarkGraphicDirty();
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Clamping comes before the comparison, so repeated out-of-range values cause one rebuild:
    // 1000 is stored as 600, and a second 1000 becomes 600 and returns early.
    value.x = std::clamp(value.x, -kMaxDistance, kMaxDistance);
    value.y = std::clamp(value.y, -kMaxDistance, kMaxDistance);
    if (value == effectDistance)
        return;
    effectDistance = value;
    MarkGraphicDirty();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    useGraphicAlpha = value;
    MarkGraphicDirty();
}

void Shadow::AddShadowCopies(VertexList* vertices, Color32 colour, int32_t start, int32_t end, float dx, float dy)
{
    const int32_t count = vertices->size;
    // Room for doubling the whole list is enough for any range within it, so the loop below need
    // not grow the list.
    if (VertexCapacity(vertices) < count * 2)
        ReserveVertices(vertices, count * 2);
    for (int32_t i = start; i < end; ++i)
    {
        // A copy, not a reference: the unchanged vertex is appended first, then the copy is
        // shifted, tinted and written back to its old place.
        UIVertex v = vertices->items->Items()[i];
        tressel::ListAdd(vertices, v);
        v.position.x += dx;
        v.position.y += dy;
        // The shadow fades with the graphic: a shadow alpha of 128 over a vertex alpha of 200
        // gives 128 * 200 / 255 = 100. With the switch off it stays 128.
        const uint8_t alpha = useGraphicAlpha ? static_cast<uint8_t>(colour.a * v.color.a / 255) : colour.a;
        v.color = Color32(colour.r, colour.g, colour.b, alpha);
        vertices->items->Items()[i] = v;
    }
}

void Shadow::ModifyVertices(VertexList* vertices)
{
    if (!CallIsActive())
        return;
    // With 6 vertices, 0 to 5 become the shadow and 6 to 11 are the originals. The size is read
    // before the list grows.
    AddShadowCopies(vertices, Color::ToColor32(effectColor), 0, vertices->size, effectDistance.x, effectDistance.y);
}

void Outline::ModifyVertices(VertexList* vertices)
{
    if (!CallIsActive())
        return;
    const int32_t n = vertices->size;
    const Color32 colour = Color::ToColor32(effectColor);
    const float dx = effectDistance.x, dy = effectDistance.y;
    // Each pass tints the originals left by the one before and appends fresh ones, so the ranges
    // must follow in this order. With n = 4 the passes tint 0-3, 4-7, 8-11 and 12-15, and the
    // originals end at 16-19, 20 vertices in all.
    AddShadowCopies(vertices, colour, 0, n, dx, dy);
    AddShadowCopies(vertices, colour, n, 2 * n, dx, -dy);
    AddShadowCopies(vertices, colour, 2 * n, 3 * n, -dx, dy);
    AddShadowCopies(vertices, colour, 3 * n, 4 * n, -dx, -dy);
}

void PositionAsUV1::ModifyVertices(VertexList* vertices)
{
    if (!CallIsActive())
        return;
    for (int32_t i = 0; i < vertices->size; ++i)
    {
        // A reference is fine here because the list does not grow in this loop. The z coordinate
        // is dropped.
        UIVertex& v = vertices->items->Items()[i];
        v.uv1 = Vector2(v.position.x, v.position.y);
    }
}

namespace detail
{
void LinkVertexEffects() {}
} // namespace detail
} // namespace MovraEngine::UI
