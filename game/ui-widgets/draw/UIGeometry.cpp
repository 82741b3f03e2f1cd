/*
 * Fills, transforms and copies out the vertex data of one widget, and registers the type with the
 * script runtime. Data runs one way: verts, uvs and cols are filled from outside, ApplyTransform
 * turns verts into panelVerts plus one shared normal and tangent, and WriteToBuffers appends the
 * result to the caller's lists. The lists are matched by index, so entry i of each describes the
 * same vertex. ApplyTransform has to run after verts change, since WriteToBuffers reads only the
 * transformed copy.
 */
#include "game/ui-widgets/draw/UIGeometry.h"

#include "game/ui-toolkit/ToolkitImage.h"

namespace XUI
{
namespace
{
tressel::ClassDef<UIGeometry> s_UIGeometry(kToolkitImage, kToolkitNamespace, "UIGeometry",
                                           [](tressel::ClassBuilder<UIGeometry>& c)
                                           {
                                               GrowList<MovraEngine::Vector3>::ListClass();
                                               GrowList<MovraEngine::Vector2>::ListClass();
                                               GrowList<MovraEngine::Color32>::ListClass();
                                               c.Field("verts", &UIGeometry::verts);
                                               c.Field("uvs", &UIGeometry::uvs);
                                               c.Field("cols", &UIGeometry::cols);
                                               c.Field("panelVerts", &UIGeometry::panelVerts);
                                               c.Field("panelNormal", &UIGeometry::panelNormal);
                                               c.Field("panelTangent", &UIGeometry::panelTangent);
                                               c.Method<&UIGeometry::get_hasVertices>("get_hasVertices");
                                               c.Method<&UIGeometry::get_hasTransformed>("get_hasTransformed");
                                               c.Method<&UIGeometry::Clear>("Clear");
                                               c.Method<&UIGeometry::ApplyTransform>("ApplyTransform");
                                               c.Method<&UIGeometry::WriteToBuffers>("WriteToBuffers");
                                           });
} // namespace

UIGeometry* UIGeometry::New()
{
    UIGeometry* geometry = static_cast<UIGeometry*>(tressel::NewObject(tressel::ClassOf<UIGeometry>()));
    geometry->verts = GrowList<MovraEngine::Vector3>::New();
    geometry->uvs = GrowList<MovraEngine::Vector2>::New();
    geometry->cols = GrowList<MovraEngine::Color32>::New();
    geometry->panelVerts = GrowList<MovraEngine::Vector3>::New();
    return geometry;
}

void UIGeometry::Clear()
{
    verts->Clear();
    uvs->Clear();
    cols->Clear();
    panelVerts->Clear();
}

void UIGeometry::ApplyTransform(MovraEngine::Matrix4x4 widgetToPanel)
{
    // Emptied before the count check, so a geometry without vertices also loses its old
    // transformed copy and WriteToBuffers then appends nothing.
    panelVerts->Clear();
    if (verts->count == 0)
        return;
    // The raw pointer stays good through the loop because only panelVerts grows there, not verts.
    const MovraEngine::Vector3* source = verts->items->Items();
    for (int32_t i = 0; i < verts->count; ++i)
        panelVerts->Add(widgetToPanel.MultiplyPoint3x4(source[i]));
    // MultiplyVector leaves out the translation, and normalizing removes the scale: with a uniform
    // scale of 2 and no rotation, (0, 0, -1) becomes (0, 0, -2) and then (0, 0, -1) again.
    panelNormal = MovraEngine::Vector3::Normalize(widgetToPanel.MultiplyVector(MovraEngine::Vector3(0.0f, 0.0f, -1.0f)));
    const MovraEngine::Vector3 tangent =
        MovraEngine::Vector3::Normalize(widgetToPanel.MultiplyVector(MovraEngine::Vector3(1.0f, 0.0f, 0.0f)));
    // The fourth component is a sign for the bitangent's direction, not a length.
    panelTangent = MovraEngine::Vector4(tangent.x, tangent.y, tangent.z, -1.0f);
}

void UIGeometry::WriteToBuffers(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                                GrowList<MovraEngine::Color32>* c, GrowList<MovraEngine::Vector3>* n,
                                GrowList<MovraEngine::Vector4>* t)
{
    if (panelVerts->count == 0)
        return;
    // A geometry filled with more vertices than were transformed writes only whole
    // transformed entries; uvs and colours are read at the same indices.
    const int32_t count = std::min(panelVerts->count, std::min(uvs->count, cols->count));
    for (int32_t i = 0; i < count; ++i)
    {
        v->Add(panelVerts->items->Items()[i]);
        u->Add(uvs->items->Items()[i]);
        c->Add(cols->items->Items()[i]);
        // Without a normals list the tangents are left out too, even when `t` is given.
        if (n != nullptr)
        {
            n->Add(panelNormal);
            // A missing tangents list is skipped rather than dereferenced.
            if (t != nullptr)
                t->Add(panelTangent);
        }
    }
}
// Empty on purpose: a call from elsewhere makes the linker keep this object file, and with it the
// static registration above.
void detail::LinkUIGeometry() {}
} // namespace XUI
