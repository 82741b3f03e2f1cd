// The managed camera over the real camera bodies: the caller-filled camera list, the
// orthographic alias and rays through screen points.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"

namespace
{
// Remembers the instance IDs of the objects it makes rather than their pointers, so a test may
// destroy one itself without leaving teardown a stale pointer.
class CameraRoundTripTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // An ID that no longer resolves is skipped. The leading colons select the native Object,
        // not the managed class of the same name.
        for (int32_t id : m_Made)
            if (::Object* object = FindObjectByInstanceId(id))
                DestroyObjectImmediately(object);
    }
    MovraEngine::Camera* NewCamera(const char* name)
    {
        ::GameObject* holder = CreateGameObject(name, "Camera", nullptr);
        // The holder is recorded, not the camera, so teardown still removes the game object when a
        // test has destroyed just the component.
        m_Made.push_back(holder->GetInstanceID());
        ::Camera* native = dynamic_cast<::Camera*>(holder->FindComponentExact(::Camera::kClassId));
        return static_cast<MovraEngine::Camera*>(GetScriptingWrapper(native));
    }
    std::vector<int32_t> m_Made;
};

// Returns the class name of the managed exception, or an empty string if none was raised. Other
// C++ exceptions pass through and fail the test.
std::string RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        return tressel::ClassName(exception.GetObject()->klass);
    }
    return std::string();
}

TEST_F(CameraRoundTripTest, GetAllCamerasFillsAnExactArrayAndRefusesOneShort)
{
    using MovraEngine::Camera;
    NewCamera("first");
    Camera* second = NewCamera("second");
    const int32_t count = Camera::get_allCamerasCount();
    // The count may include cameras made elsewhere, so the test asks for at least its own two. It
    // stops here otherwise, as the lines below index and size arrays from the count.
    ASSERT_GE(count, 2);
    auto* exact = tressel::NewArrayOf<Camera*>(tressel::ClassOf<Camera>(), count);
    EXPECT_EQ(Camera::GetAllCameras(exact), count);
    // The newest camera is expected in the last slot: with a count of 2 that is index 1.
    EXPECT_EQ(exact->Items()[count - 1], second);
    EXPECT_EQ(Camera::get_allCameras()->length, static_cast<uint32_t>(count));

    auto* shorter = tressel::NewArrayOf<Camera*>(tressel::ClassOf<Camera>(), count - 1);
    EXPECT_EQ(RaisedBy([&] { Camera::GetAllCameras(shorter); }), "ArgumentException");
}

TEST_F(CameraRoundTripTest, OrthographicAliasFollowsOrthographic)
{
    MovraEngine::Camera* camera = NewCamera("alias");
    // Both values are tried so that an alias stuck at one of them would fail.
    for (bool value : {true, false})
    {
        camera->set_orthographic(value);
        EXPECT_EQ(camera->get_orthographicAlias(), value);
        EXPECT_EQ(camera->get_orthographicAlias(), camera->get_orthographic());
    }
}

TEST_F(CameraRoundTripTest, ScreenPointToRayIgnoresDepth)
{
    MovraEngine::Camera* camera = NewCamera("rays");
    const MovraEngine::Ray near = camera->ScreenPointToRay(MovraEngine::Vector3(10.0f, 20.0f, 0.0f));
    // Same pixel, with only the depth changed from 0 to 50. The components are compared for exact
    // equality, so depth must not enter the calculation at all.
    const MovraEngine::Ray far = camera->ScreenPointToRay(MovraEngine::Vector3(10.0f, 20.0f, 50.0f));
    EXPECT_EQ(near.m_Origin.x, far.m_Origin.x);
    EXPECT_EQ(near.m_Origin.z, far.m_Origin.z);
    EXPECT_EQ(near.m_Direction.y, far.m_Direction.y);
}

TEST_F(CameraRoundTripTest, DestroyedCameraRaisesTheNullReferenceError)
{
    MovraEngine::Camera* camera = NewCamera("gone");
    // The camera's own ID is used, so the component goes while the managed wrapper remains, and
    // the calls below reach a wrapper whose native object is gone.
    DestroyObjectImmediately(FindObjectByInstanceId(camera->GetInstanceID()));
    EXPECT_EQ(RaisedBy([&] { camera->get_depth(); }), "NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { camera->ScreenPointToRay(MovraEngine::Vector3(1.0f, 1.0f, 0.0f)); }),
              "NullReferenceException");
}
} // namespace
