// Camera bodies reached through the registry, as managed code reaches them.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "platform/tressel/Registration.h"
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

namespace
{
// The comma expression runs the registration and yields true. It happens during static
// initialisation, so the camera calls are registered before gtest sets up any environment.
const bool s_RenderingBindingsLinked = (RegisterRenderingBindings(), true);

// Adds cleanup of cameras to the shared engine fixture. Cameras left alive would be counted by the
// camera list calls of later tests.
class CameraBindingsTest : public EngineBindingsTest
{
protected:
    void TearDown() override
    {
        // Objects go first and the base fixture is torn down after them, so they're destroyed
        // while whatever it set up still stands.
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
        EngineBindingsTest::TearDown();
    }
    // Creates a game object with a Camera on it and returns that component. The holder's id is
    // recorded, not the camera's, so TearDown destroys the whole object.
    Camera* NewCamera(const char* name)
    {
        GameObject* holder = CreateGameObject(name, "Camera", nullptr);
        m_Made.push_back(holder->GetInstanceID());
        return dynamic_cast<Camera*>(holder->FindComponentExact(Camera::kClassId));
    }
    std::vector<int32_t> m_Made;
};

// An array needs the managed class of its elements. It's read from a throwaway wrapper, which is
// used for nothing else and has no native camera behind it.
ScriptingArrayPtr NewCameraArray(int length)
{
    ScriptingObjectPtr probe = ScriptApi::NewWrapperForClassID(Camera::kClassId);
    return ScriptApi::NewArray(ScriptApi::ObjectClass(probe), length);
}
} // namespace

TEST_F(CameraBindingsTest, EveryCameraCallHasABody)
{
    // A sample of names, looked up but not called. The name is streamed into the failure text, so
    // a missing body can be told from the others in the loop.
    const char* names[] = {"get_fieldOfView", "INTERNAL_CALL_CalculateObliqueMatrix", "GetAllCameras",
                           "set_layerCullDistances", "INTERNAL_CALL_ScreenPointToRay", "Internal_RenderToCubemapTexture"};
    for (const char* name : names)
        EXPECT_NE(ScriptApi::LookupInternalCall((std::string("MovraEngine.Camera::") + name).c_str()), nullptr) << name;
}

TEST_F(CameraBindingsTest, SettersReachTheCameraAndThisIsStrict)
{
    Camera* camera = NewCamera("Cam");
    ScriptingObjectPtr managed = GetScriptingWrapper(camera);
    BindingTests::Call<void>("MovraEngine.Camera::set_fieldOfView", managed, 45.0f);
    EXPECT_EQ(camera->GetFov(), 45.0f);
    EXPECT_EQ(BindingTests::Call<float>("MovraEngine.Camera::get_fieldOfView", managed), 45.0f);
    // The path -1 is stored and read back unchanged, while get_actualRenderingPath answers the
    // path really in use, here 1.
    BindingTests::Call<void>("MovraEngine.Camera::set_renderingPath", managed, int32_t(-1));
    EXPECT_EQ(BindingTests::Call<int32_t>("MovraEngine.Camera::get_renderingPath", managed), -1);
    EXPECT_EQ(BindingTests::Call<int32_t>("MovraEngine.Camera::get_actualRenderingPath", managed), 1);
    // The native flag is set, yet the managed getter still answers false: get_hdr is not a plain
    // read of what set_hdr stored.
    BindingTests::Call<void>("MovraEngine.Camera::set_hdr", managed, true);
    EXPECT_TRUE(camera->GetHDR());
    EXPECT_FALSE(BindingTests::Call<bool>("MovraEngine.Camera::get_hdr", managed));
    // The whole text is compared, so the message after the type has to be empty. GetAllCameras
    // with a null array has \"(null)\" there instead.
    EXPECT_EQ(BindingTests::Raised([] {
                  BindingTests::Call<float>("MovraEngine.Camera::get_depth", ScriptingObjectPtr(nullptr));
              }),
              "NullReferenceException: ");
}

TEST_F(CameraBindingsTest, GetAllCamerasFillsAndRefusesShortArrays)
{
    // Cameras may already exist when the test starts, so all expected numbers are relative to this
    // count.
    const int before = BindingTests::Call<int32_t>("MovraEngine.Camera::get_allCamerasCount");
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B");
    const int count = before + 2;
    EXPECT_EQ(BindingTests::Call<int32_t>("MovraEngine.Camera::get_allCamerasCount"), count);

    // Two slots more than needed, with a camera put in the last one, so that the nulls expected at
    // the end show the call clearing the rest of the array. With none before, the count is 2, the
    // array has 4 slots, 0 and 1 get A and B, and 3 goes from A to null.
    ScriptingArrayPtr longer = NewCameraArray(count + 2);
    ScriptApi::SetArrayElementRef(longer, count + 1, GetScriptingWrapper(a));
    EXPECT_EQ(BindingTests::Call<int32_t>("MovraEngine.Camera::GetAllCameras", longer), count);
    std::vector<Camera*> found;
    for (int i = 0; i < count; ++i)
        found.push_back(ScriptApi::ObjectFromManaged<Camera>(ScriptApi::ReadArrayElement(longer, i)));
    // The new cameras come last, in the order they were made.
    EXPECT_EQ(found[static_cast<size_t>(count - 2)], a);
    EXPECT_EQ(found[static_cast<size_t>(count - 1)], b);
    EXPECT_EQ(ScriptApi::ReadArrayElement(longer, count), nullptr);
    EXPECT_EQ(ScriptApi::ReadArrayElement(longer, count + 1), nullptr);

    // One slot too few is refused with an exception instead of being filled in part.
    ScriptingArrayPtr shorter = NewCameraArray(count - 1);
    EXPECT_EQ(BindingTests::Raised([&] { BindingTests::Call<int32_t>("MovraEngine.Camera::GetAllCameras", shorter); }),
              "ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. "
              "Use Camera.allCamerasCount to get the needed size.");
    EXPECT_EQ(BindingTests::Raised([] {
                  BindingTests::Call<int32_t>("MovraEngine.Camera::GetAllCameras", ScriptingArrayPtr(nullptr));
              }),
              "NullReferenceException: (null)");
}

TEST_F(CameraBindingsTest, LayerCullDistancesNeedExactly32Floats)
{
    Camera* camera = NewCamera("Cam");
    ScriptingObjectPtr managed = GetScriptingWrapper(camera);
    // One element short of the required 32. The exception text is compared whole, including the
    // two spaces after the colon.
    ScriptingArrayPtr wrong = ScriptApi::NewArray(tressel::ClassOf<float>(), 31);
    EXPECT_EQ(BindingTests::Raised([&] {
                  BindingTests::Call<void>("MovraEngine.Camera::set_layerCullDistances", managed, wrong);
              }),
              "MovraException:  Array needs to contain exactly 32 floats for layerCullDistances.");
    ScriptingArrayPtr right = ScriptApi::NewArray(tressel::ClassOf<float>(), 32);
    // A single marked slot is followed from the managed array to the native camera and back, so a
    // shift by one element would show.
    static_cast<float*>(ScriptApi::ArrayElementAddress(right, 0, sizeof(float)))[5] = 42.0f;
    BindingTests::Call<void>("MovraEngine.Camera::set_layerCullDistances", managed, right);
    EXPECT_EQ(camera->GetLayerCullDistances()[5], 42.0f);
    ScriptingArrayPtr back = BindingTests::Call<ScriptingArrayPtr>("MovraEngine.Camera::get_layerCullDistances", managed);
    ASSERT_EQ(ScriptApi::ArrayLength(back), 32u);
    EXPECT_EQ(static_cast<float*>(ScriptApi::ArrayElementAddress(back, 0, sizeof(float)))[5], 42.0f);
}

TEST_F(CameraBindingsTest, ObliqueMatrixMatchesTheReferenceAndSingularStaysUnchanged)
{
    Camera* camera = NewCamera("Cam");
    // The expected numbers below depend on the projection, so the aspect is fixed here and not
    // left to the size of a screen.
    camera->SetAspect(1.5f);
    ScriptingObjectPtr managed = GetScriptingWrapper(camera);
    const float plane[4] = {0.2f, -0.5f, 1.0f, -2.0f};
    const Matrix4x4f result =
        BindingTests::Call<Matrix4x4f>("MovraEngine.Camera::INTERNAL_CALL_CalculateObliqueMatrix", managed, plane);
    // Third row from the same steps in double precision (numpy).
    const double expected[4] = {-0.74057646, 1.85144116, -2.70288232, 7.40576464};
    const Matrix4x4f& projection = camera->GetProjectionMatrix();
    for (int c = 0; c < 4; ++c)
    {
        // Only the third row changes. It is the plane times about -3.70288, minus the projection's
        // last row (0, 0, -1, 0): the first element is 0.2 * -3.70288 = -0.74058, and the third is
        // -3.70288 + 1 = -2.70288.
        EXPECT_NEAR(result.Get(2, c), expected[c], 1e-4) << c;
        // The other three rows are compared exactly, since they have to be carried over and not
        // computed again.
        for (int r : {0, 1, 3})
            EXPECT_EQ(result.Get(r, c), projection.Get(r, c));
    }
    // A zero matrix has no inverse, so no oblique plane can be worked out and the input must come
    // back. The function is called directly because it takes any matrix, without a camera that
    // holds it.
    Matrix4x4f singular;
    singular.SetZero();
    EXPECT_TRUE(CompareApproximately(RenderingBindings::CalculateObliqueMatrix(singular, plane), singular, 1e-9f));
    // A plane whose divisor is zero leaves the projection as it is, not NaN.
    const float flat[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const Matrix4x4f same = RenderingBindings::CalculateObliqueMatrix(projection, flat);
    EXPECT_TRUE(CompareApproximately(same, projection, 1e-9f));
}

TEST_F(CameraBindingsTest, CopyFromNeedsASourceCamera)
{
    Camera* camera = NewCamera("Cam");
    Camera* other = NewCamera("Other");
    other->SetFov(33.0f);
    // Emptied first, so that the last console line can only come from the call that follows.
    BindingTests::ClearConsole();
    BindingTests::Call<void>("MovraEngine.Camera::CopyFrom", GetScriptingWrapper(camera), ScriptingObjectPtr(nullptr));
    // Calling back() on an empty list is undefined, so the test stops here if nothing was logged.
    // A null source is reported on the console and not raised.
    ASSERT_FALSE(BindingTests::Console().empty());
    EXPECT_NE(BindingTests::Console().back().find("Camera to copy from must not be null"), std::string::npos);
    BindingTests::Call<void>("MovraEngine.Camera::CopyFrom", GetScriptingWrapper(camera), GetScriptingWrapper(other));
    EXPECT_EQ(camera->GetFov(), 33.0f);
}

TEST_F(CameraBindingsTest, TheTargetTextureTakesOnlyARenderTexture)
{
    Camera* camera = NewCamera("Cam");
    // A mesh stands in as a live object of the wrong class. It has no game object, so its own id
    // goes into the cleanup list.
    auto* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(mesh, nullptr);
    m_Made.push_back(mesh->GetInstanceID());
    // A non-zero id is set beforehand, so the 0 found afterwards shows that the call cleared the
    // target and didn't just ignore the mesh.
    camera->SetTargetTextureID(12345);
    BindingTests::Call<void>("MovraEngine.Camera::set_targetTexture", GetScriptingWrapper(camera),
                             GetScriptingWrapper(mesh));
    EXPECT_EQ(camera->GetTargetTextureID(), 0) << "another class is no target: the back buffer";
    const ScriptingObjectPtr target =
        BindingTests::Call<ScriptingObjectPtr>("MovraEngine.Camera::get_targetTexture", GetScriptingWrapper(camera));
    EXPECT_EQ(target, nullptr);
}
