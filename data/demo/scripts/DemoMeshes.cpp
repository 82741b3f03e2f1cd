#include "data/demo/scripts/DemoMeshes.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/StaticBatchCombiner.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
// An unlit material of one colour, shared by every cube that takes it: one material and one
// pass without per-light passes, so that the render loop can hand the cubes over as one run.
MovraEngine::Material* UnlitMaterial(MovraEngine::Color color)
{
    using namespace MovraEngine;
    Shader* shader = Shader::Find(tressel::NewString("Unlit/Color"));
    if (!MovraEngine::Object::op_Implicit(shader))
        return nullptr;
    Material* material = Material::New(shader);
    material->set_color(color);
    return material;
}

namespace
{
constexpr const char* kMeshesImage = "Game.dll";

void LogMeshes(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

int32_t Length(tressel::Array* array) { return array != nullptr ? static_cast<int32_t>(array->length) : 0; }

std::string Counts(MovraEngine::Mesh* mesh)
{
    return FormatString("%d vertices, %d indices", mesh->get_vertexCount(), Length(mesh->get_triangles()));
}

// A square pyramid of side 1 and height 1 on y = 0: four coloured sides and a grey base,
// each face with vertices of its own so that it keeps its colour.
MovraEngine::Mesh* BuildPyramid()
{
    using namespace MovraEngine;
    const Vector3 apex(0.0f, 1.0f, 0.0f);
    const Vector3 base[4] = {Vector3(-0.5f, 0.0f, -0.5f), Vector3(0.5f, 0.0f, -0.5f), Vector3(0.5f, 0.0f, 0.5f),
                             Vector3(-0.5f, 0.0f, 0.5f)};
    const Color sides[4] = {Color(0.9f, 0.2f, 0.2f), Color(0.2f, 0.8f, 0.3f), Color(0.2f, 0.4f, 0.95f),
                            Color(0.95f, 0.85f, 0.2f)};
    auto* vertices = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 16);
    auto* colors = tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), 16);
    auto* uv = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 16);
    auto* triangles = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 18);
    for (int32_t side = 0; side < 4; ++side)
    {
        // Wound clockwise seen from outside, the engine's front faces.
        (*vertices)[side * 3] = base[side];
        (*vertices)[side * 3 + 1] = apex;
        (*vertices)[side * 3 + 2] = base[(side + 1) % 4];
        for (int32_t k = 0; k < 3; ++k)
        {
            (*colors)[side * 3 + k] = sides[side];
            (*triangles)[side * 3 + k] = side * 3 + k;
        }
        (*uv)[side * 3] = Vector2(0.0f, 0.0f);
        (*uv)[side * 3 + 1] = Vector2(0.5f, 1.0f);
        (*uv)[side * 3 + 2] = Vector2(1.0f, 0.0f);
    }
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        (*vertices)[12 + corner] = base[corner];
        (*colors)[12 + corner] = Color(0.55f, 0.55f, 0.55f);
        (*uv)[12 + corner] = Vector2(corner == 1 || corner == 2 ? 1.0f : 0.0f, corner >= 2 ? 1.0f : 0.0f);
    }
    const int32_t bottom[6] = {12, 13, 14, 12, 14, 15};
    for (int32_t k = 0; k < 6; ++k)
        (*triangles)[12 + k] = bottom[k];

    Mesh* mesh = Mesh::New();
    mesh->set_name(tressel::NewString("DemoPyramid"));
    mesh->set_vertices(vertices);
    mesh->set_colors(colors);
    mesh->set_uv(uv);
    mesh->set_triangles(triangles);
    mesh->RecalculateNormals();
    return mesh;
}

// A primitive cube whose filter shows `mesh` instead (it keeps the cube's renderer and material).
MovraEngine::GameObject* Show(MovraEngine::Mesh* mesh, const char* name, MovraEngine::Vector3 position)
{
    using namespace MovraEngine;
    GameObject* holder = GameObject::CreatePrimitive(PrimitiveType::Cube);
    if (!MovraEngine::Object::op_Implicit(holder))
        return nullptr;
    holder->set_name(tressel::NewString(name));
    holder->get_transform()->set_position(position);
    auto* filter = static_cast<MeshFilter*>(holder->GetComponentByName(tressel::NewString("MeshFilter")));
    if (MovraEngine::Object::op_Implicit(filter))
        filter->set_sharedMesh(mesh);
    return holder;
}

MovraEngine::GameObject* Cube(const char* name, MovraEngine::Vector3 position, float size,
                              MovraEngine::Material* material)
{
    using namespace MovraEngine;
    GameObject* cube = GameObject::CreatePrimitive(PrimitiveType::Cube);
    if (!MovraEngine::Object::op_Implicit(cube))
        return nullptr;
    cube->set_name(tressel::NewString(name));
    cube->get_transform()->set_position(position);
    cube->get_transform()->set_localScale(Vector3(size, size, size));
    auto* renderer = static_cast<Renderer*>(cube->get_renderer());
    if (material != nullptr && MovraEngine::Object::op_Implicit(renderer))
        renderer->set_sharedMaterial(material);
    return cube;
}

struct DemoMeshes : MovraEngine::MovraBehaviour
{
    void Start()
    {
        using namespace MovraEngine;
        Mesh* pyramid = BuildPyramid();
        LogMeshes("DemoMeshes pyramid built: " + Counts(pyramid));

        tressel::ArrayOf<int32_t>* strip = pyramid->GetTriangleStrip(0);
        LogMeshes(FormatString("DemoMeshes pyramid as a strip: %d indices", Length(strip)));
        pyramid->SetTriangleStrip(strip, 0);
        LogMeshes("DemoMeshes pyramid set from the strip: " + Counts(pyramid));

        auto* parts = tressel::NewArrayOf<CombineInstance>(tressel::ClassOf<CombineInstance>(), 2);
        (*parts)[0].set_transform(Matrix4x4::TRS(Vector3(-0.55f, 0.0f, 0.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                                                 Vector3(1.0f, 1.0f, 1.0f)));
        (*parts)[1].set_transform(Matrix4x4::TRS(Vector3(0.55f, 0.0f, 0.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                                                 Vector3(1.0f, 0.6f, 1.0f)));
        for (int32_t k = 0; k < 2; ++k)
            (*parts)[k].m_MeshInstanceID = pyramid->GetInstanceID();
        Mesh* twins = Mesh::New();
        twins->set_name(tressel::NewString("DemoTwinPyramids"));
        twins->CombineMeshes(parts, true, true);
        LogMeshes("DemoMeshes two pyramids combined: " + Counts(twins));

        Show(pyramid, "DemoPyramid", Vector3(3.2f, -1.5f, 1.0f));
        Show(twins, "DemoTwinPyramids", Vector3(-3.2f, -1.5f, 1.0f));

        // Eight crates under one root, combined into one static-batch mesh.
        GameObject* crates = GameObject::New("DemoCrates");
        Material* crateMaterial = UnlitMaterial(Color(0.55f, 0.35f, 0.2f));
        for (int32_t i = 0; i < 8; ++i)
        {
            GameObject* crate = Cube("DemoCrate", Vector3(-2.8f + 0.8f * float(i), -1.2f, 2.5f), 0.6f, crateMaterial);
            if (crate != nullptr)
                crate->get_transform()->SetParent(crates->get_transform());
        }
        // As a script's try block: a failed combine is reported and the crates draw one by one.
        try
        {
            StaticBatchCombiner::CombineRoot(crates, false);
            auto* first = static_cast<Renderer*>(crates->get_transform()->GetChild(0)->get_gameObject()->get_renderer());
            LogMeshes(FormatString("DemoMeshes eight crates %s one static batch",
                                   MovraEngine::Object::op_Implicit(first) && first->get_isPartOfStaticBatch() ? "in"
                                                                                                          : "NOT in"));
        }
        catch (const tressel::ManagedException& failure)
        {
            tressel::Exception* exception = failure.GetObject();
            LogMeshes("DemoMeshes could not combine the crates: " +
                      (exception != nullptr && exception->message != nullptr ? tressel::StringToUtf8(exception->message)
                                                                             : std::string("unknown error")));
        }

        // Twenty small cubes of one material in a row high above the level: one dynamic batch.
        // They stay out of both point lights' range, so every cube gets the same light record
        // (the sun and ambient only) and the loop may hand them over as one run. The row sits
        // under the HUD's labels and above the texture quads (rows 89 to 100, x 366 to 694),
        // clear of the frame-rate text above it.
        Material* cubeMaterial = UnlitMaterial(Color(0.3f, 0.8f, 0.4f));
        for (int32_t i = 0; i < 20; ++i)
            Cube("DemoSmallCube", Vector3(-5.3f + 0.45f * float(i), 7.06f, 9.0f), 0.3f, cubeMaterial);
        LogMeshes("DemoMeshes twenty small cubes placed");
    }
};

tressel::ClassDef<DemoMeshes, MovraEngine::MovraBehaviour> s_DemoMeshes(
    kMeshesImage, "Demo", "DemoMeshes",
    [](tressel::ClassBuilder<DemoMeshes>& c) { c.Method<&DemoMeshes::Start>("Start"); });
} // namespace
} // namespace Demo

void RegisterDemoMeshes() {}
