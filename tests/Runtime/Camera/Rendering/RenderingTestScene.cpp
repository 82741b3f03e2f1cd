/*
 * Builds a small renderable world for tests and takes it down again. The constructor starts the
 * class system, then a device, its back buffer and the two settings managers. The helpers add
 * shaders, materials, cameras, meshes and lights, and Render and Pixel draw a frame and read it
 * back. What the scene makes is recorded by instance ID in m_Objects, whose order is the
 * destruction order read backwards. Helpers need a scene whose Started() is true, since a failed
 * constructor returns before the managers exist.
 */
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

#include <fstream>
#include <iterator>

#include "Classes/OffscreenShellGLES2.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetClasses.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tools/prismel/PrismelDevice.h"

namespace rendering_test
{
namespace
{
bool g_Started = false;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks the component up by T's class ID and casts it, giving null if the cast fails. Callers here
// use the result unchecked, so the object must have been created with that component.
template <class T>
T* ComponentOf(Movra::GameObject* gameObject)
{
    return dynamic_cast<T*>(gameObject->FindComponentDerived(T::kClassId));
}
}

void StartClasses()
{
    if (g_Started)
        return;
    g_Started = true;
    StartClassSystem([] {
        RegisterSceneClasses();
        RegisterMeshClasses();
        RegisterShaderAssetClasses();
        RegisterTextureClasses();
        RegisterQualitySettingsClass();
        RegisterCameraRenderingClasses();
    });
    InstallCameraRendering();
}

// Each early return leaves m_Started false and m_Quality and m_Settings null, so Quality() and
// Settings() may only be used after Started() has been checked.
Scene::Scene(int version, int width, int height) : m_Gles3(version == 3)
{
    StartClasses();
    if (!prismel_device::Start(version, m_Error))
        return;
    // Only the version 3 back buffer is given the requested width and height; the other call takes
    // no size.
    const bool installed = m_Gles3 ? offscreen_gles3::InstallBackBuffer(width, height, 1) : offscreen_shell::InstallBackBuffer();
    if (!installed)
    {
        m_Error = "the off-screen back buffer is incomplete";
        return;
    }
    // The downcast is valid only for the version 3 device, hence the test.
    if (m_Gles3)
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    // Passes read built-in values from this device (the player does it after graphics start).
    BindBuiltinValuesForPasses();
    m_Quality = dynamic_cast<QualitySettings*>(ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault));
    m_Quality->SetDefaultValues();
    m_Quality->SetCurrentLevelField(3);
    SetManagerInTable(kQualitySettings, m_Quality);
    m_Settings = dynamic_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassId, 0, 40, kCreateObjectDefault));
    m_Settings->SetDefaultValues();
    // Black ambient means a surface that gets no light adds nothing of its own, so tests can
    // compare shadowed with lit pixels directly.
    m_Settings->SetAmbientLight(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    SetManagerInTable(kRenderSettings, m_Settings);
    m_Objects.push_back(m_Quality->GetInstanceID());
    m_Objects.push_back(m_Settings->GetInstanceID());
    m_Started = true;
}

Scene::~Scene()
{
    // The table entries are cleared first so that the manager table never points at a destroyed
    // object.
    SetManagerInTable(kQualitySettings, nullptr);
    SetManagerInTable(kRenderSettings, nullptr);
    // Walks backwards so that users go before what they use. With one material and one mesh the
    // list is mesh, white texture, quality, settings, shader, material, game object: the game
    // object goes first and the mesh last. IDs that no longer resolve are skipped, so a test may
    // destroy an object itself.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = PPtrResolve(*it))
            DestroyObjectImmediately(object);
    RenderManager::UpdateAllRenderers();
    // The device goes: nothing may read its built-in values any more.
    Prismel::SetBuiltinValueTables(Prismel::BuiltinValueTables());
    if (m_Gles3 && m_Started)
        offscreen_gles3::RemoveBackBuffer();
    prismel_device::Stop();
}

Shader* Scene::LoadShader(const char* fileName)
{
    Shader* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    // fileName is relative to the demo shader folder. A missing file reaches SetScript as empty
    // source.
    shader->SetScript(ReadText(std::string(MOVRA_SOURCE_DIR "/data/demo/shaders/") + fileName), true);
    m_Objects.push_back(shader->GetInstanceID());
    return shader;
}

Shader* Scene::MakeShader(const std::string& source)
{
    Shader* shader = dynamic_cast<Shader*>(ProduceObject(Shader::kClassId, 0, 40, kCreateObjectDefault));
    shader->SetScript(source, true);
    m_Objects.push_back(shader->GetInstanceID());
    return shader;
}

Material* Scene::MakeMaterial(Shader* shader, const ColorRGBAf& color)
{
    Material* material = Material::CreateMaterial(shader, 0);
    // The static name is built once per process and shared by later scenes, unlike the texture
    // below, which is made per scene.
    static FastPropertyName s_Color("_Color");
    material->SetColor(s_Color.index, MaterialColor{color.r, color.g, color.b, color.a});
    // The built-in white texture belongs to the first device a process makes: each scene
    // gives its materials a white texture of its own device.
    if (m_White == nullptr)
    {
        m_White = BuildTexture(4, 4, kTexFormatRGBA32, [](uint8_t* p, int, int, int, int) { p[0] = p[1] = p[2] = p[3] = 255; },
                               false);
        // Goes to the front of the list, so the reverse walk destroys the texture after every
        // material that refers to it.
        m_Objects.insert(m_Objects.begin(), static_cast<Object*>(m_White)->GetInstanceID());
    }
    static FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, static_cast<Object*>(m_White));
    m_Objects.push_back(material->GetInstanceID());
    return material;
}

Camera* Scene::AddCamera(const Vector3f& position, int renderingPath)
{
    // The null pointer ends the variable-length list of component names.
    Movra::GameObject* gameObject = CreateGameObject("Camera", "Camera", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    GetTransformOf(gameObject)->SetPosition(position);
    Camera* camera = ComponentOf<Camera>(gameObject);
    camera->SetRenderingPathSetting(renderingPath);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->ResetAspect();
    return camera;
}

MeshRenderer* Scene::AddMesh(const char* name, int primitive, const Vector3f& position, const Vector3f& scale,
                             Material* material)
{
    // primitive indexes m_Meshes directly, without a check, so it must be 0 to 5. The mesh is
    // built on first use and shared: a second cube reuses the first one's mesh.
    if (m_Meshes[primitive] == nullptr)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        BuildPrimitiveMesh(primitive, *mesh);
        m_Meshes[primitive] = mesh;
        // At the front for the same reason as the white texture: the mesh must outlive the mesh
        // filters that name it.
        m_Objects.insert(m_Objects.begin(), mesh->GetInstanceID());
    }
    Movra::GameObject* gameObject = CreateGameObject(name, "MeshFilter", "MeshRenderer", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Transform* transform = GetTransformOf(gameObject);
    transform->SetPosition(position);
    transform->SetLocalScale(scale);
    ComponentOf<MeshFilter>(gameObject)->SetSharedMesh(m_Meshes[primitive]->GetInstanceID());
    MeshRenderer* renderer = ComponentOf<MeshRenderer>(gameObject);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());
    return renderer;
}

Light* Scene::AddLight(const char* name, int type, const Vector3f& position, const Vector3f& euler,
                       const ColorRGBAf& color, float intensity, float range)
{
    Movra::GameObject* gameObject = CreateGameObject(name, "Light", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Transform* transform = GetTransformOf(gameObject);
    transform->SetPosition(position);
    transform->SetLocalEulerAngles(euler);
    Light* light = ComponentOf<Light>(gameObject);
    light->SetType(type);
    light->SetColor(color);
    light->SetIntensity(intensity);
    light->SetRange(range);
    // Called last, once the transform and the light's own values are all set.
    light->OnTransformChanged();
    return light;
}

// Can be called repeatedly; tests change a renderer or light between calls and compare the frames.
// Pending renderers are handled before the cameras draw, and clearing the active render texture
// sends the output to the back buffer.
void Scene::Render()
{
    GfxDevice& device = GetGfxDevice();
    RenderManager::UpdateAllRenderers();
    device.BeginFrame();
    RenderTexture::SetActive(nullptr);
    GetRenderManager().RenderCameras();
    device.EndFrame();
}

std::vector<uint8_t> Scene::Pixel(int x, int y)
{
    // Starts as zeros, in the order red, green, blue, alpha, so tests read index 0 for red. Each
    // call makes one capture of a single pixel: scanning a 162 x 50 area takes 8100 captures.
    std::vector<uint8_t> rgba(4, 0);
    GetGfxDevice().CaptureScreenshot(x, y, 1, 1, rgba.data());
    return rgba;
}
}
