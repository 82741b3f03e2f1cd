/*
 * Builds a small scene from code and logs what came of it. Start lays the cell floor, creates a
 * cube, reports its parts and hands it to ShowRenderingInterface, then tints the light on its own
 * object. The steps in ShowRenderingInterface go through Attempt, so a managed exception costs one
 * step there, while one thrown by the floor or light code would leave Start. Besides the log, a
 * run leaves new scene objects, a PNG file and changed trail settings.
 */
#include "data/demo/scripts/DemoPrimitives.h"

#include <fstream>
#include <set>
#include <string>

#include "base/FormatString.h"
#include "game/systems/frame/FrameServices.h"
#include "game/ui-glue/MeshCellTimeEffect.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kPrimitivesImage = "Game.dll";

void LogPrimitives(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// The engine's own object test stands in for a null check; an object that fails it reads "none".
std::string PrimitiveObjectName(MovraEngine::Object* object)
{
    return MovraEngine::Object::op_Implicit(object) ? tressel::StringToUtf8(object->get_name()) : std::string("none");
}

std::string CubeMeshName(MovraEngine::GameObject* gameObject)
{
    auto* filter =
        static_cast<MovraEngine::MeshFilter*>(gameObject->GetComponentByName(tressel::NewString("MeshFilter")));
    // A missing filter and a filter without a mesh both end as "none", so the log does not tell
    // them apart.
    if (!MovraEngine::Object::op_Implicit(filter))
        return "none";
    return PrimitiveObjectName(filter->get_sharedMesh());
}

std::string CubeMaterialName(MovraEngine::GameObject* gameObject)
{
    auto* renderer = static_cast<MovraEngine::Renderer*>(gameObject->get_renderer());
    if (!MovraEngine::Object::op_Implicit(renderer))
        return "none";
    return PrimitiveObjectName(renderer->get_sharedMaterial());
}

// Also the side of the temporary render texture borrowed later, so a change here alters both.
constexpr int32_t kCheckerSize = 64;
constexpr int32_t kCheckerCell = 8;
constexpr int kBatchedCubes = 4;

MovraEngine::Renderer* RendererOfPrimitive(MovraEngine::GameObject* gameObject)
{
    return MovraEngine::AsInstance<MovraEngine::Renderer>(gameObject->get_renderer());
}

// A 64 x 64 checker of 8-pixel cells, dark blue and cream.
MovraEngine::Texture2D* MakeChecker()
{
    using MovraEngine::Color32;
    auto* pixels = tressel::NewArrayOf<Color32>(tressel::ClassOf<Color32>(), kCheckerSize * kCheckerSize);
    for (int32_t y = 0; y < kCheckerSize; ++y)
        for (int32_t x = 0; x < kCheckerSize; ++x)
        {
            // Whole-number division finds the cell, and an even sum of cell numbers is cream.
            // Pixel (9, 3) lies in cell (1, 0), sum 1, so it is dark; pixel (9, 12) lies in cell
            // (1, 1), sum 2, so it is cream.
            const bool light = ((x / kCheckerCell) + (y / kCheckerCell)) % 2 == 0;
            // Pixels are stored row by row: (9, 3) goes to index 3 * 64 + 9 = 201.
            pixels->Items()[y * kCheckerSize + x] = light ? Color32{240, 226, 190, 255} : Color32{30, 52, 110, 255};
        }
    MovraEngine::Texture2D* checker = MovraEngine::Texture2D::New(kCheckerSize, kCheckerSize);
    checker->SetPixels32(pixels);
    checker->Apply();
    return checker;
}

bool WriteFile(const std::string& path, tressel::ArrayOf<uint8_t>* bytes)
{
    // Covers an encoder that returned nothing, before any file is opened, so a file from an
    // earlier run is left as it was.
    if (bytes == nullptr)
        return false;
    // A path that cannot be opened needs no test of its own: writing to a failed stream does
    // nothing, and the stream then converts to false. Binary mode keeps the bytes unchanged, and
    // trunc replaces an older file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->Items()), static_cast<std::streamsize>(bytes->length));
    return static_cast<bool>(out);
}

// Four small cubes under one root, statically batched; answers how many combined meshes
// they ended up sharing.
int CombineCubes()
{
    using namespace MovraEngine;
    GameObject* root = GameObject::New("DemoBatchRoot");
    GameObject* cubes[kBatchedCubes];
    for (int i = 0; i < kBatchedCubes; ++i)
    {
        cubes[i] = GameObject::CreatePrimitive(PrimitiveType::Cube);
        Transform* transform = cubes[i]->get_transform();
        // The centres stand at x = 1.60, 2.15, 2.70 and 3.25; at a scale of 0.4 unit cubes leave
        // gaps of 0.15 between them.
        transform->set_position(Vector3(1.6f + 0.55f * static_cast<float>(i), -0.6f, 1.0f));
        transform->set_localScale(Vector3(0.4f, 0.4f, 0.4f));
        transform->set_parent(root->get_transform());
    }
    // Combine is given just the root, so the cubes have to be its children by now.
    StaticBatchingUtility::Combine(root);
    // Cubes merged into one mesh report the same instance ID, so the size of the set is the number
    // of combined meshes: four cubes in one mesh give 1, and none batched gives 0.
    std::set<int32_t> batches;
    for (GameObject* cube : cubes)
    {
        Renderer* renderer = RendererOfPrimitive(cube);
        MeshFilter* filter = cube->GetComponent<MeshFilter>();
        if (MovraEngine::Object::op_Implicit(renderer) && renderer->get_isPartOfStaticBatch() &&
            MovraEngine::Object::op_Implicit(filter))
            batches.insert(filter->get_sharedMesh()->GetInstanceID());
    }
    return static_cast<int>(batches.size());
}

// Runs one step; a call still without a native body ends that step only, and its message
// is kept for the report.
template <class F>
bool Attempt(F step, std::string& stopped)
{
    // Catches managed exceptions alone; any other C++ exception passes through to the caller. What
    // the step did before it threw stays done.
    try
    {
        step();
        return true;
    }
    catch (const tressel::ManagedException& exception)
    {
        // Messages are added, not replaced, so two stopped steps read "first; second".
        stopped += (stopped.empty() ? "" : "; ") + tressel::StringToUtf8(exception.GetObject()->message);
        return false;
    }
}

// The managed rendering interface in one pass: the cube's own material coloured, a checker
// texture made from script shown on a quad and written as PNG, a temporary render texture
// borrowed and returned, and four cubes batched.
void ShowRenderingInterface(MovraEngine::GameObject* cube)
{
    using namespace MovraEngine;
    std::string stopped;
    Attempt(
        [&] {
            Renderer* cubeRenderer = RendererOfPrimitive(cube);
            if (MovraEngine::Object::op_Implicit(cubeRenderer))
                cubeRenderer->get_material()->SetColor(tressel::NewString("_Color"), Color(0.95f, 0.55f, 0.2f, 1.0f));
        },
        stopped);

    // These live outside the steps because later steps and the report read them. If making the
    // checker throws, it stays null, the quad gets no texture and the line says 0x0, not written;
    // if just the PNG step throws, the line says 64x64, not written.
    Texture2D* checker = nullptr;
    bool written = false;
    Attempt(
        [&] {
            checker = MakeChecker();
            const std::string path =
                tressel::StringToUtf8(Application::get_persistentDataPath()) + "/demo-checker.png";
            written = WriteFile(path, checker->EncodeToPNG());
        },
        stopped);
    Attempt(
        [&] {
            GameObject* quad = GameObject::CreatePrimitive(PrimitiveType::Quad);
            quad->get_transform()->set_position(Vector3(2.4f, 1.4f, 1.0f));
            quad->get_transform()->set_localScale(Vector3(1.2f, 1.2f, 1.2f));
            Renderer* quadRenderer = RendererOfPrimitive(quad);
            if (MovraEngine::Object::op_Implicit(quadRenderer) && checker != nullptr)
                quadRenderer->get_material()->set_mainTexture(checker);
        },
        stopped);
    // Borrowed and given back in one expression, so nothing can go on using the texture
    // afterwards.
    Attempt([&] { RenderTexture::ReleaseTemporary(RenderTexture::GetTemporary(kCheckerSize, kCheckerSize)); },
            stopped);
    // Stays 0 if the combining step throws, and the report then reads "4 cubes in 0 batches".
    int batches = 0;
    Attempt([&] { batches = CombineCubes(); }, stopped);

    const int32_t width = checker != nullptr ? checker->get_width() : 0;
    const int32_t height = checker != nullptr ? checker->get_height() : 0;
    LogPrimitives(FormatString("DemoPrimitives: checker %dx%d %s, %d cubes in %d batch%s", width, height,
                               written ? "written" : "not written", kBatchedCubes, batches,
                               batches == 1 ? "" : "es"));
    // The summary above is logged in either case; this second line appears only when a step was
    // stopped.
    if (!stopped.empty())
        LogPrimitives("DemoPrimitives: steps stopped: " + stopped);
}

// The walker's cell floor: a staggered grid of 24 x 24 half-unit cells just above the level,
// eight vertices a cell (an outer square, then the inner square whose four corners take the
// cell-time stamps); the "Demo/CellTime" shader lights the cells the frame services' trail
// touches and lets them fade. Stamps carry no random offset, so every run draws the same.
void BuildCellFloor()
{
    using namespace MovraEngine;
    // Makes 576 cells with 4608 vertices and 3456 triangle indices.
    constexpr int32_t kColumns = 24, kRows = 24, kPerCell = 8;
    // The outer half-width is half a cell, so outer squares meet edge to edge within a row. The
    // inner one is 0.02 smaller on each side, which leaves a gap of 0.04 between drawn cells.
    constexpr float kCell = 0.5f, kOuter = 0.25f, kInner = 0.23f;
    const int32_t cells = kColumns * kRows;
    auto* vertices = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), cells * kPerCell);
    auto* triangles = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), cells * 6);
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column)
        {
            // The cell's number fixes its place in both arrays: vertices from cell * 8, indices
            // from cell * 6. Row 1, column 3 is cell 27, centred at x = 1.5 - 0.25 = 1.25 and z =
            // 0.5.
            const int32_t cell = row * kColumns + column;
            // Odd rows sit half a cell to the left (the effect's staggered numbering).
            const float cx = static_cast<float>(column) * kCell - (row % 2 != 0 ? kCell * 0.5f : 0.0f);
            const float cz = static_cast<float>(row) * kCell;
            Vector3* v = vertices->Items() + cell * kPerCell;
            const float half[2] = {kOuter, kInner};
            for (int ring = 0; ring < 2; ++ring)
            {
                // Both rings list their corners in the same order round the square, so the index
                // pattern 0, 1, 2 and 0, 2, 3 gives two triangles with the same winding.
                v[ring * 4 + 0] = Vector3(cx - half[ring], 0.0f, cz - half[ring]);
                v[ring * 4 + 1] = Vector3(cx - half[ring], 0.0f, cz + half[ring]);
                v[ring * 4 + 2] = Vector3(cx + half[ring], 0.0f, cz + half[ring]);
                v[ring * 4 + 3] = Vector3(cx + half[ring], 0.0f, cz - half[ring]);
            }
            // Adding 4 skips the outer ring, so no triangle uses it and just the inner square is
            // drawn. Cell 1 has base 12 and the indices 12, 13, 14, 12, 14, 15.
            const int32_t base = cell * kPerCell + 4;
            const int32_t quad[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            for (int k = 0; k < 6; ++k)
                triangles->Items()[cell * 6 + k] = quad[k];
        }
    Mesh* mesh = Mesh::New();
    // The vertices go in first because the other arrays refer to them: the second uv set holds one
    // pair per vertex, and the indices run up to 4607.
    mesh->set_vertices(vertices);
    mesh->set_uv2Alias(tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), cells * kPerCell));
    mesh->set_triangles(triangles);
    mesh->RecalculateBounds();
    GameObject* floor = GameObject::New("DemoCellFloor");
    // With this offset the cell centres reach from x = -4 to 7.5 in even rows, a quarter unit less
    // in odd ones, and from z = -4 to 7.5.
    floor->get_transform()->set_position(Vector3(-4.0f, 0.03f, -4.0f));
    auto* filter = AsInstance<MeshFilter>(floor->AddComponent(tressel::NewString("MeshFilter")));
    filter->set_mesh(mesh);
    auto* renderer = AsInstance<Renderer>(floor->AddComponent(tressel::NewString("MeshRenderer")));
    renderer->set_sharedMaterial(Material::New(Shader::Find(tressel::NewString("Demo/CellTime"))));
    auto* effect = floor->AddComponent<XUI::MeshCellTimeEffect>();
    // The offsets count vertices within one cell, so the ring order and kPerCell above have to
    // stay in step with them.
    auto* offsets = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 4);
    for (int32_t i = 0; i < 4; ++i)
        offsets->Items()[i] = XUI::kDefaultCellVertexOffsets[i];
    // Takes the same columns, rows, cell size and vertices per cell the mesh was built from;
    // different values would address other vertices than the ones laid out above.
    effect->Setup(kColumns, kRows, kCell, kPerCell, offsets);
    // A reference, so the assignment below changes the settings inside the shared frame services
    // and outlasts this method.
    Game::MovementTrailSettings& trail = Game::FrameServices::get_Instance().TrailSettings();
    trail = Game::MovementTrailSettings{0.2f, 0.0f, 0.0f, 0.6f};
    LogPrimitives(FormatString("DemoPrimitives: cell floor of %d cells, %d vertices", cells, cells * kPerCell));
}

struct DemoPrimitives : MovraEngine::MovraBehaviour
{
    void Start()
    {
        BuildCellFloor();
        MovraEngine::GameObject* cube = MovraEngine::GameObject::CreatePrimitive(MovraEngine::PrimitiveType::Cube);
        if (MovraEngine::Object::op_Implicit(cube))
            LogPrimitives(FormatString("DemoPrimitives created %s: renderer %s, collider %s, mesh %s, material %s",
                                       tressel::StringToUtf8(cube->get_name()).c_str(),
                                       MovraEngine::Object::op_Implicit(cube->get_renderer()) ? "yes" : "no",
                                       MovraEngine::Object::op_Implicit(cube->get_collider()) ? "yes" : "no",
                                       CubeMeshName(cube).c_str(), CubeMaterialName(cube).c_str()));
        else
            LogPrimitives("DemoPrimitives could not create a cube");
        // The rendering pass needs the cube; without one, Start goes straight on to the light.
        if (MovraEngine::Object::op_Implicit(cube))
            ShowRenderingInterface(cube);
        auto* light = static_cast<MovraEngine::Light*>(get_gameObject()->get_light());
        if (!MovraEngine::Object::op_Implicit(light))
        {
            LogPrimitives("DemoPrimitives found no light");
            return;
        }
        // Set and then read back, so the log shows what the light holds. The four values are exact
        // as floats, and an unchanged trip logs (1.00, 0.50, 0.25, 1.00).
        light->set_color(MovraEngine::Color(1.0f, 0.5f, 0.25f, 1.0f));
        const MovraEngine::Color color = light->get_color();
        LogPrimitives(FormatString("DemoPrimitives light colour (%.2f, %.2f, %.2f, %.2f)", static_cast<double>(color.r),
                                   static_cast<double>(color.g), static_cast<double>(color.b),
                                   static_cast<double>(color.a)));
    }
};

tressel::ClassDef<DemoPrimitives, MovraEngine::MovraBehaviour> s_DemoPrimitives(
    kPrimitivesImage, "Demo", "DemoPrimitives",
    [](tressel::ClassBuilder<DemoPrimitives>& c) { c.Method<&DemoPrimitives::Start>("Start"); });
} // namespace
} // namespace Demo

// Registers the engine's rendering classes, which the script uses throughout Start.
void RegisterDemoPrimitives() { MovraEngine::RegisterMovraEngineRendering(); }
