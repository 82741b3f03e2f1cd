/*
 * Checks how rectangles, viewports and matrices reach a graphics device, using recording devices
 * whose state can be read back. Each test puts a device into a known state, calls the screen
 * operation or lets a saver go out of scope, then compares the stored viewport, matrices or clip
 * planes with hand-computed values. The bound colour surface matters throughout the viewport and
 * half-texel cases: it decides whether y is flipped and which way the y offset goes. It therefore
 * has to be chosen before the call under test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Camera/MatrixStateSavers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenOperations.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"

namespace ScreenOperationsTestsUnit
{
// A device whose bound colour surface and target height the test chooses.
class TargetDevice : public RecordingGfxDevice
{
public:
    // Both surfaces are 100 high, so a flip gives the same numbers for either and only the kind of
    // surface decides the result. The back buffer is registered with the base class, but nothing
    // is bound until a test sets active.
    explicit TargetDevice(int renderer) : RecordingGfxDevice(renderer)
    {
        backBuffer.height = 100;
        texture.height = 100;
        SetBackBufferColorSurface(RenderSurfaceHandle(&backBuffer));
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) const override { return active; }
    // With nothing bound the handle has no object to read, so the height is 0.
    int GetCurrentTargetHeight() const override { return active.IsValid() ? active.object->height : 0; }
    // Only stores the four values, which lets a test read back exactly what was asked for and lets
    // GetViewport return it.
    void SetViewport(int x, int y, int width, int height) override
    {
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = width;
        viewport[3] = height;
    }
    void GetViewport(int* out) const override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = viewport[i];
    }
    void SetHalfTexelOffset(bool on) { m_UsesHalfTexelOffset = on; }

    // The handles point into this object, so the surfaces live exactly as long as the device that
    // refers to them.
    RenderSurfaceBase backBuffer;
    RenderSurfaceBase texture;
    RenderSurfaceHandle active;
    int viewport[4] = {0, 0, 0, 0};
};

// Planes are looked up by name, with the index as the suffix. The savers test reads 0 as left, 1
// as right and 5 as far.
const float* ClipPlane(GfxDevice& device, int i)
{
    int index = -1;
    const std::string name = "movra_CameraWorldClipPlanes" + std::to_string(i);
    EXPECT_TRUE(BuiltinShaderParams::Find(name.c_str(), index));
    return device.GetBuiltinParamValues().GetVectorParam(index);
}
} // namespace ScreenOperationsTestsUnit

// A flip computes y' = H - (y + height), so 100 - (20 + 40) = 40. OpenGL ES flips the back buffer
// only when the projection is inverted, Metal does so without that, and a render texture keeps its
// rectangle in each case listed. In the last case y' is 100 - 120 = -20, and cutting the part
// below 0 leaves y = 0 and height 30 - 20 = 10.
TEST(FlipRectForDevice, FlipsOnlyTheBackBufferOfADeviceThatNeedsIt)
{
    using ScreenOperationsTestsUnit::TargetDevice;
    struct Case
    {
        const char* what;
        int renderer;
        bool invert;
        int target; // 0 back buffer, 1 render texture, 2 nothing bound
        RectInt32 in;
        RectInt32 expected;
    };
    const Case cases[] = {
        {"OpenGL ES back buffer", kGfxRendererOpenGLES30, false, 0, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"OpenGL ES inverted back buffer", kGfxRendererOpenGLES30, true, 0, {10, 20, 30, 40}, {10, 40, 30, 40}},
        {"OpenGL ES inverted render texture", kGfxRendererOpenGLES30, true, 1, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"Metal back buffer", kGfxRendererMetal, false, 0, {10, 20, 30, 40}, {10, 40, 30, 40}},
        {"Metal with nothing bound", kGfxRendererMetal, false, 2, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"Metal render texture", kGfxRendererMetal, false, 1, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"Metal inverted render texture", kGfxRendererMetal, true, 1, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"Metal rectangle above the top", kGfxRendererMetal, false, 0, {0, 90, 50, 30}, {0, 0, 50, 10}},
    };
    for (const Case& c : cases)
    {
        // A new device per case keeps the inversion flag and binding of one case out of the next.
        TargetDevice device(c.renderer);
        device.SetInvertProjection(c.invert);
        device.active = c.target == 0   ? RenderSurfaceHandle(&device.backBuffer)
                        : c.target == 1 ? RenderSurfaceHandle(&device.texture)
                                        : RenderSurfaceHandle();
        const RectInt32 out = FlipRectForDevice(device, c.in);
        EXPECT_EQ(out.x, c.expected.x) << c.what;
        EXPECT_EQ(out.y, c.expected.y) << c.what;
        EXPECT_EQ(out.width, c.expected.width) << c.what;
        EXPECT_EQ(out.height, c.expected.height) << c.what;
    }
}

// Kind 0 saves world, view and projection; kind 1 saves only view and projection. Both have to
// publish clip planes that match the restored matrices, not the ones set in between.
TEST(MatrixStateSavers, RestorePutsTheMatricesBackAndPublishesTheirClipPlanes)
{
    using ScreenOperationsTestsUnit::ClipPlane;
    for (int kind = 0; kind < 2; ++kind)
    {
        RecordingGfxDevice device;
        Matrix4x4f ortho;
        ortho.SetOrthoLike(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(2.0f, 0.0f, 0.0f));
        Matrix4x4f world;
        world.SetTranslate(Vector3f(0.0f, 7.0f, 0.0f));
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        {
            // Only one of the two is filled, and the end of this block destroys it, which is what
            // triggers the restore.
            std::unique_ptr<GfxMatrixStateSaver> all;
            std::unique_ptr<GfxViewProjectionStateSaver> viewProjection;
            if (kind == 0)
                all = std::make_unique<GfxMatrixStateSaver>(device);
            else
                viewProjection = std::make_unique<GfxViewProjectionStateSaver>(device);
            Matrix4x4f other;
            // The x scale here is 2 / 5 = 0.4, against 1 for the saved projection, so a missing
            // restore would show.
            other.SetOrthoLike(0.0f, 5.0f, 0.0f, 5.0f, -1.0f, 100.0f);
            device.SetProjectionMatrix(other);
            device.SetViewMatrix(Matrix4x4f());
            device.SetWorldMatrix(Matrix4x4f());
        }
        Matrix4x4f restored;
        device.GetViewMatrix(restored);
        EXPECT_FLOAT_EQ(restored.Get(0, 3), 2.0f) << kind;
        device.GetProjectionMatrix(restored);
        EXPECT_FLOAT_EQ(restored.Get(0, 0), 1.0f) << kind;
        device.GetWorldMatrix(restored);
        // The view-projection saver leaves the world matrix alone, so the replacement set inside
        // the block is still there and its y translation is 0.
        EXPECT_FLOAT_EQ(restored.Get(1, 3), kind == 0 ? 7.0f : 0.0f) << kind;
        // The view moves x by 2: the planes keep -3 <= x <= -1; the far plane keeps z >= -1.
        const float* left = ClipPlane(device, 0);
        // A plane keeps the points where the dot product of normal and position, plus the fourth
        // value, is at least 0. From x + 2 >= -1 comes x + 3 >= 0, hence 1 and 3; the right plane
        // turns x + 2 <= 1 into -x - 1 >= 0.
        EXPECT_FLOAT_EQ(left[0], 1.0f) << kind;
        EXPECT_FLOAT_EQ(left[3], 3.0f) << kind;
        const float* right = ClipPlane(device, 1);
        EXPECT_FLOAT_EQ(right[0], -1.0f) << kind;
        EXPECT_FLOAT_EQ(right[3], -1.0f) << kind;
        const float* farPlane = ClipPlane(device, 5);
        EXPECT_FLOAT_EQ(farPlane[2], 1.0f) << kind;
        EXPECT_FLOAT_EQ(farPlane[3], 1.0f) << kind;
    }
}

TEST(ScreenViewports, RectanglesRoundEachEdgeThenFlipForTheDevice)
{
    using ScreenOperationsTestsUnit::TargetDevice;
    // Metal flips against the back buffer's 100 pixels; x and y round from their own half.
    TargetDevice device(kGfxRendererMetal);
    device.active = RenderSurfaceHandle(&device.backBuffer);
    // Halves round up: 20.5 becomes 21 and 30.5 becomes 31. The flipped y is then 100 - 61 = 39.
    SetViewportFromRectf(device, Rectf(10.4f, 20.5f, 30.5f, 39.6f));
    EXPECT_EQ(device.viewport[0], 10);
    EXPECT_EQ(device.viewport[2], 31) << "the width rounds on its own";
    EXPECT_EQ(device.viewport[3], 40);
    EXPECT_EQ(device.viewport[1], 100 - (21 + 40)) << "y' = H - (y + height)";

    // The screen viewport is the window rectangle, with a pixel matrix over it and no view.
    const Rectf saved = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
    TargetDevice screen(kGfxRendererOpenGLES30);
    screen.active = RenderSurfaceHandle(&screen.backBuffer);
    Matrix4x4f view;
    // A translation that has to be gone after the call, which shows that the view was replaced.
    view.SetTranslate(Vector3f(5.0f, 0.0f, 0.0f));
    screen.SetViewMatrix(view);
    SetupScreenViewport(screen);
    EXPECT_EQ(screen.viewport[2], 64);
    EXPECT_EQ(screen.viewport[3], 32);
    Matrix4x4f projection;
    screen.GetProjectionMatrix(projection);
    // Clip space is 2 units wide, so one pixel is 2 / 64 = 0.03125 across and 2 / 32 = 0.0625 up.
    EXPECT_FLOAT_EQ(projection.Get(0, 0), 2.0f / 64.0f);
    EXPECT_FLOAT_EQ(projection.Get(1, 1), 2.0f / 32.0f);
    screen.GetViewMatrix(view);
    EXPECT_FLOAT_EQ(view.Get(0, 3), 0.0f);
    GetRenderManager().SetWindowRect(saved);
}

TEST(ScreenViewports, PixelMatricesShiftByHalfATexelOnlyOnDevicesThatAskForIt)
{
    using ScreenOperationsTestsUnit::TargetDevice;
    const Rectf rect(0.0f, 0.0f, 200.0f, 100.0f);
    const Matrix4x4f plain = RectToOrthoMatrix(rect);
    EXPECT_FLOAT_EQ(plain.Get(0, 0), 0.01f);
    EXPECT_FLOAT_EQ(plain.Get(0, 3), -1.0f);
    EXPECT_FLOAT_EQ(plain.Get(2, 2), -2.0f / 101.0f) << "near -1, far 100";
    struct Case
    {
        const char* what;
        bool halfTexel;
        bool renderTexture;
        bool flip;
        // The x offset is +0.5 whenever half texels are on. The y offset is -0.5 when render
        // texture and flip are equal, and +0.5 when just one of them is set.
        float dx, dy; // the offsets, in pixels
    } cases[] = {
        {"no half texel", false, false, false, 0.0f, 0.0f},
        {"back buffer", true, false, false, 0.5f, -0.5f},
        {"render texture", true, true, false, 0.5f, 0.5f},
        {"back buffer, flipped", true, false, true, 0.5f, 0.5f},
        {"render texture, flipped", true, true, true, 0.5f, -0.5f},
    };
    for (const Case& c : cases)
    {
        TargetDevice device(kGfxRendererOpenGLES30);
        device.SetHalfTexelOffset(c.halfTexel);
        device.active = c.renderTexture ? RenderSurfaceHandle(&device.texture) : RenderSurfaceHandle(&device.backBuffer);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        device.SetViewMatrix(view);
        // The false argument leaves the view matrix untouched, which the last check of the loop
        // relies on.
        LoadPixelMatrix(rect, device, false, c.flip);
        Matrix4x4f projection;
        device.GetProjectionMatrix(projection);
        // One pixel is 2 / 200 = 0.01 in x and 2 / 100 = 0.02 in y. An offset of 0.5 in x gives
        // -1.005, and -0.5 in y gives -0.99.
        EXPECT_FLOAT_EQ(projection.Get(0, 3), -1.0f - c.dx * 0.01f) << c.what;
        EXPECT_FLOAT_EQ(projection.Get(1, 3), -1.0f - c.dy * 0.02f) << c.what;
        device.GetViewMatrix(view);
        EXPECT_FLOAT_EQ(view.Get(1, 3), 2.0f) << c.what << ": the view stays unless asked";
    }

    // The full-screen matrix moves by half a pixel of the viewport.
    TargetDevice device(kGfxRendererOpenGLES30);
    device.SetHalfTexelOffset(true);
    device.active = RenderSurfaceHandle(&device.texture);
    // Has to come before the matrix is loaded, since the shift depends on the viewport's size: 0.5
    // / 50 * 2 = 0.02 gives -1.02 in x, and 0.5 / 25 * 2 = 0.04 gives -1.04 in y.
    device.SetViewport(0, 0, 50, 25);
    LoadFullScreenOrtho(device);
    Matrix4x4f projection;
    device.GetProjectionMatrix(projection);
    EXPECT_FLOAT_EQ(projection.Get(0, 3), -1.0f - (0.5f / 50.0f) * 2.0f);
    EXPECT_FLOAT_EQ(projection.Get(1, 3), -1.0f - (0.5f / 25.0f) * 2.0f);
}
