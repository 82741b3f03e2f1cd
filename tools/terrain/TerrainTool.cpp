// movra-terrain: terrain assets from text descriptions, and their maps as PNG files.
//   movra-terrain build <description> <folder>   makes the terrain of the description and writes
//                                                heightmap.png, alphamap<i>.png and basemap.png
//   movra-terrain dump --data <Data folder> --name <terrain> --out <folder>
//                                                finds the named TerrainData in the folder's
//                                                shared asset files and writes the same maps,
//                                                the base map generated on a loading thread as
//                                                the player does
//   movra-terrain imposters --data <Data folder> --name <terrain> --out <PNG file>
//                                                renders the terrain's tree imposter atlas on
//                                                an off-screen Mesa device, with the camera
//                                                level, and writes it (RGBA)
// The splat textures and alphamaps of a dumped terrain are found by the names the builder
// gives them ("<terrain> splat <i>", "<terrain> alpha <i>"); so are the trees' meshes and
// textures ("<terrain>Tree<i>", "<terrain>Bark<i>", "<terrain>Leaves<i>"), drawn with the
// shader "Demo/Terrain Tree" found among the folder's shaders.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Core/FastPropertyName.h"
#include "base/Logging.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetClasses.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tools/prismel/PrismelDevice.h"
#include "tools/terrain/TerrainGenerator.h"
#include "tools/ToolCommandLine.h"
#include "tools/ToolOutput.h"

// Turns a text description into terrain maps, or reads a terrain back from asset files and writes
// its maps or its tree imposter atlas. Control starts in main, which registers the engine classes
// before a command may create objects, then hands over to Build, Dump or Imposters. Build and Dump
// both end in WriteMaps, so made and stored terrains go through the same output path. Dump and
// Imposters read raw objects through ReadEntry, which leaves references unset, so both join
// terrain, textures and meshes again by name before using them. Commands return 0 on success and 1
// on failure; bad usage gives 2.
constexpr char kUsage[] = "usage: movra-terrain build <description> <folder>\n"
                          "       movra-terrain dump --data <Data folder> --name <terrain> --out <folder>\n"
                          "       movra-terrain imposters --data <Data folder> --name <terrain> --out <PNG file>\n";

namespace
{
// The result is false in every case, so a bool function can report and leave in one statement. The
// int commands write "Fail(...) ? 0 : 1", which therefore comes out as 1.
bool Fail(const std::string& message)
{
    std::fprintf(stderr, "movra-terrain: %s\n", message.c_str());
    return false;
}

// The pixels must be tightly packed, four bytes each, since the row stride is given as width * 4.
// The folder for the path is made first, and encoding is not tried if that fails.
bool WritePNG(int width, int height, int format, std::vector<uint8_t>& pixels, const std::string& path)
{
    ImageReference image(width, height, width * 4, format, pixels.data());
    if (!movra::tools::MakeOutputFolder(path) || !image.EncodeToPNGFile(path))
        return Fail("cannot write " + path);
    std::printf("%s %d x %d\n", path.c_str(), width, height);
    return true;
}

// Writes the heightmap, then the alphamaps, then the base map, and stops at the first failure, so
// files written before it stay on disk. The alpha texture references must already be linked,
// because a null one ends the run.
bool WriteMaps(TerrainData& data, const std::string& folder)
{
    std::error_code code;
    // The error code overload keeps a failure here from throwing; a folder that could not be made
    // shows up when the first PNG is written.
    std::filesystem::create_directories(folder, code);
    Heightmap& map = data.GetHeightmap();
    if (!map.IsConsistent())
        return Fail("the terrain has no usable heightmap");
    const int w = map.GetWidth();
    const int h = map.GetHeightCount();
    // Rows along z, columns along x; grey levels, the highest sample white.
    std::vector<uint8_t> gray(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
        {
            uint8_t* pixel = &gray[(static_cast<size_t>(z) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            // The sample is widened to int before the multiplication, as 32766 * 255 does not fit
            // in 16 bits. A sample of 16383 gives 127 after the division drops the fraction, 32766
            // gives 255, and the clamp takes negative samples to 0.
            const uint8_t level =
                static_cast<uint8_t>(std::clamp(static_cast<int>(map.GetRawSample(x, z)) * 255 / 32766, 0, 255));
            pixel[0] = pixel[1] = pixel[2] = level;
            pixel[3] = 255;
        }
    if (!WritePNG(w, h, kTexFormatRGBA32, gray, folder + "/heightmap.png"))
        return false;
    SplatDatabase& splats = data.GetSplatDatabase();
    // The count comes from the alpha texture list, so a terrain without alphamaps passes straight
    // on to the base map.
    for (size_t i = 0; i < splats.GetAlphaTextures().size(); ++i)
    {
        Texture2D* alpha = splats.GetAlphamapTexture(static_cast<int>(i));
        if (alpha == nullptr)
            return Fail("alphamap " + std::to_string(i) + " is missing");
        std::vector<uint8_t> rgba(static_cast<size_t>(alpha->GetDataWidth()) * alpha->GetDataHeight() * 4);
        if (!alpha->GetPixels32(0, reinterpret_cast<ColorRGBA32*>(rgba.data())) ||
            !WritePNG(alpha->GetDataWidth(), alpha->GetDataHeight(), kTexFormatRGBA32, rgba,
                      folder + "/alphamap" + std::to_string(i) + ".png"))
            return false;
    }
    // The base map is made on a thread of its own, as the loading thread makes it.
    std::thread loading([&data] { data.OnAfterLoadThreaded(); });
    // The join must come before the base map is fetched: until the thread has ended the map may
    // not exist yet, and the lambda holds the terrain data by reference.
    loading.join();
    Texture2D* baseMap = splats.GetBaseMap();
    if (baseMap == nullptr)
        return Fail("no base map was made");
    std::vector<uint8_t> rgba(static_cast<size_t>(baseMap->GetDataWidth()) * baseMap->GetDataHeight() * 4);
    if (!baseMap->GetPixels32(0, reinterpret_cast<ColorRGBA32*>(rgba.data())))
        return Fail("cannot read the base map");
    // The base map's alpha is 0 where splats lie: written opaque so that it can be seen.
    for (size_t k = 3; k < rgba.size(); k += 4)
        rgba[k] = 255;
    return WritePNG(baseMap->GetDataWidth(), baseMap->GetDataHeight(), kTexFormatRGBA32, rgba,
                    folder + "/basemap.png");
}

// The text is read in binary so that its bytes arrive unchanged on every platform, and the output
// string is touched only once the file has opened.
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::stringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return true;
}

int Build(const std::string& description, const std::string& folder)
{
    std::string text;
    if (!ReadText(description, text))
        return Fail("cannot read " + description) ? 0 : 1;
    // Parsing overwrites only what the text sets, on top of the defaults of the description's
    // fields.
    terraingen::TerrainDescription desc;
    std::string error;
    if (!terraingen::ParseTerrainDescription(text, desc, error))
        return Fail(description + ": " + error) ? 0 : 1;
    auto* data = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassId, 0, 40, kCreateObjectDefault));
    terraingen::BuiltTerrain built;
    // The file name without folder and extension becomes the terrain name: "maps/hills.txt" gives
    // "hills", and so textures named "hills splat 0" and so on.
    if (!terraingen::BuildTerrain(desc, std::filesystem::path(description).stem().string(), *data, built, error))
        return Fail(error) ? 0 : 1;
    return WriteMaps(*data, folder) ? 0 : 1;
}

// An object of the serialized file read into a fresh object of its class (references left out).
template <class T>
T* ReadEntry(SerializedFile& file, const SerializedObjectEntry& entry)
{
    // The entry's bytes are copied into a buffer of exactly its size, so the transfer below works
    // on memory that holds this one object and nothing of its neighbours.
    std::vector<uint8_t> bytes(entry.byteSize);
    ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
    auto* object = dynamic_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
    // A null result means that no object of the class could be made; callers test for it before
    // they use the object.
    if (object == nullptr)
        return nullptr;
    MemoryStreamBytes stream(bytes.begin(), bytes.end());
    MemoryCacheReader source(stream);
    BinaryReadTransfer read(0);
    // The range runs from 0 to the size of the copy, not from the entry's place in the file,
    // because the stream starts at the object's first byte.
    read.GetReader().InitRead(source, 0, stream.size());
    object->VirtualRead(read);
    return object;
}

// Takes the first file that holds a terrain of the name and writes its maps. Splat textures and
// alphamaps are looked up only in that same file, as the texture table is made anew for each one.
int Dump(const std::string& dataFolder, const std::string& name, const std::string& folder)
{
    std::error_code code;
    // With the error code overload a folder that cannot be opened yields an empty iteration, so
    // the run ends in the "no TerrainData" message instead of an exception.
    for (const auto& item : std::filesystem::directory_iterator(dataFolder, code))
    {
        const std::string path = item.path().string();
        if (item.path().extension() != ".assets")
            continue;
        SerializedFile file;
        file.SetInspectOnly(true);
        // A file that cannot be opened as a serialized file is passed over, and the search goes on
        // with the next one.
        if (!file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
            continue;
        TerrainData* data = nullptr;
        std::map<std::string, Texture2D*> textures;
        for (const SerializedObjectEntry& entry : file.GetObjects())
        {
            if (entry.destroyed)
                continue;
            // Once the terrain is found, further TerrainData entries are no longer read. Textures
            // are still collected to the end of the file, since they may be stored before or after
            // the terrain.
            if (entry.classID == TerrainData::kClassId && data == nullptr)
            {
                TerrainData* candidate = ReadEntry<TerrainData>(file, entry);
                if (candidate != nullptr && name == candidate->GetName())
                    data = candidate;
            }
            else if (entry.classID == Texture2D::kClassId)
            {
                // Textures are keyed by name, so of two with the same name the later entry is
                // kept.
                if (Texture2D* texture = ReadEntry<Texture2D>(file, entry))
                    textures[texture->GetName()] = texture;
            }
        }
        if (data == nullptr)
            continue;
        SplatDatabase& splats = data->GetSplatDatabase();
        for (size_t i = 0; i < splats.GetSplatPrototypes().size(); ++i)
        {
            auto found = textures.find(name + " splat " + std::to_string(i));
            // A splat texture that was not found becomes a null reference and the run goes on,
            // whereas a missing alphamap makes WriteMaps fail.
            splats.GetSplatPrototypes()[i].texture = PPtr<Texture2D>(found != textures.end() ? found->second : nullptr);
        }
        for (size_t i = 0; i < splats.GetAlphaTextures().size(); ++i)
        {
            auto found = textures.find(name + " alpha " + std::to_string(i));
            splats.GetAlphaTextures()[i] = PPtr<Texture2D>(found != textures.end() ? found->second : nullptr);
        }
        return WriteMaps(*data, folder) ? 0 : 1;
    }
    return Fail("no TerrainData named \"" + name + "\" in " + dataFolder) ? 0 : 1;
}

// Every object of the class in the folder's shared asset files, read into fresh objects.
template <class T>
std::vector<T*> ReadAll(const std::string& dataFolder)
{
    std::vector<T*> out;
    std::error_code code;
    std::vector<std::string> paths;
    for (const auto& item : std::filesystem::directory_iterator(dataFolder, code))
        if (item.path().extension() == ".assets")
            paths.push_back(item.path().string());
    // Directory iteration has no set order. Sorting the paths fixes the order of the objects, and
    // with it which of several objects of one name Named returns.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths)
    {
        SerializedFile file;
        file.SetInspectOnly(true);
        if (!file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
            continue;
        // The objects outlive the file, which is closed at the end of each turn; ReadEntry filled
        // them from its own copy of the bytes.
        for (const SerializedObjectEntry& entry : file.GetObjects())
            if (!entry.destroyed && entry.classID == T::kClassId)
                if (T* object = ReadEntry<T>(file, entry))
                    out.push_back(object);
    }
    return out;
}

// The first match in list order wins, and null means that no object has the name.
template <class T>
T* Named(const std::vector<T*>& objects, const std::string& name)
{
    for (T* object : objects)
        if (name == object->GetName())
            return object;
    return nullptr;
}

// Looks up the terrain, starts a device, rebuilds the managers, shaders and tree prefabs that
// drawing needs, renders the atlas and reads it back. The checks on the terrain come before the
// device starts, so their early returns have nothing to take down.
int Imposters(const std::string& dataFolder, const std::string& name, const std::string& outPath)
{
    TerrainData* data = Named(ReadAll<TerrainData>(dataFolder), name);
    if (data == nullptr)
        return Fail("no TerrainData named \"" + name + "\" in " + dataFolder) ? 0 : 1;
    TreeDatabase& trees = data->GetTreeDatabase();
    if (trees.GetPrototypes().empty())
        return Fail("the terrain " + name + " has no tree prototypes") ? 0 : 1;
    std::string error;
    if (!prismel_device::Start(3, error))
        return Fail("no OpenGL ES 3.0 device on Mesa: " + error) ? 0 : 1;
    // Failure is assumed until the PNG is written. Once the device runs, errors are only reported
    // and control falls through to the teardown, so an early return in this block would skip it.
    int status = 1;
    {
        // The braces matter: the atlas and the other locals are destroyed at the closing one,
        // while the back buffer and the device still exist.
        offscreen_gles3::InstallBackBuffer(64, 64, 1);
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
        BindBuiltinValuesForPasses();
        // The asset folder is read only for terrain, shaders, meshes and textures, so the managers
        // are made here with default values and entered in the table by hand.
        auto* quality = dynamic_cast<QualitySettings*>(ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault));
        quality->SetDefaultValues();
        SetManagerInTable(kQualitySettings, quality);
        auto* settings = dynamic_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassId, 0, 40, kCreateObjectDefault));
        settings->SetDefaultValues();
        settings->SetAmbientLight(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        SetManagerInTable(kRenderSettings, settings);
        auto* mapper = dynamic_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
        SetManagerInTable(kScriptMapper, mapper);
        // The stored shaders are parsed again from their texts, their dependencies found by name.
        for (Shader* shader : ReadAll<Shader>(dataFolder))
        {
            // The script is copied out first, so that SetScript is not handed a pointer into the
            // shader it is changing.
            const std::string text(shader->GetScriptData(), shader->GetScriptSize());
            shader->GetDependencies().clear();
            shader->SetBaked(false);
            shader->SetScript(text, true);
            mapper->AddShader(shader, shader->GetName());
        }
        // Without this shader the prototype loop below does not run, and no prototype is given a
        // prefab.
        Shader* treeShader = mapper->FindShader("Demo/Terrain Tree");
        const std::vector<Mesh*> meshes = ReadAll<Mesh>(dataFolder);
        const std::vector<Texture2D*> textures = ReadAll<Texture2D>(dataFolder);
        // ReadEntry only fills in the stored fields; the after-load step is run here, for textures
        // and meshes alike, once the device is up and before anything draws with them.
        for (Texture2D* texture : textures)
            texture->OnAfterLoad(0);
        for (Mesh* mesh : meshes)
            mesh->OnAfterLoad(0);
        static const FastPropertyName mainTex("_MainTex");
        static const FastPropertyName cutoff("_Cutoff");
        for (size_t i = 0; i < trees.GetPrototypes().size() && treeShader != nullptr; ++i)
        {
            const std::string index = std::to_string(i);
            // The names must match those BuildVegetation gives: for terrain "hills" and prototype
            // 0 they are "hillsTree0", "hillsBark0" and "hillsLeaves0".
            Mesh* mesh = Named(meshes, name + "Tree" + index);
            Texture2D* bark = Named(textures, name + "Bark" + index);
            Texture2D* leaves = Named(textures, name + "Leaves" + index);
            // A prototype lacking one of its three parts is skipped and keeps its index, so the
            // areas printed at the end still line up with the prototypes.
            if (mesh == nullptr || bark == nullptr || leaves == nullptr)
                continue;
            // The component names are a variable argument list that the closing null ends.
            Movra::GameObject* prefab = CreateGameObject("Tree " + index, "MeshFilter", "MeshRenderer", nullptr);
            dynamic_cast<MeshFilter*>(prefab->FindComponentDerived(MeshFilter::kClassId))->SetMesh(mesh);
            auto* renderer = dynamic_cast<Renderer*>(prefab->FindComponentDerived(Renderer::kClassId));
            renderer->SetMaterialCount(2);
            // Slot order follows the sub-meshes of MakeTreeMesh: 0 is the trunk and takes the
            // bark, 1 is the crown and takes the leaves. Bark is written opaque throughout, while
            // leaf texels have alpha 0 or 1, hence the higher cutoff for the leaves.
            const std::pair<Texture2D*, float> slots[2] = {{bark, 0.05f}, {leaves, 0.3f}};
            for (int k = 0; k < 2; ++k)
            {
                Material* material = Material::CreateMaterial(treeShader, 0);
                material->SetTexture(mainTex.index, slots[k].first);
                material->SetFloat(cutoff.index, slots[k].second);
                renderer->SetMaterial(k, material->GetInstanceID());
            }
            trees.GetPrototypes()[i].prefab = PPtr<Movra::GameObject>(prefab);
        }
        // This has to follow the loop, since the prefabs were only now put into the prototypes,
        // and precede the atlas, which is built from the tree database.
        trees.RefreshPrototypes();
        // The pictures are lit from the front and above, as by a sun behind the viewer.
        Prismel::GetGlobalProperties().SetVector(FastPropertyName("_TerrainTreeLightDirections0").index, 0.0f, 0.6f,
                                                 -0.8f, 0.0f);
        Prismel::GetGlobalProperties().SetVector(FastPropertyName("_TerrainTreeLightColors0").index, 0.6f, 0.6f,
                                                 0.6f, 1.0f);
        TreeImposterAtlas atlas(trees);
        // The viewer is left at its initial transform, neither moved nor turned, which is what
        // keeps the camera level.
        Movra::GameObject* viewer = CreateGameObject("Viewer", "Camera", nullptr);
        auto* camera = dynamic_cast<Camera*>(viewer->FindComponentDerived(Camera::kClassId));
        if (!atlas.IsSupported() || camera == nullptr)
            Fail("render textures cannot be used on this device");
        else
        {
            GfxDevice& device = GetGfxDevice();
            device.BeginFrame();
            atlas.UpdateImposters(*camera);
            device.EndFrame();
            RenderTexture* texture = atlas.GetCurrentTexture();
            const int width = texture->GetWidth();
            const int height = texture->GetHeight();
            std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            // The atlas is made the active target so that the capture reads its pixels and not the
            // back buffer's; the target is reset right after, before the atlas can go away.
            RenderTexture::SetActive(texture);
            const bool read = device.CaptureScreenshot(0, 0, width, height, rgba.data());
            RenderTexture::SetActive(nullptr);
            if (!read)
                Fail("cannot read the atlas back");
            else if (WritePNG(width, height, kTexFormatRGBA32, rgba, outPath))
            {
                // The areas are printed only after the file was written, one line per prototype in
                // prototype order.
                for (size_t i = 0; i < atlas.GetAreas().size(); ++i)
                    std::printf("prototype %zu area x %.4f width %.4f\n", i, atlas.GetAreas()[i].x,
                                atlas.GetAreas()[i].width);
                status = 0;
            }
        }
        // The entries are cleared so that the manager table no longer points at the objects made
        // for this run when the device goes down.
        SetManagerInTable(kScriptMapper, nullptr);
        SetManagerInTable(kQualitySettings, nullptr);
        SetManagerInTable(kRenderSettings, nullptr);
    }
    // Teardown runs opposite to the setup: first the back buffer, then the device it was installed
    // on.
    offscreen_gles3::RemoveBackBuffer();
    prismel_device::Stop();
    return status;
}

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // A status of 0 or more means the common check has already settled the run; a negative one
    // lets it go on.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-terrain", kUsage); status >= 0)
        return status;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    // Registration has to come before the commands, as they make their objects by class ID through
    // ProduceObject.
    StartClassSystem([] {
        RegisterSceneClasses();
        RegisterMeshClasses();
        RegisterTextureClasses();
        RegisterShaderAssetClasses();
        RegisterQualitySettingsClass();
        RegisterCameraRenderingClasses();
        PhysicsModule::RegisterClasses();
        RegisterTerrainClasses();
    });
    InstallCameraRendering();
    if (args[0] == "build" && args.size() == 3)
        return Build(args[1], args[2]);
    // Seven arguments are the command and three option and value pairs.
    if (args[0] == "imposters" && args.size() == 7)
    {
        std::map<std::string, std::string> options;
        // Pairs may come in any order. A repeated or unknown option uses up one of the three
        // places, so one of the required names is then missing and the arguments are refused
        // below.
        for (size_t k = 1; k + 1 < args.size(); k += 2)
            options[args[k]] = args[k + 1];
        if (options.count("--data") && options.count("--name") && options.count("--out"))
            return Imposters(options["--data"], options["--name"], options["--out"]);
    }
    if (args[0] == "dump" && args.size() == 7)
    {
        std::map<std::string, std::string> options;
        for (size_t k = 1; k + 1 < args.size(); k += 2)
            options[args[k]] = args[k + 1];
        if (options.count("--data") && options.count("--name") && options.count("--out"))
            return Dump(options["--data"], options["--name"], options["--out"]);
    }
    // Reached by an unknown command, a wrong number of arguments or a missing option, as the
    // branches above return only when everything they need is there.
    return movra::tools::RefuseArguments("movra-terrain", kUsage, argc, argv, {"build", "dump", "imposters"});
}
