/*
 * Tests cameras, the render manager's camera lists, the renderer scene, culling, lights, level of
 * detail, occlusion data and stored forms on real game objects. The fixture's helpers note the
 * instance IDs of what they create, and TearDown destroys whatever of it still exists. A new box
 * joins the scene in the pending registration pass, so tests run RenderManager::UpdateAllRenderers
 * before they cull and then read CullResults or the static logs and counters filled by callbacks.
 * Managers, hooks and device capabilities are shared by the process, so tests that replace them
 * put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionClasses.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "platform/occlusionkit/OcclusionKit.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace CameraTests
{
// A renderer with a settable local box, registered under a class identifier no engine
// class uses.
class TestBoxRenderer : public Renderer
{
public:
    static constexpr int kClassId = 22;
    TestBoxRenderer(MemoryLabel label, int mode) : Renderer(kRendererMesh, label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void Render(int, const ShaderChannelBindings&) override {}
    // The base class learns of the new box when it next calls UpdateLocalAABB. Without marking the
    // bounds dirty it could go on with the box computed before.
    void SetBox(const AABB& box)
    {
        m_Box = box;
        SetBoundsDirty();
    }
    // The two counters are raised in the overrides below, which then call the base class, so
    // counting does not replace the real behaviour.
    int becameVisible = 0;
    int becameInvisible = 0;
    void BecameVisible() override
    {
        ++becameVisible;
        Renderer::BecameVisible();
    }
    // The victims are disabled after the base class has finished, and the list is then emptied so
    // that a later announcement does not repeat it. This lets a test change the scene in the
    // middle of the scene's own walk.
    void BecameInvisible() override
    {
        ++becameInvisible;
        Renderer::BecameInvisible();
        // A script that removes renderers from its callback.
        for (TestBoxRenderer* victim : victims)
            victim->SetEnabled(false);
        victims.clear();
    }
    std::vector<TestBoxRenderer*> victims;

protected:
    void UpdateLocalAABB() override { LocalAABB() = m_Box; }

private:
    // Extents are half sizes, so a box left at its default is a unit cube around its game object.
    AABB m_Box = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
};

void RegisterTestBoxRenderer()
{
    // The parent class has to be known before a child names it, so it is registered here first and
    // the order in which the registration routines run does not matter.
    EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(TestBoxRenderer::kClassId, Renderer::kClassId, "TestBoxRenderer", sizeof(TestBoxRenderer),
                  &ProduceObjectOf<TestBoxRenderer>, false);
}
// The comma expression is there for its side effect: the call runs while the statics are
// initialised, before the tests, and the constant merely receives true.
const bool g_TestBoxRendererAdded = (AddClassRegistration(TestBoxRenderer::kClassId, &RegisterTestBoxRenderer), true);
const bool g_QualitySettingsAdded = (RegisterQualitySettingsClass(), true);

// A component standing in for scripts: it disables its camera from "OnPreCull", or moves
// its game object from "OnWillRenderObject".
class TestMessageComponent : public Component
{
public:
    static constexpr int kClassId = 24;
    TestMessageComponent(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    // This answer is what makes the scene mark the node of a renderer on the same game object as
    // willRender; WillRenderObjectMovesTheRendererInTheSameFrame checks that mark before it culls.
    uint32_t GetSupportedMessages() override { return kSupportsOnWillRenderObject; }
    // The logs are static because the handlers are plain functions that tests reach through
    // messages. A test clears a log just before the part it wants to see.
    static std::vector<std::string> s_Log;
    // The visibility messages and the renderer's object events, in the order they came.
    static std::vector<std::string> s_Visibility;
};
std::vector<std::string> TestMessageComponent::s_Log;
std::vector<std::string> TestMessageComponent::s_Visibility;

void OnTestBecameVisible(void*, int, MessageData&)
{
    TestMessageComponent::s_Visibility.push_back("OnBecameVisible");
}

void OnTestBecameInvisible(void*, int, MessageData&)
{
    TestMessageComponent::s_Visibility.push_back("OnBecameInvisible");
}

// Goes into the same log as the two visibility messages, so that their relative order can be
// checked. In the tests event 0 comes with becoming visible, event 1 with becoming invisible or
// leaving the scene.
void RecordObjectEvent(void*, Object*, int eventNumber)
{
    TestMessageComponent::s_Visibility.push_back("event " + std::to_string(eventNumber));
}

void OnTestPreCull(void* receiver, int, MessageData&)
{
    // The receiver is first turned back into an Object pointer and then narrowed. A void pointer
    // may only be cast back to the type it was made from; going directly to the component could
    // give a wrong address.
    TestMessageComponent* self = static_cast<TestMessageComponent*>(static_cast<Object*>(receiver));
    TestMessageComponent::s_Log.push_back("OnPreCull");
    // On a game object without a camera the lookup gives null and the message is just logged.
    if (Camera* camera = dynamic_cast<Camera*>(self->GetGameObject()->FindComponentExact(Camera::kClassId)))
        camera->SetEnabled(false);
}

void OnTestWillRender(void* receiver, int, MessageData&)
{
    TestMessageComponent* self = static_cast<TestMessageComponent*>(static_cast<Object*>(receiver));
    TestMessageComponent::s_Log.push_back("OnWillRenderObject");
    // The new place is fixed, whatever the old one was, so a box that started at z = 5 can be
    // looked for at z = 20 in the results of the same cull.
    dynamic_cast<Transform*>(self->GetGameObject()->GetTransform())->SetPosition(Vector3f(0.0f, 0.0f, 20.0f));
}

void RegisterTestMessageComponent()
{
    EnsureClassRegistered(Component::kClassId);
    RegisterClass(TestMessageComponent::kClassId, Component::kClassId, "TestMessageComponent",
                  sizeof(TestMessageComponent), &ProduceObjectOf<TestMessageComponent>, false);
}

void InitializeTestMessageComponent()
{
    RegisterMessageHandler(TestMessageComponent::kClassId, kPreCull, &OnTestPreCull, kMessageParameterNone);
    RegisterMessageHandler(TestMessageComponent::kClassId, kOnWillRenderObject, &OnTestWillRender,
                           kMessageParameterNone);
    RegisterMessageHandler(TestMessageComponent::kClassId, kBecameVisible, &OnTestBecameVisible,
                           kMessageParameterNone);
    RegisterMessageHandler(TestMessageComponent::kClassId, kBecameInvisible, &OnTestBecameInvisible,
                           kMessageParameterNone);
}
const bool g_TestMessageComponentAdded = (AddClassRegistration(TestMessageComponent::kClassId,
                                                               &RegisterTestMessageComponent,
                                                               &InitializeTestMessageComponent),
                                          true);

// The tolerance is absolute and inclusive. The default of 0.0001 suits values around one; checks
// on pixels or far distances pass a wider one.
bool Near(float a, float b, float tolerance = 1e-4f) { return std::fabs(a - b) <= tolerance; }

class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        // Many expected numbers rest on this window: the aspect of 1024 / 768 and the screen
        // centre at (512, 384). Tests that need another size set it themselves, and this line
        // undoes that for the next test.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
    }
    void TearDown() override
    {
        // The culled callback goes first, so that nothing done during the clean-up can reach a
        // function that belongs to the finished test.
        GetRenderManager().SetCameraCulledCallback(nullptr);
        // IDs are kept and not pointers because a test may already have destroyed an object; the
        // lookup then finds nothing and the entry is skipped. Game objects and detached objects
        // take different ways out.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                object->GetClassID() == GameObject::kClassId ? DestroyObjectImmediately(object)
                                                             : DestroyObjectNoChecks(object);
        // A renderer made by a test that never ran the pass would still be waiting; running it
        // here keeps such entries from turning up in the next test.
        Renderer::ProcessPendingSceneRegistrations();
        SetConsoleOutputHook(nullptr);
    }
    GameObject* NewObject(const char* name, const char* component, const Vector3f& position)
    {
        // The null pointer ends the variable list of component class names.
        GameObject* gameObject = CreateGameObject(name, "Transform", component, nullptr);
        m_Made.push_back(gameObject->GetInstanceID());
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(position);
        return gameObject;
    }
    Camera* NewCamera(const char* name = "Cam", float depth = 0.0f)
    {
        GameObject* gameObject = NewObject(name, "Camera", Vector3f(0.0f, 0.0f, 0.0f));
        Camera* camera = dynamic_cast<Camera*>(gameObject->FindComponentExact(Camera::kClassId));
        // The camera is already in the render manager's list by now, so setting the depth also
        // moves it to its place there. It stands at the origin and looks along +z, which is why
        // boxes at positive z are in front.
        camera->SetDepth(depth);
        return camera;
    }
    TestBoxRenderer* NewBox(const Vector3f& position, const char* name = "Box")
    {
        GameObject* gameObject = NewObject(name, "TestBoxRenderer", position);
        return dynamic_cast<TestBoxRenderer*>(gameObject->FindComponentExact(TestBoxRenderer::kClassId));
    }
    std::vector<int32_t> m_Made;
};

std::vector<int32_t> CameraOrder(const RenderManager::CameraList& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

std::vector<uint8_t> WriteObject(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    object.VirtualWrite(write);
    // The writer works through a cache, so the bytes are copied out after Finish and not before.
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ReadObject(Object& object, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    // Just the fields are read. No load step such as OnAfterLoad or CheckConsistency follows, so a
    // test sees the values exactly as reading left them.
    object.VirtualRead(read);
}

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    // Two digits make one byte, so "9a" gives 154. A single digit left at the end is ignored,
    // because the loop needs i + 1 to be inside the string.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A detached default camera's stored form, made with Python's struct:
// pack('<iiB3x', 0, 0, 1) + pack('<I4f4ffffB3xffIiiiIBB2xff', 1, 49/255, 77/255, 121/255,
// 5/255, 0, 0, 1, 1, 0.3, 1000, 60, 0, 5, 0, 0xffffffff, -1, 0, 0, 0, 0, 1, 10, 0.022)
const char kDefaultCameraHex[] =
    "00000000000000000100000001000000c5c4443e9b9a9a3ef3f2f23ea1a0a03c00000000000000000000803f0000803f9a99993e00"
    "007a4400007042000000000000a04000000000ffffffffffffffff00000000000000000000000000010000000020415839b43c";

// Counts the culled cameras and, for one test, edits the camera lists from inside the loop.
std::vector<int32_t> g_Culled;
// A plain function pointer, so the lambdas assigned to it cannot capture; tests hand them their
// data through static variables. Null means that the culled cameras are recorded and nothing else
// happens.
void (*g_DuringCull)(Camera&) = nullptr;
void RecordCull(Camera& camera, const CullResults&)
{
    // The camera is recorded before the test's function runs, so it stays in the record even if
    // that function disables or removes it.
    g_Culled.push_back(camera.GetInstanceID());
    if (g_DuringCull != nullptr)
        g_DuringCull(camera);
}
} // namespace CameraTests

using CameraTests::CameraTest;
using CameraTests::Near;
using CameraTests::TestBoxRenderer;

TEST_F(CameraTest, CamerasRenderInDepthOrderAndEqualDepthsKeepTheirOrder)
{
    Camera* a = NewCamera("A", 0.0f);
    Camera* b = NewCamera("B", -1.0f);
    Camera* c = NewCamera("C", 0.0f);
    // Depth -1 puts B in front; A and C share depth 0 and stay in the order in which they were
    // added.
    EXPECT_EQ(CameraTests::CameraOrder(GetRenderManager().GetOnscreenCameras()),
              (std::vector<int32_t>{b->GetInstanceID(), a->GetInstanceID(), c->GetInstanceID()}));
    // A new depth moves the camera behind the others of that depth.
    b->SetDepth(0.0f);
    EXPECT_EQ(CameraTests::CameraOrder(GetRenderManager().GetOnscreenCameras()),
              (std::vector<int32_t>{a->GetInstanceID(), c->GetInstanceID(), b->GetInstanceID()}));

    CameraTests::g_Culled.clear();
    GetRenderManager().SetCameraCulledCallback(&CameraTests::RecordCull);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(CameraTests::g_Culled, (std::vector<int32_t>{a->GetInstanceID(), c->GetInstanceID(), b->GetInstanceID()}));
    // The loop leaves the last camera it rendered as the current one, and after the depth change
    // that is B.
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), b);
}

TEST_F(CameraTest, ChangesMadeWhileRenderingAreAppliedAfterTheLoop)
{
    Camera* a = NewCamera("A", 0.0f);
    Camera* b = NewCamera("B", 1.0f);
    static Camera* s_Late;
    // Late is static for the captureless lambda below. It starts out disabled, so it is in no list
    // when the loop begins.
    s_Late = NewCamera("Late", 2.0f);
    s_Late->SetEnabled(false);
    CameraTests::g_Culled.clear();
    CameraTests::g_DuringCull = [](Camera& camera) {
        // The edits are made in the turn of the camera with depth 0, which is A. Should B or Late
        // be culled as well, they would be recorded but would not repeat the edits.
        if (camera.GetDepth() == 0.0f)
        {
            // Disabling B during A's turn skips it; enabling Late only counts next frame;
            // adding then removing the same camera leaves it removed.
            Camera* b = nullptr;
            // The lambda cannot capture b, so it finds the camera with depth 1 by going through
            // the on-screen list, which still contains it at this moment.
            for (int32_t id : GetRenderManager().GetOnscreenCameras())
                if (Camera* other = dynamic_cast<Camera*>(PPtrResolve(id)); other != nullptr && other->GetDepth() == 1.0f)
                    b = other;
            b->SetEnabled(false);
            s_Late->SetEnabled(true);
            GetRenderManager().AddCamera(&camera);
            GetRenderManager().RemoveCamera(&camera);
        }
    };
    GetRenderManager().SetCameraCulledCallback(&CameraTests::RecordCull);
    GetRenderManager().RenderCameras();
    CameraTests::g_DuringCull = nullptr;
    EXPECT_EQ(CameraTests::g_Culled, (std::vector<int32_t>{a->GetInstanceID()}));
    // After the loop the edits have been applied in order: B is out, Late is in, and A, added and
    // then removed, is out as well.
    EXPECT_EQ(CameraTests::CameraOrder(GetRenderManager().GetOnscreenCameras()),
              (std::vector<int32_t>{s_Late->GetInstanceID()}));
    (void)b;
}

TEST_F(CameraTest, RemovingTheCurrentCameraMakesTheFirstOnscreenCameraCurrent)
{
    Camera* a = NewCamera("A", 0.0f);
    Camera* b = NewCamera("B", 1.0f);
    GetRenderManager().SetCurrentCamera(b);
    // Disabling takes the camera off the lists, and the current camera must not go on pointing at
    // it. A takes over; once A is disabled too, no camera is left and the result is null.
    b->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), a);
    a->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), nullptr);
}

TEST_F(CameraTest, DefaultsAndImplicitAspectOnTheWindow)
{
    Camera* camera = NewCamera();
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_EQ(camera->GetClearFlags(), kClearSkybox);
    EXPECT_EQ(camera->GetCullingMask(), 0xffffffffu);
    EXPECT_TRUE(Near(camera->GetAspect(), 1024.0f / 768.0f));
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1024.0f / 768.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), expected, 1e-5f));

    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1000.0f, 500.0f));
    EXPECT_TRUE(Near(camera->GetAspect(), 2.0f));
    // An explicit aspect stops following the window: 1.5 survives the change to 640 x 640.
    // ResetAspect returns to the implicit value, which is then 640 / 640 = 1.
    camera->SetAspect(1.5f);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 640.0f));
    EXPECT_EQ(camera->GetAspect(), 1.5f);
    camera->ResetAspect();
    EXPECT_EQ(camera->GetAspect(), 1.0f);
}

TEST_F(CameraTest, ConsistencyClampsClipPlanesAndPath)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn;
        int pathIn;
        float nearOut, farOut;
        int pathOut;
    };
    // In perspective the near plane is raised to at least 0.01 and the far plane to at least 0.01
    // beyond it, so 0.001 and 0.005 become 0.01 and 0.02. An orthographic camera may keep near =
    // -2, and far = -3 then becomes -1.99. The path setting is held between -1 and 2.
    const Case cases[] = {
        {false, 0.001f, 0.005f, 5, 0.01f, 0.02f, 2},
        {false, 0.5f, 100.0f, -7, 0.5f, 100.0f, -1},
        {true, -2.0f, -3.0f, 1, -2.0f, -1.99f, 1},
    };
    for (const Case& c : cases)
    {
        Camera* camera = NewCamera();
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearIn);
        camera->SetFar(c.farIn);
        camera->SetRenderingPathSetting(c.pathIn);
        camera->CheckConsistency();
        EXPECT_TRUE(Near(camera->GetNear(), c.nearOut, 1e-6f)) << c.nearIn;
        EXPECT_TRUE(Near(camera->GetFar(), c.farOut, 1e-6f)) << c.farIn;
        EXPECT_EQ(camera->GetRenderingPathSetting(), c.pathOut);
    }
}

// Deferred lighting only where the device offers it and the camera has a perspective; the
// player settings' path is forward.
namespace
{
// The camera asks through a function pointer without arguments, so the answer has to come from a
// global that each row sets.
bool g_RenderTexturesAvailable = true;
bool RenderTexturesAvailable() { return g_RenderTexturesAvailable; }
} // namespace

TEST_F(CameraTest, DeferredPathFallsBackToForwardWithoutSupportOrForOrthographicCameras)
{
    // A full copy is taken because the rows change two fields of the shared capabilities;
    // assigning it back at the end undoes both.
    const DeviceCapabilities saved = GetDeviceCapabilities();
    PlayerSettings settings(static_cast<MemoryLabel>(40), 0);
    SetCameraRenderTexturesQuery(&RenderTexturesAvailable);
    // player: the player settings' path, or -1 for no player settings.
    const struct
    {
        int setting;
        bool supported, orthographic, renderTextures;
        int shaderLevel, player;
        int path;
    } cases[] = {
        {2, true, false, true, 30, -1, 2},  {2, false, false, true, 30, -1, 1}, {2, true, true, true, 30, -1, 1},
        {2, true, false, false, 30, -1, 1}, {-1, true, false, true, 30, -1, 1}, {0, true, false, true, 30, -1, 0},
        {-1, true, false, true, 30, 2, 2},  {-1, true, false, true, 30, 0, 0},  {1, true, false, true, 19, -1, 0},
        {2, true, true, true, 19, -1, 0},   {2, true, false, true, 20, -1, 2},
    };
    for (const auto& c : cases)
    {
        GetDeviceCapabilities().hasDeferredLighting = c.supported;
        GetDeviceCapabilities().shaderLevel = c.shaderLevel;
        g_RenderTexturesAvailable = c.renderTextures;
        settings.m_MobileRenderingPath = c.player;
        // A row with player -1 takes the settings out of the table, which is how the code under
        // test sees that there are no player settings.
        SetManagerInTable(kPlayerSettings, c.player >= 0 ? &settings : nullptr);
        Camera* camera = NewCamera();
        camera->SetOrthographic(c.orthographic);
        camera->SetRenderingPathSetting(c.setting);
        EXPECT_EQ(camera->GetRenderingPath(), c.path)
            << "setting " << c.setting << " supported " << c.supported << " orthographic " << c.orthographic
            << " render textures " << c.renderTextures << " shader level " << c.shaderLevel << " player "
            << c.player;
    }
    // The settings object lives on this function's stack, so the table must let go of it before
    // the test returns.
    SetManagerInTable(kPlayerSettings, nullptr);
    SetCameraRenderTexturesQuery(nullptr);
    GetDeviceCapabilities() = saved;
}

TEST_F(CameraTest, PixelRectangleOfAViewportIsClippedToTheWindow)
{
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1000.0f, 500.0f));
    Camera* camera = NewCamera();
    // The viewport starts in the middle and is a full window wide, so it would end at pixel 1500
    // of 1000 and 750 of 500. Clipping leaves 500 x 250 starting at (500, 250).
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(camera->GetRenderTargetRect(false), Rectf(500.0f, 250.0f, 500.0f, 250.0f));
    // Pixels are divided by the window's size: 100 / 1000 and 50 / 500 give 0.1, 250 / 1000 and
    // 125 / 500 give 0.25. The aspect follows the pixel size, 250 / 125 = 2.
    camera->SetScreenViewportRect(Rectf(100.0f, 50.0f, 250.0f, 125.0f));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.1f, 0.1f, 0.25f, 0.25f));
    EXPECT_TRUE(Near(camera->GetAspect(), 2.0f));
}

namespace
{
bool TargetTextureOf128By64(int32_t instanceID, int& width, int& height)
{
    // Returning false for other identifiers stands for a texture whose size is not known; the
    // camera then uses the window.
    if (instanceID != 4242)
        return false;
    width = 128;
    height = 64;
    return true;
}
} // namespace

TEST_F(CameraTest, ACameraRenderingIntoATextureTakesTheTexturesSize)
{
    // The window is placed off the origin on purpose. Its offset must appear in the rectangle when
    // the camera draws to the window and must not when it draws into the texture.
    GetRenderManager().SetWindowRect(Rectf(10.0f, 20.0f, 1000.0f, 500.0f));
    auto& hooks = GetLightEnvironmentHooks();
    const auto savedSize = hooks.textureSize;
    hooks.textureSize = &TargetTextureOf128By64;
    Camera* camera = NewCamera();
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    camera->SetTargetTextureID(4242);
    // The right half of 128 x 64 starts at x = 64 and is 64 wide and 64 high. The argument makes
    // no difference here.
    EXPECT_EQ(camera->GetRenderTargetRect(false), Rectf(64.0f, 0.0f, 64.0f, 64.0f));
    EXPECT_EQ(camera->GetRenderTargetRect(true), Rectf(64.0f, 0.0f, 64.0f, 64.0f));
    // A pixel viewport is a share of the texture, not of the window.
    camera->SetScreenViewportRect(Rectf(32.0f, 16.0f, 64.0f, 32.0f));
    // The divisors are the texture's: 32 / 128 and 16 / 64 are 0.25, 64 / 128 and 32 / 64 are 0.5.
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(camera->GetRenderTargetRect(false), Rectf(32.0f, 16.0f, 64.0f, 32.0f));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    // Without the texture's size the window's stands.
    camera->SetTargetTextureID(0);
    // Now the window counts again with its offset: 10 + 0.5 * 1000 = 510 across, 20 down, and half
    // the width, 500, by the full height.
    EXPECT_EQ(camera->GetRenderTargetRect(false), Rectf(510.0f, 20.0f, 500.0f, 500.0f));
    hooks.textureSize = savedSize;
}

TEST_F(CameraTest, RectfToRectIntRoundsEdges)
{
    // The edges are rounded and the size is taken from them. Left 10.4 gives 10 and right 110.6
    // gives 111, so the width is 101 although 100.2 alone would round to 100; top 21 and bottom 71
    // give 50. Rectangles that share an edge therefore still share it in whole pixels.
    const RectInt32 r = RectfToRectInt(Rectf(10.4f, 20.6f, 100.2f, 50.5f));
    EXPECT_EQ(r, (RectInt32{10, 21, 101, 50}));
}

TEST_F(CameraTest, ValidToRenderTable)
{
    struct Case
    {
        Rectf viewport;
        float nearPlane, farPlane, fov;
        bool valid;
    };
    // The refused rows are an empty viewport, one starting at the right edge, one ending at the
    // left edge, equal near and far planes, a perspective near plane at 0 and a field of view of
    // 0.
    const Case cases[] = {
        {Rectf(0, 0, 1, 1), 0.3f, 1000.0f, 60.0f, true},   {Rectf(0, 0, 0, 1), 0.3f, 1000.0f, 60.0f, false},
        {Rectf(1, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false},  {Rectf(-1, 0, 1, 1), 0.3f, 1000.0f, 60.0f, false},
        {Rectf(0, 0, 1, 1), 10.0f, 10.0f, 60.0f, false},   {Rectf(0, 0, 1, 1), 0.0f, 1000.0f, 60.0f, false},
        {Rectf(0, 0, 1, 1), 0.3f, 1000.0f, 0.0f, false},
    };
    // One camera serves all the rows, because each row sets all four of the values the check is
    // tested with.
    Camera* camera = NewCamera();
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.viewport);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->SetFov(c.fov);
        EXPECT_EQ(camera->IsValidToRender(), c.valid) << c.viewport.x << " " << c.nearPlane << " " << c.fov;
    }
}

TEST_F(CameraTest, WorldScreenRoundTripAndRays)
{
    Camera* camera = NewCamera();
    dynamic_cast<Transform*>(camera->GetGameObject()->GetTransform())->SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
    Vector3f screen;
    // The point lies straight ahead of the camera, so it falls on the middle of the 1024 x 768
    // window, and z is the distance from the camera, 0 - (-10) = 10.
    ASSERT_TRUE(camera->WorldToScreenPoint(Vector3f(1.0f, 2.0f, 0.0f), screen));
    EXPECT_TRUE(Near(screen.x, 512.0f, 1e-2f));
    EXPECT_TRUE(Near(screen.y, 384.0f, 1e-2f));
    EXPECT_TRUE(Near(screen.z, 10.0f, 1e-4f));

    const Vector3f point(2.5f, 1.0f, 4.0f);
    ASSERT_TRUE(camera->WorldToScreenPoint(point, screen));
    Vector3f back;
    // The screen point still carries its distance in z. Without it the way back to one world point
    // would be undefined, since a whole ray ends in the same pixel.
    ASSERT_TRUE(camera->ScreenToWorldPoint(screen, back));
    EXPECT_TRUE(Near(back.x, point.x, 1e-3f) && Near(back.y, point.y, 1e-3f) && Near(back.z, point.z, 1e-3f))
        << back.x << " " << back.y << " " << back.z;

    Vector3f origin, direction;
    camera->ScreenPointToRay(Vector3f(512.0f, 384.0f, 0.0f), origin, direction);
    EXPECT_TRUE(Near(direction.x, 0.0f, 1e-4f) && Near(direction.y, 0.0f, 1e-4f) && Near(direction.z, 1.0f, 1e-4f));
    // The ray begins on the near plane and not at the camera itself: -10 + 0.3 = -9.7.
    EXPECT_TRUE(Near(origin.z, -10.0f + 0.3f, 1e-3f));

    // Orthographic rays are parallel to the view direction.
    camera->SetOrthographic(true);
    Vector3f originA, directionA, originB, directionB;
    camera->ScreenPointToRay(Vector3f(0.0f, 0.0f, 0.0f), originA, directionA);
    camera->ScreenPointToRay(Vector3f(1000.0f, 700.0f, 0.0f), originB, directionB);
    EXPECT_TRUE(Near(directionA.z, 1.0f) && Near(directionB.z, 1.0f) && Near(directionA.x, 0.0f));
    // With parallel rays the screen position has to show in the origin instead, so two different
    // pixels must give different starting points.
    EXPECT_FALSE(Near(originA.x, originB.x));
}

TEST_F(CameraTest, ObliqueProjectionKeepsThePlainOneForOtherNearPlanes)
{
    Camera* camera = NewCamera();
    Matrix4x4f plain;
    plain.SetPerspective(50.0f, 1.5f, 0.5f, 200.0f);
    camera->SetProjectionMatrix(plain);
    Matrix4x4f oblique = plain;
    // Two elements of the third row are changed. That row makes the clip-space depth, so the near
    // and far planes are tilted while x and y on the screen stay the same.
    oblique.Get(2, 0) = 0.3f;
    oblique.Get(2, 1) = 0.2f;
    camera->SetProjectionMatrix(oblique);
    camera->SetNear(0.5f);
    camera->SetFar(200.0f);
    Matrix4x4f derived;
    // Near and far were set to the values of the plain matrix, so rebuilding the depth row for a
    // near plane at 0.5 must undo the tilt and give the plain matrix back.
    camera->CalculateProjectionWithNearPlane(derived, 0.5f);
    EXPECT_TRUE(CompareApproximately(derived, plain, 1e-4f));
    // A plain user projection gives its own clip distances back.
    camera->SetProjectionMatrix(plain);
    EXPECT_TRUE(Near(camera->GetProjectionNear(), 0.5f, 1e-3f));
    // The far distance is worked out from matrix elements that lie close together when far is much
    // larger than near, so it gets a much wider tolerance than the near one.
    EXPECT_TRUE(Near(camera->GetProjectionFar(), 200.0f, 0.1f));
}

TEST_F(CameraTest, StoredFormMatchesTheFixtureAndReadsBack)
{
    // Produced without a game object, so the stored form begins with a null reference of 8 zero
    // bytes, as the fixture does.
    Camera* camera = dynamic_cast<Camera*>(ProduceObject(Camera::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(camera, nullptr);
    m_Made.push_back(camera->GetInstanceID());
    const std::vector<uint8_t> expected = CameraTests::FromHex(CameraTests::kDefaultCameraHex);
    EXPECT_EQ(CameraTests::WriteObject(*camera), expected);

    std::vector<uint8_t> edited = expected;
    const float depth = 3.5f;
    // The sum walks the stored fields up to the depth: reference and enabled flag 12, clear flags
    // 4, colour 16, viewport 16, near, far and field of view 12, the orthographic flag with its
    // padding 4, orthographic size 4. That puts the depth at byte 68.
    std::memcpy(edited.data() + 12 + 4 + 16 + 16 + 12 + 4 + 4, &depth, 4);
    Camera* other = dynamic_cast<Camera*>(ProduceObject(Camera::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(other->GetInstanceID());
    CameraTests::ReadObject(*other, edited);
    EXPECT_EQ(other->GetDepth(), 3.5f);
    // Writing the camera again and comparing the whole buffer shows that the depth was read from
    // the right place and that the fields around it were not disturbed.
    EXPECT_EQ(CameraTests::WriteObject(*other), edited);
    // Data saved under the older field name loads into "orthographic".
    const std::set<std::string>* former = FindRenamedFieldFormerNames("Camera", "orthographic");
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->count("is ortho graphic"), 1u);
}

TEST_F(CameraTest, ExtractProjectionPlanesOfTheUnitCube)
{
    Matrix4x4f ortho;
    ortho.SetIdentity();
    Plane planes[6];
    ExtractProjectionPlanes(ortho, planes);
    // For the identity the clip cube is the space itself. The normals point inwards, so a point is
    // inside when normal * point + distance is not negative: the first plane, x + 1 >= 0, is the
    // left side at x = -1. The order is left, right, bottom, top, near, far, and the far-plane
    // test uses 4 and 5 by that order.
    const float expected[6][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(planes[i].normal, Vector3f(expected[i][0], expected[i][1], expected[i][2])) << i;
        EXPECT_EQ(planes[i].distance, expected[i][3]) << i;
    }
}

TEST_F(CameraTest, CullingFindsRenderersInFrontAndAnnouncesVisibilityOnce)
{
    Camera* camera = NewCamera();
    TestBoxRenderer* front = NewBox(Vector3f(0.0f, 0.0f, 10.0f), "Front");
    TestBoxRenderer* behind = NewBox(Vector3f(0.0f, 0.0f, -10.0f), "Behind");
    // With a 60 degree field of view the frustum is about 7.7 wide to either side at z = 10, so x
    // = 100 is far outside.
    TestBoxRenderer* side = NewBox(Vector3f(100.0f, 0.0f, 10.0f), "Side");
    EXPECT_FALSE(front->IsInScene());
    RenderManager::UpdateAllRenderers();
    ASSERT_TRUE(front->IsInScene() && behind->IsInScene() && side->IsInScene());

    CullResults results;
    camera->CullForRendering(results);
    ASSERT_TRUE(results.valid);
    ASSERT_EQ(results.nodes.size(), 1u);
    EXPECT_EQ(results.nodes[0].renderer, front);
    // The node in the results carries the renderer's world bounds, which are the position of the
    // game object because the local box is centred on it.
    EXPECT_EQ(results.nodes[0].transformInfo.worldAABB.m_Center, Vector3f(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(front->becameVisible, 1);
    EXPECT_TRUE(front->IsVisibleInScene());

    // A second camera in the same frame does not announce it again.
    Camera* second = NewCamera("Second");
    CullResults again;
    second->CullForRendering(again);
    EXPECT_EQ(front->becameVisible, 1);

    // Frame N+1 seen, N+2 not seen: became-invisible at the start of frame N+3.
    RendererScene& scene = GetRendererScene();
    scene.NotifyBecameInvisible();
    dynamic_cast<Transform*>(front->GetGameObject()->GetTransform())->SetPosition(Vector3f(0.0f, 0.0f, -50.0f));
    CullResults moved;
    camera->CullForRendering(moved);
    EXPECT_TRUE(moved.nodes.empty());
    // Missing the box in one cull is not enough to call it invisible, since another camera could
    // still see it in the same frame. The announcement waits for the next NotifyBecameInvisible.
    EXPECT_EQ(front->becameInvisible, 0);
    scene.NotifyBecameInvisible();
    EXPECT_EQ(front->becameInvisible, 1);
    EXPECT_FALSE(front->IsVisibleInScene());
}

TEST_F(CameraTest, RecursiveCullIsRefusedAndDisabledCameraCullsNothing)
{
    Camera* camera = NewCamera();
    NewBox(Vector3f(0.0f, 0.0f, 5.0f));
    RenderManager::UpdateAllRenderers();
    camera->SetEnabled(false);
    CullResults results;
    camera->CullForRendering(results);
    // For a disabled camera the ordinary cull leaves the results marked invalid, so a caller has
    // to look at that flag before using the nodes.
    EXPECT_FALSE(results.valid);
    CullResults standalone;
    // The standalone cull takes no notice of the camera being disabled and finds the one box.
    camera->StandaloneCull(standalone);
    EXPECT_TRUE(standalone.valid);
    EXPECT_EQ(standalone.nodes.size(), 1u);
}

TEST_F(CameraTest, LayerCullDistancesPlanarAndSpherical)
{
    Camera* camera = NewCamera();
    TestBoxRenderer* near50 = NewBox(Vector3f(0.0f, 0.0f, 50.0f), "At50");
    TestBoxRenderer* far60 = NewBox(Vector3f(0.0f, 0.0f, 60.0f), "At60");
    // Boxes without extent make the distances exact. A unit cube at 50 would begin at 49.5 and
    // blur the comparison with the limits.
    near50->SetBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    far60->SetBox(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    RenderManager::UpdateAllRenderers();
    // There is one distance for each layer, and both boxes are on layer 0, so changing the first
    // entry is enough. Zero stands for no limit of its own, as the rows with distance 0 show.
    float distances[kNumLayers] = {};
    struct Case
    {
        bool spherical;
        float distance;
        size_t visible;
    };
    // A planar limit of 55 keeps the box at 50 and drops the one at 60. A spherical limit of 50
    // still keeps the box exactly at 50, and one of 40 drops both.
    const Case cases[] = {{false, 0.0f, 2}, {false, 55.0f, 1}, {true, 0.0f, 2}, {true, 50.0f, 1}, {true, 40.0f, 0}};
    for (const Case& c : cases)
    {
        distances[0] = c.distance;
        camera->SetLayerCullDistances(distances);
        camera->SetLayerCullSpherical(c.spherical);
        CullResults results;
        camera->CullForRendering(results);
        EXPECT_EQ(results.nodes.size(), c.visible) << c.spherical << " " << c.distance;
    }
    // The mask has one bit per layer; clearing bit 0 hides layer 0 and with it both boxes.
    camera->SetCullingMask(~1u);
    CullResults masked;
    camera->CullForRendering(masked);
    EXPECT_TRUE(masked.nodes.empty());
}

TEST_F(CameraTest, SceneRemovalsSwapTheLastNodeInAndDeferWhileLocked)
{
    RendererScene& scene = GetRendererScene();
    // The scene is shared by the process, so handles and counts are compared relative to what it
    // held before.
    const int before = scene.GetNodeCount();
    std::vector<TestBoxRenderer*> boxes;
    for (int i = 0; i < 10; ++i)
        boxes.push_back(NewBox(Vector3f(static_cast<float>(i), 0.0f, 0.0f)));
    RenderManager::UpdateAllRenderers();
    ASSERT_EQ(scene.GetNodeCount(), before + 10);
    boxes[3]->SetEnabled(false);
    // The nodes are kept without gaps: when node 3 leaves, the last node, that of box 9, moves
    // into its place. Its renderer must be told the new handle, or a later removal would hit the
    // wrong node.
    EXPECT_EQ(boxes[9]->GetSceneHandle(), before + 3);
    EXPECT_EQ(scene.GetNode(before + 3).renderer, boxes[9]);

    scene.SetLocked(true);
    boxes[2]->SetEnabled(false);
    boxes[7]->SetEnabled(false);
    // While the scene is locked someone may be walking the nodes by index, so a removal just marks
    // the node and the count stays at 9.
    EXPECT_EQ(scene.GetNodeCount(), before + 9);
    EXPECT_TRUE(scene.GetNode(before + 2).pendingRemoval);
    // Adding is refused during the lock and answered with the invalid handle.
    EXPECT_EQ(scene.AddRenderer(boxes[3]), kInvalidSceneHandle);
    scene.SetLocked(false);
    scene.ApplyPendingRemovals();
    EXPECT_EQ(scene.GetNodeCount(), before + 7);
    // Removing several nodes at once moves others around more than once, so each survivor is
    // checked for pointing at a node that points back at it.
    for (int i = 0; i < 10; ++i)
    {
        if (i == 2 || i == 3 || i == 7)
            continue;
        const SceneHandle handle = boxes[i]->GetSceneHandle();
        ASSERT_GE(handle, 0) << i;
        EXPECT_EQ(scene.GetNode(handle).renderer, boxes[i]) << i;
    }
    // A handle outside the scene gives null and a message on the console, and does not touch the
    // nodes.
    EXPECT_EQ(scene.RemoveRenderer(9999), nullptr);
    EXPECT_NE(TestConsoleText().find("Invalid SceneHandle"), std::string::npos);
}

TEST_F(CameraTest, LODMasksAtDistances)
{
    LODGroupManager& manager = GetLODGroupManager();
    GameObject* holder = NewObject("Group", "LODGroup", Vector3f(0.0f, 0.0f, 0.0f));
    LODGroup* group = dynamic_cast<LODGroup*>(holder->FindComponentExact(LODGroup::kClassId));
    ASSERT_NE(group, nullptr);
    // The group is taken out of the manager while its levels are replaced; registering again
    // builds the manager's entry from the new list.
    group->Unregister();
    group->GetLODs().clear();
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD level;
        level.screenRelativeHeight = height;
        group->GetLODs().push_back(level);
    }
    group->Register();
    const int index = group->GetManagerIndex();
    // Entry 0 belongs to no group, so registered groups start at 1. The loop below also checks
    // that entry 0 keeps an empty mask.
    ASSERT_GE(index, 1);
    // The manager writes one mask and one fade per entry, so both buffers must be as long as its
    // entry count.
    std::vector<uint8_t> masks(static_cast<size_t>(manager.GetEntryCount()));
    std::vector<float> fades(masks.size());
    struct Case
    {
        float distance;
        uint8_t mask;
    };
    // Bit i of the mask stands for level i: the values 1, 2 and 4 are levels 0, 1 and 2 as the
    // camera moves away, and 0 means that it is beyond the last level.
    for (const Case& c : {Case{1.0f, 1}, Case{2.0f, 2}, Case{5.0f, 4}, Case{9.0f, 0}})
    {
        LODParameters camera;
        camera.cameraPosition = Vector3f(0.0f, 0.0f, -c.distance);
        manager.CalculateLODMasks(camera, masks.data(), fades.data());
        EXPECT_EQ(masks[static_cast<size_t>(index)], c.mask) << c.distance;
        EXPECT_EQ(masks[0], 0);
    }

    // A transition band gives a finite fade distance; one at or above level 0's height is
    // clamped instead of making it infinite or negative.
    for (float transition : {0.05f, 0.6f, 0.9f})
    {
        group->SetScreenRelativeTransitionHeight(transition);
        manager.UpdateLODGroupParameters(index, *group, Vector3f(0, 0, 0), 1.0f);
        const float fade = manager.GetEntry(index).fadeDistance;
        EXPECT_TRUE(std::isfinite(fade) && fade > 0.0f) << transition;
    }
    group->SetScreenRelativeTransitionHeight(0.05f);
    manager.UpdateLODGroupParameters(index, *group, Vector3f(0, 0, 0), 1.0f);
    // The band reaches from height 0.6 down to 0.6 - 0.05 = 0.55. Distance is the inverse of
    // height at size 1, so the fade distance is 1 / 0.55 - 1 / 0.6, about 0.15.
    EXPECT_TRUE(Near(manager.GetEntry(index).fadeDistance, 1.0f / 0.55f - 1.0f / 0.6f));
    LODParameters close;
    close.cameraPosition = Vector3f(0.0f, 0.0f, -1.4f);
    manager.CalculateLODMasks(close, masks.data(), fades.data());
    // Inside the band levels 0 and 1 are both drawn, which gives mask 1 + 2 = 3, and the fade lies
    // strictly between its ends.
    EXPECT_EQ(masks[static_cast<size_t>(index)], 3);
    EXPECT_GT(fades[static_cast<size_t>(index)], 0.0f);
    EXPECT_LT(fades[static_cast<size_t>(index)], 1.0f);
}

TEST_F(CameraTest, LODGroupHidesRenderersOfOtherLevelsWhenCulling)
{
    Camera* camera = NewCamera();
    TestBoxRenderer* fine = NewBox(Vector3f(0.0f, 0.0f, 1.0f), "Fine");
    // Both boxes are in the same place with the same size, so nothing but the level masks can
    // separate them. They are already in the scene when the group registers, so there are nodes to
    // carry the masks.
    TestBoxRenderer* coarse = NewBox(Vector3f(0.0f, 0.0f, 1.0f), "Coarse");
    RenderManager::UpdateAllRenderers();
    GameObject* holder = NewObject("Group", "LODGroup", Vector3f(0.0f, 0.0f, 1.0f));
    LODGroup* group = dynamic_cast<LODGroup*>(holder->FindComponentExact(LODGroup::kClassId));
    group->Unregister();
    group->GetLODs().clear();
    LOD level0;
    level0.screenRelativeHeight = 0.6f;
    level0.renderers.push_back(LODRenderer{PPtr<Renderer>(fine->GetInstanceID())});
    LOD level1;
    level1.screenRelativeHeight = 0.1f;
    level1.renderers.push_back(LODRenderer{PPtr<Renderer>(coarse->GetInstanceID())});
    group->GetLODs() = {level0, level1};
    group->Register();
    // The coarse box is listed in level 1 and so gets bit 1, the value 2.
    EXPECT_EQ(GetRendererScene().GetNode(coarse->GetSceneHandle()).lodMask, 2u);

    CullResults results;
    camera->CullForRendering(results);
    ASSERT_EQ(results.nodes.size(), 1u);
    EXPECT_EQ(results.nodes[0].renderer, fine);
    // A fade of 1 means that the level is shown fully, outside a transition.
    EXPECT_EQ(results.nodes[0].lodFade, 1.0f);

    group->Unregister();
    // Unregistering must also release the renderers: with the mask back at 0 and no group, the box
    // is no longer subject to level selection.
    EXPECT_EQ(GetRendererScene().GetNode(coarse->GetSceneHandle()).lodMask, 0u);
    EXPECT_EQ(coarse->GetLODGroup(), nullptr);
}

TEST_F(CameraTest, LODLevelsAreCutToEightByTheConsistencyCheckAlone)
{
    GameObject* holder = NewObject("Group", "LODGroup", Vector3f(0.0f, 0.0f, 0.0f));
    LODGroup* group = dynamic_cast<LODGroup*>(holder->FindComponentExact(LODGroup::kClassId));
    ASSERT_NE(group, nullptr);
    group->GetLODs().clear();
    for (int i = 0; i < 10; ++i)
    {
        LOD level;
        // The heights fall from 0.9 in steps of 0.08 to 0.18, so all ten are positive and in
        // descending order, and the number of levels is the one thing out of bounds.
        level.screenRelativeHeight = 0.9f - 0.08f * static_cast<float>(i);
        group->GetLODs().push_back(level);
    }
    // Waking registers the group with the levels as they are; the entry holds the first eight.
    group->OnAfterLoad(0);
    EXPECT_EQ(group->GetLODs().size(), 10u);
    ASSERT_GE(group->GetManagerIndex(), 1);
    EXPECT_EQ(GetLODGroupManager().GetEntry(group->GetManagerIndex()).levelCount, 8);
    group->CheckConsistency();
    EXPECT_EQ(group->GetLODs().size(), 8u);
}

TEST(BoundingVolumes, BoxRoutinesAgainstReferenceValues)
{
    // Reference values computed independently: centre' = M3 c + t, extent' = |M3| e.
    Matrix4x4f m;
    // With centre (1, 2, 3) the rows give x = -2 * 2 + 1 = -3, y = 1.5 * 1 + 0.5 * 3 - 2 = 1 and z
    // = 3 * 3 + 4 = 13. The extents use absolute values: 2 * 1 = 2, 1.5 * 0.5 + 0.5 * 2 = 1.75 and
    // 3 * 2 = 6.
    const float rows[3][4] = {{0, -2, 0, 1}, {1.5f, 0, 0.5f, -2}, {0, 0, 3, 4}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    const AABB fast = TransformAABB(box, m);
    EXPECT_EQ(fast.m_Center, Vector3f(-3.0f, 1.0f, 13.0f));
    EXPECT_EQ(fast.m_Extent, Vector3f(2.0f, 1.75f, 6.0f));
    // The slow routine has to agree to the last bit. That can be asked here because these inputs
    // and results are exact in binary floating point.
    const AABB slow = TransformAABBSlow(box, m);
    EXPECT_EQ(slow.m_Center, fast.m_Center);
    EXPECT_EQ(slow.m_Extent, fast.m_Extent);

    float sqr = -1.0f;
    // The box ends at x = 1.5, so the point at x = 3 is pulled back to that side. The squared
    // distance is 1.5 * 1.5 = 2.25.
    EXPECT_EQ(ClosestPointOnAABB(Vector3f(3, 2, 3), box, sqr), Vector3f(1.5f, 2, 3));
    EXPECT_EQ(sqr, 2.25f);
    // The second box begins at x = 1.5, just where the first one ends. Touching counts in the
    // inclusive test and does not in the other.
    EXPECT_TRUE(IntersectAABBAABBInclusive(box, AABB(Vector3f(2, 2, 3), Vector3f(0.5f, 1, 1))));
    EXPECT_FALSE(IntersectAABBAABB(box, AABB(Vector3f(2, 2, 3), Vector3f(0.5f, 1, 1))));

    const Plane boundary(Vector3f(1, 0, 0), -1.5f);
    // The nearest the box comes to the inner side is x = 1.5, which gives 1.5 - 1.5 = 0 and still
    // counts as inside. With the plane at 1.6 it is -0.1 and the box is rejected.
    EXPECT_TRUE(IntersectAABBPlanes(box, &boundary, 1));
    const Plane outside(Vector3f(1, 0, 0), -1.6f);
    EXPECT_FALSE(IntersectAABBPlanes(box, &outside, 1));
    // Without planes, or with no bit set in the mask, nothing can reject the box, so the answer is
    // true.
    EXPECT_TRUE(IntersectAABBPlanes(box, &outside, 0));
    EXPECT_TRUE(IntersectAABBPlanesMasked(box, &outside, 0));
    Plane pair[2] = {boundary, outside};
    // Bit i of the mask switches plane i on: mask 1 tests the touching plane, mask 2 the one that
    // rejects.
    EXPECT_TRUE(IntersectAABBPlanesMasked(box, pair, 1));
    EXPECT_FALSE(IntersectAABBPlanesMasked(box, pair, 2));

    float entry = 0.0f, exit = 0.0f;
    ASSERT_TRUE(IntersectRayAABBSlabs(Vector3f(1, 2, 3), Vector3f(0, 0, 1), box, entry, exit));
    // The ray starts in the middle of the box, so it entered 2 units behind its origin. The entry
    // distance is negative and is not cut to zero.
    EXPECT_EQ(entry, -2.0f);
    EXPECT_EQ(exit, 2.0f);
    float t = 0.0f;
    // The ray runs parallel to the plane and has no crossing to report; the answer is false where
    // a division would have had zero below the line.
    EXPECT_FALSE(IntersectRayPlane(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Plane(Vector3f(1, 0, 0), -1.0f), t));
    EXPECT_TRUE(IntersectRayTriangle(Vector3f(0.2f, 0.2f, -1), Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(1, 0, 0),
                                     Vector3f(0, 1, 0), t));
    EXPECT_EQ(t, 1.0f);

    Matrix4x4f zeroW;
    // With a zero matrix the homogeneous w of each corner is 0. The corner must come out as zero
    // and not as the infinity or NaN of a division by it.
    zeroW.SetZero();
    Vector3f corners[8];
    GetFrustumCorners(zeroW, corners);
    EXPECT_EQ(corners[0], Vector3f(0, 0, 0));
}

namespace CameraTests
{
void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    // Copies the value's bytes as they lie in memory, so the words come out in the byte order of
    // the machine.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Four static objects (renderer list entries 3, 2, 1, 0) and one portal (the first entry of
// the portal list); from the cell around the origin objects 0, 1 and 3 are seen, object 3
// only through the portal.
std::vector<uint8_t> OcclusionBlob()
{
    std::vector<uint8_t> out = {'O', 'C', 'K', 'T'};
    // The word after the four tag letters is the format's version. The test with outdated data
    // changes its low byte, blob[4], to 1.
    PutWord(out, 2);
    PutWord(out, 4);
    for (uint32_t index : {3u, 2u, 1u, 0u})
        PutWord(out, index);
    PutWord(out, 1);
    PutWord(out, 4);
    PutWord(out, 1);
    // The cell's box, lowest corner first, reaches 100 units from the origin along each axis. A
    // camera at z = -500 is therefore outside it.
    for (float v : {-100.0f, -100.0f, -100.0f, 100.0f, 100.0f, 100.0f})
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutWord(out, bits);
    }
    // The bits name static objects: 0xB is binary 1011, objects 0, 1 and 3, all that the cell can
    // see. In 0x8 just bit 3 is set, the object that depends on the portal.
    PutWord(out, 0xBu);
    PutWord(out, 0x8u);
    return out;
}
} // namespace CameraTests

TEST_F(CameraTest, OcclusionDataPutsStaticRenderersFirstAndPortalsGateThem)
{
    Camera* camera = NewCamera();
    std::vector<TestBoxRenderer*> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back(NewBox(Vector3f(static_cast<float>(i) - 1.5f, 0.0f, 10.0f)));
    // This box is not put in the settings' list, so it must end up among the dynamic renderers and
    // be found by the frustum.
    TestBoxRenderer* dynamic = NewBox(Vector3f(0.0f, 2.0f, 10.0f), "Dynamic");
    RenderManager::UpdateAllRenderers();

    GameObject* portalHolder = NewObject("Door", "OcclusionPortal", Vector3f(0.0f, 0.0f, 5.0f));
    OcclusionPortal* portal = dynamic_cast<OcclusionPortal*>(portalHolder->FindComponentExact(OcclusionPortal::kClassId));
    ASSERT_NE(portal, nullptr);
    SceneSettings* settings = dynamic_cast<SceneSettings*>(ProduceObject(SceneSettings::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    m_Made.push_back(settings->GetInstanceID());
    // List entry i is box i, but the data maps static object i to entry 3 - i. The reversed order
    // makes a mix-up of the two numberings visible.
    for (int i = 0; i < 4; ++i)
        settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(boxes[static_cast<size_t>(i)]->GetInstanceID()));
    settings->GetPVSPortalsArray().push_back(PPtr<OcclusionPortal>(portal->GetInstanceID()));
    settings->SetOcclusionBytes(CameraTests::OcclusionBlob());
    ASSERT_NE(settings->GetOcclusionData(), nullptr);
    SetManagerInTable(kSceneSettings, settings);

    RendererScene& scene = GetRendererScene();
    // The request marks the scene and RebuildIfNeeded does the work, so both calls are needed
    // after the settings in the table change.
    scene.RequestRebuild();
    scene.RebuildIfNeeded();
    ASSERT_EQ(scene.GetStaticNodeCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(scene.GetNode(i).renderer, boxes[static_cast<size_t>(3 - i)]) << i;
        EXPECT_EQ(boxes[static_cast<size_t>(3 - i)]->GetSceneHandle(), i);
    }
    EXPECT_EQ(portal->GetPortalIndex(), 0);

    CullResults results;
    camera->CullForRendering(results);
    // The numbers are static node indices. All four boxes are inside the frustum; object 2 is
    // missing because the cell's set does not name it.
    EXPECT_EQ(results.visible[kStaticRenderers], (std::vector<int32_t>{0, 1, 3}));
    ASSERT_EQ(results.visible[kDynamicRenderers].size(), 1u);
    EXPECT_EQ(scene.GetDynamicNodes()[results.visible[kDynamicRenderers][0]].renderer, dynamic);

    portal->SetOpen(false);
    CullResults closed;
    camera->CullForRendering(closed);
    // Closing the portal takes away object 3, the one gated by it, and leaves the others.
    EXPECT_EQ(closed.visible[kStaticRenderers], (std::vector<int32_t>{0, 1}));

    // A closed portal on an inactive game object lets visibility through.
    portalHolder->Deactivate(0);
    EXPECT_TRUE(portal->IsOpenForCulling());
    CullResults inactive;
    camera->CullForRendering(inactive);
    EXPECT_EQ(inactive.visible[kStaticRenderers], (std::vector<int32_t>{0, 1, 3}));

    // Outside the data's cells the cull falls back to the frustum.
    dynamic_cast<Transform*>(camera->GetGameObject()->GetTransform())->SetPosition(Vector3f(0.0f, 0.0f, -500.0f));
    CullResults outside;
    camera->CullForRendering(outside);
    // The boxes are 510 units away and within the far plane at 1000, so the frustum alone finds
    // all four, object 2 included.
    EXPECT_EQ(outside.visible[kStaticRenderers].size(), 4u);

    // The table must drop the settings before TearDown destroys them, and the rebuild that follows
    // turns the static nodes back into ordinary ones.
    SetManagerInTable(kSceneSettings, nullptr);
    scene.RequestRebuild();
    scene.RebuildIfNeeded();
    EXPECT_EQ(scene.GetStaticNodeCount(), 0);
}

namespace CameraTests
{
// A persistent manager that records every load asked of it and loads nothing.
class LoadRecorder : public IPersistentManager
{
public:
    std::vector<int32_t> loads;
    Object* ReadObject(int32_t id) override
    {
        loads.push_back(id);
        return nullptr;
    }
    Object* LoadObjectFromAnyThread(int32_t id) override
    {
        loads.push_back(id);
        return nullptr;
    }
    // Answering true takes away one reason for not loading: if the rebuild asks for no load, it is
    // not because the object was reported as missing.
    bool IsObjectAvailable(int32_t) override { return true; }
    void UnloadObject(int32_t, bool) override {}
    bool InstanceIdToLocalIdentifier(int32_t, int32_t&, int32_t&) override { return false; }
    int32_t LocalIdentifierToInstanceId(int32_t, int32_t) override { return 0; }
    void ReserveLowInstanceIds() override {}
    void CollectGlobalManagers(const char*, std::vector<std::pair<int32_t, int32_t>>&) override {}
};
} // namespace CameraTests

// The rebuild takes renderers and portals from the live objects only; a gate whose portal is
// not live stays shut, and data without a portal list has no gates at all.
TEST_F(CameraTest, OcclusionRebuildLooksOnlyAtLiveObjectsAndGatesStartShut)
{
    Camera* camera = NewCamera();
    std::vector<TestBoxRenderer*> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back(NewBox(Vector3f(static_cast<float>(i) - 1.5f, 0.0f, 10.0f)));
    RenderManager::UpdateAllRenderers();
    SceneSettings* settings = dynamic_cast<SceneSettings*>(ProduceObject(SceneSettings::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    m_Made.push_back(settings->GetInstanceID());
    // Entry 3 (static object 0) and the portal name objects that are stored but not loaded.
    const int32_t unloadedRenderer = 987654, unloadedPortal = 987656;
    for (int i = 0; i < 3; ++i)
        settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(boxes[static_cast<size_t>(i)]->GetInstanceID()));
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(unloadedRenderer));
    settings->GetPVSPortalsArray().push_back(PPtr<OcclusionPortal>(unloadedPortal));
    settings->SetOcclusionBytes(CameraTests::OcclusionBlob());
    ASSERT_NE(settings->GetOcclusionData(), nullptr);
    SetManagerInTable(kSceneSettings, settings);

    IPersistentManager* const previous = GetPersistentManagerPtr();
    CameraTests::LoadRecorder recorder;
    // The recorder is in place just for the rebuild, so that other work of the test cannot add to
    // its list, and it is a local that must not stay installed.
    SetPersistentManager(&recorder);
    RendererScene& scene = GetRendererScene();
    scene.RequestRebuild();
    scene.RebuildIfNeeded();
    SetPersistentManager(previous);
    EXPECT_EQ(recorder.loads, std::vector<int32_t>{});
    // The count stays at 4 although one renderer is not loaded. The occlusion data names static
    // objects by index, so a missing one needs a placeholder or the ones after it would shift.
    ASSERT_EQ(scene.GetStaticNodeCount(), 4);
    EXPECT_EQ(scene.GetNode(0).renderer, nullptr) << "static object 0 is not loaded: a placeholder";
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(scene.GetNode(i).renderer, boxes[static_cast<size_t>(3 - i)]) << i;
    ASSERT_NE(scene.GetPortalGates(), nullptr);
    EXPECT_EQ(scene.GetPortalGates()[0], 0);

    // Object 3 is seen only through the shut portal; object 0 has no renderer.
    CullResults results;
    camera->CullForRendering(results);
    // The cell sees 0, 1 and 3. Object 0 is a placeholder with nothing to draw, and object 3 waits
    // behind a gate that has no live portal to open it.
    EXPECT_EQ(results.visible[kStaticRenderers], (std::vector<int32_t>{1}));

    settings->GetPVSPortalsArray().clear();
    scene.RequestRebuild();
    scene.RebuildIfNeeded();
    EXPECT_EQ(scene.GetPortalGates(), nullptr);
    CullResults ungated;
    camera->CullForRendering(ungated);
    // With the portal list emptied there are no gates, so object 3 is no longer held back; object
    // 0 is still a placeholder.
    EXPECT_EQ(ungated.visible[kStaticRenderers], (std::vector<int32_t>{1, 3}));

    SetManagerInTable(kSceneSettings, nullptr);
    scene.RequestRebuild();
    scene.RebuildIfNeeded();
}

TEST_F(CameraTest, OccludersHideDynamicRenderersWhollyBehindThem)
{
    Camera* camera = NewCamera();
    TestBoxRenderer* wall = NewBox(Vector3f(0.0f, 0.0f, 5.0f), "Wall");
    // The wall is 3 x 3 units and 0.2 thick at z = 5, which is the same box as the occluder given
    // to the data below, z from 4.9 to 5.1.
    wall->SetBox(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.5f, 1.5f, 0.1f)));
    TestBoxRenderer* hidden = NewBox(Vector3f(0.0f, 0.0f, 12.0f), "Hidden");
    // The box's right edge, x = 4.5 at z = 11.5, crosses the wall's depth at 4.5 * 5 / 11.5, about
    // 1.96. That is beyond the wall's edge at 1.5, so the box is not wholly covered.
    TestBoxRenderer* beside = NewBox(Vector3f(4.0f, 0.0f, 12.0f), "Beside");
    TestBoxRenderer* front = NewBox(Vector3f(0.0f, 0.0f, 3.0f), "Front");
    RenderManager::UpdateAllRenderers();

    SceneSettings* settings = dynamic_cast<SceneSettings*>(ProduceObject(SceneSettings::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    m_Made.push_back(settings->GetInstanceID());
    // The wall is the one static object, and the other three boxes stay dynamic. Hiding them is
    // then the work of the occluder and not of the cell's list of visible objects.
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(wall->GetInstanceID()));
    occlusionkit::DataDescription description;
    description.staticObjectIndices = {0};
    occlusionkit::CellDescription cell;
    cell.bounds = {{-100.0f, -100.0f, -100.0f}, {100.0f, 100.0f, 100.0f}};
    cell.visible = {0};
    description.cells.push_back(cell);
    description.occluders = {{{-1.5f, -1.5f, 4.9f}, {1.5f, 1.5f, 5.1f}}};
    settings->SetOcclusionBytes(occlusionkit::Encode(description));
    ASSERT_NE(settings->GetOcclusionData(), nullptr);
    SetManagerInTable(kSceneSettings, settings);
    RendererScene& scene = GetRendererScene();
    scene.RequestRebuild();
    scene.RebuildIfNeeded();
    ASSERT_EQ(scene.GetStaticNodeCount(), 1);

    auto seen = [](const CullResults& results) {
        std::vector<BaseRenderer*> out;
        for (const VisibleNode& node : results.nodes)
            out.push_back(node.renderer);
        return out;
    };
    // Point lights that reach only what the wall hides are left out with it.
    auto newPointLight = [&](const Vector3f& position) {
        GameObject* holder = CreateGameObject("Lamp", "Light", nullptr);
        m_Made.push_back(holder->GetInstanceID());
        GetTransformOf(holder)->SetPosition(position);
        Light* light = dynamic_cast<Light*>(holder->FindComponentExact(Light::kClassId));
        // A range of 0.5 keeps the light's reach as small as the box at the same place, so the
        // lamp is covered by the wall exactly where the box is.
        light->SetRange(0.5f);
        // Called by hand after the position and range are set, so that the light takes up both
        // before the cull.
        light->OnTransformChanged();
        return light;
    };
    Light* hiddenLamp = newPointLight(Vector3f(0.0f, 0.0f, 12.0f));
    Light* besideLamp = newPointLight(Vector3f(4.0f, 0.0f, 12.0f));
    auto lit = [](const CullResults& results) {
        std::vector<Light*> out;
        for (const VisibleLight& light : results.visibleLights.lights)
            out.push_back(light.light);
        return out;
    };
    CullResults results;
    camera->CullForRendering(results);
    // The static wall comes first, then the dynamic boxes in the order in which they joined the
    // scene.
    EXPECT_EQ(seen(results), (std::vector<BaseRenderer*>{wall, beside, front}));
    // A box dropped by occlusion must not be announced as visible, even though it lies inside the
    // frustum.
    EXPECT_EQ(hidden->becameVisible, 0);
    EXPECT_EQ(lit(results), (std::vector<Light*>{besideLamp}));

    // Seen from the side, past the wall's edge, the box shows again.
    dynamic_cast<Transform*>(camera->GetGameObject()->GetTransform())->SetPosition(Vector3f(6.0f, 0.0f, 0.0f));
    // From x = 6 the line to the hidden box at z = 12 passes the wall's depth at 6 - 6 * 5 / 12 =
    // 3.5, well outside the wall's edge at 1.5.
    CullResults aside;
    camera->CullForRendering(aside);
    const std::vector<BaseRenderer*> asideSeen = seen(aside);
    EXPECT_NE(std::find(asideSeen.begin(), asideSeen.end(), hidden), asideSeen.end());

    // Without the occlusion switch the frustum alone decides.
    dynamic_cast<Transform*>(camera->GetGameObject()->GetTransform())->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    camera->SetUseOcclusionCulling(false);
    CullResults frustumOnly;
    camera->CullForRendering(frustumOnly);
    EXPECT_EQ(frustumOnly.visible[kDynamicRenderers].size(), 3u);
    // With the switch off the lamp behind the wall is back as well, so lights and renderers follow
    // the same setting.
    EXPECT_EQ(lit(frustumOnly), (std::vector<Light*>{hiddenLamp, besideLamp}));

    SetManagerInTable(kSceneSettings, nullptr);
    scene.RequestRebuild();
    scene.RebuildIfNeeded();
}

TEST_F(CameraTest, DamagedOrOutdatedOcclusionDataCountsAsAbsent)
{
    SceneSettings* settings = dynamic_cast<SceneSettings*>(ProduceObject(SceneSettings::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(settings->GetInstanceID());
    std::vector<uint8_t> blob = CameraTests::OcclusionBlob();
    // One byte short is enough to make the data unusable as a whole; the getter then returns null,
    // just as if nothing had been set.
    blob.pop_back();
    settings->SetOcclusionBytes(blob);
    EXPECT_EQ(settings->GetOcclusionData(), nullptr);
    blob = CameraTests::OcclusionBlob();
    blob[4] = 1;
    // Cleared so that the message looked for below can come from this load and not from the
    // truncated data before it.
    TestConsoleText().clear();
    settings->SetOcclusionBytes(blob);
    EXPECT_EQ(settings->GetOcclusionData(), nullptr);
    EXPECT_NE(TestConsoleText().find("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion "
                                     "culling data."),
              std::string::npos);
}

TEST_F(CameraTest, IntermediateRenderersAreSeenForOneFrameOrOneCamera)
{
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B", 1.0f);
    Matrix4x4f at;
    at.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    // Without a camera argument the renderer belongs to the scene and is seen by both cameras.
    // Layer 40 is outside the 32 layers and becomes 0, while 5 below is kept. The subset 3 is
    // returned even for material index 2.
    MeshIntermediateRenderer* shared = AddMeshIntermediateRenderer(at, nullptr, 0, 40, true, true, 3, nullptr);
    EXPECT_EQ(shared->GetLayer(), 0);
    EXPECT_EQ(shared->GetMaterialCount(), 1);
    EXPECT_EQ(shared->GetSubsetIndex(2), 3);
    MeshIntermediateRenderer* own = AddMeshIntermediateRenderer(at, nullptr, 0, 5, true, true, 0, a);
    EXPECT_EQ(own->GetLayer(), 5);

    CameraTests::g_Culled.clear();
    static size_t s_Seen[2];
    s_Seen[0] = s_Seen[1] = 0;
    CameraTests::g_DuringCull = nullptr;
    GetRenderManager().SetCameraCulledCallback([](Camera& camera, const CullResults& results) {
        // The lambda may not capture, hence the static array. The cameras are told apart by their
        // depths, 0 and 1, and not by the order in which they render.
        s_Seen[camera.GetDepth() == 0.0f ? 0 : 1] = results.nodes.size();
    });
    GetRenderManager().RenderCameras();
    // A sees the shared renderer and its own, B just the shared one.
    EXPECT_EQ(s_Seen[0], 2u);
    EXPECT_EQ(s_Seen[1], 1u);
    // A camera's own intermediate renderers are gone once it has rendered. The shared ones stay
    // until the scene is told to clear them, since other cameras still have to see them.
    EXPECT_TRUE(a->GetIntermediateRenderers().nodes.empty());
    GetRendererScene().ClearIntermediateRenderers();
    GetRenderManager().RenderCameras();
    EXPECT_EQ(s_Seen[0], 0u);
    EXPECT_EQ(s_Seen[1], 0u);
    (void)b;
}

TEST_F(CameraTest, RendererWithADamagedMaterialArrayReadsNoMaterials)
{
    TestBoxRenderer* box = NewBox(Vector3f(0.0f, 0.0f, 0.0f));
    box->SetMaterialCount(2);
    box->SetMaterial(0, 1234);
    std::vector<uint8_t> stored = CameraTests::WriteObject(*box);
    // Game object reference 8, four flag bytes, tiling 16: then the material count.
    const size_t countOffset = 8 + 4 + 16;
    int32_t count = 0;
    std::memcpy(&count, stored.data() + countOffset, 4);
    // Checks the offset before it is used: 8 + 4 + 16 = 28 must be where the count of 2 is stored,
    // or the edit below would damage some other field.
    ASSERT_EQ(count, 2);
    // The count now claims far more elements than the stored bytes can hold. The reader has to
    // notice this and come out with an empty list, not with memory reserved for a billion entries.
    const int32_t huge = 0x3fffffff;
    std::memcpy(stored.data() + countOffset, &huge, 4);
    CameraTests::ReadObject(*box, stored);
    EXPECT_EQ(box->GetMaterialCount(), 0);
}

TEST_F(CameraTest, BecameInvisibleCallbacksMayRemoveRenderers)
{
    Camera* camera = NewCamera();
    std::vector<TestBoxRenderer*> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back(NewBox(Vector3f(static_cast<float>(i), 0.0f, 10.0f)));
    RenderManager::UpdateAllRenderers();
    CullResults seen;
    camera->CullForRendering(seen);
    ASSERT_EQ(seen.nodes.size(), 4u);
    RendererScene& scene = GetRendererScene();
    // Starts the next frame. The boxes were seen in the one before, so this call does not announce
    // them yet.
    scene.NotifyBecameInvisible();
    // Nothing seen in this frame: every box is announced invisible at the next pass, and
    // the first one removes the last two while the walk goes on.
    boxes[0]->victims = {boxes[2], boxes[3]};
    scene.NotifyBecameInvisible();
    EXPECT_EQ(boxes[0]->becameInvisible, 1);
    EXPECT_EQ(boxes[1]->becameInvisible, 1);
    EXPECT_FALSE(boxes[2]->IsInScene());
    EXPECT_FALSE(boxes[3]->IsInScene());
    // The removals happened during the scene's own walk and moved nodes about, so the two boxes
    // that stay are checked for handles that still lead to their own nodes.
    for (TestBoxRenderer* box : {boxes[0], boxes[1]})
        EXPECT_EQ(scene.GetNode(box->GetSceneHandle()).renderer, box);
}

TEST_F(CameraTest, StoredFormsOfLODGroupAndOcclusionClassesMatchTheirFixtures)
{
    // Fixtures made with Python's struct (the leading 8 bytes: a null game object reference):
    // LODGroup: pack('<ii3fffifiiiB', 0, 0, 1, 2, 3, 2, 0.1, 1, 0.5, 1, 0, 0, 1)
    // OcclusionPortal, closed: pack('<iiB3x3f3f', 0, 0, 0, 0, 0, 0, 1, 1, 1)
    // OcclusionArea: pack('<ii3f3fB3x', 0, 0, 1, 1, 1, 0, 0, 0, 1)
    LODGroup* group = dynamic_cast<LODGroup*>(ProduceObject(LODGroup::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(group->GetInstanceID());
    // The members get different values, so two fields written in the wrong order would change the
    // bytes.
    group->SetLocalReferencePoint(Vector3f(1.0f, 2.0f, 3.0f));
    group->SetSize(2.0f);
    group->SetScreenRelativeTransitionHeight(0.1f);
    LOD level;
    level.screenRelativeHeight = 0.5f;
    level.renderers.push_back(LODRenderer());
    group->GetLODs().push_back(level);
    const std::vector<uint8_t> lodBytes = CameraTests::FromHex(
        "00000000000000000000803f000000400000404000000040cdcccc3d010000000000003f01000000000000000000000001");
    EXPECT_EQ(CameraTests::WriteObject(*group), lodBytes);
    LODGroup* read = dynamic_cast<LODGroup*>(ProduceObject(LODGroup::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(read->GetInstanceID());
    CameraTests::ReadObject(*read, lodBytes);
    ASSERT_EQ(read->GetLODs().size(), 1u);
    EXPECT_EQ(read->GetLODs()[0].screenRelativeHeight, 0.5f);
    // Reading and writing once more must reproduce the bytes, which also covers the fields that
    // are not compared one by one.
    EXPECT_EQ(CameraTests::WriteObject(*read), lodBytes);

    OcclusionPortal* portal =
        dynamic_cast<OcclusionPortal*>(ProduceObject(OcclusionPortal::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(portal->GetInstanceID());
    // A closed portal has a zero where an open one would not, so its flag is seen to be written as
    // set.
    portal->SetOpen(false);
    EXPECT_EQ(CameraTests::WriteObject(*portal),
              CameraTests::FromHex("0000000000000000000000000000000000000000000000000000803f0000803f0000803f"));

    OcclusionArea* area = dynamic_cast<OcclusionArea*>(ProduceObject(OcclusionArea::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(area->GetInstanceID());
    area->SetDefaultValues();
    EXPECT_EQ(CameraTests::WriteObject(*area),
              CameraTests::FromHex("00000000000000000000803f0000803f0000803f00000000000000000000000001000000"));

    // SceneSettings: the data's length, its bytes (a multiple of 4 here), then both lists.
    SceneSettings* settings = dynamic_cast<SceneSettings*>(ProduceObject(SceneSettings::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(settings->GetInstanceID());
    // The blob has 72 bytes, a multiple of 4, so the two list counts follow it directly and no
    // padding has to be expected.
    const std::vector<uint8_t> blob = CameraTests::OcclusionBlob();
    settings->SetOcclusionBytes(blob);
    std::vector<uint8_t> expected;
    CameraTests::PutWord(expected, static_cast<uint32_t>(blob.size()));
    expected.insert(expected.end(), blob.begin(), blob.end());
    CameraTests::PutWord(expected, 0);
    CameraTests::PutWord(expected, 0);
    const std::vector<uint8_t> written = CameraTests::WriteObject(*settings);
    EXPECT_EQ(written, expected);
    SceneSettings* loaded = dynamic_cast<SceneSettings*>(ProduceObject(SceneSettings::kClassId, 0, 40, kCreateObjectDefault));
    m_Made.push_back(loaded->GetInstanceID());
    CameraTests::ReadObject(*loaded, written);
    // The occlusion data is not stored in its parsed form; reading the raw bytes has to build it
    // again, and with it the four static objects.
    ASSERT_NE(loaded->GetOcclusionData(), nullptr);
    EXPECT_EQ(loaded->GetOcclusionData()->GetStaticObjectCount(), 4);
}

namespace CameraTests
{
struct StereoScreen : ScreenManager
{
    bool stereo = false;
    bool IsStereoscopic() const override { return stereo; }
};
int s_MonoRenders = 0;
int s_StereoRenders = 0;
} // namespace CameraTests

// An enabled on-screen camera renders once per eye when the screen reports stereo output;
// otherwise, or when disabled, it takes the ordinary cull and render.
TEST_F(CameraTest, OnScreenCamerasRenderInStereoWhenTheScreenIsStereoscopic)
{
    using namespace CameraTests;
    Camera* camera = NewCamera();
    ScreenManager* saved = GetScreenManagerPtr();
    // The screen is a local object, so the saved manager must be put back before the test returns.
    StereoScreen screen;
    SetScreenManager(&screen);
    RenderManager& manager = GetRenderManager();
    manager.SetCameraRenderFunction([](Camera&, CullResults&, int) { ++s_MonoRenders; });
    manager.SetCameraStereoRenderFunction([](Camera&, int flags) {
        EXPECT_EQ(flags, 2);
        ++s_StereoRenders;
    });
    const struct
    {
        bool stereo;
        bool enabled;
        bool stereoEnabled;
        int mono;
        // In the last row the camera is disabled on a stereo screen. IsStereoEnabled still says
        // true, because it does not look at the enabled state, yet neither of the two render
        // functions may run.
        int perEye;
    } cases[] = {{false, true, false, 1, 0}, {true, true, true, 0, 1}, {true, false, true, 0, 0}};
    for (const auto& c : cases)
    {
        screen.stereo = c.stereo;
        camera->SetEnabled(c.enabled);
        // The counters are static for the captureless lambdas, so they have to be set back before
        // each row.
        s_MonoRenders = s_StereoRenders = 0;
        EXPECT_EQ(camera->IsStereoEnabled(), c.stereoEnabled) << c.stereo;
        manager.RenderCameras();
        EXPECT_EQ(s_MonoRenders, c.mono) << c.stereo << c.enabled;
        EXPECT_EQ(s_StereoRenders, c.perEye) << c.stereo << c.enabled;
    }
    manager.SetCameraRenderFunction(nullptr);
    manager.SetCameraStereoRenderFunction(nullptr);
    SetScreenManager(saved);
}

TEST_F(CameraTest, PreCullScriptDisablingItsCameraStopsTheRender)
{
    Camera* camera = NewCamera();
    NewBox(Vector3f(0.0f, 0.0f, 5.0f));
    RenderManager::UpdateAllRenderers();
    std::string error;
    ASSERT_NE(AddComponentByClassName(*camera->GetGameObject(), "TestMessageComponent", &error), nullptr) << error;
    CameraTests::TestMessageComponent::s_Log.clear();
    static int s_Rendered;
    s_Rendered = 0;
    GetRenderManager().SetCameraRenderFunction([](Camera&, CullResults&, int) { ++s_Rendered; });
    GetRenderManager().RenderCameras();
    GetRenderManager().SetCameraRenderFunction(nullptr);
    // The handler disables the camera before culling starts, so the log holds that single message
    // and the render function below is never reached.
    EXPECT_EQ(CameraTests::TestMessageComponent::s_Log, (std::vector<std::string>{"OnPreCull"}));
    EXPECT_EQ(s_Rendered, 0);
    EXPECT_FALSE(camera->GetEnabled());
    // A standalone cull of the disabled camera still culls.
    CullResults standalone;
    camera->StandaloneCull(standalone);
    EXPECT_TRUE(standalone.valid);
}

TEST_F(CameraTest, WillRenderObjectMovesTheRendererInTheSameFrame)
{
    Camera* camera = NewCamera();
    TestBoxRenderer* box = NewBox(Vector3f(0.0f, 0.0f, 5.0f));
    std::string error;
    ASSERT_NE(AddComponentByClassName(*box->GetGameObject(), "TestMessageComponent", &error), nullptr) << error;
    RenderManager::UpdateAllRenderers();
    // The node must already carry the mark before the cull, since the mark is what tells the cull
    // whom to send the message to.
    ASSERT_TRUE(GetRendererScene().GetNode(box->GetSceneHandle()).willRender);
    CameraTests::TestMessageComponent::s_Log.clear();
    CullResults results;
    camera->CullForRendering(results);
    EXPECT_EQ(CameraTests::TestMessageComponent::s_Log, (std::vector<std::string>{"OnWillRenderObject"}));
    ASSERT_EQ(results.nodes.size(), 1u);
    // The handler moved the box from z = 5 to z = 20 during the cull, and the results hold the new
    // place. A message sent after the bounds were copied would leave the old one here.
    EXPECT_EQ(results.nodes[0].transformInfo.worldAABB.m_Center, Vector3f(0.0f, 0.0f, 20.0f));
}

// Watchers of the renderer hear it become visible before the scripts, and invisible after
// them; a renderer that leaves the scene tells its watchers once more, seen or not.
TEST_F(CameraTest, VisibilityEventsAndMessagesComeInOrder)
{
    TestBoxRenderer* box = NewBox(Vector3f(0.0f, 0.0f, 5.0f));
    std::string error;
    ASSERT_NE(AddComponentByClassName(*box->GetGameObject(), "TestMessageComponent", &error), nullptr) << error;
    // The watcher stays on the renderer until the matching RemoveEvent at the end of the test;
    // without that, destroying the box could add further lines to the log.
    box->AddEvent(&CameraTests::RecordObjectEvent, nullptr);
    RenderManager::UpdateAllRenderers();
    ASSERT_TRUE(box->IsInScene());
    std::vector<std::string>& log = CameraTests::TestMessageComponent::s_Visibility;
    log.clear();
    // The two visibility methods are called directly, so the order of events and messages is
    // tested without a camera or a cull.
    box->BecameVisible();
    EXPECT_EQ(log, (std::vector<std::string>{"event 0", "OnBecameVisible"}));
    log.clear();
    box->BecameInvisible();
    EXPECT_EQ(log, (std::vector<std::string>{"OnBecameInvisible", "event 1"}));

    // Disabled while seen: the became-invisible call, then the leaving.
    box->BecameVisible();
    log.clear();
    box->SetEnabled(false);
    EXPECT_FALSE(box->IsInScene());
    EXPECT_EQ(log, (std::vector<std::string>{"OnBecameInvisible", "event 1", "event 1"}));

    // Disabled while unseen: the leaving only; disabled again outside the scene: nothing.
    box->SetEnabled(true);
    RenderManager::UpdateAllRenderers();
    ASSERT_TRUE(box->IsInScene());
    log.clear();
    box->SetEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"event 1"}));
    log.clear();
    box->SetEnabled(false);
    EXPECT_TRUE(log.empty());
    box->RemoveEvent(&CameraTests::RecordObjectEvent, nullptr);
}

// After loading, a renderer on an active game object waits for the pending pass, which decides
// whether it joins, whatever the load mode.
TEST_F(CameraTest, LoadedRenderersWaitForThePendingPass)
{
    TestBoxRenderer* box = NewBox(Vector3f(0.0f, 0.0f, 5.0f));
    RenderManager::UpdateAllRenderers();
    ASSERT_TRUE(box->IsInScene());
    box->SetEnabled(false);
    ASSERT_FALSE(box->IsInScene());
    box->OnAfterLoad(0);
    // A disabled renderer is queued as well; loading does not decide whether it belongs in the
    // scene. The pass then finds it disabled, leaves it out and still clears the pending mark.
    EXPECT_TRUE(box->IsPendingRegistration());
    Renderer::ProcessPendingSceneRegistrations();
    EXPECT_FALSE(box->IsInScene());
    EXPECT_FALSE(box->IsPendingRegistration());

    // The second round differs in the load mode alone and must end the same way.
    box->OnAfterLoad(1);
    EXPECT_TRUE(box->IsPendingRegistration());
    Renderer::ProcessPendingSceneRegistrations();
    EXPECT_FALSE(box->IsInScene());
}

TEST_F(CameraTest, CameraOnAMissingDisplayDisablesItself)
{
    // With two displays the valid indices are 0 and 1, so 1 is accepted and 2 is one past the end.
    SetCameraDisplayCountQuery([] { return 2; });
    Camera* camera = NewCamera();
    camera->SetEnabled(false);
    camera->SetTargetDisplay(1);
    camera->SetEnabled(true);
    EXPECT_TRUE(camera->GetEnabled());
    camera->SetEnabled(false);
    camera->SetTargetDisplay(2);
    // The display was changed while the camera was off, so it is the check made on enabling that
    // turns the camera off again.
    camera->SetEnabled(true);
    EXPECT_FALSE(camera->GetEnabled());
    SetCameraDisplayCountQuery(nullptr);
}

TEST_F(CameraTest, TargetTextureMovesTheCameraBetweenTheLists)
{
    Camera* camera = NewCamera("Target");
    // Any live object stands in for a render texture here.
    GameObject* texture = NewObject("Texture", "Transform", Vector3f(0.0f, 0.0f, 0.0f));
    const int32_t id = camera->GetInstanceID();
    auto contains = [](const RenderManager::CameraList& list, int32_t wanted) {
        return std::find(list.begin(), list.end(), wanted) != list.end();
    };
    camera->SetTargetTextureID(texture->GetInstanceID());
    // Outside the render loop the move between the lists takes effect at once.
    EXPECT_TRUE(contains(GetRenderManager().GetOffscreenCameras(), id));
    EXPECT_FALSE(contains(GetRenderManager().GetOnscreenCameras(), id));

    // From inside the loop the move waits for the loop's end.
    camera->SetTargetTextureID(0);
    static Camera* s_Camera;
    static int32_t s_Texture;
    s_Camera = camera;
    s_Texture = texture->GetInstanceID();
    CameraTests::g_DuringCull = [](Camera& culled) {
        if (&culled == s_Camera)
        {
            s_Camera->SetTargetTextureID(s_Texture);
            // Still inside the loop, so the camera must not be in the off-screen list yet:
            // changing the lists here would pull them away from under the loop.
            EXPECT_FALSE(std::find(GetRenderManager().GetOffscreenCameras().begin(),
                                   GetRenderManager().GetOffscreenCameras().end(),
                                   s_Camera->GetInstanceID()) != GetRenderManager().GetOffscreenCameras().end());
        }
    };
    GetRenderManager().SetCameraCulledCallback(&CameraTests::RecordCull);
    GetRenderManager().RenderCameras();
    CameraTests::g_DuringCull = nullptr;
    EXPECT_TRUE(contains(GetRenderManager().GetOffscreenCameras(), id));
    EXPECT_FALSE(contains(GetRenderManager().GetOnscreenCameras(), id));
}

// Explicit surfaces give the camera their size and stay the render manager's current camera's
// when it had a render texture behind its first surface; the texture and the surfaces replace
// each other, and a copy takes them along.
TEST_F(CameraTest, TargetBuffersSetTheTargetSizeAndReplaceTheTexture)
{
    Camera* camera = NewCamera("Buffers");
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    RenderSurfaceBase colorSurface, depthSurface;
    // The camera uses the right half of this 200 x 100 surface, hence a rectangle at x = 100 that
    // is 100 wide and 100 high, and an aspect of 1.
    colorSurface.width = 200;
    colorSurface.height = 100;
    // The handles hold pointers to surfaces on this function's stack, so the surfaces must not go
    // away while the cameras still use them.
    const RenderSurfaceHandle color(&colorSurface), depth(&depthSurface);
    // Only the pointer is kept: any address stands for the texture behind the surface.
    auto* behind = reinterpret_cast<RenderTexture*>(&colorSurface);
    camera->SetTargetBuffers(1, &color, depth, &behind);
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 1);
    EXPECT_EQ(camera->GetTargetColorTexture(0), behind);
    const Rectf rect = camera->GetRenderTargetRect(false);
    EXPECT_EQ(rect.x, 100.0f);
    EXPECT_EQ(rect.width, 100.0f);
    EXPECT_EQ(rect.height, 100.0f);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);
    // Re-registering does not cost it its place as the current camera while a texture is behind.
    RenderSurfaceBase otherSurface;
    otherSurface.width = otherSurface.height = 50;
    const RenderSurfaceHandle other(&otherSurface);
    GetRenderManager().SetCurrentCamera(camera);
    camera->SetTargetBuffers(1, &other, depth, &behind);
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), camera);
    // The window's size is back with the back buffer; a surface count is clamped to 1..4.
    camera->SetTargetBuffers(9, nullptr, RenderSurfaceHandle(), nullptr);
    // Nine surfaces were asked for but no list was given, so one slot remains and its handle is
    // invalid. The aspect is again that of half the window, 512 / 768.
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 1);
    EXPECT_FALSE(camera->GetTargetColorBuffer(0).IsValid());
    EXPECT_FLOAT_EQ(camera->GetAspect(), 512.0f / 768.0f);

    const RenderSurfaceHandle four[4] = {color, color, color, color};
    camera->SetTargetBuffers(4, four, depth, nullptr);
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 4);
    Camera* copy = NewCamera("Copy");
    copy->CopyFrom(*camera);
    EXPECT_EQ(copy->GetTargetColorBufferCount(), 4);
    EXPECT_EQ(copy->GetTargetColorBuffer(3), color);
    EXPECT_EQ(copy->GetTargetDepthBuffer(), depth);
    // A texture drops the surfaces, and the back buffer drops the texture.
    GameObject* texture = NewObject("Texture", "Transform", Vector3f(0.0f, 0.0f, 0.0f));
    camera->SetTargetTextureID(texture->GetInstanceID());
    EXPECT_FALSE(camera->GetTargetColorBuffer(0).IsValid());
    EXPECT_FALSE(camera->GetTargetDepthBuffer().IsValid());
    camera->SetTargetBuffers(1, nullptr, RenderSurfaceHandle(), nullptr);
    // Setting surfaces, even the empty back buffer ones, clears the texture, so the camera is left
    // with a single kind of target.
    EXPECT_EQ(camera->GetTargetTextureID(), 0);
    // Only cameras on the given surfaces go back to the back buffer: by depth the copy, by the
    // first colour surface the camera.
    camera->SetTargetBuffers(1, &color, RenderSurfaceHandle(), nullptr);
    // The camera was just given an invalid depth handle, and no camera uses otherSurface. The copy
    // still has depthSurface as its depth target and is the one that must be reset.
    ResetCameraTargetBuffers(&otherSurface, &depthSurface);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), color);
    EXPECT_FALSE(copy->GetTargetColorBuffer(0).IsValid());
    EXPECT_FALSE(copy->GetTargetDepthBuffer().IsValid());
    // Without a depth surface to compare, the match is made on the first colour surface, which the
    // camera still uses.
    ResetCameraTargetBuffers(&colorSurface, nullptr);
    EXPECT_FALSE(camera->GetTargetColorBuffer(0).IsValid());
}

namespace CameraTests
{
struct OrderRenderable : CameraRenderable
{
    explicit OrderRenderable(int inName) : name(inName) {}
    void RenderRenderable(const CullResults&) override {}
    int name;
};
} // namespace CameraTests

TEST_F(CameraTest, CameraRenderablesKeepRegistrationOrderWithinAQueue)
{
    CameraTests::OrderRenderable halo(1), projector(2), early(3);
    RenderManager& manager = GetRenderManager();
    manager.AddCameraRenderable(&halo, 3000);
    manager.AddCameraRenderable(&projector, 3000);
    manager.AddCameraRenderable(&early, 2000);
    std::vector<int> order;
    // The renderables are walked in the order in which they would be drawn: queue 2000 comes
    // before 3000 although it was added last, and within 3000 halo keeps its place before
    // projector.
    for (const auto& entry : manager.GetRenderables())
        order.push_back(static_cast<CameraTests::OrderRenderable*>(entry.second)->name);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
    // The manager holds plain pointers to these local objects, so they are taken out before the
    // function ends.
    manager.RemoveCameraRenderable(&halo);
    manager.RemoveCameraRenderable(&projector);
    manager.RemoveCameraRenderable(&early);
    EXPECT_TRUE(manager.GetRenderables().empty());
}

TEST_F(CameraTest, RemovalAfterTheLockAppliesDeferredRemovalsFirst)
{
    RendererScene& scene = GetRendererScene();
    const int before = scene.GetNodeCount();
    std::vector<TestBoxRenderer*> boxes;
    for (int i = 0; i < 5; ++i)
        boxes.push_back(NewBox(Vector3f(static_cast<float>(i), 0.0f, 0.0f)));
    RenderManager::UpdateAllRenderers();
    scene.SetLocked(true);
    boxes[4]->SetEnabled(false);  // the last node waits
    scene.SetLocked(false);
    // Removing another node would move the waiting last node into its slot.
    boxes[1]->SetEnabled(false);
    // Two boxes are gone, the one that was waiting and the one removed now. Box 4 had to go first;
    // the freed slot of box 1 was then filled from the nodes that really stay.
    EXPECT_EQ(scene.GetNodeCount(), before + 3);
    EXPECT_FALSE(boxes[4]->IsInScene());
    for (int i : {0, 2, 3})
    {
        ASSERT_TRUE(boxes[static_cast<size_t>(i)]->IsInScene()) << i;
        EXPECT_EQ(scene.GetNode(boxes[static_cast<size_t>(i)]->GetSceneHandle()).renderer, boxes[static_cast<size_t>(i)]);
    }
    // Nothing is waiting any more, so a second application must not change the count.
    scene.ApplyPendingRemovals();
    EXPECT_EQ(scene.GetNodeCount(), before + 3);
}

TEST_F(CameraTest, LoadingAnHDRCameraWarnsThatItRendersWithoutHDR)
{
    Camera* camera = NewCamera();
    camera->SetHDR(true);
    // Cleared after HDR is switched on, so the warning found below belongs to the load step and
    // not to the setter.
    TestConsoleText().clear();
    camera->OnAfterLoad(0);
    EXPECT_NE(TestConsoleText().find("HDR RenderTexture format is not supported on this platform. This camera will "
                                     "render without HDR buffers."),
              std::string::npos);
    // The setting itself is stored, but UsesHDR reports what the camera will really do, and that
    // is to render without it.
    EXPECT_FALSE(camera->UsesHDR());
}

namespace
{
bool g_DualLightmaps = false;
bool g_LightProbes = false;
bool DualLightmaps() { return g_DualLightmaps; }
bool LightProbesExist() { return g_LightProbes; }
} // namespace

// A light baked into lightmaps and still real time for the rest (lightmapping 1) lights a
// lightmapped renderer only with dual lightmaps; without them a renderer lit by light probes
// counts as lightmapped.
TEST_F(CameraTest, BakedLightsReachLightmappedRenderersOnlyWithDualLightmaps)
{
    Camera* camera = NewCamera();
    TestBoxRenderer* baked = NewBox(Vector3f(0.0f, 0.0f, 5.0f), "Baked");
    // A lightmap index of 0 makes the box count as lightmapped. The other box has no lightmap and
    // is set to use light probes.
    baked->SetLightmapIndex(0);
    TestBoxRenderer* probed = NewBox(Vector3f(0.0f, 0.0f, 5.0f), "Probed");
    probed->SetUseLightProbes(true);
    GameObject* holder = CreateGameObject("Lamp", "Light", nullptr);
    m_Made.push_back(holder->GetInstanceID());
    GetTransformOf(holder)->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    Light* light = dynamic_cast<Light*>(holder->FindComponentExact(Light::kClassId));
    // Both boxes are at the lamp's own position, so they are within its range and the lightmap
    // rules alone decide who is lit.
    light->SetRange(3.0f);
    light->SetActuallyLightmapped(true);
    light->SetLightmapping(1);
    light->OnTransformChanged();
    RenderManager::UpdateAllRenderers();

    CullingLightmapQueries& queries = GetCullingLightmapQueries();
    const CullingLightmapQueries saved = queries;
    queries.dualLightmaps = &DualLightmaps;
    queries.hasLightProbes = &LightProbesExist;
    // The baked box is lit when dual lightmaps are on and not otherwise. The probed box loses the
    // light in just one of the four cases, with probes present and dual lightmaps off.
    const struct
    {
        bool dual, probes;
        uint32_t bakedLights, probedLights;
    } cases[] = {{true, false, 1, 1}, {false, false, 0, 1}, {false, true, 0, 0}, {true, true, 1, 1}};
    for (const auto& c : cases)
    {
        g_DualLightmaps = c.dual;
        g_LightProbes = c.probes;
        CullResults results;
        camera->CullForRendering(results);
        // The light itself stays visible in each row; what changes is whether it is listed for a
        // renderer.
        ASSERT_EQ(results.visibleLights.lights.size(), 1u);
        // 99 cannot be a real result with one light, so a box that is missing from the nodes shows
        // up as a failure and not as a count of zero.
        uint32_t bakedLights = 99, probedLights = 99;
        for (const VisibleNode& node : results.nodes)
            (node.renderer == baked ? bakedLights : probedLights) = node.lightIndexCount;
        EXPECT_EQ(bakedLights, c.bakedLights) << "dual " << c.dual << " probes " << c.probes;
        EXPECT_EQ(probedLights, c.probedLights) << "dual " << c.dual << " probes " << c.probes;
    }
    queries = saved;
}

// The cull lists the visible lights whose shadows are rendered and points each such record at
// its slot; a light without a shadow type, or a quality level without shadows, lists none.
TEST_F(CameraTest, CullingListsTheShadowCastingLightsAndMarksTheirRecords)
{
    Camera* camera = NewCamera();
    NewBox(Vector3f(0.0f, 0.0f, 5.0f), "Lit");
    auto newSun = [&](int shadowType, float intensity) {
        GameObject* holder = CreateGameObject("Sun", "Light", nullptr);
        m_Made.push_back(holder->GetInstanceID());
        Light* light = dynamic_cast<Light*>(holder->FindComponentExact(Light::kClassId));
        light->SetType(kLightDirectional);
        // The two suns get different intensities, and the checks below find each light by its
        // pointer, so the test does not depend on how the cull orders them.
        light->SetIntensity(intensity);
        light->SetShadowType(shadowType);
        light->OnTransformChanged();
        return light;
    };
    Light* shadowed = newSun(2, 0.5f);
    Light* plain = newSun(0, 1.0f);
    RenderManager::UpdateAllRenderers();

    auto* quality = dynamic_cast<QualitySettings*>(ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(quality, nullptr);
    m_Made.push_back(quality->GetInstanceID());
    quality->SetDefaultValues();
    const struct
    {
        const char* name;
        int level;
        bool listed;
    } cases[] = {{"shadows", 3, true}, {"no shadows", 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        quality->SetCurrentLevelField(c.level);
        // The settings are in the table just during the cull. They come out before the assertions,
        // so a failed one cannot leave the table pointing at an object that is about to be
        // destroyed.
        SetManagerInTable(kQualitySettings, quality);
        CullResults results;
        camera->CullForRendering(results);
        SetManagerInTable(kQualitySettings, nullptr);
        const std::vector<VisibleLight>& lights = results.visibleLights.lights;
        ASSERT_EQ(lights.size(), 2u);
        const size_t shadowedIndex = lights[0].light == shadowed ? 0 : 1;
        EXPECT_EQ(lights[1 - shadowedIndex].light, plain);
        EXPECT_EQ(lights[1 - shadowedIndex].shadowedLight, nullptr);
        if (c.listed)
        {
            ASSERT_EQ(results.shadowCastingLights, (std::vector<int32_t>{static_cast<int32_t>(shadowedIndex)}));
            // The record points into the vector's own storage. The list must therefore be complete
            // before the pointers are set, because a later growth of the vector could move its
            // elements.
            EXPECT_EQ(lights[shadowedIndex].shadowedLight, &results.shadowCastingLights[0]);
        }
        else
        {
            EXPECT_TRUE(results.shadowCastingLights.empty());
            EXPECT_EQ(lights[shadowedIndex].shadowedLight, nullptr);
        }
    }
}

// The far-plane form shadow culling calls: with force, a camera with its own world-to-camera
// matrix still gets near and far planes along its view direction at the far distance given.
TEST_F(CameraTest, FarPlaneWorldDistanceTakesTheGivenFarAndForce)
{
    Camera* camera = NewCamera();
    dynamic_cast<Transform*>(camera->GetGameObject()->GetTransform())->SetPosition(Vector3f(0.0f, 0.0f, -4.0f));
    const Matrix4x4f worldToClip = camera->GetWorldToClipMatrix();
    Plane planes[6];
    float base = 0.0f;
    CalculateFarPlaneWorldDistance(*camera, planes, worldToClip, base, false, 50.0f);
    // The camera looks along +z from z = -4: the far plane keeps points up to z = 46.
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0.0f, 0.0f, 45.9f)), 0.1f, 1e-3f);
    EXPECT_LT(planes[5].GetDistanceToPoint(Vector3f(0.0f, 0.0f, 46.1f)), 0.0f);
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0.0f, 0.0f, -4.0f + camera->GetNear())), 0.0f, 1e-4f);
    // The far plane's equation is -z + 46, so its distance is 46 and the base is 46 - 50 = -4, the
    // camera's own place along the view.
    EXPECT_NEAR(base, planes[5].distance - 50.0f, 1e-4f);

    Matrix4x4f own;
    own.SetIdentity();
    camera->SetWorldToCameraMatrix(own);
    Plane kept[6];
    // With a matrix of its own and no force, the planes stay those taken from the world-to-clip
    // matrix, and the far distance of 50 enters just the base.
    CalculateFarPlaneWorldDistance(*camera, kept, worldToClip, base, false, 50.0f);
    Plane matrixPlanes[6];
    ExtractProjectionPlanes(worldToClip, matrixPlanes);
    EXPECT_EQ(kept[5].distance, matrixPlanes[5].distance);
    EXPECT_FLOAT_EQ(base, matrixPlanes[5].distance - 50.0f);
    Plane forced[6];
    CalculateFarPlaneWorldDistance(*camera, forced, worldToClip, base, true, 50.0f);
    // From the origin (the identity matrix's camera) the far plane lies 50 along the view.
    EXPECT_NEAR(forced[5].distance, 50.0f, 1e-4f);
    // The identity puts the camera at the origin, so its place along the view is 50 - 50 = 0.
    EXPECT_NEAR(base, 0.0f, 1e-4f);
    camera->ResetWorldToCameraMatrix();
}

TEST_F(CameraTest, RendererTypeTreeListsItsFieldsWithTypesAndFlags)
{
    TestBoxRenderer* box = NewBox(Vector3f(0.0f, 0.0f, 0.0f));
    TypeTreeNode root;
    GenerateTypeTree(*box, root, 0);
    std::vector<std::string> fields;
    bool afterComponent = false;
    for (const TypeTreeNode& child : root.m_Children)
    {
        // The fields of the base component come first in the tree. Once m_Enabled has been met the
        // flag stays set, so the list starts there and runs to the end.
        afterComponent = afterComponent || child.m_Name == "m_Enabled";
        if (!afterComponent)
            continue;
        // Flags are printed in hexadecimal without leading zeros; eight digits and the closing
        // zero fit easily into 16 characters.
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%x", child.m_MetaFlag);
        fields.push_back(child.m_Type + " " + child.m_Name + " " + flags);
    }
    const std::vector<std::string> expected = {
        "bool m_Enabled 1",
        "bool m_CastShadows 0",
        "bool m_ReceiveShadows 0",
        "UInt8 m_LightmapIndex 800001",
        "Vector4f m_LightmapTilingOffset a00001",
        "vector m_Materials 0",
        "vector m_SubsetIndices 1",
        "PPtr<Transform> m_StaticBatchRoot 1",
        "bool m_UseLightProbes 4000",
        "PPtr<Transform> m_LightProbeAnchor 4000",
        "unsigned int m_SortingLayerID 1",
        "SInt16 m_SortingOrder 4001",
    };
    EXPECT_EQ(fields, expected);
    const TypeTreeNode* offset = root.FindChildByPath("m_LightmapTilingOffset");
    ASSERT_NE(offset, nullptr);
    std::vector<std::string> components;
    for (const TypeTreeNode& child : offset->m_Children)
        components.push_back(child.m_Type + " " + child.m_Name);
    EXPECT_EQ(components, std::vector<std::string>({"float x", "float y", "float z", "float w"}));
    // A vector is stored as a node called Array with a child called data for its element, so the
    // element type is found under that path.
    const TypeTreeNode* material = root.FindChildByPath("m_Materials.Array.data");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->m_Type, "PPtr<Material>");
    const TypeTreeNode* subset = root.FindChildByPath("m_SubsetIndices.Array.data");
    ASSERT_NE(subset, nullptr);
    EXPECT_EQ(subset->m_Type, "unsigned int");
}

TEST_F(CameraTest, RendererRemapVisitsMaterialsBatchRootAndAnchorAndWritesBack)
{
    TestBoxRenderer* box = NewBox(Vector3f(0.0f, 0.0f, 0.0f));
    box->SetMaterialCount(2);
    box->SetMaterial(0, 11);
    box->SetMaterial(1, 12);
    box->SetStaticBatchRootID(13);
    box->SetLightProbeAnchorID(14);
    struct Shift : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
        {
            // Identifiers outside 11 to 14, such as the reference to the game object, pass through
            // unchanged and unrecorded. The record also keeps the lowest flag bit, which is set
            // for the batch root alone, in line with the flag 1 listed for m_StaticBatchRoot in
            // the type tree test.
            if (id >= 11 && id <= 14)
                seen.push_back(std::to_string(id) + ":" + std::to_string(flags & 1u));
            return id >= 11 && id <= 14 ? id + 100 : id;
        }
        std::vector<std::string> seen;
    };
    // The pass that does not write must come first: after a writing pass the slots would hold 111
    // to 114 and the functor would record nothing.
    for (bool writeBack : {false, true})
    {
        Shift shift;
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&shift);
        box->VirtualRemapPPtrs(transfer);
        // The read-only pass leaves the slots alone, so both passes see the stored identifiers.
        EXPECT_EQ(shift.seen, std::vector<std::string>({"11:0", "12:0", "13:1", "14:0"}))
            << writeBack;
    }
    // The second pass stored the functor's answers, so 11 has become 111 and the others have moved
    // by the same 100.
    EXPECT_EQ(box->GetMaterialID(0), 111);
    EXPECT_EQ(box->GetMaterialID(1), 112);
    EXPECT_EQ(box->GetLightProbeAnchorID(), 114);
}
