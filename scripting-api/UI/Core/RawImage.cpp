/*
 * Shows a texture, or the part of it that uvRegion selects, as a single quad. The setters store a
 * value and mark what depends on it dirty; FillVertices later turns the current texture, region
 * and rect into four vertices. SetNativeSize and FillVertices share RegionPixels, so the size
 * given to the rect and the size the quad is fitted to agree. Masking and the material come from
 * MaskedGraphic.
 */
#include "scripting-api/UI/Core/RawImage.h"

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// Adds the SerializeField class to the field by hand, so that a private field is stored; if that
// class is not available, the field is left without the attribute.
void StoredRawField(tressel::FieldBuilder field)
{
    if (tressel::Class* attribute = tressel::ClassOf<SerializeField>())
        field.Get()->attributeClasses.push_back(attribute);
}

ClassDef<RawImage, MaskedGraphic> s_RawImage(kUIImageName, kUINamespace, "RawImage", [](ClassBuilder<RawImage>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Raw Image", 12);
    // "m_Tex" was the texture field's earlier name.
    StoredRawField(c.Field("m_Texture", &RawImage::texture, tressel::kFieldPrivate).FormerlySerializedAs("m_Tex"));
    StoredRawField(c.Field("m_UVRect", &RawImage::uvRegion, tressel::kFieldPrivate));
    c.Constructor<&RawImage::Construct>();
    c.Method<&RawImage::get_texture>("get_texture");
    c.Method<&RawImage::set_texture>("set_texture");
    c.Method<&RawImage::get_uvRegion>("get_uvRegion");
    c.Method<&RawImage::set_uvRegion>("set_uvRegion");
    c.Virtual<&RawImage::get_mainTexture>("get_mainTexture");
    c.Virtual<&RawImage::SetNativeSize>("SetNativeSize");
    c.Virtual<&RawImage::FillVertices>("FillVertices");
});

// Compares exactly, without tolerance, so even a tiny change counts. A rect holding NaN never
// equals anything and is therefore taken as changed on each set.
bool SameRect(Rect a, Rect b)
{
    return a.get_x() == b.get_x() && a.get_y() == b.get_y() && a.get_width() == b.get_width() &&
           a.get_height() == b.get_height();
}

// The rounded size of the shown region of the texture.
Vector2 RegionPixels(Texture* t, Rect region)
{
    // A 256 x 128 texture with a region 0.5 wide and 0.25 high gives 128 x 32.
    return Vector2(static_cast<float>(Mathf::RoundToInt(static_cast<float>(t->get_width()) * region.get_width())),
                   static_cast<float>(Mathf::RoundToInt(static_cast<float>(t->get_height()) * region.get_height())));
}
// size / size rounded up to even.
float EvenRoundedFraction(float size)
{
    // The sizes come in already rounded, so the cast loses nothing: 100 stays and gives 1, while
    // 101 becomes 102 and gives about 0.99. A mirrored region can be negative, and -1 also ends at
    // an even size of 0.
    const float even = static_cast<int32_t>(size) % 2 != 0 ? size + 1.0f : size;
    // A zero-size region would divide by zero and put NaN into the vertex positions.
    return even != 0.0f ? size / even : 1.0f;
}
} // namespace

void RawImage::Construct()
{
    // The whole texture.
    uvRegion = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    MaskedGraphic::Construct();
}

void RawImage::set_texture(Texture* value)
{
    if (MovraEngine::Object::op_Equality(texture, value))
        return;
    texture = value;
    // The vertices depend on the texture as well, since its pixel size decides the rounding in
    // FillVertices.
    CallMarkVerticesDirty();
    CallMarkMaterialDirty();
}

void RawImage::set_uvRegion(Rect value)
{
    if (SameRect(uvRegion, value))
        return;
    uvRegion = value;
    // The region reaches the screen through positions and texture coordinates only, so the
    // material can stay.
    CallMarkVerticesDirty();
}

Texture* RawImage::get_mainTexture()
{
    return MovraEngine::Object::op_Implicit(texture) ? texture : static_cast<Texture*>(s_DefaultWhiteTexture);
}

void RawImage::SetNativeSize()
{
    Texture* t = get_mainTexture();
    if (!MovraEngine::Object::op_Implicit(t))
        return;
    const Vector2 size = RegionPixels(t, uvRegion);
    RectTransform* rect = get_rectTransform();
    // Bringing the anchors together makes sizeDelta the size itself rather than a difference from
    // the stretched parent area.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(size);
}

void RawImage::FillVertices(VertexList* vertices)
{
    Texture* t = get_mainTexture();
    // Returns before the list is cleared, so without a texture the vertices passed in stay as they
    // were.
    if (!MovraEngine::Object::op_Implicit(t))
        return;
    tressel::ListClear(vertices);
    // An odd region size is rounded up to even, so the quad stops short of the far edge by
    // 1 / (size + 1) of the rect.
    const Vector2 size = RegionPixels(t, uvRegion);
    const float wFraction = EvenRoundedFraction(size.x), hFraction = EvenRoundedFraction(size.y);
    RectTransform* rectTransform = get_rectTransform();
    const Rect r = rectTransform->get_rect();
    const Vector2 p = rectTransform->get_pivot();
    // Positions are measured from the pivot: a rect 200 wide with pivot 0.5 runs from -100 to 100,
    // or to about 98 when the fraction is 101/102.
    const float x0 = -p.x * r.get_width(), y0 = -p.y * r.get_height();
    const float x1 = (wFraction - p.x) * r.get_width(), y1 = (hFraction - p.y) * r.get_height();
    const float left = uvRegion.get_x(), bottom = uvRegion.get_y();
    const float right = left + uvRegion.get_width(), top = bottom + uvRegion.get_height();
    UIVertex v = TemplateVertex();
    // Bottom left, top left, top right, bottom right; uvs must keep the same order or the picture
    // is twisted.
    const Vector3 positions[4] = {Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)};
    const Vector2 uvs[4] = {Vector2(left, bottom), Vector2(left, top), Vector2(right, top), Vector2(right, bottom)};
    for (int i = 0; i < 4; ++i)
    {
        // One vertex is reused for the four corners, so what TemplateVertex filled in besides
        // position and uv0 is the same on each.
        v.position = positions[i];
        v.uv0 = uvs[i];
        tressel::ListAdd(vertices, v);
    }
}

namespace detail
{
// An empty anchor for the linker: a call to it brings in this object file and the registration of
// RawImage.
void LinkRawImage() {}
} // namespace detail
} // namespace MovraEngine::UI
