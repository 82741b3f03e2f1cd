// The client's own behaviour: creation modes, the context hand-over, fences and presents,
// state caches, surface usage marks, recording, buffers, and a stream that turns out
// malformed, over a recording device behind a real worker thread.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Meshes/SkinMeshInfo.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/FormatString.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedTestSupport.h"

namespace gfx_device_client_tests
{
using threaded_test::FakeDevice;
using threaded_test::LogCapture;

// Runs a client over a recording device. The test parameter is the set of creation flags, so the
// same expectations hold with and without a worker thread; the instantiations at the end pass 0
// and 1.
class ClientOverFake : public ::testing::TestWithParam<uint32_t>
{
protected:
    void SetUp() override
    {
        client = threaded_test::CreateFakeClient(GetParam());
        ASSERT_NE(client, nullptr);
        // Fetched straight after creation, while the last fake device made is still the one behind
        // this client. With a worker, what the fake recorded is to be read only after a call that
        // waits for the worker, such as FinishRendering.
        fake = threaded_test::LastFakeDevice();
    }
    void TearDown() override { delete client; }
    GfxDeviceClient* client = nullptr;
    FakeDevice* fake = nullptr;
};

// Adds nothing of its own: a separate name lets these tests be instantiated with the threaded flag
// alone, for behaviour that needs a worker, a stream or a fence.
class ThreadedClient : public ClientOverFake
{
};

// Looks through the names of the process's threads as Linux lists them. A directory that cannot be
// opened counts as no worker.
bool WorkerThreadExists()
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir))
    {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // Linux keeps at most 15 characters of a thread name, and the literal is exactly 15 long,
        // so a longer name would show up cut to this. The loop runs on after a match, which leaves
        // closedir as the single way out.
        found = found || name == "MovraGfxDeviceW";
    }
    closedir(dir);
    return found;
}

// The flag for no client wins over the threaded flag given with it: the factory returns the real
// device itself, logs no client creation and leaves the threading mode at the value set just
// before.
TEST(ClientCreation, FlagFourGivesTheRealDeviceAlone)
{
    LogCapture log;
    SetGfxThreadingMode(kGfxThreadingModeNonThreaded);
    threaded_test::UseFakeDevice();
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxClientNoClient | kGfxClientThreaded);
    EXPECT_EQ(device, threaded_test::LastFakeDevice());
    EXPECT_EQ(log.Count("creating device client"), 0);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreaded);
    delete device;
    // The deleted device must not stay reachable through the render thread's pointer in the tests
    // that follow.
    SetRenderThreadGfxDevice(nullptr);
}

// Goes through the general device setup instead of calling the client's factory directly. The
// factory is process-wide state, so the test empties it first, registers the threaded client, and
// empties it again at the end.
TEST(ClientCreation, DeviceSetupSelectsTheRegisteredClientThroughItsFlags)
{
    SetClientGfxDeviceFactory(nullptr);
    RegisterThreadedGfxDeviceClient();
    ASSERT_TRUE(HasClientGfxDeviceFactory());
    threaded_test::UseFakeDevice();
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGLES30, kGfxCreateThreadedClient);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device, threaded_test::LastFakeDevice()) << "a client stands before the real device";
    // A checked cast, because the setup function promises only a GfxDevice and the factory decides
    // what comes back.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetRealDevice(), threaded_test::LastFakeDevice());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    // The back-buffer records exist, yet no target is active until one is set.
    EXPECT_TRUE(client->GetBackBufferColorSurface().IsValid());
    EXPECT_FALSE(client->GetActiveRenderColorSurface(0).IsValid());
    EXPECT_FALSE(client->GetActiveRenderDepthSurface().IsValid());
    // The current device is cleared only if it is this client, so a device that something else
    // made current is left in place.
    if (CurrentGfxDevice() == device)
        SetGfxDevice(nullptr);
    delete device;
    SetRenderThreadGfxDevice(nullptr);

    // Both flags together: the direct one decides, and what comes back is the fake itself.
    GfxDevice* real = CreateClientGfxDevice(kGfxRendererOpenGLES30, kGfxCreateDirect | kGfxCreateThreadedClient);
    EXPECT_EQ(real, threaded_test::LastFakeDevice()) << "flag 4 still gives the real device alone";
    delete real;
    SetRenderThreadGfxDevice(nullptr);
    SetClientGfxDeviceFactory(nullptr);
}

// Size 0 selects the default, 8 * 1024 * 1024 = 8388608 bytes. The worker is not started, yet the
// stream is still in its threaded mode, so the mode follows the flags and not a running thread.
TEST(ClientCreation, StreamSizeZeroGivesAnEightMegabyteRing)
{
    GfxDeviceClient* client = threaded_test::CreateFakeClient(kGfxClientThreaded | kGfxClientNoThreadStart, 0);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetMainStream().GetBufferSize(), 8388608u);
    EXPECT_EQ(client->GetMainStream().GetMode(), ThreadedStreamBuffer::kModeThreaded);
    delete client;
}

// The caller lends the memory, so the vector is declared before every client that uses it and
// outlives them. The same block serves two clients in turn, the second one only after the first is
// deleted.
TEST(ClientCreation, StreamMemoryCarriesTheStreamAndTooLittleIsRefused)
{
    threaded_test::UseFakeDevice();
    std::vector<uint8_t> memory(kGfxMinStreamMemory);
    {
        LogCapture log;
        // One byte below the minimum is refused with null and a message that gives both numbers.
        EXPECT_EQ(CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxClientThreaded, kGfxMinStreamMemory - 1,
                                        memory.data()),
                  nullptr);
        EXPECT_EQ(log.Count(FormatString("GfxDevice: stream memory of %u bytes is too small for the device client; "
                                         "it needs at least %u bytes",
                                         kGfxMinStreamMemory - 1, kGfxMinStreamMemory)),
                  1);
        EXPECT_EQ(CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxClientThreaded, 0, memory.data()), nullptr)
            << "a size is needed with the memory";
    }

    // A worker reads a stream far smaller than what is sent through it.
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxClientThreaded, kGfxMinStreamMemory,
                                              memory.data());
    ASSERT_NE(device, nullptr);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(device);
    FakeDevice* fake = threaded_test::LastFakeDevice();
    ThreadedStreamBuffer& stream = client->GetMainStream();
    EXPECT_EQ(stream.GetMode(), ThreadedStreamBuffer::kModeOverMemory);
    // The stream's own header sits at the front of the lent block, so the usable buffer starts
    // after it and is shorter by the same amount.
    EXPECT_EQ(stream.GetBuffer(), memory.data() + ThreadedStreamBuffer::kOverMemoryHeaderBytes);
    EXPECT_EQ(stream.GetBufferSize(), kGfxMinStreamMemory - ThreadedStreamBuffer::kOverMemoryHeaderBytes);
    for (int i = 0; i < 20000; ++i)
        client->SetWorldMatrix(Matrix4x4f());
    // Three times the whole block, so the upload cannot lie in the stream at once and has to pass
    // through while the worker empties it.
    std::vector<uint8_t> pixels(3 * kGfxMinStreamMemory);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    // The pattern i * 7 takes each byte value once in every 256 bytes, since 7 is odd; index 37,
    // for example, gives 259, stored as 3. A piece that is lost or lands a few bytes off therefore
    // breaks the comparison below.
    client->UploadTexture2D(5, kTexDim2D, pixels.data(), static_cast<int>(pixels.size()), 4, 4, 4, 1, 0, 0, 0, 0);
    // Waits for the worker, after which the fake's call list and uploaded bytes can be read from
    // this thread.
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("SetWorldMatrix"), 20000);
    EXPECT_TRUE(fake->uploaded == pixels);
    delete client;

    // Nothing reads a remote stream: it begins again in the same memory instead of waiting.
    device = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxClientThreaded | kGfxClientRemote,
                                   kGfxMinStreamMemory, memory.data());
    ASSERT_NE(device, nullptr);
    client = static_cast<GfxDeviceClient*>(device);
    for (int i = 0; i < 20000; ++i)
        client->SetWorldMatrix(Matrix4x4f());
    client->UploadTexture2D(5, kTexDim2D, pixels.data(), static_cast<int>(pixels.size()), 4, 4, 4, 1, 0, 0, 0, 0);
    client->FinishRendering();
    // The address is unchanged, so starting over reused the lent block and did not allocate
    // another one.
    EXPECT_EQ(client->GetMainStream().GetBuffer(), memory.data() + ThreadedStreamBuffer::kOverMemoryHeaderBytes);
    delete client;
}

// The thread's lifetime is tied to the client: it exists once creation has returned and is gone
// once the delete has returned, so the destructor has to wait for the worker to end.
TEST(ClientCreation, ThreadedClientRunsTheNamedWorkerAndPrintsItsMode)
{
    LogCapture log;
    GfxDeviceClient* client = threaded_test::CreateFakeClient(kGfxClientThreaded);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(log.Count("GfxDevice: creating device client; threaded=1"), 1);
    EXPECT_TRUE(WorkerThreadExists());
    EXPECT_EQ(client->GetRenderer(), kGfxRendererOpenGLES30);
    delete client;
    EXPECT_FALSE(WorkerThreadExists());
}

// A remote client has neither a real device nor a worker, so each call that would normally wait
// for an answer has to return by itself. Fences are all 0 here, and a screenshot reports failure.
TEST(ClientCreation, RemoteModeNeverWaitsForAReader)
{
    threaded_test::UseFakeDevice();
    // Remembered before creation, because an earlier test may have left a last fake device; an
    // unchanged pointer then shows that none was made.
    FakeDevice* before = threaded_test::LastFakeDevice();
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES30, kGfxClientThreaded | kGfxClientRemote);
    ASSERT_NE(device, nullptr);
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(device);
    EXPECT_EQ(threaded_test::LastFakeDevice(), before) << "no real device is made";
    EXPECT_EQ(client->GetRealDevice(), nullptr);
    EXPECT_EQ(client->GetRenderer(), kGfxRendererClientWithoutDevice);
    EXPECT_EQ(client->GetMaxBufferedFrames(), 1);
    EXPECT_TRUE(client->IsValidState());
    uint8_t pixels[4] = {};
    EXPECT_FALSE(client->CaptureScreenshot(0, 0, 1, 1, pixels));
    client->FinishRendering();
    client->WaitOnCPUFence(client->InsertCPUFence());
    EXPECT_EQ(client->InsertCPUFence(), 0u);
    // Drawing writes records that nobody reads; the stream stays bounded.
    for (int i = 0; i < 150000; ++i)
        client->SetWorldMatrix(Matrix4x4f());
    // 150000 matrices of 64 bytes are 9,600,000 bytes, more than the 8,388,608 of the stream, so
    // the writer has started over at least once by now.
    EXPECT_EQ(client->GetMainStream().GetBufferSize(), 8u * 1024u * 1024u) << "the memory is given once";
    delete client;
}

// Only the outermost pair moves the context. The first acquire makes the worker release and the
// main thread acquire (1 and 1), the nested pair changes nothing, and the last release hands it
// back (2 and 2).
TEST_P(ThreadedClient, NestedAcquireContextHandsTheContextOverOnce)
{
    // Creating the client has already moved the context, so the test compares differences from
    // here and not totals.
    const int acquires = fake->acquires, releases = fake->releases;
    client->AcquireContext();
    EXPECT_EQ(fake->releases - releases, 1) << "the worker gave the context up";
    EXPECT_EQ(fake->acquires - acquires, 1) << "the main thread took it";
    client->AcquireContext();
    EXPECT_EQ(fake->releases - releases, 1);
    EXPECT_EQ(fake->acquires - acquires, 1);
    // While the main thread holds the context, commands are not written to the stream; recording
    // to it resumes only after the matching last release.
    EXPECT_FALSE(client->IsSerializing());
    client->ReleaseContext();
    EXPECT_EQ(fake->releases - releases, 1);
    client->ReleaseContext();
    EXPECT_EQ(fake->releases - releases, 2);
    EXPECT_EQ(fake->acquires - acquires, 2);
    EXPECT_TRUE(client->IsSerializing());
}

// 20000 matrices of 64 bytes are 1,280,000 bytes, which fill the 16384-byte ring more than 78
// times. The writer must publish what it has before it waits for room, and the reader must give
// back what it has read before it waits for data.
TEST(ClientStream, StateRecordsWithoutSubmitsPassThroughASmallRing)
{
    // Plain setters are not submitted one by one and the worker does not publish after
    // them: neither side may then wait for the other for ever.
    GfxDeviceClient* client = threaded_test::CreateFakeClient(kGfxClientThreaded, 16 * 1024);
    ASSERT_NE(client, nullptr);
    FakeDevice* fake = threaded_test::LastFakeDevice();
    Matrix4x4f world;
    for (int i = 0; i < 20000; ++i)
        client->SetWorldMatrix(world);
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("SetWorldMatrix"), 20000);
    delete client;
}

// Forces a wait on each side in turn and checks that the measured frame time excludes it. The
// handshakes poll the stream's waiting flags, so the outcome does not hang on how long a sleep
// takes.
TEST(ClientStream, FrameTimesLeaveOutTheWaitsOnEitherSideOfTheRing)
{
    GfxDeviceClient* client = threaded_test::CreateFakeClient(kGfxClientThreaded, 16 * 1024);
    ASSERT_NE(client, nullptr);
    FakeDevice* fake = threaded_test::LastFakeDevice();
    ThreadedStreamBuffer& stream = client->GetMainStream();
    const double start = GetMonotonicSeconds();

    // The main thread waits for room while the worker is held on a colour.
    client->BeginFrameStats();
    // The hold must be in place before the colour is sent, or the worker could run past it and the
    // ring might never fill.
    fake->HoldColors(true);
    const float color[4] = {};
    client->SetColor(color);
    // The main thread is about to block in the loop below, so another thread has to let the worker
    // go. It does so only once the writer is seen waiting, which guarantees a write wait above 0.
    std::thread release([&] {
        while (!stream.IsWriterWaiting())
            std::this_thread::yield();
        fake->HoldColors(false);
    });
    Matrix4x4f world;
    for (int i = 0; i < 20000; ++i)
        client->SetWorldMatrix(world);
    // Joined before the thread object goes out of scope; a std::thread destroyed while still
    // joinable ends the process.
    release.join();
    client->EndFrameStats();
    const double elapsed = GetMonotonicSeconds() - start;
    const double writeWait = stream.GetWriteWaitTime();
    ASSERT_GT(writeWait, 0.0);
    const GfxDeviceStats& mine = client->GetCurrentStats();
    EXPECT_GE(mine.GetRenderFrameTime(), 0.0f);
    // If the wait were part of the frame time it would be counted twice in this sum, which could
    // then exceed the time that really passed. The 1e-4 leaves room for rounding, as the frame
    // time is a float.
    EXPECT_LE(mine.GetRenderFrameTime() + writeWait, elapsed + 1e-4);
    EXPECT_EQ(mine.GetClientFrameTime(), 0.0f);

    // The worker waits for commands inside its own measurement.
    client->BeginFrameStats();
    client->FinishRendering();
    // Holding back the end of the measurement until the reader is idle puts a wait for commands
    // inside the worker's own measured frame.
    while (!stream.IsReaderWaiting())
        std::this_thread::yield();
    client->EndFrameStats();
    // The end of the measurement is itself a command, so the real device's statistics are read
    // only after the worker has carried it out.
    client->FinishRendering();
    EXPECT_GT(stream.GetReadWaitTime(), 0.0);
    const GfxDeviceStats& real = fake->GetCurrentStats();
    EXPECT_GE(real.GetRenderFrameTime(), 0.0f);
    EXPECT_LE(real.GetRenderFrameTime(), GetMonotonicSeconds() - start);
    EXPECT_EQ(real.GetClientFrameTime(), 0.0f);
    delete client;
}

// With flags 0 there is no second thread: acquire and release leave the counters alone, fences are
// 0 because there is nothing to wait for, and the dynamic buffer is the real device's own and not
// a wrapper.
TEST(ClientContext, DirectClientHandsNothingOver)
{
    GfxDeviceClient* client = threaded_test::CreateFakeClient(0);
    ASSERT_NE(client, nullptr);
    FakeDevice* fake = threaded_test::LastFakeDevice();
    const int acquires = fake->acquires, releases = fake->releases;
    client->AcquireContext();
    client->ReleaseContext();
    EXPECT_EQ(fake->acquires, acquires);
    EXPECT_EQ(fake->releases, releases);
    EXPECT_EQ(client->InsertCPUFence(), 0u);
    EXPECT_EQ(client->GetNextCPUFence(), 0u);
    EXPECT_EQ(&client->GetDynamicVBO(), &fake->dynamicVBO);
    delete client;
}

// Inserting returns 1, 2, 3. Asking for the next number does not use it up, so the 3 it announces
// is the one the third insert returns.
TEST_P(ThreadedClient, FencesCountFromOneAndAStaleFenceIsReported)
{
    LogCapture log;
    EXPECT_EQ(client->InsertCPUFence(), 1u);
    EXPECT_EQ(client->InsertCPUFence(), 2u);
    const uint32_t next = client->GetNextCPUFence();
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(client->InsertCPUFence(), 3u);
    client->WaitOnCPUFence(3);
    // At least 3, since a wait only promises that its fence has been passed.
    EXPECT_GE(client->GetWorker()->GetPassedFences(), 3u);
    // Waits on 4, which was not inserted. Blocking would last for ever, so the client logs the
    // message and returns.
    client->WaitOnCPUFence(client->GetNextCPUFence());
    EXPECT_EQ(log.Count("CPU fence is invalid or very old!"), 1);
}

// Frames 0 and 2 present once and frame 1 twice, giving 1 + 2 + 1 = 4 presents. Three frames begin
// in the loop and one after it, giving 4 begins. A wait left over from the extra present would
// make the last BeginFrame hang.
TEST_P(ThreadedClient, PresentsPaceTheMainThread)
{
    // Two presents post once; the next frame waits once; the counts stay balanced.
    for (int frame = 0; frame < 3; ++frame)
    {
        client->BeginFrame();
        client->EndFrame();
        client->PresentFrame();
        if (frame == 1)
            client->PresentFrame();
    }
    client->BeginFrame();
    client->EndFrame();
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("PresentFrame"), 4);
    EXPECT_EQ(fake->CountCalls("BeginFrame"), 4);
    EXPECT_EQ(client->GetWorker()->GetLastPresented(), 4);
}

// Three ends surround a single begin. The first comes before any frame and the last after the
// frame has closed, so only the middle one is sent on.
TEST_P(ThreadedClient, EndingAFrameThatNeverBeganWritesNothing)
{
    client->EndFrame();
    client->BeginFrame();
    client->EndFrame();
    client->EndFrame();
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("BeginFrame"), 1);
    EXPECT_EQ(fake->CountCalls("EndFrame"), 1);
}

// State objects are cached by the bytes of their descriptor, so two equal descriptors share one
// object. Since the padding counts too, a descriptor that leaves it unset would miss the cache and
// make a duplicate.
TEST_P(ThreadedClient, IdenticalDescriptorsMakeOneStateObject)
{
    GfxBlendState a;
    GfxBlendState b;
    DeviceBlendState* first = client->CreateBlendState(a);
    EXPECT_EQ(client->CreateBlendState(b), first);
    GfxBlendState padded;
    padded.padding[1] = 7;
    EXPECT_NE(client->CreateBlendState(padded), first) << "padding bytes are part of the key";
    client->SetBlendState(first, 0.5f);
    client->FinishRendering();
    // CountCalls with a bare name counts calls with any arguments. Three creations reach the
    // device as two: the default descriptor and the padded one.
    EXPECT_EQ(fake->CountCalls("CreateBlendState"), 2);
    EXPECT_EQ(fake->CountCalls("SetBlendState"), 1);
}

// The getters answer from values the client keeps itself, so nothing here waits for the worker and
// the results are the same in both modes.
TEST_P(ClientOverFake, MatrixScissorAndTexGenCachesAnswerWithoutTheWorker)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    client->SetWorldMatrix(world);
    Matrix4x4f out;
    client->GetWorldMatrix(out);
    // Elements 12 to 14 hold the translation (1, 2, 3), so index 12 is its x and index 13, read
    // further down, its y.
    EXPECT_EQ(out[12], 1.0f);
    client->SetViewMatrix(world);
    client->GetWorldMatrix(out);
    EXPECT_TRUE(CompareApproximately(out, Matrix4x4f(), 1e-6f)) << "setting the view resets the world";
    client->GetWorldViewMatrix(out);
    // The world is the identity again, so the product is the view alone and its y translation of 2
    // comes through.
    EXPECT_EQ(out[13], 2.0f);

    client->InvalidateState();
    EXPECT_FALSE(client->IsScissorEnabled());
    // After an invalidation the state is -1, neither on nor off. IsScissorEnabled must report that
    // as not enabled, so a plain test for nonzero would be wrong.
    EXPECT_EQ(client->GetScissorState(), -1);
    client->SetScissorRect(1, 2, 3, 4);
    EXPECT_TRUE(client->IsScissorEnabled());
    int rect[4];
    client->GetScissorRect(rect);
    EXPECT_EQ(rect[3], 4);
    client->DisableScissor();
    EXPECT_FALSE(client->IsScissorEnabled());

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    client->SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, identity);
    // Taken as a baseline: the point is that changing unit 3 leaves unit 0's answer as it was,
    // whatever that answer is.
    const bool unit0Position = client->IsPositionRequiredForTexGen(0);
    client->SetTextureTransform(3, kTexDim2D, kTexGenObject, true, identity);
    EXPECT_TRUE(client->IsPositionRequiredForTexGen(3));
    EXPECT_EQ(client->IsPositionRequiredForTexGen(0), unit0Position);
    EXPECT_TRUE(client->IsNormalRequiredForTexGen(0));
    client->SetTextureTransform(3, kTexDim2D, kTexGenDisabled, true, identity);
    EXPECT_FALSE(client->IsPositionRequiredForTexGen(3));
    EXPECT_FALSE(client->IsNormalRequiredForTexGen(3));
    // Gives a unit above the two that the combiners cover a need for normals, so the clearing
    // checked below has something to clear.
    client->SetTextureTransform(5, kTexDim2D, kTexGenCubeNormal, true, identity);
    Prismel::TexEnv envs[2];
    const Prismel::TexEnv* pointers[2] = {&envs[0], &envs[1]};
    TextureCombinersHandle combiners = client->CreateTextureCombiners(2, pointers, nullptr, false, false);
    client->SetTextureCombiners(combiners, nullptr);
    // Two combiner units are set, so bits 2 to 31 have to be zero; masking with ~3 keeps just
    // those. Units 0 and 1 take the default environments, which also removes unit 0's sphere map,
    // and no unit needs normals any more.
    EXPECT_EQ(client->GetTexGenNormalMask() & ~3u, 0u) << "units 2 to 31 cleared";
    EXPECT_FALSE(client->IsNormalRequiredForAnyTexGen());
    client->DeleteTextureCombiners(combiners);
    // The handle is taken by reference and emptied, so it cannot be used again by mistake.
    EXPECT_EQ(combiners.object, nullptr);
}

// Combiners are refused on the calling side for a colour combiner word the device cannot do and
// for a volume texture on a device without volume textures.
TEST_P(ClientOverFake, CombinersTheDeviceCannotTakeAreRefusedUpFront)
{
    Prismel::TexEnv envs[2];
    const Prismel::TexEnv* pointers[2] = {&envs[0], &envs[1]};
    // The words come in pairs, so 0x21 is the colour word of the second unit and 0x12 the alpha
    // word of the first. Refusing 0x21 must fail the creation, and refusing 0x12 must not.
    const uint32_t words[4] = {0x11, 0x12, 0x21, 0x22}; // colour and alpha word of each unit
    fake->refusedCombinerWord = 0x21;
    EXPECT_EQ(client->CreateTextureCombiners(2, pointers, nullptr, false, false, words).object, nullptr);
    fake->refusedCombinerWord = 0x12; // alpha words are not asked about
    TextureCombinersHandle made = client->CreateTextureCombiners(2, pointers, nullptr, false, false, words);
    EXPECT_NE(made.object, nullptr);
    client->DeleteTextureCombiners(made);
    fake->refusedCombinerWord = 0;

    // The capabilities are shared by the whole process, so the changed flag is saved here and put
    // back at the end.
    DeviceCapabilities& caps = GetDeviceCapabilities();
    const bool savedVolume = caps.volumeTextures;
    // Only the second unit uses a volume texture, so the check has to look at each unit and not
    // just the first.
    envs[1].dimension = kTexDim3D;
    caps.volumeTextures = false;
    EXPECT_EQ(client->CreateTextureCombiners(2, pointers, nullptr, false, false).object, nullptr);
    caps.volumeTextures = true;
    TextureCombinersHandle volume = client->CreateTextureCombiners(2, pointers, nullptr, false, false);
    EXPECT_NE(volume.object, nullptr);
    client->DeleteTextureCombiners(volume);
    caps.volumeTextures = savedVolume;
}

// A pass's combiners are made once, against the sheet it loaded with; each draw takes the units'
// textures, tex-gen modes and constant colours from the sheet that draw is given.
TEST_P(ThreadedClient, CombinersTakeTheirUnitsFromTheSheetOfEachDraw)
{
    // Both sheets hold the same texture name with different IDs, 41 and 42, so the number that
    // reaches the device tells which sheet was read.
    const int tex = FastPropertyName("_ClientCombinerTex").index;
    const int tint = FastPropertyName("_ClientCombinerTint").index;
    const int alpha = FastPropertyName("_ClientCombinerAlpha").index;
    Prismel::PropertySheet loaded;
    Prismel::PropertySheet drawn;
    loaded.SetTexture(tex, 41, kTexDim2D);
    drawn.SetTexture(tex, 42, kTexDim2D);
    drawn.GetOrCreateTexEnv(tex)->SetTexGen(kTexGenSphereMap);
    drawn.SetVector(tint, 0.25f, 0.5f, 0.75f, 1.0f);
    drawn.SetFloat(alpha, 0.5f);
    Prismel::TextureStage stages[2];
    stages[0].textureName = tex;
    stages[0].constantColor.vectorNameID = tint;
    stages[1].textureName = tex;
    // Mixes the two sources within one colour: x, y and z are literal values, while w is looked up
    // by name. The literal 0 in w is replaced by 0.5 from the drawn sheet.
    stages[1].constantColor = Prismel::ParserVector(0.125f, 0.375f, 0.625f, 0.0f);
    stages[1].constantColor.w.nameID = alpha;
    // The environments given at creation come from the loaded sheet; if they were kept for
    // drawing, the first draw would show 41 in place of 42.
    const Prismel::TexEnv* environments[2] = {loaded.FindTexEnv(tex), loaded.FindTexEnv(tex)};
    TextureCombinersHandle combiners =
        client->CreateTextureCombiners(2, environments, &loaded, false, false, nullptr, stages);
    ASSERT_NE(combiners.object, nullptr);

    client->SetTextureCombiners(combiners, &drawn);
    EXPECT_TRUE(client->IsNormalRequiredForTexGen(0)) << "the drawn sheet's tex-gen mode";
    EXPECT_TRUE(client->IsNormalRequiredForTexGen(1));
    client->SetTextureCombiners(combiners, &loaded);
    // The loaded sheet sets no tex-gen mode, so switching back to it must also drop the needs left
    // by the draw before.
    EXPECT_FALSE(client->IsNormalRequiredForAnyTexGen());
    client->FinishRendering();
    // The literal 0.125, 0.375 and 0.625 lie exactly between two printed values and round to the
    // even digit: 0.12, 0.38 and 0.62.
    const std::string drawnUnits = FormatString("SetTextureCombinersThreadable 0:42/%d 0.25 0.50 0.75 1.00 "
                                                "1:42/%d 0.12 0.38 0.62 0.50",
                                                int(kTexGenSphereMap), int(kTexGenSphereMap));
    EXPECT_EQ(fake->CountCalls(drawnUnits), 1);
    // The loaded sheet has neither the tint nor the alpha, so both read as zero: the first unit's
    // whole colour, and w of the second.
    EXPECT_EQ(fake->CountCalls("SetTextureCombinersThreadable 0:41/0 0.00 0.00 0.00 0.00 "
                               "1:41/0 0.12 0.38 0.62 0.00"),
              1);
    client->DeleteTextureCombiners(combiners);
}

// Recorded combiners bake a material's own texture, take a global one again at each play, and
// make the list unfit for replay when no sheet has the texture.
TEST_P(ThreadedClient, RecordedCombinersPatchGlobalTexturesAndRefuseMissingOnes)
{
    const int own = FastPropertyName("_ClientCombinerOwn").index;
    const int shared = FastPropertyName("_ClientCombinerShared").index;
    const int missing = FastPropertyName("_ClientCombinerMissing").index;
    Prismel::PropertySheet sheet;
    sheet.SetTexture(own, 51, kTexDim2D);
    Prismel::GetGlobalProperties().SetTexture(shared, 61, kTexDim2D);
    const struct
    {
        int name;
        bool replayable;
        size_t patches;
        TextureID recorded;
        TextureID afterGlobalChange;
    } cases[] = {
        {own, true, 0, 51, 51},
        {shared, true, 1, 61, 62},
        {missing, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // The previous case left the global texture at 62, so it is set back before recording or
        // the recorded ID would not be 61.
        Prismel::GetGlobalProperties().SetTexture(shared, 61, kTexDim2D);
        Prismel::TextureStage stage;
        stage.textureName = c.name;
        TextureCombinersHandle combiners = client->CreateTextureCombiners(1, nullptr, &sheet, false, false, nullptr, &stage);
        ASSERT_TRUE(client->OpenRecording());
        client->SetTextureCombiners(combiners, &sheet);
        // Read while the recording is still open, because closing it ends the current recording.
        const size_t patches = client->GetCurrentRecording().texturePatches.size();
        ThreadedDisplayList* list = nullptr;
        EXPECT_EQ(client->CloseRecording(list), c.replayable) << c.name;
        EXPECT_EQ(patches, c.patches) << c.name;
        if (list)
        {
            // The binding follows the record's address in the stream.
            const std::vector<uint8_t>& bytes = list->GetBytes();
            // An offset of 0 can stand for no patch here, as a real one is above 0: the binding
            // comes after other bytes of its record.
            const size_t at = list->GetRecorder().texturePatches.empty()
                                  ? 0
                                  : size_t(list->GetRecorder().texturePatches[0].offset);
            if (at)
            {
                TextureID id = 0;
                std::memcpy(&id, bytes.data() + at, sizeof(id));
                EXPECT_EQ(id, c.recorded);
            }
            // Changed between recording and playing. The material's texture must stay 51, while
            // the global one must turn from 61 into 62.
            Prismel::GetGlobalProperties().SetTexture(shared, 62, kTexDim2D);
            list->Call(*client);
            client->FinishRendering();
            // Closing the recording has already played the list once with the old texture, so the
            // search runs from the back to find the play made by Call.
            const auto last = std::find_if(fake->calls.rbegin(), fake->calls.rend(), [](const std::string& call) {
                return call.rfind("SetTextureCombinersThreadable", 0) == 0;
            });
            ASSERT_NE(last, fake->calls.rend());
            EXPECT_EQ(last->rfind(FormatString("SetTextureCombinersThreadable 0:%llu/",
                                               static_cast<unsigned long long>(c.afterGlobalChange)),
                                  0),
                      0u)
                << c.name << ": " << *last;
            list->Release();
        }
        client->DeleteTextureCombiners(combiners);
    }
    // The global sheet outlives the test, so the texture set there is taken back to 0.
    Prismel::GetGlobalProperties().SetTexture(shared, 0, kTexDim2D);
}

// Follows the mark through its values: 0 after creation or a discard, 1 after a clear, 2 after a
// draw, and 3 when a target that was drawn to is dropped from the set. Marks move only while
// statistics are being gathered.
TEST_P(ClientOverFake, SurfaceUsageMarksFollowStatistics)
{
    RenderSurfaceHandle a = client->CreateRenderColorSurface(0, 8, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle b = client->CreateRenderColorSurface(0, 8, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = client->CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 2, 0);
    // The handle's object is the client's own surface record, so its mark can be read here without
    // waiting for the worker.
    ClientRenderSurface* ra = static_cast<ClientRenderSurface*>(a.object);
    ClientRenderSurface* rb = static_cast<ClientRenderSurface*>(b.object);
    RenderSurfaceHandle both[2] = {a, b};
    client->SetRenderTargets(2, both, depth, 0, 0);
    const float color[4] = {};
    client->Clear(1, color, 1.0f, 0);
    EXPECT_EQ(ra->usageMark, 0) << "statistics are off";
    client->BeginFrameStats();
    client->Clear(1, color, 1.0f, 0);
    EXPECT_EQ(ra->usageMark, 1);
    client->PrepareForDraw();
    EXPECT_EQ(rb->usageMark, 2);
    client->SetRenderTargets(1, both, depth, 0, 0);
    EXPECT_EQ(ra->usageMark, 2) << "index 0 stays";
    EXPECT_EQ(rb->usageMark, 3) << "index 1 dropped out with contents";
    EXPECT_FALSE(client->GetActiveRenderColorSurface(1).IsValid());
    client->EndFrameStats();
    client->DiscardContents(a);
    EXPECT_EQ(ra->usageMark, 0);

    LogCapture log;
    RenderSurfaceHandle small = client->CreateRenderDepthSurface(0, 4, 4, 1, kTexDim2D, 2, 0);
    // The colour surface is 8 by 8 and the depth surface 4 by 4, which logs the mismatch once. The
    // call with the back buffer must leave that count at 1.
    client->SetRenderTargets(1, &a, small, 0, 0);
    EXPECT_EQ(log.Count("Dimensions of color surface does not match dimensions of depth surface"), 1);
    RenderSurfaceHandle back = client->GetBackBufferColorSurface();
    client->SetRenderTargets(1, &back, small, 0, 0);
    EXPECT_EQ(log.Count("Dimensions of color surface does not match"), 1) << "back buffer is never checked";
    // Iterates over pointers so that the callers' own handles are emptied, and not copies of them.
    for (RenderSurfaceHandle* s : {&a, &b, &depth, &small})
    {
        client->DestroyRenderSurface(*s);
        EXPECT_FALSE(s->IsValid());
    }
    client->FinishRendering();
}

// The client's null handles stand for the back buffer and are replaced by the device's own
// surfaces before the device is asked to use them.
TEST_P(ThreadedClient, NullSurfacesReachTheDeviceAsItsBackBuffer)
{
    // Static, because the device still holds handles to both when the test body has ended and
    // TearDown runs.
    static RenderSurfaceBase backColor, backDepth;
    fake->SetBackBufferColorSurface(RenderSurfaceHandle(&backColor));
    fake->SetBackBufferDepthSurface(RenderSurfaceHandle(&backDepth));
    RenderSurfaceHandle none;
    client->SetRenderTargets(1, &none, none, 0, 0);
    client->FinishRendering();
    EXPECT_EQ(fake->lastColor.object, &backColor);
    EXPECT_EQ(fake->lastDepth.object, &backDepth);
}

// The format is that of colour target 0 as the client last set it: 5 and 6 for the two surfaces,
// and the back buffer's 4 both for a null handle and for the back-buffer handle itself.
TEST(ClientSurfaces, DefaultFormatIsColourTargetZerosAsTheClientSetIt)
{
    GfxDeviceClient* client = threaded_test::CreateFakeClient(kGfxClientThreaded, 0, kGfxRendererOpenGLES20);
    ASSERT_NE(client, nullptr);
    FakeDevice* fake = threaded_test::LastFakeDevice();
    fake->backBufferFormat = 4;
    RenderSurfaceHandle fmt5 = client->CreateRenderColorSurface(0, 8, 8, 1, 0, kTexDim2D, 5, 0);
    RenderSurfaceHandle fmt6 = client->CreateRenderColorSurface(0, 8, 8, 1, 0, kTexDim2D, 6, 0);
    const RenderSurfaceHandle back = client->GetBackBufferColorSurface();
    // The worker is held, so the real device has not seen any of these targets yet.
    fake->HoldColors(true);
    const float color[4] = {};
    // The worker stops at this colour, so the target changes that follow stay unread in the
    // stream. An answer taken from the real device would be out of date.
    client->SetColor(color);
    const struct
    {
        RenderSurfaceHandle target;
        int expected;
    } cases[] = {{fmt5, 5}, {RenderSurfaceHandle(), 4}, {fmt6, 6}, {back, 4}};
    for (const auto& c : cases)
    {
        client->SetRenderTargets(1, &c.target, RenderSurfaceHandle(), 0, 0);
        EXPECT_EQ(client->GetDefaultRenderTextureFormat(), c.expected) << "expected " << c.expected;
        EXPECT_EQ(client->GetDefaultHDRRenderTextureFormat(), 2);
    }
    // The worker has to be let go before FinishRendering, which would otherwise wait for it
    // without end.
    fake->HoldColors(false);
    client->DestroyRenderSurface(fmt5);
    client->DestroyRenderSurface(fmt6);
    client->FinishRendering();
    delete client;
}

// The buffer ID, the pointer and the last number all differ, so arguments that changed places in
// the stream would give another string.
TEST_P(ThreadedClient, ComputeReadHandsItsArgumentsBackInOrder)
{
    char destination[4];
    client->GetComputeBufferData(7, destination, 9);
    char expected[96];
    // The pointer is formatted at run time because its value differs from run to run.
    snprintf(expected, sizeof(expected), "GetComputeBufferData 7 %p 9", static_cast<void*>(destination));
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls(expected), 1);
    client->DestroyComputeBuffer(0);
}

// The client hands out its own buffer IDs at once and the worker replaces them with the real ones.
// The fake names a real buffer 100 plus its size, so sizes 16 and 32 appear as 116 and 132.
TEST_P(ClientOverFake, ComputeConstantBuffersAndResourcesReachTheDeviceWithItsOwnBuffers)
{
    const uint32_t sizes[2] = {16, 32};
    ComputeBufferID buffers[2] = {0, 0};
    client->CreateComputeConstantBuffers(2, sizes, buffers);
    EXPECT_NE(buffers[0], 0u);
    EXPECT_NE(buffers[0], buffers[1]);
    const uint32_t used[2] = {8, 4};
    const uint32_t offsets[2] = {0, 8};
    const int bindings[2] = {1, 2};
    const uint8_t data[] = {'a', 'b', 'c'};
    client->UpdateComputeConstantBuffers(2, buffers, 3, sizeof(data), data, used, offsets, bindings);
    // The same update with a count of 0 must not reach the device at all, unlike the empty
    // resource update further down, which is still passed on.
    client->UpdateComputeConstantBuffers(0, buffers, 3, sizeof(data), data, used, offsets, bindings);
    const TextureID textures[1] = {TextureID(5)};
    const int textureUnits[1] = {2};
    const int samplers[2] = {6, 7};
    const ComputeBufferID resources[2] = {9, 11};
    const int bufferUnits[2] = {3, 4};
    const ComputeBufferID rwBuffers[1] = {21};
    const ComputeBufferID rwCounters[1] = {22};
    const int rwUnits[1] = {5};
    // The groups have lengths 1, 2, 2 and 1 and hold different numbers, so reading one entry too
    // many or too few in a group would shift all that follow.
    client->UpdateComputeResources(1, textures, textureUnits, 2, samplers, 2, resources, bufferUnits, 1, rwBuffers,
                                   rwCounters, rwUnits);
    client->UpdateComputeResources(0, textures, textureUnits, 0, samplers, 0, resources, bufferUnits, 0, rwBuffers,
                                   rwCounters, rwUnits);
    // The IDs must be copied before the array is cleared: the worker still needs them to find 116
    // and 132, and may get to it after this call has returned.
    client->DestroyComputeConstantBuffers(2, buffers);
    EXPECT_EQ(buffers[0], 0u) << "the caller's array is cleared";
    EXPECT_EQ(buffers[1], 0u);
    client->FinishRendering();
    // The device sees its own buffers (100 + size), never the client's IDs.
    EXPECT_EQ(fake->CountCalls("CreateComputeConstantBuffers 2 16 32"), 1);
    // Each buffer prints as real ID, used bytes, offset and binding. The first is 116:8:0:1 and
    // the second 132:4:8:2, so the second one's data starts at byte 8.
    EXPECT_EQ(fake->CountCalls("UpdateComputeConstantBuffers 2 3 3 abc 116:8:0:1 132:4:8:2"), 1);
    EXPECT_EQ(fake->CountCalls("UpdateComputeConstantBuffers"), 1) << "a count of 0 writes nothing";
    // All four groups arrive as sent, and empty groups keep the stream in step.
    EXPECT_EQ(fake->CountCalls("UpdateComputeResources t5:2 s6 s7 b9:3 b11:4 rw21/22:5"), 1);
    EXPECT_EQ(fake->CountCalls("UpdateComputeResources"), 2);
    EXPECT_EQ(fake->CountCalls("DestroyComputeConstantBuffers 2 116 132"), 1);
}

// While recording, a fog mark of 0 or more is the position of the fog values in the list's bytes,
// and -2 says that fog was switched off. The later call wins, so this list ends with -2.
TEST_P(ClientOverFake, RecordingMarksFogAndRefusesUploads)
{
    ASSERT_TRUE(client->OpenRecording());
    EXPECT_FALSE(client->OpenRecording()) << "recordings do not nest";
    GfxFogParams fog;
    fog.mode = kFogLinear;
    client->EnableFog(fog);
    EXPECT_GE(client->GetCurrentRecording().fogMark, 0);
    client->DisableFog();
    EXPECT_EQ(client->GetCurrentRecording().fogMark, -2);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->CloseRecording(list));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetFogState(), -2);
    // Closing the recording also brings the client's fog cache to the state that the list leaves
    // behind.
    EXPECT_EQ(client->GetFogModeCache(), kFogDisabled);
    list->Release();
    // After the recording the client returns to its normal way of working: writing to the stream
    // with a worker, calling the device directly without one.
    EXPECT_EQ(client->IsSerializing(), (GetParam() & kGfxClientThreaded) != 0);

    // Material colours given as values record no patch.
    ASSERT_TRUE(client->OpenRecording());
    // No name is set, so the reference carries a plain value that cannot change between plays.
    ShaderPropertyRef value;
    value.value[0] = 0.5f;
    client->RecordSetMaterial(value, value, value, value, value, nullptr);
    EXPECT_TRUE(client->GetCurrentRecording().vectorPatches.empty());
    EXPECT_TRUE(client->GetCurrentRecording().floatPatches.empty());
    uint8_t texels[16] = {1, 2, 3, 4};
    // An upload cannot be replayed from a list. It is carried out once and makes the recording
    // fail, which is why the close below returns false.
    client->UploadTexture2D(77, kTexDim2D, texels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    ASSERT_FALSE(client->CloseRecording(list));
    // The pointer still held the released list from above, so this shows that a failed close
    // resets it to null.
    EXPECT_EQ(list, nullptr);
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("UploadTexture2D 77 16"), 1) << "the upload still took effect once";
    EXPECT_EQ(fake->uploaded[3], 4);
}

// A 64-bit patch takes its value from its pointer when it has one, else from the global sheet,
// in the played bytes and in the fog copy alike.
TEST_P(ClientOverFake, SixtyFourBitPatchesReadTheirPointerAndReachTheFogCopy)
{
    ASSERT_TRUE(client->OpenRecording());
    GfxFogParams fog;
    fog.mode = kFogLinear;
    client->EnableFog(fog);
    ThreadedDisplayList* recorded = nullptr;
    ASSERT_TRUE(client->CloseRecording(recorded));
    ASSERT_NE(recorded, nullptr);
    ASSERT_GE(recorded->GetFogState(), 0);
    // The fog state of a list doubles as the byte position of its fog values, which the patches
    // below use as their base.
    const uint64_t fogAt = static_cast<uint64_t>(recorded->GetFogState());

    const int sheetName = FastPropertyName("_PatchBuffer").index;
    Prismel::GetGlobalProperties().SetBuffer(sheetName, 0x0102030405060708ull);
    const uint64_t own = 0x1122334455667788ull;
    struct Case
    {
        const uint64_t* storage;
        uint64_t expected;
    };
    // The two numbers share no byte in the same place, so even a half-written value could not pass
    // for the right one.
    const Case cases[] = {{&own, own}, {nullptr, 0x0102030405060708ull}};
    for (const Case& c : cases)
    {
        // Starts from the recorded list's own recorder, which keeps the fog position; without it
        // the new list would have no fog copy to patch.
        DisplayListRecorder recorder = recorded->GetRecorder();
        DisplayListPatch patch;
        patch.nameID = sheetName;
        // The patch types its storage as a float pointer for all kinds of patches, so the 64-bit
        // value is passed through a cast.
        patch.storage = reinterpret_cast<const float*>(c.storage);
        // Aims 8 bytes into the fog values. The same distance of 8 is used below for the copy,
        // because the copy starts at the fog values and the bytes at the start of the list.
        patch.offset = fogAt + 8;
        recorder.bufferPatches.push_back(patch);
        ThreadedDisplayList* list = new ThreadedDisplayList(recorded->GetBytes().data(),
                                                            static_cast<uint32_t>(recorded->GetBytes().size()), recorder);
        list->Call(*client);
        // Checked before waiting for the worker: the fog copy belongs to the calling side and must
        // be current as soon as Call returns.
        uint64_t inCopy = 0;
        std::memcpy(&inCopy, reinterpret_cast<const uint8_t*>(&list->GetFogCopy()) + 8, 8);
        EXPECT_EQ(inCopy, c.expected);
        client->FinishRendering(); // the worker is done with the bytes
        list->ApplyDirect();
        uint64_t inBytes = 0;
        std::memcpy(&inBytes, list->GetBytes().data() + fogAt + 8, 8);
        EXPECT_EQ(inBytes, c.expected);
        list->Release();
    }
    recorded->Release();
    Prismel::GetGlobalProperties().Clear();
}

// A recorded colour takes its value from the device, the sheet, the global sheet or the
// default; only the sheet's own value is baked, and a built-in is read where the device keeps it.
TEST_P(ClientOverFake, RecordedColourResolvesEverySourceOfItsValue)
{
    const int builtin = FastPropertyName("_Time").index;
    // An index carries a tag in some bits and a number in the others. The tag must be that of a
    // built-in vector, since the number picks the row of the table just below.
    ASSERT_EQ(static_cast<uint32_t>(builtin) & FastPropertyName::kTagMask, FastPropertyName::kBuiltinVectorTag);
    float vectors[BuiltinShaderParams::kVectorCount][4] = {};
    // Points into the table itself, so the test can check that a patch reads from this very
    // address.
    float* device = vectors[static_cast<uint32_t>(builtin) & FastPropertyName::kNumberMask];
    const float deviceValue[4] = {0.5f, 0.25f, 0.75f, 1.0f};
    std::memcpy(device, deviceValue, 16);
    Prismel::BuiltinValueTables tables;
    tables.vectors = vectors;
    Prismel::SetBuiltinValueTables(tables);
    const int own = FastPropertyName("_RecordedOwnTint").index;
    const int global = FastPropertyName("_RecordedGlobalTint").index;
    const int missing = FastPropertyName("_RecordedMissingTint").index;
    Prismel::PropertySheet sheet;
    // A decoy: were the sheet asked first, 9.00 would show up in the played colour.
    sheet.SetVector(builtin, 9, 9, 9, 9); // the device answers a built-in name, not the sheet
    sheet.SetVector(own, 0.25f, 0.25f, 0.25f, 0.25f);
    Prismel::GetGlobalProperties().SetVector(global, 0.75f, 0.5f, 0.25f, 0.0f);
    struct Case
    {
        int name;
        const char* played;
        bool patched;
        const float* storage;
    };
    // Built-in: patched from the device's address. Own: baked, no patch. Global and missing:
    // patched by name with no address, so a name that nobody has set yet plays as zeros but can
    // still pick up a value later.
    const Case cases[] = {
        {builtin, "SetColor 0.50 0.25 0.75 1.00", true, device},
        {own, "SetColor 0.25 0.25 0.25 0.25", false, nullptr},
        {global, "SetColor 0.75 0.50 0.25 0.00", true, nullptr},
        {missing, "SetColor 0.00 0.00 0.00 0.00", true, nullptr},
    };
    for (const Case& c : cases)
    {
        client->FinishRendering();
        // Counted as a difference across the recording, so a call made earlier with the same
        // colour would not be taken for this play.
        const int before = fake->CountCalls(c.played);
        ASSERT_TRUE(client->OpenRecording());
        ShaderPropertyRef ref;
        ref.nameID = c.name;
        client->RecordSetColor(ref, &sheet);
        // Copied by value, because closing ends the recording that holds the patches.
        const std::vector<DisplayListPatch> patches = client->GetCurrentRecording().vectorPatches;
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client->CloseRecording(list));
        client->FinishRendering();
        EXPECT_EQ(fake->CountCalls(c.played) - before, 1) << c.played;
        ASSERT_EQ(patches.size(), c.patched ? 1u : 0u) << c.played;
        if (c.patched)
        {
            EXPECT_EQ(patches[0].nameID, c.name);
            EXPECT_EQ(patches[0].storage, c.storage) << c.played;
        }
        list->Release();
    }
    // The tables point into an array on this function's stack, so they must be withdrawn before it
    // returns.
    Prismel::ReleaseBuiltinValueTables(vectors, vectors + BuiltinShaderParams::kVectorCount);
}

// The caller may free or change the vertices once the call returns, so the call has to wait for
// the worker. That is why the count is checked directly, with no FinishRendering in between.
TEST_P(ThreadedClient, SkinSourceDataReturnsOnlyAfterTheWorkerReadIt)
{
    threaded_test::FakeSkinningInfo real;
    ClientGPUSkinningInfo info(&real);
    const float vertices[3] = {1, 2, 3};
    client->UpdateSkinSourceData(&info, vertices, vertices, true);
    EXPECT_EQ(fake->CountCalls("UpdateSkinSourceData"), 1);
    // Skinning on the GPU hands the real info the real buffer behind the client's.
    VBO* dest = client->CreateVBO();
    info.SetDestVBO(dest);
    // At this point the real buffer may not exist yet, so the wrapper only remembers the client's
    // buffer; the worker looks up the real one when it skins.
    EXPECT_EQ(real.dest, nullptr) << "the destination stays on the client side";
    client->SkinOnGPU(&info, true);
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("SkinOnGPU 1"), 1);
    // The cell is where the worker leaves the real buffer it created for the client's object, so
    // it is read only after FinishRendering.
    EXPECT_EQ(real.dest, *static_cast<ThreadedVBO*>(dest)->GetCell());
    EXPECT_NE(real.dest, nullptr);
    client->DeleteVBO(dest);
}

// With the context held the client does not serialize, yet these three calls must still each have
// their effect once, and the wrapper must be unwrapped so that the device gets the real info.
TEST_P(ThreadedClient, BatchingAndGpuSkinningReachTheWorkerWhileTheContextIsHeld)
{
    threaded_test::FakeSkinningInfo real;
    // On the heap, because DeleteGPUSkinningInfo disposes of the wrapper. The real info can stay
    // on the stack, as the fake only notes its address.
    auto* info = new ClientGPUSkinningInfo(&real);
    client->AcquireContext();
    ASSERT_FALSE(client->IsSerializing());
    client->AddBatchingStats(3, 4, 5);
    client->SkinOnGPU(info, true);
    client->DeleteGPUSkinningInfo(info);
    client->ReleaseContext();
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("AddBatchingStats 3 4 5"), 1);
    EXPECT_EQ(fake->CountCalls("SkinOnGPU 1"), 1);
    EXPECT_EQ(fake->CountCalls(FormatString("DeleteGPUSkinningInfo %p", static_cast<void*>(&real))), 1)
        << "the real info is deleted, not leaked";
}

// Stream 0 takes 12 * 10 = 120 bytes and stream 1, in usage mode 2, 8 * 10 = 80. Only the second
// can be mapped later, so only it is kept: 80 bytes plus 16 of slack make the 96 expected below.
TEST_P(ThreadedClient, MeshBufferKeepsOnlyItsDynamicStreamsAndShipsThemOnUnmap)
{
    VBO* vbo = client->CreateVBO();
    auto* threaded = static_cast<ThreadedVBO*>(vbo);
    vbo->SetStreamUsage(1, 2);
    std::vector<uint8_t> source(12 * 10 + 8 * 10);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    VertexBufferData data;
    data.streams[0] = VertexStreamInfo{0x1u, 0, 12};
    data.streams[1] = VertexStreamInfo{0x6u, 120, 8};
    data.vertexCount = 10;
    data.buffer = source.data();
    vbo->UpdateVertexData(data);
    // The static stream stays with the worker: the copy holds 80 bytes and the slack.
    EXPECT_EQ(threaded->GetRuntimeMemorySize(), 96u);
    VertexStreamMapping mapping;
    EXPECT_FALSE(vbo->MapVertexStream(mapping, 0)) << "a mode 0 stream cannot be mapped";
    EXPECT_FALSE(vbo->StreamIsMapped(0));
    ASSERT_TRUE(vbo->MapVertexStream(mapping, 1));
    EXPECT_EQ(mapping.stride, 8);
    EXPECT_EQ(mapping.vertexCount, 10);
    EXPECT_EQ(mapping.channelMask, 0x6u);
    auto* bytes = static_cast<uint8_t*>(mapping.pointer);
    // Each source byte holds its own index, so the first byte of stream 1, at offset 120, reads
    // 120. A copy that kept the offset of the full buffer would give another value.
    EXPECT_EQ(bytes[0], 120) << "the copy starts at the stream's own bytes";
    // Fills exactly the stream's 80 bytes, so that the real buffer shows how much was shipped on
    // unmapping: bytes 0 to 79 changed and byte 80 not.
    std::memset(bytes, 0xAB, 80);
    vbo->UnmapVertexStream(1);
    EXPECT_FALSE(vbo->StreamIsMapped(1));
    client->FinishRendering();
    auto* real = static_cast<RecordingVBO*>(*threaded->GetCell());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->unmaps, 1);
    EXPECT_EQ(std::count(real->mapped.begin(), real->mapped.begin() + 80, 0xAB), 80);
    EXPECT_NE(real->mapped[80], 0xAB) << "no more than the stream's bytes";

    // With the no-copy flag nothing stays on the client and mapping refuses.
    vbo->SetDropCopyAfterUpload(true);
    vbo->UpdateVertexData(data);
    EXPECT_EQ(threaded->GetRuntimeMemorySize(), 0u);
    EXPECT_FALSE(vbo->MapVertexStream(mapping, 1));
    client->DeleteVBO(vbo);
}

// Index data is described by more than its bytes, so the count and the topology mask must arrive
// too. The second half follows the refill flags, which the client keeps itself and can answer
// without the worker.
TEST_P(ThreadedClient, MeshBufferPassesItsIndexDescriptionAndAsksForRefillsAfterALoss)
{
    VBO* vbo = client->CreateVBO();
    auto* threaded = static_cast<ThreadedVBO*>(vbo);
    const uint16_t indices[3] = {0, 1, 2};
    IndexBufferData data;
    data.indices = indices;
    data.count = 3;
    data.topologyMask = 0x9u;
    vbo->UpdateIndexData(data);
    client->FinishRendering();
    auto* real = static_cast<RecordingVBO*>(*threaded->GetCell());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->indexUpdates, 1);
    EXPECT_EQ(real->indexCount, 3);
    EXPECT_EQ(real->indexTopologyMask, 0x9u);

    EXPECT_FALSE(vbo->VertexBufferNeedsRefill());
    EXPECT_FALSE(vbo->IndexBufferNeedsRefill());
    // Losing the buffer objects marks vertices and indices separately, and each mark is cleared
    // only by its own kind of update. Updating the indices first shows that the two do not clear
    // each other.
    vbo->ForgetBufferObjects();
    EXPECT_TRUE(vbo->VertexBufferNeedsRefill());
    EXPECT_TRUE(vbo->IndexBufferNeedsRefill());
    vbo->UpdateIndexData(data);
    EXPECT_FALSE(vbo->IndexBufferNeedsRefill());
    VertexBufferData vertices;
    vbo->UpdateVertexData(vertices);
    EXPECT_FALSE(vbo->VertexBufferNeedsRefill());

    // Only a stream rewritten every frame loses the vertices.
    vbo->SetStreamUsage(1, 1);
    threaded->MarkDynamicStreamsLost();
    EXPECT_FALSE(vbo->VertexBufferNeedsRefill());
    vbo->SetStreamUsage(3, 2);
    threaded->MarkDynamicStreamsLost();
    EXPECT_TRUE(vbo->VertexBufferNeedsRefill());
    EXPECT_FALSE(vbo->IndexBufferNeedsRefill());
    client->DeleteVBO(vbo);
}

// Creating a program has to return a result to the caller, so it cannot be put off until a list is
// played. Were it recorded, the list would hold more than the 4 bytes of its end command.
TEST_P(ThreadedClient, ProgramCreationWhileRecordingGoesToTheWorkerAtOnce)
{
    ASSERT_TRUE(client->OpenRecording());
    CreateGpuProgramOutput output;
    EXPECT_EQ(client->CreateGpuProgram("!!unknown", output), nullptr);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->CloseRecording(list));
    EXPECT_EQ(list->GetBytes().size(), 4u) << "only the list's end";
    list->Release();
}

// A program of a given type that the recording device never runs.
class TypedGpuProgram : public GpuProgram
{
public:
    // The type is all the client looks at when it decides which shader kinds a program covers.
    explicit TypedGpuProgram(int type) { m_ProgramType = type; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// A sub-program with one parameter set per fog mode, each reading the named vector.
std::unique_ptr<Prismel::SubProgram> MakeFogSubProgram(int type, const char* vectorName)
{
    auto sub = std::make_unique<Prismel::SubProgram>(new TypedGpuProgram(type));
    sub->CreateParameterSets(true);
    // One set per fog mode, 0 to 3, all alike, so a test can tell by a set's state which fog mode
    // the client picked.
    for (int f = 0; f < 4; ++f)
        sub->GetParameters(f)->AddVectorParam(0, 0, 4, vectorName, -1, nullptr);
    return sub;
}

TEST_P(ClientOverFake, BindingMakesEachFogModesSetOnceAndAnUnknownModeUsesTheFirst)
{
    auto sub = MakeFogSubProgram(kGpuProgramGLSLES, "_ClientTint");
    Prismel::SubProgram* programs[kShaderKindCount] = {};
    programs[kShaderVertex] = sub.get();
    // Makes the cached fog mode -1, unknown, which must select set 0 and not be used as an index.
    client->InvalidateState();
    ASSERT_EQ(client->GetFogModeCache(), -1);
    // Bound twice per fog mode: the first bind makes the set on the device and the second must
    // find it ready. Two modes used give two creations, while all four binds are still sent.
    client->SetShadersMainThread(programs, nullptr);
    client->SetShadersMainThread(programs, nullptr);
    GfxFogParams fog;
    fog.mode = kFogExp2;
    client->EnableFog(fog);
    client->SetShadersMainThread(programs, nullptr);
    client->SetShadersMainThread(programs, nullptr);
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("CreateShaderParameters 0"), 1);
    EXPECT_EQ(fake->CountCalls("CreateShaderParameters 3"), 1);
    EXPECT_EQ(fake->CountCalls("CreateShaderParameters"), 2);
    EXPECT_EQ(fake->CountCalls("SetShadersThreadable"), 4);
    // Sets 0 and 3 were bound and are ready. Sets 1 and 2 were not used and keep the changed state
    // they got from AddVectorParam, so a set is made only when a bind needs it.
    const int expectedStates[4] = {GpuProgramParameters::kStateReady, GpuProgramParameters::kStateChanged,
                                   GpuProgramParameters::kStateChanged, GpuProgramParameters::kStateReady};
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(sub->GetParameters(f)->GetState(), expectedStates[f]) << "fog mode " << f;
}

TEST_P(ClientOverFake, ShaderKindsAreActiveByTheBoundProgramsTypes)
{
    // A GLSL ES program in the vertex slot covers vertex and fragment together, whereas a Metal
    // program covers only its own kind. A Metal vertex program in the fragment slot activates
    // nothing, so slot and type must agree.
    const struct
    {
        int kind;
        int type;
        bool active[kShaderKindCount];
    } cases[] = {
        {kShaderVertex, kGpuProgramGLSLES, {false, true, true, false, false, false}},
        {kShaderVertex, kGpuProgramMetalVS, {false, true, false, false, false, false}},
        {kShaderFragment, kGpuProgramMetalFS, {false, false, true, false, false, false}},
        {kShaderFragment, kGpuProgramMetalVS, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        auto sub = MakeFogSubProgram(c.type, "_ClientTint");
        Prismel::SubProgram* programs[kShaderKindCount] = {};
        programs[c.kind] = sub.get();
        client->SetShadersMainThread(programs, nullptr);
        for (int k = 0; k < kShaderKindCount; ++k)
            EXPECT_EQ(client->IsShaderActive(k), c.active[k])
                << "type " << c.type << " in kind " << c.kind << ": " << k;
        Prismel::SubProgram* none[kShaderKindCount] = {};
        client->SetShadersMainThread(none, nullptr);
        for (int k = 0; k < kShaderKindCount; ++k)
            EXPECT_FALSE(client->IsShaderActive(k)) << k;
        // The sub-program dies at the end of this pass through the loop, so the worker must have
        // finished with the commands that use it.
        client->FinishRendering();
    }
}

// A list that bound programs hands its shader kinds to the level the engine draws at, even
// when it is played inside another recording.
TEST_P(ClientOverFake, ListPlayedInsideARecordingGivesItsShaderKindsToTheMainLevel)
{
    auto sub = MakeFogSubProgram(kGpuProgramMetalFS, "_ClientNestedTint");
    Prismel::SubProgram* programs[kShaderKindCount] = {};
    programs[kShaderFragment] = sub.get();
    ASSERT_TRUE(client->OpenRecording());
    client->SetShadersMainThread(programs, nullptr);
    ThreadedDisplayList* binding = nullptr;
    ASSERT_TRUE(client->CloseRecording(binding));
    ASSERT_NE(binding, nullptr);
    Prismel::SubProgram* none[kShaderKindCount] = {};
    // Unbinds everything, since closing the recording has left the fragment kind active; otherwise
    // the last check could pass without the nested play.
    client->SetShadersMainThread(none, nullptr);
    ASSERT_FALSE(client->IsShaderActive(kShaderFragment));

    ASSERT_TRUE(client->OpenRecording());
    binding->Call(*client);
    EXPECT_FALSE(client->IsShaderActive(kShaderFragment)) << "the open recording keeps its own kinds";
    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(client->CloseRecording(outer));
    // The kinds reach the main level once the outer recording is closed, although the outer list
    // bound nothing itself.
    EXPECT_TRUE(client->IsShaderActive(kShaderFragment));
    client->FinishRendering();
    if (outer)
        outer->Release();
    binding->Release();
}

// A bind recorded into a list carries its values, and a global value in them is patched at
// every play; making the set goes to the worker at once, outside the list.
TEST_P(ThreadedClient, RecordedBindCarriesItsValuesWithGlobalsPatched)
{
    auto sub = MakeFogSubProgram(kGpuProgramGLSLES, "_ClientListTint");
    const int tint = FastPropertyName("_ClientListTint").index;
    Prismel::GetGlobalProperties().SetVector(tint, 0.25f, 0.5f, 0.75f, 1.0f);
    Prismel::SubProgram* programs[kShaderKindCount] = {};
    programs[kShaderVertex] = sub.get();
    ASSERT_TRUE(client->OpenRecording());
    client->SetShadersMainThread(programs, nullptr);
    // The recording level already knows its kinds while it is open, and the GLSL ES program in the
    // vertex slot makes the fragment kind active too.
    EXPECT_TRUE(client->IsShaderActive(kShaderFragment));
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->CloseRecording(list));
    ASSERT_NE(list, nullptr);
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("CreateShaderParameters"), 1);
    EXPECT_EQ(fake->CountCalls("SetShadersThreadable"), 1) << "closing played the list once";
    const DisplayListRecorder& recorded = list->GetRecorder();
    EXPECT_TRUE(recorded.shadersSet);
    ASSERT_EQ(recorded.vectorPatches.size(), 1u);
    const DisplayListPatch& patch = recorded.vectorPatches[0];
    EXPECT_EQ(patch.nameID, tint);
    // The patch covers one vector of four floats, so 16 bytes from its offset must lie inside the
    // list before they are read.
    ASSERT_LE(patch.offset + 16, list->GetBytes().size());
    float value[4];
    std::memcpy(value, list->GetBytes().data() + patch.offset, sizeof(value));
    EXPECT_EQ(value[0], 0.25f);
    EXPECT_EQ(value[2], 0.75f);
    Prismel::GetGlobalProperties().SetVector(tint, 1.0f, 0.0f, 0.0f, 1.0f);
    // Rewrites the value in the list's own bytes: x goes from 0.25 to 1 and z from 0.75 to 0, with
    // no new recording.
    list->ApplyDirect();
    std::memcpy(value, list->GetBytes().data() + patch.offset, sizeof(value));
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[2], 0.0f);
    list->Release();
}

// Each list after the first contains a call of the one before, so list number n nests n deep when
// played, and the colour at the bottom is reached only if all levels run.
TEST_P(ThreadedClient, DisplayListsNestedDeeperThanFourAreRefused)
{
    LogCapture log;
    const float c[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<ThreadedDisplayList*> lists;
    for (int level = 0; level < 5; ++level)
    {
        ASSERT_TRUE(client->OpenRecording());
        if (level == 0)
            client->SetColor(c);
        else
            lists.back()->Call(*client);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client->CloseRecording(list));
        lists.push_back(list);
    }
    client->FinishRendering();
    // Closing each list played it once: depth 1, 2, 3, 4 and 5, the last refused at the limit.
    EXPECT_EQ(log.Count("Display lists nested deeper than 4 are not played"), 1);
    // The five plays reach the colour at depths 1 to 4; the fifth stops before it. The refusal
    // does not count as a broken stream, so the worker goes on and the next direct colour makes 5.
    EXPECT_EQ(fake->CountCalls("SetColor"), 4);
    EXPECT_FALSE(client->GetWorker()->HasFailed());
    client->SetColor(c);
    client->FinishRendering();
    EXPECT_EQ(fake->CountCalls("SetColor"), 5);
    for (ThreadedDisplayList* list : lists)
        list->Release();
}

// Once the stream cannot be understood the worker stops reading, and from then on no call on the
// main thread may wait for an answer. Most of the test consists of calls that would otherwise
// hang.
TEST_P(ThreadedClient, UnknownCommandStopsTheReplayAndReleasesWaiters)
{
    LogCapture log;
    const int invalidatesBefore = fake->CountCalls("InvalidateState");
    // Sent last before the unknown number, so that it is the command the message names as the last
    // one.
    client->DisableScissor();
    ThreadedStreamBuffer& ring = client->GetMainStream();
    // Written past the client straight into its ring. The valid command behind it must not run
    // either, because without knowing the length of the unknown one the reader cannot tell where
    // the next begins.
    ring.WriteValueType<int32_t>(10002);
    ring.WriteValueType<int32_t>(kGfxCmd_InvalidateState);
    // The client did not write these records, so they have to be published by hand for the worker
    // to see them.
    ring.SubmitWrites();
    client->InvalidateState();
    client->FinishRendering(); // must return: nobody will answer it
    EXPECT_TRUE(client->GetWorker()->HasFailed());
    EXPECT_EQ(log.Count("Gfx command not handled: 10002 (Last command: 10027)"), 1);
    EXPECT_EQ(fake->CountCalls("InvalidateState"), invalidatesBefore) << "no further bytes are read as commands";
    EXPECT_FALSE(client->IsValidState());
    EXPECT_FALSE(client->HandleInvalidState());
    uint8_t pixel[4];
    EXPECT_FALSE(client->CaptureScreenshot(0, 0, 1, 1, pixel));
    // A begin after a present is where the main thread normally waits for the worker's pace, so
    // the second begin would block if the failure did not release it.
    client->BeginFrame();
    client->PresentFrame();
    client->BeginFrame();
    client->WaitOnCPUFence(client->InsertCPUFence());
    VBO* vbo = client->CreateVBO();
    client->DeleteVBO(vbo);
    EXPECT_EQ(log.Count("Gfx command not handled"), 1) << "reported once";
}

// The worker writes its answer back into space reserved inside the stream: a length word and then
// the data. With 288 bytes to give, a capacity of 4 receives 4 and a capacity of 400 receives 288.
TEST_P(ThreadedClient, CapabilityWriteBackCopiesAtMostItsCapacity)
{
    // {capacity, copied length}: a request without room is answered with nothing, not refused.
    const int32_t cases[][2] = {{0, 0}, {4, 4}, {288, 288}, {400, 288}};
    for (const auto& c : cases)
    {
        ThreadedStreamBuffer& ring = client->GetMainStream();
        ring.WriteValueType<int32_t>(kGfxCmd_ReadbackStats);
        ring.WriteValueType<int32_t>(c[0]);
        // Reserves the length word plus the capacity, rounded up to a multiple of 4: capacity 288
        // takes 292 bytes and capacity 0 just the 4 of the length.
        int32_t* slot = static_cast<int32_t*>(ring.GetWriteDataPointer((4u + uint32_t(c[0]) + 3u) & ~3u, 4));
        // The marker -1 is stored before the record is published, so an answer of 0 bytes can be
        // told from no answer at all.
        __atomic_store_n(slot, -1, __ATOMIC_RELEASE);
        ring.SubmitWrites();
        client->FinishRendering();
        EXPECT_FALSE(client->GetWorker()->HasFailed()) << "capacity " << c[0];
        EXPECT_EQ(__atomic_load_n(slot, __ATOMIC_ACQUIRE), c[1]) << "capacity " << c[0];
    }
}

TEST_P(ThreadedClient, TruncatedDisplayListStopsTheReplay)
{
    // A list whose bytes end inside a record: the reader never reads past them.
    LogCapture log;
    DisplayListRecorder recorder;
    recorder.Reset();
    // The command is followed by a single number, fewer than a viewport rectangle needs, so the
    // data runs out in the middle of the record.
    const int32_t bytes[2] = {kGfxCmd_SetViewport, 5};
    ThreadedDisplayList* list =
        new ThreadedDisplayList(reinterpret_cast<const uint8_t*>(bytes), sizeof(bytes), recorder);
    list->Call(*client);
    // Returns although the replay has failed, because a failed worker no longer keeps anyone
    // waiting.
    client->FinishRendering();
    EXPECT_TRUE(client->GetWorker()->HasFailed());
    EXPECT_EQ(log.Count("Gfx command stream ends inside command 10025"), 1);
    list->Release();
}

// The job names its own output memory, so the caller can use the result at once. The bone moves x
// by 10, so (1, 2, 3) becomes x = 11, and the check comes before any wait for the worker.
TEST_P(ThreadedClient, SkinJobWithItsOutputIsSkinnedOnTheCallingSide)
{
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const uint32_t bone = 0;
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    float out[3] = {};
    SkinMeshInfo skin;
    skin.inVertices = position;
    skin.inStride = 12;
    skin.vertexCount = 1;
    skin.influences = &bone;
    skin.bonesPerVertex = 1;
    skin.cachedPose = &pose;
    skin.boneCount = 1;
    skin.outVertices = out;
    skin.outStride = 12;
    client->BeginSkinning(1);
    EXPECT_TRUE(client->SkinMesh(skin, nullptr));
    EXPECT_FLOAT_EQ(out[0], 11.0f) << "skinned before the call returned";
    client->EndSkinning();
    client->FinishRendering();
}

// The jobs name no output memory and write into mapped buffers instead. The buffers are mapped as
// jobs arrive and must stay so until the batch ends, since several jobs may share the batch.
TEST_P(ThreadedClient, SkinBatchKeepsItsJobsAndMappedBuffersOnTheWorker)
{
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const uint32_t bone = 0;
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    SkinMeshInfo skin;
    skin.inVertices = position;
    skin.inStride = 12;
    skin.vertexCount = 1;
    skin.influences = &bone;
    skin.bonesPerVertex = 1;
    skin.cachedPose = &pose;
    skin.boneCount = 1;
    skin.outStride = 12;
    VBO* mapping = client->CreateVBO();
    VBO* refusing = client->CreateVBO();
    // The real buffers are made by the worker, so their cells are filled only after this wait.
    client->FinishRendering();
    auto* mapped = static_cast<RecordingVBO*>(*static_cast<ThreadedVBO*>(mapping)->GetCell());
    auto* refused = static_cast<RecordingVBO*>(*static_cast<ThreadedVBO*>(refusing)->GetCell());
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(refused, nullptr);
    // Set from this thread while the worker has nothing to do; the next command that touches the
    // buffer comes after it in the stream.
    refused->refuseMap = true;

    client->BeginSkinning(2);
    SkinMeshInfo toMapped = skin;
    // Each job is a copy of the common description with temporary memory of its own, so the two do
    // not share a block.
    toMapped.AllocateTempMemory(64);
    EXPECT_TRUE(client->SkinMesh(toMapped, mapping));
    SkinMeshInfo toRefused = skin;
    toRefused.AllocateTempMemory(64);
    EXPECT_TRUE(client->SkinMesh(toRefused, refusing));
    // Waits in the middle of the batch: both jobs have been taken in and both maps tried, but
    // nothing has been unmapped yet.
    client->FinishRendering();
    EXPECT_EQ(mapped->maps, 1);
    EXPECT_EQ(refused->maps, 1);

    // A batch that the main thread runs on a device of its own neither waits for nor closes the worker's.
    RecordingGfxDevice direct;
    float own[3] = {};
    SkinMeshInfo mine = skin;
    mine.outVertices = own;
    direct.BeginSkinning(1);
    EXPECT_TRUE(direct.SkinMesh(mine, nullptr));
    direct.EndSkinning();
    EXPECT_FLOAT_EQ(own[0], 11.0f);
    EXPECT_EQ(mapped->unmaps, 0) << "the worker's buffer stays mapped until its own batch ends";

    client->EndSkinning();
    client->FinishRendering();
    EXPECT_EQ(mapped->unmaps, 1);
    EXPECT_EQ(refused->unmaps, 0) << "a refused map has nothing to unmap";
    float skinned[3];
    // The skinned position must be in the buffer itself: x is 1 + 10 = 11, and y stays 2 because
    // the bone moves only x.
    std::memcpy(skinned, mapped->mapped.data(), sizeof(skinned));
    EXPECT_FLOAT_EQ(skinned[0], 11.0f);
    EXPECT_FLOAT_EQ(skinned[1], 2.0f);
    client->DeleteVBO(mapping);
    client->DeleteVBO(refusing);
}

// Runs each of these tests twice, with flags 0 for a client that calls the device directly and 1
// for one with a worker thread.
INSTANTIATE_TEST_SUITE_P(Modes, ClientOverFake, ::testing::Values(0u, 1u));
INSTANTIATE_TEST_SUITE_P(Threaded, ThreadedClient, ::testing::Values(1u));
}
