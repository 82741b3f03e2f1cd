#pragma once
// A widget's own quads: filled in the widget's local space, transformed once into its
// panel's space, and appended to a draw call's lists on every refill of that draw call.
// A widget that only moves is transformed again without being refilled.
#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace XUI
{
struct UIGeometry : tressel::Object
{
    GrowList<MovraEngine::Vector3>* verts;
    GrowList<MovraEngine::Vector2>* uvs;
    GrowList<MovraEngine::Color32>* cols;
    GrowList<MovraEngine::Vector3>* panelVerts;
    MovraEngine::Vector3 panelNormal;
    MovraEngine::Vector4 panelTangent;

    // The four lists are made here and never replaced.
    static UIGeometry* New();

    bool get_hasVertices() { return verts->count > 0; }
    bool get_hasTransformed() { return panelVerts->count > 0 && panelVerts->count == verts->count; }
    void Clear();
    void ApplyTransform(MovraEngine::Matrix4x4 widgetToPanel);
    // Normals and tangents are appended only when `n` is given (then `t` must be too).
    void WriteToBuffers(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                        GrowList<MovraEngine::Color32>* c, GrowList<MovraEngine::Vector3>* n,
                        GrowList<MovraEngine::Vector4>* t);
};

namespace detail
{
void LinkUIGeometry();
}
} // namespace XUI
