// The display surfaces on a real OpenGL ES context (Mesa's surfaceless EGL): what each build
// makes, checked by GL queries, and frames cleared, resolved, blitted and read back.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "Classes/Movra/DisplayBindings.h"
#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/DisplayQueries.h"
#include "Classes/Movra/GlesHelper.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIScreen.h"
#include "tests/platform/gles/GlesTestDisplay.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace display_surface_tests
{
// One row of the build tests: what the screen and the device offer, and what the surface is asked
// for. Tests derive their expectations from the row instead of storing results, so a new row needs
// no new checks.
struct SurfaceCase
{
    const char* name;
    int api;
    int systemW, systemH;
    // A value of 0 reaches RenderingSurfaceParams unchanged; the surface code turns it into the
    // screen's size.
    int renderW, renderH;  // 0: the screen's size
    // A request, not a result: without msaaSupported the surface is expected to end up with 0
    // samples.
    int samples;
    bool depth24;
    // Goes into the packedDepthStencil extension flag. It affects the depth format when depth24 is
    // set too; a 16-bit depth buffer ignores it.
    bool packed;
    bool msaaSupported;
};

// Display state here is process-wide (manager, device functions, extension flags, hooks, screen
// size), so the fixture resets it around each test. Tests call MainDisplay first, then
// recreateSurface with Params of the same case.
class DisplaySurfaceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RequireGlesDisplay();
        SetMainViewFactory(nullptr);
        DisplayManager::Destroy();
        // Both API slots get the same GLES2 functions, so rows with api 3 run through them as
        // well. TearDown puts the GLES3 slot back.
        SetGLESSurfaceDeviceFunctions(2, GLES2SurfaceDeviceFunctions());
        SetGLESSurfaceDeviceFunctions(3, GLES2SurfaceDeviceFunctions());
    }
    void TearDown() override
    {
        DisplayManager::Destroy();
        EAGLContext::setCurrentContext(nullptr);
        SetSurfaceFallbackAPI(0);
        SetGLESSurfaceDeviceFunctions(3, GLESSurfaceDeviceFunctions());
        SetScreenshotCaptureHooks(nullptr, nullptr);
        SetFrameResolvedNotification(nullptr);
        // MainDisplay writes into this shared structure; assigning a default one stops a case's
        // flags from reaching the next test.
        GetRenderingExtensions() = RenderingExtensions();
        UIScreen::SetMainScreenSize(1136, 640);
    }

    // Sets the global conditions of the case before asking the manager for its main display,
    // because the view and surface are built from them. The surface itself is not made here: the
    // caller still has to call recreateSurface. After DisplayManager::Destroy, ask again for the
    // reference.
    DisplayConnection& MainDisplay(const SurfaceCase& c)
    {
        SetSurfaceFallbackAPI(c.api);
        RenderingExtensions& extensions = GetRenderingExtensions();
        extensions.framebufferDiscard = true;
        extensions.multisampling = c.msaaSupported;
        extensions.packedDepthStencil = c.packed;
        UIScreen::SetMainScreenSize(c.systemW, c.systemH);
        DisplayConnection& main = *DisplayManager::Instance().mainDisplay();
        main.createView(true, true);
        return main;
    }

    static RenderingSurfaceParams Params(const SurfaceCase& c)
    {
        RenderingSurfaceParams params;
        params.msaaSampleCount = c.samples;
        params.renderW = c.renderW;
        params.renderH = c.renderH;
        params.use32bitColor = true;
        params.use24bitDepth = c.depth24;
        return params;
    }

    // Needs a current context and leaves the renderbuffer bound. A failed query leaves value
    // untouched, so it reads as 0.
    static GLint RenderbufferParameter(GLuint renderbuffer, GLenum name)
    {
        GLint value = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
        return value;
    }

    // Leaves the framebuffer bound, so callers that draw afterwards must bind their own again.
    // With nothing attached the result is 0, which the stencil check relies on.
    static GLint AttachedName(GLuint framebuffer, GLenum attachment)
    {
        GLint value = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                              &value);
        return value;
    }
};

// Every pixel of RGBA rows equals the colour (within one step).
::testing::AssertionResult AllPixels(const std::vector<uint8_t>& rgba, const uint8_t (&color)[4])
{
    // Walks whole pixels: byte 10 is reported as pixel 2, channel 2. An empty buffer succeeds, so
    // callers have to establish the size first.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        for (int k = 0; k < 4; ++k)
            if (std::abs(int(rgba[i + k]) - int(color[k])) > 1)
                return ::testing::AssertionFailure()
                       << "pixel " << i / 4 << " channel " << k << " is " << int(rgba[i + k]) << ", not "
                       << int(color[k]);
    return ::testing::AssertionSuccess();
}
}

using display_surface_tests::DisplaySurfaceFixture;
using display_surface_tests::SurfaceCase;

// Each row goes through a complete life: display, surface, checks of the fields against the row,
// checks of the GL objects, then one cleared frame followed to the layer. The fields are compared
// first, since the GL queries use the names stored in them.
TEST_F(DisplaySurfaceFixture, SurfaceBuildsMatchTheirParametersAndPresentTheFrame)
{
    const SurfaceCase cases[] = {
        {"GLES2 same size, 16-bit depth", 2, 64, 48, 0, 0, 0, false, true, false},
        {"GLES2 half size, packed 24-bit depth", 2, 64, 48, 32, 24, 0, true, true, false},
        {"GLES2 4 samples without multisampling", 2, 64, 48, 0, 0, 4, true, true, false},
        {"GLES2 24-bit depth without packing", 2, 40, 40, 20, 20, 0, true, false, false},
        {"GLES3 4 samples, same size", 3, 64, 48, 0, 0, 4, true, true, true},
        {"GLES3 4 samples, half size", 3, 64, 48, 32, 24, 4, true, true, true},
        {"GLES3 larger target, 16-bit depth", 3, 32, 32, 64, 64, 0, false, true, true},
    };
    for (const SurfaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        DisplayConnection& main = MainDisplay(c);
        main.recreateSurface(Params(c));
        MovraDisplaySurfaceGLES* s = main.surfaceGLES();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->context, nullptr);
        EXPECT_EQ(s->api, c.api);
        // After a fresh start nothing can be reused, so the first build has to report every part
        // named here.
        EXPECT_EQ(main.lastRebuildMask(), kRebuildSystem | kRebuildTarget | kRebuildDepth | kRebuildHandles);
        // An own target exists only when an explicit size differs from the screen's: 32 x 24 on a
        // 64 x 48 screen gives one, 0 x 0 does not.
        const bool separateTarget = c.renderW > 0 && (c.renderW != c.systemW || c.renderH != c.systemH);
        // Both conditions count. The row with 4 samples but no multisampling support gives false,
        // and msaaSamples must then be 0.
        const bool multisampled = c.samples > 1 && c.msaaSupported;
        EXPECT_EQ(s->systemW, unsigned(c.systemW));
        EXPECT_EQ(s->targetW, unsigned(c.renderW > 0 ? c.renderW : c.systemW));
        EXPECT_EQ(s->targetH, unsigned(c.renderH > 0 ? c.renderH : c.systemH));
        EXPECT_EQ(s->msaaSamples, c.msaaSupported ? c.samples : 0);
        EXPECT_EQ(s->targetColorRT != 0, separateTarget);
        EXPECT_EQ(s->targetFB != 0, separateTarget);
        EXPECT_EQ(s->msaaFB != 0, multisampled);
        EXPECT_NE(s->movraColorBuffer, nullptr);
        EXPECT_NE(s->movraDepthBuffer, nullptr);
        // The system buffers are separate objects only when something lies between the engine's
        // drawing and the screen, either a target of another size or a multisampled buffer.
        // Otherwise the engine's own buffers already describe the system framebuffer.
        EXPECT_EQ(s->systemColorBuffer != nullptr, separateTarget || multisampled);
        EXPECT_EQ(s->systemDepthBuffer != nullptr, separateTarget || multisampled);
        EXPECT_EQ(s->layer->drawableWidth(), c.systemW);

        // The raw GL queries below act on whichever context is current, so the surface's own must
        // be made current first; the previous one returns when the scope ends.
        EAGLContextSetCurrentAutoRestore current(s->context);
        EXPECT_EQ(RenderbufferParameter(s->systemColorRB, GL_RENDERBUFFER_WIDTH), c.systemW);
        EXPECT_EQ(RenderbufferParameter(s->systemColorRB, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8_OES);
        // The depth choice comes first: the 16-bit rows have packed set and still expect
        // GL_DEPTH_COMPONENT16. Packing then decides between a combined depth and stencil format
        // and plain 24-bit depth.
        const GLenum depthFormat = !c.depth24 ? GL_DEPTH_COMPONENT16
                                   : c.packed ? GL_DEPTH24_STENCIL8_OES
                                              : GL_DEPTH_COMPONENT24_OES;
        EXPECT_EQ(s->depthFormat, depthFormat);
        EXPECT_EQ(RenderbufferParameter(s->depthRB, GL_RENDERBUFFER_INTERNAL_FORMAT), GLint(depthFormat));
        // Depth follows the target's size, not the screen's: 32 wide in the half-size rows, 64
        // wide for the larger target on a 32-pixel screen.
        EXPECT_EQ(RenderbufferParameter(s->depthRB, GL_RENDERBUFFER_WIDTH), GLint(s->targetW));
        // The framebuffer the engine draws into, by precedence. The row with 4 samples at half
        // size has both a multisampled and a target framebuffer, and the multisampled one comes
        // first.
        const GLuint renderFB = s->msaaFB ? s->msaaFB : s->targetFB ? s->targetFB : s->systemFB;
        EXPECT_EQ(AttachedName(renderFB, GL_DEPTH_ATTACHMENT), GLint(s->depthRB));
        // Packed formats attach one renderbuffer to both points, so the stencil name equals the
        // depth name; the other formats leave stencil empty.
        EXPECT_EQ(AttachedName(renderFB, GL_STENCIL_ATTACHMENT), c.depth24 && c.packed ? GLint(s->depthRB) : 0);
        if (multisampled)
        {
            // OpenGL ES may round a sample count up to one it supports, so more than requested is
            // also right.
            EXPECT_GE(RenderbufferParameter(s->msaaColorRB, GL_RENDERBUFFER_SAMPLES), c.samples);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, renderFB);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        // A frame cleared in the engine's buffer reaches the screen: resolved, blitted, presented.
        glViewport(0, 0, GLsizei(s->targetW), GLsizei(s->targetH));
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        main.present();
        // The clear colour in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153. AllPixels
        // allows one step for rounding on the way.
        const uint8_t expected[4] = {51, 102, 153, 255};
        ASSERT_EQ(s->layer->contentsWidth(), c.systemW);
        EXPECT_TRUE(display_surface_tests::AllPixels(s->layer->contents(), expected));
        // Reads the system framebuffer as well as the layer's contents, so a failure shows whether
        // the frame was lost before or after that framebuffer. The bind is explicit because
        // present may leave another one bound.
        std::vector<uint8_t> system(size_t(c.systemW) * c.systemH * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, s->systemFB);
        glReadPixels(0, 0, c.systemW, c.systemH, GL_RGBA, GL_UNSIGNED_BYTE, system.data());
        EXPECT_TRUE(display_surface_tests::AllPixels(system, expected));
        // GL keeps an error flag until it is read, so this one check also covers the earlier
        // queries and draws of the row.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Without this the next row would start from an existing surface and its first rebuild
        // mask could be partial. If an ASSERT leaves the loop early, TearDown does the same.
        DisplayManager::Destroy();
    }
}

// The steps build on each other: params is changed in place and each mask describes the difference
// from the surface of the step before.
TEST_F(DisplaySurfaceFixture, OnlyWhatChangedIsRebuilt)
{
    const SurfaceCase c = {"rebuilds", 2, 64, 48, 32, 24, 0, true, true, false};
    DisplayConnection& main = MainDisplay(c);
    RenderingSurfaceParams params = Params(c);
    main.recreateSurface(params);
    // Remembered so that the depth-only step can prove the other GL objects kept their names.
    const GLuint systemFB = main.surfaceGLES()->systemFB;
    const GLuint targetRT = main.surfaceGLES()->targetColorRT;

    main.recreateSurface(params);
    EXPECT_EQ(main.lastRebuildMask(), 0);

    params.use24bitDepth = false;
    main.recreateSurface(params);
    EXPECT_EQ(main.lastRebuildMask(), kRebuildDepth);
    EXPECT_EQ(main.surfaceGLES()->depthFormat, GLuint(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(main.surfaceGLES()->systemFB, systemFB);
    EXPECT_EQ(main.surfaceGLES()->targetColorRT, targetRT);

    // A negative size also means the screen's size. Going from 32 x 24 to 64 x 48 drops the
    // separate target, so depth is rebuilt for the new size and the engine's handles change, while
    // the system part stays.
    params.renderW = params.renderH = -1;
    main.recreateSurface(params);
    EXPECT_EQ(main.lastRebuildMask(), kRebuildTarget | kRebuildDepth | kRebuildHandles);
    EXPECT_EQ(main.surfaceGLES()->targetColorRT, 0u);
    EXPECT_EQ(main.surfaceGLES()->systemColorBuffer, nullptr);

    // A resolution request waits for the next present of that display.
    main.requestRenderingResolution(CGSize{16, 12});
    // The request alone changes nothing: the target is still 64 wide until present applies the 16
    // x 12.
    EXPECT_EQ(main.surface()->targetW, 64u);
    main.present();
    EXPECT_FALSE(main.needRecreateSurface());
    EXPECT_EQ(main.surface()->targetW, 16u);
    EXPECT_EQ(main.surface()->targetH, 12u);
}

TEST_F(DisplaySurfaceFixture, TheScreenshotOfAPresentEqualsTheFrameReadBack)
{
    const SurfaceCase c = {"screenshot", 2, 48, 32, 0, 0, 0, true, true, false};
    DisplayConnection& main = MainDisplay(c);
    main.recreateSurface(Params(c));
    MovraDisplaySurfaceGLES* s = main.surfaceGLES();
    s->allowScreenshot = 1;
    InstallDisplayScreenshotServices();
    int resolved = 0;
    // The notification takes a plain function, so its lambda cannot capture the local counter and
    // reaches it through this static pointer. The assignment is separate because a static
    // initializer runs once per process. TearDown removes the notification, so the pointer is not
    // followed after the test.
    static int* s_Resolved = nullptr;
    s_Resolved = &resolved;
    SetFrameResolvedNotification([] { ++*s_Resolved; });

    EAGLContextSetCurrentAutoRestore current(s->context);
    // This case has neither a separate target nor multisampling, so the system framebuffer is the
    // one the engine draws into.
    glBindFramebuffer(GL_FRAMEBUFFER, s->systemFB);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The bottom-left quarter is red: the file must not come out upside down.
    glEnable(GL_SCISSOR_TEST);
    // Scissor coordinates start at the bottom-left, so 24 x 16 covers the lower left quarter of
    // the 48 x 32 frame.
    glScissor(0, 0, 24, 16);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    ShellTempDir folder;
    const std::string path = folder / "frame.png";
    // The request is only noted here; present captures the frame, and the file may be read once
    // the writer has been waited for.
    RequestScreenshotToPath(path, 0);
    main.present();
    WaitForScreenshotWriter();
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_EQ(resolved, 1);

    std::vector<uint8_t> png;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(path, png, width, height, error)) << error;
    ASSERT_EQ(width, 48);
    ASSERT_EQ(height, 32);
    const std::vector<uint8_t>& frame = s->layer->contents();
    ASSERT_EQ(frame.size(), png.size());
    // The layer's rows run from the bottom and the file's from the top, so file row 0 is compared
    // with frame row 31.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            ASSERT_EQ(png[size_t(y) * width * 4 + x], frame[size_t(height - 1 - y) * width * 4 + x]) << x << "," << y;
    // Bottom-left red in the frame is the last row's start in the file.
    EXPECT_EQ(png[size_t(height - 1) * width * 4], 255);
    // Byte 2 is the blue channel of the file's first pixel.
    EXPECT_EQ(png[2], 255);  // top-left is blue
}

TEST_F(DisplaySurfaceFixture, DisplayQueriesOfASecondScreenBuildItsViewAndSurfaceFirst)
{
    const SurfaceCase c = {"queries", 2, 64, 48, 0, 0, 0, true, true, false};
    DisplayConnection& main = MainDisplay(c);
    main.recreateSurface(Params(c));
    // Static because the receivers are plain functions and cannot capture; cleared because statics
    // keep their contents when the test is repeated in one process.
    static std::vector<int> s_Lists;
    s_Lists.clear();
    DisplayManager::SetDisplayListReceiver([](void* const*, int count) { s_Lists.push_back(count); });
    static std::vector<RenderSurfaceBase*> s_Reset;
    s_Reset.clear();
    // Stands in for the real camera reset and records colour, then depth, so each reset adds two
    // entries.
    DisplayManager::SetCameraTargetReset([](RenderSurfaceBase* color, RenderSurfaceBase* depth) {
        s_Reset.push_back(color);
        s_Reset.push_back(depth);
    });

    EXPECT_TRUE(MovraDisplayAvailable(&UIScreen::mainScreen()));
    UIScreen* second = UIScreen::ConnectScreen(40, 30, 2.0);
    UIScreen* third = UIScreen::ConnectScreen(20, 10, 1.0);
    EXPECT_EQ(s_Lists, (std::vector<int>{2, 3}));
    ASSERT_TRUE(MovraDisplayAvailable(second));
    DisplayConnection* connection = DisplayManager::Instance().display(second);
    // Connecting a screen creates its connection but no view or surface; the size query below is
    // what builds both.
    EXPECT_EQ(connection->view(), nullptr);
    EXPECT_EQ(connection->surface(), nullptr);

    int32_t width = 0, height = 0;
    EXPECT_TRUE(DisplaySurfaceSize(second, &width, &height));
    // 40 x 30 points at scale 2 give 80 x 60 pixels.
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    ASSERT_NE(connection->view(), nullptr);
    ASSERT_NE(connection->surface(), nullptr);
    // The main display's context is current again afterwards.
    EXPECT_EQ(EAGLContext::currentContext(), MovraMainDisplayGLESContext());

    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // Either output may be null, so colour and depth can be asked for separately.
    DisplayImpl::GetRenderingBuffersImpl(second, &color, nullptr);
    DisplayImpl::GetRenderingBuffersImpl(second, nullptr, &depth);
    EXPECT_EQ(color, connection->surface()->movraColorBuffer);
    EXPECT_EQ(depth, connection->surface()->movraDepthBuffer);

    // (0, 0) on an external display means its own size; applied at its next present.
    DisplayImpl::SetRenderingResolutionImpl(second, 20, 16);
    DisplayManager::Instance().present();
    EXPECT_EQ(connection->surface()->targetW, 20u);
    EXPECT_TRUE(DisplayRenderingSize(second, &width, &height));
    EXPECT_EQ(width, 20);
    DisplayImpl::SetRenderingResolutionImpl(second, 0, 0);
    DisplayManager::Instance().present();
    EXPECT_EQ(connection->surface()->targetW, 80u);
    EXPECT_EQ(connection->surface()->targetH, 60u);
    // The main screen's request goes through the screen manager, not the connection.
    DisplayImpl::SetRenderingResolutionImpl(&UIScreen::mainScreen(), 32, 24);
    EXPECT_FALSE(main.needRecreateSurface());

    // The rebuilt surface's buffers are the ones the cameras may render into.
    DisplayImpl::GetRenderingBuffersImpl(second, &color, &depth);
    // The buffers are fetched again just before this because the resolution changes rebuilt the
    // surface. Afterwards the pointers serve only as addresses to compare.
    UIScreen::DisconnectScreen(second);
    EXPECT_EQ(s_Reset, (std::vector<RenderSurfaceBase*>{color, depth}));
    EXPECT_FALSE(MovraDisplayAvailable(third) && DisplayManager::Instance().display(second));
    UIScreen::DisconnectScreen(third);
    // The third screen had no surface: no camera reset for it.
    EXPECT_EQ(s_Reset.size(), 2u);
    // One report per connect and disconnect, counting the main screen: up to 2 and 3, then down to
    // 2 and 1.
    EXPECT_EQ(s_Lists, (std::vector<int>{2, 3, 2, 1}));
    // The fixture's TearDown does not clear these two receivers, so the test has to.
    DisplayManager::SetDisplayListReceiver(nullptr);
    DisplayManager::SetCameraTargetReset(nullptr);
}

// Scripts reach the display queries through these internal calls.
TEST(DisplayBindings, EveryDisplayCallHasABody)
{
    RegisterDisplayBindings();
    for (const char* name : {"MovraEngine.Display::GetSystemExtImpl", "MovraEngine.Display::GetRenderingExtImpl",
                             "MovraEngine.Display::GetRenderingBuffersImpl",
                             "MovraEngine.Display::SetRenderingResolutionImpl",
                             "MovraEngine.Display::ActivateDisplayImpl"})
        EXPECT_TRUE(InternalCallHasBody(name)) << name;
}

namespace display_surface_tests
{
// Two cameras, one drawing into a second screen's surfaces; the screen goes away.
void DisconnectAScreenWithCameras(DisplayConnection& main, const RenderingSurfaceParams& params)
{
    // Game objects and cameras need their classes registered first. This function runs in the
    // death test's child process, so the started class system does not reach the other tests.
    StartClassSystemForTests([] {
        RegisterSceneClasses();
        RegisterCameraClass();
    });
    CreateRenderManager();
    main.recreateSurface(params);
    UIScreen* second = UIScreen::ConnectScreen(40, 30, 2.0);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    DisplayImpl::GetRenderingBuffersImpl(second, &color, &depth);
    auto cameraOf = [](const char* name) {
        auto* object = CreateGameObject(name, "Transform", "Camera", nullptr);
        return dynamic_cast<Camera*>(object->FindComponentExact(Camera::kClassId));
    };
    Camera* onScreen = cameraOf("On the second screen");
    Camera* elsewhere = cameraOf("Elsewhere");
    const RenderSurfaceHandle colorHandle(color);
    onScreen->SetTargetBuffers(1, &colorHandle, RenderSurfaceHandle(depth), nullptr);
    // A surface that belongs to no screen; the second camera must keep it, which shows that the
    // reset picks cameras by their target.
    RenderSurfaceBase other;
    const RenderSurfaceHandle otherHandle(&other);
    elsewhere->SetTargetBuffers(1, &otherHandle, otherHandle, nullptr);
    // Without this check a camera that had never left the main window would pass as one that came
    // back. Exit code 2 makes the EXPECT_EXIT fail.
    if (color == nullptr || onScreen->GetTargetColorBuffer(0).object != color)
    {
        fprintf(stderr, "the camera does not draw into the second screen\n");
        std::exit(2);
    }
    UIScreen::DisconnectScreen(second);
    // Goes to stderr because that is the stream EXPECT_EXIT matches.
    fprintf(stderr, "after the disconnect: %s, %s\n",
            onScreen->GetTargetColorBuffer(0).IsValid() || onScreen->GetTargetDepthBuffer().IsValid()
                ? "still on the screen"
                : "back on the main window",
            elsewhere->GetTargetColorBuffer(0).object == &other ? "the other kept" : "the other moved");
}

// The display manager's own reset, as the player has it: the cameras drawing into a screen's
// surfaces go back to the main window's when the screen goes, and no other camera moves.
TEST_F(DisplaySurfaceFixture, ADisconnectedScreensCamerasGoBackToTheMainWindow)
{
    // This style starts the test program anew for the child instead of continuing from a bare
    // fork, which matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SurfaceCase c = {"camera reset", 2, 64, 48, 0, 0, 0, true, true, false};
    // The explicit exit is needed: a death test statement that returns counts as a failure.
    const auto run = [&] {
        DisconnectAScreenWithCameras(MainDisplay(c), Params(c));
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "after the disconnect: back on the main window, the other kept");
}
}

// The blit of a lower-resolution target covers the screen: while it runs the render manager's
// window rectangle is the whole screen, and the engine's rectangle is back afterwards.
namespace display_surface_tests
{
std::vector<Rectf> g_BlitWindows;
bool RecordBlitWindow(unsigned, int, int, int, int)
{
    // Reads the rectangle at the moment of the blit, since present puts the engine's back before
    // it returns.
    g_BlitWindows.push_back(GetRenderManager().GetWindowRect());
    return false;
}
}

TEST_F(DisplaySurfaceFixture, TheTargetBlitRunsWithTheScreensWindowRectangle)
{
    // Half size on purpose: a target of the screen's size would have no separate buffer to blit.
    const SurfaceCase c = {"half size", 2, 64, 48, 32, 24, 0, true, true, false};
    DisplayConnection& main = MainDisplay(c);
    main.recreateSurface(Params(c));
    ASSERT_NE(main.surfaceGLES()->targetColorRT, 0u);
    // TearDown restores neither the blit function nor the window rectangle, so both are saved here
    // and put back at the end.
    const TargetBlitFunction savedBlit = GetTargetBlitFunction();
    const Rectf savedWindow = GetRenderManager().GetWindowRect();
    SetTargetBlitFunction(&display_surface_tests::RecordBlitWindow);
    display_surface_tests::g_BlitWindows.clear();
    // Differs from both the 64 x 48 screen and the 32 x 24 target, so a rectangle that was not
    // switched or not restored shows up.
    const Rectf engineWindow(4.0f, 2.0f, 16.0f, 12.0f);
    GetRenderManager().SetWindowRect(engineWindow);

    main.present();
    // Comparing the whole list also checks that one present blits exactly once.
    EXPECT_EQ(display_surface_tests::g_BlitWindows, std::vector<Rectf>{Rectf(0.0f, 0.0f, 64.0f, 48.0f)});
    EXPECT_EQ(GetRenderManager().GetWindowRect(), engineWindow);

    SetTargetBlitFunction(savedBlit);
    GetRenderManager().SetWindowRect(savedWindow);
}

namespace
{
std::vector<std::string> g_GlesErrorLines;

// Formats at once, because the argument list is valid only during the call.
int RecordGlesErrorLine(int, const char* format, va_list args)
{
    g_GlesErrorLines.push_back(VFormatString(format, args));
    return 0;
}
} // namespace

// A pending OpenGL ES error is printed with the place that checked it, named from the project's
// root as log lines name source files; no error prints nothing.
TEST_F(DisplaySurfaceFixture, AnOpenGLESErrorNamesItsPlaceFromTheProjectsRoot)
{
    const SurfaceCase c = {"error", 2, 48, 32, 0, 0, 0, true, true, false};
    DisplayConnection& main = MainDisplay(c);
    main.recreateSurface(Params(c));
    EAGLContextSetCurrentAutoRestore current(main.surfaceGLES()->context);
    // Errors left from building the surface would be blamed on the first checked call. It loops
    // because GL can hold more than one error flag.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    g_GlesErrorLines.clear();
    SetConsoleOutputHook(&RecordGlesErrorLine);
    // The expected line number is computed from the statement right after this call, so nothing
    // may be inserted between the two.
    GLESCHK(glEnable(GL_TEXTURE_2D)); // not a capability of OpenGL ES 2 or 3: GL_INVALID_ENUM
    const int line = __LINE__ - 1;
    GLESCHK(glDisable(GL_BLEND));
    SetConsoleOutputHook(previous);
    // GL_INVALID_ENUM is 0x0500. The exact list also proves that the valid glDisable call printed
    // nothing.
    EXPECT_EQ(g_GlesErrorLines, (std::vector<std::string>{"OpenGLES error 0x0500 in tests/Classes/DisplaySurfaceTests.cpp:" +
                                                          std::to_string(line) + "\n"}));
}
