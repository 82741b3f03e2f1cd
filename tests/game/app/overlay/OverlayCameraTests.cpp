// OverlayCamera on a real OpenGL ES 3.0 device on Mesa, with the managed engine classes and the
// binding bodies: a source camera draws a red backdrop, then its OnPostRender message makes the
// behaviour draw one layer again with a flat blue replacement shader and another layer with its
// own green material, through a second camera that is disabled between frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetClasses.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "base/ThreadId.h"
#include "game/app/effects/OverlayCamera.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/prismel/PrismelDevice.h"

namespace
{
// Side in pixels of both the back buffer and the target texture. The sampled columns and rows
// below are fixed numbers for a 64 by 64 image, so a new size needs new sample points too.
constexpr int kSize = 64;
constexpr int kMarkedLayer = 8;
constexpr int kPlainLayer = 9;

// The stream iterators read the file to its end in binary mode, so the shader source arrives byte
// for byte. A file that cannot be opened gives an empty string rather than an error here.
std::string ReadDemoShader(const char* file)
{
    std::ifstream in(std::filesystem::path(MOVRA_SOURCE_DIR "/data/demo/shaders") / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the engine once for the whole test program: classes first, then the managed side, the
// managers, and last the graphics device and the settings objects. The tests share this one device
// and back buffer, so each has to render its own frame before it reads pixels.
class OverlayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClasses();
            RegisterShaderAssetClasses();
            RegisterTextureClasses();
            RegisterQualitySettingsClass();
            RegisterCameraRenderingClasses();
        });
        InstallCameraRendering();
        MovraEngine::RegisterMovraEngineCore();
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        Game::RegisterOverlayCamera();
        RegisterBehaviourBindings();
        RegisterEngineBindings();
        RegisterRenderingBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        auto* manager = dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);

        std::string error;
        // A failed ASSERT returns from SetUp at once, and googletest then skips the tests but
        // still calls TearDown. That is why m_BackBuffer is set only after both checks have
        // passed.
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        ASSERT_TRUE(offscreen_gles3::InstallBackBuffer(kSize, kSize, 1)) << "the off-screen back buffer is incomplete";
        m_BackBuffer = true;
        static_cast<GfxDeviceGLES30&>(GetGfxDevice()).BindDefaultFramebuffer();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        BindBuiltinValuesForPasses();
        auto* quality = dynamic_cast<QualitySettings*>(ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault));
        quality->SetDefaultValues();
        quality->SetCurrentLevelField(3);
        SetManagerInTable(kQualitySettings, quality);
        auto* settings = dynamic_cast<RenderSettings*>(ProduceObject(RenderSettings::kClassId, 0, 40, kCreateObjectDefault));
        settings->SetDefaultValues();
        SetManagerInTable(kRenderSettings, settings);
    }
    void TearDown() override
    {
        ::Shader::CleanupAll();
        // The shaders, the value tables and the back buffer are let go while the device still
        // runs; stopping the device comes last.
        Prismel::SetBuiltinValueTables(Prismel::BuiltinValueTables());
        if (m_BackBuffer)
            offscreen_gles3::RemoveBackBuffer();
        prismel_device::Stop();
    }

private:
    // True once the off-screen back buffer is installed, so that TearDown does not remove one that
    // was never made.
    bool m_BackBuffer = false;
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new OverlayEnvironment);

// What the camera looked like at the start of each explicit render.
struct PassRecord
{
    int32_t camera;
    uint32_t cullingMask;
    int clearFlags;
    bool occlusion;
    bool enabled;
    // Instance ID of the shader that replaces the materials' own in this pass; 0 means that the
    // objects keep theirs.
    int32_t replacementShader;
    float fov;
};
// Filled in drawing order: with both layers drawn, entry 0 is the replacement pass and entry 1 the
// normal one. The vector outlives a single test, so the fixture clears it, and a test that renders
// again clears it before the next count.
std::vector<PassRecord> g_Passes;

// Copies the values at the moment of the render. Both passes go through the same camera, which
// gets a new mask in between and is disabled afterwards, so reading the camera after the frame
// could not tell the passes apart.
void RecordPass(Camera& camera)
{
    g_Passes.push_back({camera.GetInstanceID(), camera.GetCullingMask(), camera.GetClearFlags(),
                        camera.GetUseOcclusionCulling(), camera.GetEnabled(), camera.GetReplacementShaderID(),
                        camera.GetFov()});
}

template <class T>
T* ComponentOf(GameObject* gameObject)
{
    return dynamic_cast<T*>(gameObject->FindComponentDerived(T::kClassId));
}

// Builds the same small scene for each test and destroys it afterwards. The behaviour sits on the
// source camera's object, and its passes are seen in two ways: as pixels of the finished image and
// as records in g_Passes.
class OverlayCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Unlit = Keep(dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault)));
        m_Unlit->SetScript(ReadDemoShader("Unlit-Color.shader"), true);
        m_Flat = Keep(dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault)));
        // The pass writes a constant blue and reads no material property. The cubes' materials are
        // green, so a blue pixel can only come from this shader and a green one only from the
        // material.
        m_Flat->SetScript("Shader \"Test/Flat\" { SubShader { Pass { Color (0,0,1,1) } } }", true);
        m_Quad = Keep(dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault)));
        BuildPrimitiveMesh(kPrimitiveQuad, *m_Quad);
        m_Cube = Keep(dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault)));
        BuildPrimitiveMesh(kPrimitiveCube, *m_Cube);

        // A red backdrop the source camera sees, a cube on each overlay layer it does not.
        AddMesh("Backdrop", m_Quad, Vector3f(0, 0, 2), Vector3f(20, 20, 1), MakeMaterial(1, 0, 0), 0);
        // The cubes stand in front of the backdrop, so they pass the depth test even though the
        // overlay passes do not clear. With a 60 degree view, a centre 1.2 to the side at distance
        // 5 lies 1.2 / (5 * tan 30) * 32 = 13.3 pixels from column 32, which gives columns 18.7
        // and 45.3.
        AddMesh("Marked", m_Cube, Vector3f(-1.2f, 0, 0), Vector3f(1, 1, 1), MakeMaterial(0, 1, 0), kMarkedLayer);
        AddMesh("Plain", m_Cube, Vector3f(1.2f, 0, 0), Vector3f(1, 1, 1), MakeMaterial(0, 1, 0), kPlainLayer);

        m_Source = AddCamera("Source", Vector3f(0, 0, -5));
        // Bit 0 alone selects layer 0, the backdrop. The cubes on layers 8 and 9 stay invisible to
        // the source, so they can reach the image only through the overlay passes.
        m_Source->SetCullingMask(1u);
        m_Overlay = AddCamera("Overlay", Vector3f(0, 0, 0));
        m_Overlay->SetEnabled(false);

        auto* behaviour = static_cast<MovraBehaviour*>(
            AddComponentToGameObject(*m_Source->GetGameObject(), MovraBehaviour::kClassId, nullptr, nullptr));
        behaviour->CreateScriptInstance(tressel::ClassOf<Game::OverlayCamera>(), nullptr);
        m_Behaviour = static_cast<Game::OverlayCamera*>(behaviour->GetInstance());
        // The behaviour's fields are managed references, so they take the scripting wrappers of
        // the native objects and not the native pointers.
        m_Behaviour->replacementShader = static_cast<MovraEngine::Shader*>(GetScriptingWrapper(m_Flat));
        m_Behaviour->replacementMask = 1 << kMarkedLayer;
        m_Behaviour->normalMask = 1 << kPlainLayer;
        m_Behaviour->overlayCamera = static_cast<MovraEngine::Camera*>(GetScriptingWrapper(m_Overlay));
        // Called by hand once the fields are filled in. It sets sourceCamera, which nothing above
        // assigns. The records are cleared and the hook installed only afterwards, so a test
        // begins with an empty list.
        m_Behaviour->Start();
        g_Passes.clear();
        SetStandaloneRenderHook(&RecordPass);
    }
    void TearDown() override
    {
        SetStandaloneRenderHook(nullptr);
        // Newest first, so the game objects go before the materials, meshes and shaders they use.
        // Looking each one up by ID skips an object that is already gone, where a stored pointer
        // would dangle.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectImmediately(object);
        RenderManager::UpdateAllRenderers();
    }
    // Notes the object for destruction in TearDown and hands it back, so that a creation can be
    // wrapped in place. The ID is read straight away, so the object must not be null.
    template <class T>
    T* Keep(T* object)
    {
        m_Made.push_back(static_cast<Object*>(object)->GetInstanceID());
        return object;
    }
    ::Material* MakeMaterial(float r, float g, float b)
    {
        ::Material* material = Keep(::Material::CreateMaterial(m_Unlit, 0));
        material->SetColor(FastPropertyName("_Color").index, MaterialColor{r, g, b, 1});
        return material;
    }
    void AddMesh(const char* name, Mesh* mesh, const Vector3f& position, const Vector3f& scale, ::Material* material,
                 int layer)
    {
        GameObject* gameObject = Keep(CreateGameObject(name, "MeshFilter", "MeshRenderer", nullptr));
        gameObject->SetLayer(layer);
        GetTransformOf(gameObject)->SetPosition(position);
        GetTransformOf(gameObject)->SetLocalScale(scale);
        ComponentOf<MeshFilter>(gameObject)->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = ComponentOf<MeshRenderer>(gameObject);
        // The renderer gets its single material slot before slot 0 is filled.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material->GetInstanceID());
    }
    Camera* AddCamera(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = Keep(CreateGameObject(name, "Camera", nullptr));
        GetTransformOf(gameObject)->SetPosition(position);
        Camera* camera = ComponentOf<Camera>(gameObject);
        camera->SetClearFlags(kClearSolidColor);
        // Opaque black is a colour no object in the scene has, so a black pixel means that only
        // the background was drawn there.
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->ResetAspect();
        return camera;
    }
    // One frame of the player's camera loop.
    static void RenderFrame()
    {
        GfxDevice& device = GetGfxDevice();
        RenderManager::UpdateAllRenderers();
        device.BeginFrame();
        // Null selects the back buffer, which is also what Pixel reads once the frame is over.
        RenderTexture::SetActive(nullptr);
        GetRenderManager().RenderCameras();
        device.EndFrame();
    }
    // Reads one pixel of the target that is bound at the time of the call, so the last test can
    // look at two targets in turn. Alpha is dropped.
    static std::vector<int> Pixel(int x, int y)
    {
        uint8_t rgba[4] = {};
        GetGfxDevice().CaptureScreenshot(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    ::Shader* m_Unlit = nullptr;
    ::Shader* m_Flat = nullptr;
    Mesh* m_Quad = nullptr;
    Mesh* m_Cube = nullptr;
    Camera* m_Source = nullptr;
    Camera* m_Overlay = nullptr;
    Game::OverlayCamera* m_Behaviour = nullptr;
    // Instance IDs in order of creation; TearDown depends on that order.
    std::vector<int32_t> m_Made;
};

// Each channel is 0 or 255, so the tests can compare exactly, with no tolerance for rounding.
const std::vector<int> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};
// Centres of the marked and plain cubes on screen, and a backdrop pixel clear of both.
constexpr int kMarkedX = 19, kPlainX = 45, kMiddleY = 32, kBackdropY = 56;
} // namespace

TEST_F(OverlayCameraTest, StartBindsTheCameraOfItsOwnObject)
{
    EXPECT_EQ(ScriptApi::ObjectFromManaged<Camera>(m_Behaviour->sourceCamera), m_Source);
}

TEST_F(OverlayCameraTest, BothLayersAreDrawnOverTheSourceImageWithoutAClear)
{
    RenderFrame();
    EXPECT_EQ(Pixel(kMarkedX, kMiddleY), kBlue) << "the marked layer takes the replacement shader";
    EXPECT_EQ(Pixel(kPlainX, kMiddleY), kGreen) << "the plain layer keeps its own material";
    EXPECT_EQ(Pixel(32, kBackdropY), kRed) << "the source image stays under both passes";
    // The centre of the image lies in the gap between the cubes, which cover x from -1.7 to -0.7
    // and from 0.7 to 1.7.
    EXPECT_EQ(Pixel(32, kMiddleY), kRed);
    ASSERT_EQ(g_Passes.size(), 2u);
    EXPECT_EQ(g_Passes[0].replacementShader, m_Flat->GetInstanceID());
    EXPECT_EQ(g_Passes[1].replacementShader, 0);
    // The second camera is back to disabled and out of the frame's camera list.
    EXPECT_FALSE(m_Overlay->GetEnabled());
    g_Passes.clear();
    RenderFrame();
    EXPECT_EQ(g_Passes.size(), 2u) << "one pair of passes per frame, drawn by the overlay camera only";
    EXPECT_EQ(Pixel(kMarkedX, kMiddleY), kBlue);
}

TEST_F(OverlayCameraTest, EachPassHasTheSourceSettingsWithItsOwnMaskAndNoClear)
{
    m_Source->SetFov(50.0f);
    // The two cameras get opposite settings, so a false in the records shows that the overlay's
    // own value was overwritten.
    m_Source->SetUseOcclusionCulling(false);
    m_Overlay->SetUseOcclusionCulling(true);
    RenderFrame();
    ASSERT_EQ(g_Passes.size(), 2u);
    for (const PassRecord& pass : g_Passes)
    {
        EXPECT_EQ(pass.camera, m_Overlay->GetInstanceID());
        EXPECT_TRUE(pass.enabled);
        EXPECT_EQ(pass.clearFlags, static_cast<int>(kClearNothing));
        EXPECT_FLOAT_EQ(pass.fov, 50.0f);
        EXPECT_FALSE(pass.occlusion);
    }
    EXPECT_EQ(g_Passes[0].cullingMask, 1u << kMarkedLayer);
    EXPECT_EQ(g_Passes[1].cullingMask, 1u << kPlainLayer);
    // The overlay keeps the copied place and look; the second pass follows the source's occlusion setting.
    EXPECT_EQ(GetTransformOf(m_Overlay->GetGameObject())->GetPosition(), Vector3f(0, 0, -5));
    EXPECT_EQ(m_Overlay->GetBackgroundColor(), m_Source->GetBackgroundColor());
    // With the source's culling off, both passes read false, which fits a copied value as well as
    // a forced one. Turning it on separates them: the first pass stays false and the second
    // follows.
    m_Source->SetUseOcclusionCulling(true);
    g_Passes.clear();
    RenderFrame();
    ASSERT_EQ(g_Passes.size(), 2u);
    EXPECT_FALSE(g_Passes[0].occlusion) << "the replacement pass never culls by occlusion";
    EXPECT_TRUE(g_Passes[1].occlusion);
}

TEST_F(OverlayCameraTest, ASourceThatCullsEverythingLeavesTheOverlayAlone)
{
    m_Source->SetCullingMask(0u);
    // Arbitrary marker values. If the behaviour copied the source's settings before giving up, the
    // mask and the field of view would no longer be these.
    m_Overlay->SetCullingMask(0x1234u);
    m_Overlay->SetFov(33.0f);
    RenderFrame();
    EXPECT_TRUE(g_Passes.empty());
    EXPECT_EQ(m_Overlay->GetCullingMask(), 0x1234u);
    EXPECT_FLOAT_EQ(m_Overlay->GetFov(), 33.0f);
    EXPECT_FALSE(m_Overlay->GetEnabled());
    // Black is the source's background: with an empty mask it draws not even the backdrop.
    EXPECT_EQ(Pixel(kMarkedX, kMiddleY), kBlack);
    EXPECT_EQ(Pixel(kPlainX, kMiddleY), kBlack);
}

TEST_F(OverlayCameraTest, AMissingOrSelfOverlayCameraDrawsNothingMore)
{
    struct Case
    {
        const char* what;
        bool noOverlay;
        bool selfOverlay;
        bool noSource;
    };
    const Case cases[] = {{"no overlay camera", true, false, false},
                          {"the source camera as its own overlay", false, true, false},
                          {"no camera on the behaviour's object", false, false, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Game::OverlayCamera& behaviour = *m_Behaviour;
        // Both fields are assigned again in each round, so no case inherits the broken reference
        // of the one before it.
        behaviour.overlayCamera = test.noOverlay     ? nullptr
                                  : test.selfOverlay ? static_cast<MovraEngine::Camera*>(GetScriptingWrapper(m_Source))
                                                     : static_cast<MovraEngine::Camera*>(GetScriptingWrapper(m_Overlay));
        behaviour.sourceCamera =
            test.noSource ? nullptr : static_cast<MovraEngine::Camera*>(GetScriptingWrapper(m_Source));
        g_Passes.clear();
        RenderFrame();
        EXPECT_TRUE(g_Passes.empty());
        // A behaviour that used the source as its own overlay would disable it after the passes,
        // and later frames would lose the picture.
        EXPECT_TRUE(m_Source->GetEnabled());
        EXPECT_EQ(Pixel(kMarkedX, kMiddleY), kRed);
        EXPECT_EQ(Pixel(kPlainX, kMiddleY), kRed);
    }
}

// A script's render of a camera draws into the camera's own target texture and leaves the
// target that was bound before it as it was.
TEST_F(OverlayCameraTest, AScriptsRenderDrawsIntoTheCamerasOwnTarget)
{
    auto* target =
        Keep(dynamic_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, 40, kCreateObjectDefault)));
    ASSERT_NE(target, nullptr);
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());
    m_Source->SetTargetTextureID(target->GetInstanceID());
    // Without an overlay camera the render consists of the source's image alone.
    m_Behaviour->overlayCamera = nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderManager::UpdateAllRenderers();
    device.BeginFrame();
    // Both surfaces start out black, so red found later in either of them must come from the
    // render below.
    RenderTexture::SetActive(target);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kClearColor | kClearDepth, black, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    device.Clear(kClearColor | kClearDepth, black, 1.0f, 0);

    // Goes through the managed wrapper, so the call takes the same path as one made by a script.
    static_cast<MovraEngine::Camera*>(GetScriptingWrapper(m_Source))->Render();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the back buffer is bound again afterwards";
    EXPECT_EQ(Pixel(32, kBackdropY), kBlack) << "the back buffer keeps what it held";
    RenderTexture::SetActive(target);
    EXPECT_EQ(Pixel(32, kBackdropY), kRed) << "the camera's target holds its image";
    RenderTexture::SetActive(nullptr);
    device.EndFrame();
    // TearDown destroys the target first, since it was made last, while the source camera still
    // exists. The camera therefore lets go of it here.
    m_Source->SetTargetTextureID(0);
}
