// movra-gfxcheck --materials: draws the six built-in primitives in a row through
// Material::SetPass on one device (--device gles2|gles3): the first two with the default
// material ("Diffuse" found through the script mapper), the next two and the last two with the
// demo materials DemoWarm and DemoCool from data/demo/demo.txt (their colours, floats and
// keywords; textures are left to the player). One directional light is set on the device. The camera is
// orthographic, so the centre pixel of each primitive sees one surface normal that an
// independent evaluation can recompute; each primitive's placement is printed for it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tools/gfxcheck/GfxCheckGLES3Device.h"
#include "tools/gfxcheck/GfxCheckPng.h"

// Starts the chosen device, loads the shaders, builds three materials and six meshes, draws one
// frame and prints the numbers needed to recompute it. The placement table drives everything:
// entry i picks the mesh, its matrix, its material and its printed line. Objects made on the way
// are collected in one list, and a single teardown path releases them after success and after most
// failures. The pixels live in CPU memory, so the PNG is written after the device has gone.
int RunMaterialsCheck(const std::string& device, const std::string& output);

namespace
{
// The picture has the same 3 to 1 shape as the 12 x 4 unit view: 480 / 12 and 160 / 4 both give 40
// pixels per unit. Changing one side alone would stretch the primitives and move their centres
// away from the middle of their cells.
const int kMaterialsWidth = 480;
const int kMaterialsHeight = 160;
// The orthographic view: 12 x 4 units around the origin, looking along +z as the engine's
// cameras do (the view matrix flips z).
const float kViewHalfWidth = 6.0f;
const float kViewHalfHeight = 2.0f;
const float kMaterialsClear[4] = {0.10f, 0.11f, 0.16f, 1.0f};
// The light shines from the upper left front; the direction is towards the light.
const float kLightDirection[3] = {-0.45f, 0.6f, -0.66f};
const float kLightColor[4] = {0.5f, 0.48f, 0.45f, 1.0f};
// Goes into the constant term of all three colour channels, so the ambient light is grey.
const float kAmbient = 0.18f;

// One primitive's place in the row. Centres are 2 units apart, which is 80 pixels, so a primitive
// must stay under 1 unit from its centre in x to keep clear of its neighbours' cells.
struct Placement
{
    // The index handed to BuildPrimitiveMesh and GetPrimitiveMeshName; it is separate from the
    // entry's position in the table, which selects the material.
    int primitive;
    float x;
    float scale;
    // Degrees about x, then about y.
    float tiltX;
    float turnY;
};

// Sphere, capsule, cylinder, cube, plane, quad; the plane is tilted to face the camera, the
// cube turned to show two faces; the quad faces the camera as made.
const Placement kPlacements[6] = {
    {0, -5.0f, 1.4f, 0.0f, 0.0f},  {1, -3.0f, 0.75f, 0.0f, 0.0f}, {2, -1.0f, 0.75f, 0.0f, 0.0f},
    {3, 1.0f, 1.0f, 0.0f, 25.0f}, {4, 3.0f, 0.14f, -90.0f, 0.0f}, {5, 5.0f, 1.4f, 0.0f, 0.0f},
};

// One "Material" line of the description, split into key=value words. A key given twice keeps its
// last value.
struct DemoMaterialLine
{
    std::string name;
    std::map<std::string, std::string> fields;
};

// Empty text gives no parts and a trailing separator adds none, but an empty part in the middle is
// kept: "a;;b" gives "a", "" and "b". Callers therefore check the part count or skip empty parts.
std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// The demo's materials drawn with "Diffuse", in the description's order.
std::vector<DemoMaterialLine> ReadDemoMaterials()
{
    std::vector<DemoMaterialLine> out;
    std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/data/demo/demo.txt");
    std::string line;
    while (std::getline(in, line))
    {
        // With position 0, rfind can match only at the start of the line, so this is a prefix
        // test. A file that cannot be opened ends the loop at once and leaves the list empty,
        // which the caller later reports as a missing demo material.
        if (line.rfind("Material ", 0) != 0)
            continue;
        DemoMaterialLine material;
        // 9 is the length of "Material " with its space. The rest is split at white space, so a
        // value cannot contain any.
        std::istringstream words(line.substr(9));
        std::string word;
        while (words >> word)
        {
            // Splits at the first equals sign, so later ones stay in the value. Words without one
            // are ignored.
            const size_t equals = word.find('=');
            if (equals != std::string::npos)
                material.fields[word.substr(0, equals)] = word.substr(equals + 1);
        }
        // Indexing the map adds an empty string for an absent key, so a line without a shader
        // field fails the comparison below and is dropped.
        material.name = material.fields["name"];
        if (material.fields["shader"] == "Diffuse")
            out.push_back(material);
    }
    return out;
}

// Turns the text fields into material properties. A colors value such as
// "_Color:1,0.5,0.2,1;_Other:0,0,0,1" is cut at ';' into entries, at ':' into name and values, and
// at ',' into four numbers. Entries of another shape are skipped without a message, while
// std::stof throws on a part that does not begin with a number. Answers null when the material
// cannot be created.
Material* MakeDemoMaterial(Shader& diffuse, const DemoMaterialLine& line)
{
    Material* material = Material::CreateMaterial(&diffuse, 0);
    if (material == nullptr)
        return nullptr;
    material->SetName(line.name.c_str());
    // A missing key reads as empty text, for which SplitOn gives no parts, so the loops below
    // simply do not run.
    auto field = [&line](const char* key) {
        auto found = line.fields.find(key);
        return found != line.fields.end() ? found->second : std::string();
    };
    for (const std::string& entry : SplitOn(field("colors"), ';'))
    {
        const std::vector<std::string> parts = SplitOn(entry, ':');
        const std::vector<std::string> values = parts.size() == 2 ? SplitOn(parts[1], ',') : std::vector<std::string>();
        if (values.size() == 4)
            material->SetColor(FastPropertyName(parts[0].c_str()).index,
                               MaterialColor{std::stof(values[0]), std::stof(values[1]), std::stof(values[2]),
                                             std::stof(values[3])});
    }
    for (const std::string& entry : SplitOn(field("floats"), ';'))
    {
        const std::vector<std::string> parts = SplitOn(entry, ':');
        if (parts.size() == 2)
            material->SetFloat(FastPropertyName(parts[0].c_str()).index, std::stof(parts[1]));
    }
    for (const std::string& keyword : SplitOn(field("keywords"), ','))
        if (!keyword.empty())
            material->EnableKeyword(keyword);
    return material;
}

// Combines move, turn, tilt and scale so that a vertex is scaled first, then tilted about x,
// turned about y and moved last. Swapping the two rotations would change the result for an entry
// that uses both. The plane's -90 degree tilt takes its normal (0, 1, 0) to (0, 0, -1), towards
// the camera.
Matrix4x4f PlacementMatrix(const Placement& p, float y)
{
    const float ax = p.tiltX * 3.14159265f / 180.0f;
    const float ay = p.turnY * 3.14159265f / 180.0f;
    // Only the four entries that a rotation changes are written; the others rely on a new matrix
    // being the identity.
    Matrix4x4f rx;
    rx.Get(1, 1) = std::cos(ax);
    rx.Get(1, 2) = -std::sin(ax);
    rx.Get(2, 1) = std::sin(ax);
    rx.Get(2, 2) = std::cos(ax);
    Matrix4x4f ry;
    ry.Get(0, 0) = std::cos(ay);
    ry.Get(0, 2) = std::sin(ay);
    ry.Get(2, 0) = -std::sin(ay);
    ry.Get(2, 2) = std::cos(ay);
    Matrix4x4f m;
    // The depth of 5 lies between the projection's near and far distances of 0.1 and 20. The view
    // is orthographic, so depth does not affect the size on screen.
    m.SetTranslate(Vector3f(p.x, y, 5.0f));
    m.Multiply(ry);
    m.Multiply(rx);
    m.Scale(Vector3f(p.scale, p.scale, p.scale));
    return m;
}

// Looks the parameter up by name on each call. An unknown name changes nothing and gives no
// message, so a misspelt name shows up only in the picture.
void SetBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (BuiltinShaderParams::Find(name, index))
        device.GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
}

// The one directional light and a flat ambient term, as the forward base pass reads them.
void SetDirectionalLight(GfxDevice& device)
{
    // The constant is not quite a unit vector: its length is about 0.999. The shader gets the
    // divided values, while the printed light line carries the undivided ones, so a recomputation
    // must normalize them itself.
    const float length = std::sqrt(kLightDirection[0] * kLightDirection[0] + kLightDirection[1] * kLightDirection[1] +
                                   kLightDirection[2] * kLightDirection[2]);
    // The zero w marks a direction rather than a position, so the light has no distance falloff.
    SetBuiltinVector(device, "_WorldSpaceLightPos0", kLightDirection[0] / length, kLightDirection[1] / length,
                     kLightDirection[2] / length, 0.0f);
    SetBuiltinVector(device, "_LightColor0", kLightColor[0], kLightColor[1], kLightColor[2], kLightColor[3]);
    // Only w, the constant term, is set. With x, y and z at zero the ambient light is 0.18 for
    // every normal.
    for (const char* name : {"movra_SHAr", "movra_SHAg", "movra_SHAb"})
        SetBuiltinVector(device, name, 0.0f, 0.0f, 0.0f, kAmbient);
    // The second-order terms are cleared too, since anything left in them would make the ambient
    // light vary with the normal.
    for (const char* name : {"movra_SHBr", "movra_SHBg", "movra_SHBb", "movra_SHC"})
        SetBuiltinVector(device, name, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Two lists in the order of kPlacements. The scene owns nothing: neighbouring entries share a
// material, so destroying objects through these lists would free some of them twice.
struct Scene
{
    std::vector<Mesh*> primitives;
    std::vector<Material*> materials; // one per placement
};

// Needs six entries in both lists and does not check for them; the caller gets here only when
// every object was made. Answers true when all six materials gave a pass and the read-back worked.
bool DrawMaterials(GfxDevice& device, const Scene& scene, std::vector<unsigned char>& pixels)
{
    device.BeginFrame();
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    device.SetRenderTargets(1, &backColor, device.GetBackBufferDepthSurface(), 0, 0);
    device.SetViewport(0, 0, kMaterialsWidth, kMaterialsHeight);
    device.Clear(kClearColor | kClearDepth | kClearStencil, kMaterialsClear, 1.0f, 0);
    Matrix4x4f projection;
    projection.SetOrthoLike(-kViewHalfWidth, kViewHalfWidth, -kViewHalfHeight, kViewHalfHeight, 0.1f, 20.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.Get(2, 2) = -1.0f;
    device.SetViewMatrix(view);
    SetDirectionalLight(device);
    // A material without a pass is reported and passed over instead of ending the function, so the
    // frame is still closed properly and every such material is named in one run.
    bool drew = true;
    for (size_t i = 0; i < 6; ++i)
    {
        // SetPass makes this material's state current and gives the channel bindings for the draw,
        // so it has to come directly before its own mesh.
        const ShaderChannelBindings* channels = scene.materials[i]->SetPass(0);
        if (channels == nullptr)
        {
            fprintf(stderr, "movra-gfxcheck: %s gave no pass to draw with\n", scene.materials[i]->GetName());
            drew = false;
            continue;
        }
        DrawMeshNowWithMatrix(*channels, *scene.primitives[i], PlacementMatrix(kPlacements[i], 0.0f), -1);
    }
    device.EndFrame();
    // Four bytes per pixel: 480 * 160 * 4 = 307200. The vector must have its full size before the
    // capture writes through its raw pointer.
    pixels.assign(static_cast<size_t>(kMaterialsWidth) * kMaterialsHeight * 4, 0);
    const bool captured = device.CaptureScreenshot(0, 0, kMaterialsWidth, kMaterialsHeight, pixels.data());
    device.PresentFrame();
    return drew && captured;
}

// Makes the shader object even when the file is missing or empty, but then sets no script on it.
// The caller therefore has to test more than the pointer, as it does for "Diffuse" with
// IsSupported.
Shader* LoadShader(const char* file)
{
    std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/data/demo/shaders/" + file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Shader* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    if (shader != nullptr && !text.empty())
        shader->SetScript(text, true);
    return shader;
}

// Any version text other than "gles3" selects the ES 2.0 device. The device gets a back buffer of
// exactly the picture's size, so the viewport and the read-back cover all of it.
GfxDevice* StartDevice(const std::string& version)
{
    if (version == "gles3")
    {
        GfxDevice* device = gfxcheck::StartGLES3Device();
        // The device is already installed at this point, so it is stopped again before null is
        // returned.
        if (device != nullptr && !offscreen_gles3::InstallBackBuffer(kMaterialsWidth, kMaterialsHeight, 1))
        {
            gfxcheck::StopGLES3Device(device);
            return nullptr;
        }
        return device;
    }
    std::string error;
    if (!offscreen_shell::Start(kMaterialsWidth, kMaterialsHeight, error))
    {
        fprintf(stderr, "movra-gfxcheck: cannot start the off-screen shell: %s\n", error.c_str());
        return nullptr;
    }
    RegisterGfxDeviceGLES20();
    SetShellRenderingInterface(kShellInterfaceOpenGLES20);
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES20, false);
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    if (device == nullptr || !offscreen_shell::InstallBackBuffer())
        return nullptr;
    return device;
}

// Needs the same version text that StartDevice was given, because each device has its own shell to
// shut down.
void StopDevice(const std::string& version, GfxDevice* device)
{
    if (version == "gles3")
    {
        gfxcheck::StopGLES3Device(device);
        return;
    }
    // The global pointers are cleared first so that neither is left pointing at a deleted device.
    SetGfxDevice(nullptr);
    SetRenderThreadGfxDevice(nullptr);
    delete device;
    offscreen_shell::Stop();
}
} // namespace

int RunMaterialsCheck(const std::string& version, const std::string& output)
{
    // The classes must be registered before the first ProduceObject call, which creates objects by
    // class id.
    StartClassSystem([] {
        RegisterMeshClass();
        RegisterTextAssetClass();
        RegisterShaderAssetClasses();
        RegisterMaterialClass();
        RegisterTextureClasses();
    });
    GfxDevice* device = StartDevice(version);
    if (device == nullptr)
    {
        fprintf(stderr, "movra-gfxcheck: the %s device did not start\n", version.c_str());
        return 1;
    }
    Prismel::InitPassSupportCaps();
    InitializeBuiltinTextures();
    BindBuiltinTextureProperties();
    // Texture properties whose default is "white" bind the device's built-in white texture.
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    // The tables hold pointers into the device's own parameter storage. Values that
    // SetDirectionalLight writes later are therefore visible through them, and they must be reset
    // before the device is deleted.
    Prismel::BuiltinValueTables tables;
    tables.vectors = reinterpret_cast<const float(*)[4]>(builtins.GetWritableVectorParam(0));
    tables.matrices = &builtins.GetMatrixParam(0);
    tables.texEnvs = &builtins.GetTexEnvParam(0);
    Prismel::SetBuiltinValueTables(tables);

    std::vector<Object*> made;
    Shader* errorShader = LoadShader("Internal-ErrorShader.shader");
    Shader::InstallErrorShader(errorShader);
    Shader* diffuse = LoadShader("Diffuse.shader");
    ScriptMapper* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    SetManagerInTable(kScriptMapper, mapper);
    // The order matters for teardown, which walks this list backwards.
    made = {errorShader, diffuse, mapper};
    bool ok = diffuse != nullptr && diffuse->IsSupported() && mapper != nullptr;
    if (ok)
        mapper->AddShader(diffuse, diffuse->GetName());

    Scene scene;
    const std::vector<DemoMaterialLine> demo = ReadDemoMaterials();
    Material* defaultMaterial = ok ? Material::GetDefault() : nullptr;
    // Comparing the pointers proves that the default material found this very shader through the
    // mapper and not another one.
    ok = ok && defaultMaterial != nullptr && defaultMaterial->GetShader() == diffuse;
    if (!ok)
        fprintf(stderr, "movra-gfxcheck: the \"Diffuse\" default material is missing\n");
    std::vector<Material*> demoMaterials;
    // The order fixes the indices used below: 0 is DemoWarm and 1 is DemoCool.
    for (const char* name : {"DemoWarm", "DemoCool"})
    {
        if (!ok)
            break;
        auto line =
            std::find_if(demo.begin(), demo.end(), [name](const DemoMaterialLine& l) { return l.name == name; });
        Material* material = line != demo.end() ? MakeDemoMaterial(*diffuse, *line) : nullptr;
        ok = material != nullptr;
        if (!ok)
            fprintf(stderr, "movra-gfxcheck: the demo material %s is missing\n", name);
        demoMaterials.push_back(material);
        made.push_back(material);
    }
    // Testing ok first protects the demoMaterials lookup, which has both entries only when nothing
    // failed. Entries 0 and 1 get the default material, 2 and 3 DemoWarm, 4 and 5 DemoCool.
    for (int i = 0; ok && i < 6; ++i)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        ok = mesh != nullptr && BuildPrimitiveMesh(kPlacements[i].primitive, *mesh);
        scene.primitives.push_back(mesh);
        // Added even when the build failed, so that teardown still destroys the mesh; null entries
        // are skipped there.
        made.push_back(mesh);
        scene.materials.push_back(i < 2 ? defaultMaterial : demoMaterials[static_cast<size_t>(i < 4 ? 0 : 1)]);
    }

    // The shader's "white" default for _MainTex does not reach its texture environment yet, so
    // the white texture is set where a material has none (demo textures are the player's).
    for (Material* material : scene.materials)
        if (material != nullptr)
            material->SetTexture(FastPropertyName("_MainTex").index, GetWhiteTexture());
    std::vector<unsigned char> pixels;
    ok = ok && DrawMaterials(*device, scene, pixels);
    if (ok)
    {
        // What an independent evaluation needs: the light, and per primitive its centre pixel
        // (from the top left), placement and material colour.
        printf("light %.6f %.6f %.6f color %.6f %.6f %.6f ambient %.6f\n", kLightDirection[0], kLightDirection[1],
               kLightDirection[2], kLightColor[0], kLightColor[1], kLightColor[2], kAmbient);
        printf("view %.3f %.3f pixels %d %d\n", kViewHalfWidth, kViewHalfHeight, kMaterialsWidth, kMaterialsHeight);
        for (size_t i = 0; i < 6; ++i)
        {
            const Placement& p = kPlacements[i];
            const MaterialColor color = scene.materials[i]->GetColor(FastPropertyName("_Color").index);
            // Maps x from the range -6 to 6 onto 0 to 480. For the capsule at x = -3 this is 3 /
            // 12 * 480 = 120.
            const int px = static_cast<int>((p.x + kViewHalfWidth) / (2.0f * kViewHalfWidth) * kMaterialsWidth);
            const int py = kMaterialsHeight / 2;
            printf("primitive %s pixel %d %d tilt %.1f turn %.1f material %s color %.6f %.6f %.6f %.6f at %.3f scale "
                   "%.3f\n",
                   GetPrimitiveMeshName(p.primitive), px, py, p.tiltX, p.turnY, scene.materials[i]->GetName(), color.r,
                   color.g, color.b, color.a, p.x, p.scale);
        }
    }
    // Must run while the device is alive, because the meshes' buffers belong to it.
    for (Mesh* mesh : scene.primitives)
        if (mesh != nullptr)
            mesh->CleanupBeforeDestroy();
    // The default material came from Material::GetDefault and is not in the list, so it is
    // destroyed separately, ahead of the shader it uses.
    if (defaultMaterial != nullptr)
        DestroyObjectNoChecks(defaultMaterial);
    // Going backwards destroys the meshes and demo materials first, then the mapper, and the
    // shaders last, so no material outlives its shader.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (*it != nullptr)
            DestroyObjectNoChecks(*it);
    SetManagerInTable(kScriptMapper, nullptr);
    Prismel::SetBuiltinValueTables(Prismel::BuiltinValueTables());
    Shader::CleanupAll();
    StopDevice(version, device);
    // Tested only after teardown, so a failed run releases its objects and its device as well.
    if (!ok)
        return 1;
    if (!gfxcheck::WriteRgbaPng(output, kMaterialsWidth, kMaterialsHeight, pixels))
    {
        fprintf(stderr, "movra-gfxcheck: cannot write %s\n", output.c_str());
        return 1;
    }
    printf("wrote %s\n", output.c_str());
    printf("the six primitives drew with the default and the demo materials\n");
    return 0;
}
