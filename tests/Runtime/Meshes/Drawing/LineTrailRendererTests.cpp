// Line and trail renderers: their script operations, bounds and stored form, the trail's
// per-frame recording on a game clock set frame by frame, and the ribbon bytes they write
// into a recording device's dynamic vertex buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Meshes/Drawing/MeshDrawingTestSupport.h"

namespace
{
// Drives line and trail renderers through their script calls and checks what they keep in memory,
// in a stored record and in a recording device's vertex buffer. Records are written to and read
// from plain byte vectors, so layouts can be checked by offset from the end. The fixture installs
// the device, clock, delayed-call manager and camera before each test and takes them out again
// afterwards. Trail tests move the transform first and then advance a frame, because recording
// happens inside the renderer update. Drawing tests call Render directly and read the vertices
// back from the device.
std::vector<uint8_t> WriteRecord(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    object.VirtualWrite(write);
    write.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Returns false when the record asked for more bytes than data holds, so a truncated or mismatched
// layout shows up as a failed read. The object has already been modified by then.
bool ReadRecord(Object& object, const std::vector<uint8_t>& data)
{
    MemoryStreamBytes bytes(data.begin(), data.end());
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(read);
    // The range flag is taken while the reader is still open on the bytes, before End() finishes
    // with it.
    const bool ok = !read.GetReader().IsOutOfRange();
    read.GetReader().End();
    return ok;
}

// Counts the property blocks handed over and how many chunks had been drawn at each.
class PropertyCountingDevice : public RecordingGfxDevice
{
public:
    void SetMaterialProperties(const PropertyBlock& block) override
    {
        // Logged before the base call. The draw count is a running total, so an entry of 0 means
        // "before the first draw" only if the test has just zeroed dynamicVBO.draws.
        drawsAtHandOver.push_back(dynamicVBO.draws);
        RecordingGfxDevice::SetMaterialProperties(block);
    }
    std::vector<int> drawsAtHandOver;
};

// Holds the state every ribbon test shares. The manager pointers and the camera are made anew in
// SetUp, and the device is a plain member, so it must be withdrawn from the global slot before the
// fixture is destroyed.
class RibbonTest : public MeshDrawingTests::MeshDrawingTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the object helpers used below come from the base
        // fixture.
        MeshDrawingTest::SetUp();
        SetGfxDevice(&device);
        time = dynamic_cast<TimeManager*>(MakeAt(TimeManager::kClassId, 0));
        calls = dynamic_cast<DelayedCallManager*>(MakeAt(DelayedCallManager::kClassId, 0));
        SetManagerInTable(kTimeManager, time);
        SetManagerInTable(kDelayedCallManager, calls);
        // A camera at the origin looking along +z: camera space is world space with z negated.
        GameObject* eye = Track(CreateGameObject("Eye", "Camera", nullptr));
        camera = dynamic_cast<Camera*>(eye->FindComponentExact(Camera::kClassId));
        GetRenderManager().SetCurrentCamera(camera);
    }
    void TearDown() override
    {
        // The render manager holds a bare pointer to the camera, so it is cleared before the base
        // tear-down deals with the objects.
        GetRenderManager().SetCurrentCamera(nullptr);
        // Leave no renderer of this test waiting in the update list.
        for (int pass = 0; pass < 4 && Renderer::GetPendingRegistrationCount() > 0; ++pass)
            for (int32_t id : m_Made)
                if (Renderer* renderer = dynamic_cast<Renderer*>(FindObjectByInstanceId(id)))
                    renderer->UpdatePendingRegistration(false);
        MeshDrawingTest::TearDown();
        // The managers leave the table only after the base tear-down, so code that runs during it
        // can still look them up.
        SetManagerInTable(kTimeManager, nullptr);
        SetManagerInTable(kDelayedCallManager, nullptr);
        SetGfxDevice(nullptr);
    }

    // T and className must name the same component, since the object is built from the name and
    // the component is then looked up by T's class id. The returned pointer is the component;
    // holderOut, when given, receives the game object that owns it.
    template <class T>
    T* AddRibbon(const char* className, GameObject** holderOut = nullptr)
    {
        GameObject* holder = Track(CreateGameObject("Ribbon", className, nullptr));
        if (holderOut != nullptr)
            *holderOut = holder;
        return dynamic_cast<T*>(holder->FindComponentExact(T::kClassId));
    }
    // The cast is dereferenced unchecked, so the component must sit on a game object that has a
    // Transform.
    static Transform& TransformOf(Component& component)
    {
        return *dynamic_cast<Transform*>(component.GetGameObject()->GetTransform());
    }
    // Reinterprets the device's raw bytes as vertices. It returns a copy, so one draw's vertices
    // can be kept while another Render overwrites the buffer. The division drops trailing bytes
    // that do not fill a whole vertex.
    std::vector<LineStripVertex> Vertices() const
    {
        std::vector<LineStripVertex> out(device.dynamicVBO.vertices.size() / sizeof(LineStripVertex));
        std::memcpy(out.data(), device.dynamicVBO.vertices.data(), out.size() * sizeof(LineStripVertex));
        return out;
    }
    // One frame of the trail's clock, then the frame's renderer update.
    void Frame(double seconds)
    {
        // The clock moves first because the trail stamps and expires its points with this time
        // during the update.
        time->SetTime(seconds);
        GetRenderManager().UpdateAllRenderers();
    }

    PropertyCountingDevice device;
    ShaderChannelBindings bindings;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    Camera* camera = nullptr;
};

// The cast keeps the low eight bits after the shift. With the packing these tests rely on, shift 0
// gives red and shift 24 gives alpha, so a white colour with alpha 0 yields 255 and 0.
uint8_t Channel(uint32_t color, int shift)
{
    return static_cast<uint8_t>(color >> shift);
}
} // namespace

TEST_F(RibbonTest, ANewLineHasTwoWhitePointsInWorldSpaceAndIsVisible)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetPositions().size(), 2u);
    EXPECT_EQ(line->GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_TRUE(line->GetVisible());
    EXPECT_EQ(line->GetParameters().m_StartColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line->GetParameters().startWidth, 1.0f);
}

// Every case starts from a fresh two-point line, so no count inherits points or visibility from
// the case before it.
TEST_F(RibbonTest, VertexCountsSetVisibilityAndKeepOrAddPoints)
{
    struct Case
    {
        int count;
        size_t size;
        bool visible;
        bool error;
    };
    // A negative count is reported and leaves the line empty, while zero empties it silently. One
    // point is kept but hidden, as visibility starts at two.
    const Case cases[] = {{-1, 0, false, true}, {0, 0, false, false}, {1, 1, false, false},
                          {2, 2, true, false},  {4, 4, true, false}};
    for (const Case& c : cases)
    {
        LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
        // A value unlike the default (0, 0, 1) tells a kept point apart from one that was rebuilt.
        line->SetPosition(1, Vector3f(7, 8, 9));
        TestConsoleText().clear();
        line->SetVertexCount(c.count);
        EXPECT_EQ(line->GetPositions().size(), c.size) << c.count;
        EXPECT_EQ(line->GetVisible(), c.visible) << c.count;
        // Comparing the search result with c.error checks both directions: the message must appear
        // for -1 and must stay absent for the other counts.
        EXPECT_EQ(TestConsoleText().find("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!") !=
                      std::string::npos,
                  c.error)
            << c.count;
        if (c.size >= 2)
        {
            EXPECT_EQ(line->GetPositions()[1], Vector3f(7, 8, 9)) << "existing points are kept";
        }
        if (c.size == 4)
        {
            EXPECT_EQ(line->GetPositions()[3], Vector3f(0, 0, 0)) << "new points at the origin";
        }
    }
}

// Index 2 is the first one past the end of a default line, and -1 covers the other side. Both
// leave the points alone yet still dirty the transform info.
TEST_F(RibbonTest, APositionOutsideTheLineReportsAndStillMarksTheBounds)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    // Asking for the info clears the dirty flag, so a flag seen later can only come from
    // SetPosition.
    line->GetTransformInfo();
    ASSERT_FALSE(line->IsTransformInfoDirty());
    TestConsoleText().clear();
    line->SetPosition(2, Vector3f(5, 5, 5));
    EXPECT_NE(TestConsoleText().find("LineRenderer.SetPosition index out of bounds!"), std::string::npos);
    EXPECT_EQ(line->GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_TRUE(line->IsTransformInfoDirty());
    line->GetTransformInfo();
    line->SetPosition(-1, Vector3f(5, 5, 5));
    EXPECT_TRUE(line->IsTransformInfoDirty());
}

// The points span x from 0 to 10, giving centre 5 and extent 5. In world space the transform's
// offset of 3 is ignored; in local space it moves the centre to 5 + 3 = 8.
TEST_F(RibbonTest, BoundsCoverThePointsOnlyInWorldOrLocalSpace)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    TransformOf(*line).SetLocalPosition(Vector3f(3, 0, 0));
    line->SetWidth(2.0f, 4.0f);
    line->SetPosition(0, Vector3f(0, 0, 0));
    line->SetPosition(1, Vector3f(10, 0, 0));
    AABB world;
    line->GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, Vector3f(5, 0, 0));
    EXPECT_EQ(world.m_Extent, Vector3f(5, 0, 0)) << "the width is not added";

    // Flipping the flag alone has to change the next box, with no point or transform touched in
    // between.
    line->SetUseWorldSpace(false);
    line->GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, Vector3f(8, 0, 0)) << "local points follow the transform";
    EXPECT_EQ(world.m_Extent, Vector3f(5, 0, 0));
}

TEST_F(RibbonTest, TheStoredLineFollowsTheRendererFieldsAndRoundTrips)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    line->SetVertexCount(3);
    line->SetPosition(2, Vector3f(1, 2, 3));
    line->SetWidth(0.2f, 0.05f);
    // The end alpha of 2 is out of range on purpose: it has to be stored as 255, not wrapped.
    line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 2));
    line->SetUseWorldSpace(false);
    const std::vector<uint8_t> bytes = WriteRecord(*line);
    // Tail: 3 points (4 + 36 bytes), two widths, two colours, the flag with no padding.
    ASSERT_GE(bytes.size(), 57u);
    // The size is 4 + 36 + 8 + 8 + 1 = 57. Offsets within the tail are the count at 0, points at
    // 4, widths at 40 and 44, colours at 48 and 52, and the flag at 56.
    const uint8_t* tail = bytes.data() + bytes.size() - 57;
    int32_t count = 0;
    // The tail may start at any address, so values are copied out instead of being read through a
    // cast pointer.
    std::memcpy(&count, tail, 4);
    EXPECT_EQ(count, 3);
    float width = 0;
    std::memcpy(&width, tail + 40, 4);
    EXPECT_EQ(width, 0.2f);
    EXPECT_EQ(std::vector<uint8_t>(tail + 48, tail + 57), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 0}));

    LineRenderer* copy = AddRibbon<LineRenderer>("LineRenderer");
    ASSERT_TRUE(ReadRecord(*copy, bytes));
    copy->OnAfterLoad(0);
    EXPECT_EQ(copy->GetPositions(), line->GetPositions());
    EXPECT_EQ(copy->GetParameters().endWidth, 0.05f);
    EXPECT_EQ(copy->GetParameters().m_EndColor, ColorRGBA32(0, 0, 255, 255));
    EXPECT_FALSE(copy->GetUseWorldSpace());

    TypeTreeNode root;
    GenerateTypeTree(*line, root, 0);
    const TypeTreeNode* data = root.FindChildByPath("m_Positions.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "Vector3f");
    EXPECT_EQ(data->m_MetaFlag & 0x200000u, 0x200000u);
    const TypeTreeNode* color = root.FindChildByPath("m_Parameters.m_StartColor.rgba");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->m_Type, "unsigned int");
    // The flag is the last child of the tree just as it is the last byte of the record, so a field
    // added after it breaks both checks.
    EXPECT_EQ(root.m_Children.back().m_Name, "m_UseWorldSpace");
}

TEST_F(RibbonTest, ALineDrawsACameraFacingStripThroughTheDynamicBuffer)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    line->SetPosition(0, Vector3f(0, 0, 5));
    line->SetPosition(1, Vector3f(1, 0, 5));
    line->SetWidth(1.0f, 3.0f);
    line->Render(0, bindings);
    RecordingDynamicVBO& vbo = device.dynamicVBO;
    EXPECT_EQ(vbo.lastMask, 13u);
    EXPECT_EQ(vbo.lastKind, kDrawTriangleStrip);
    // Each point gives a pair of vertices, so two points make four, and a strip needs no indices.
    EXPECT_EQ(vbo.releasedVertices, 4u);
    EXPECT_EQ(vbo.releasedIndices, 0u);
    EXPECT_EQ(vbo.draws, 1);
    const std::vector<LineStripVertex> v = Vertices();
    ASSERT_GE(v.size(), 4u);
    // Camera space has z negated; the side runs along y; half widths 0.5 and 1.5.
    const float expected[4][5] = {{0, -0.5f, -5, 0, 1}, {0, 0.5f, -5, 0, 0}, {1, -1.5f, -5, 1, 1}, {1, 1.5f, -5, 1, 0}};
    // The first three columns are the position. The fourth is uv[0], running from 0 to 1 along the
    // line, and the fifth is uv[1], which is 1 on the first vertex of a pair and 0 on the second.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[size_t(i)].position[0], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].position[1], expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[size_t(i)].position[2], expected[i][2]) << i;
        EXPECT_EQ(v[size_t(i)].uv[0], expected[i][3]) << i;
        EXPECT_EQ(v[size_t(i)].uv[1], expected[i][4]) << i;
    }
    // The strip is put back into the world by the camera-to-world matrix.
    const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.world[i], cameraToWorld[i]) << i;

    // Three points from red to blue: the middle pair is (128, 0, 128).
    line->SetVertexCount(3);
    // A point added by SetVertexCount lies at the origin, so it is moved to x = 2 to keep the line
    // straight and evenly spaced. The middle then falls halfway, where 127.5 rounds to 128.
    line->SetPosition(2, Vector3f(2, 0, 5));
    line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    line->Render(0, bindings);
    const std::vector<LineStripVertex> three = Vertices();
    // Vertices 2 and 3 are the pair of the middle point, and both sides of the ribbon carry the
    // same colour.
    EXPECT_EQ(three[2].color, ColorRGBA32(128, 0, 128, 255).GetUInt32());
    EXPECT_EQ(three[3].color, three[2].color);
}

// The number of chunk requests shows how far Render got: a missing point or camera stops it before
// it asks for memory, while a refusal comes after one request.
TEST_F(RibbonTest, NothingIsDrawnWithoutTwoPointsACameraOrAChunk)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    RecordingDynamicVBO& vbo = device.dynamicVBO;
    line->SetVertexCount(1);
    line->Render(0, bindings);
    EXPECT_EQ(vbo.chunkRequests, 0);

    // Two points again, so the missing camera is the only thing left that can stop the draw.
    line->SetVertexCount(2);
    GetRenderManager().SetCurrentCamera(nullptr);
    line->Render(0, bindings);
    EXPECT_EQ(vbo.chunkRequests, 0);

    GetRenderManager().SetCurrentCamera(camera);
    // With the chunk refused there is nothing to fill, so neither a release nor a draw may follow
    // the request.
    vbo.refuse = true;
    line->Render(0, bindings);
    EXPECT_EQ(vbo.chunkRequests, 1);
    EXPECT_EQ(vbo.releases, 0);
    EXPECT_EQ(vbo.draws, 0);
}

TEST_F(RibbonTest, ARibbonHandsItsPropertyBlockToTheDeviceBeforeItsDraw)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer");
    Frame(1.0);
    // A trail needs two points before it draws. The first frame recorded the origin, and this move
    // of 5 is well past the default minimum distance of 0.1.
    TransformOf(*trail).SetLocalPosition(Vector3f(0, 0, 5));
    Frame(1.5);
    ASSERT_EQ(trail->GetPoints().size(), 2u);
    Renderer* const ribbons[] = {line, trail};
    for (Renderer* ribbon : ribbons)
    {
        device.drawsAtHandOver.clear();
        device.dynamicVBO.draws = 0;
        ribbon->Render(0, bindings);
        EXPECT_TRUE(device.drawsAtHandOver.empty()) << ribbon->GetClassName() << ": no block, nothing handed over";
        // Merely asking for the block is enough to have one handed over from then on, even though
        // it has no entries.
        ribbon->GetCustomProperties();
        device.dynamicVBO.draws = 0;
        ribbon->Render(0, bindings);
        // A single entry of 0 proves two things at once: the block is handed over exactly once,
        // and no chunk had been drawn by then.
        EXPECT_EQ(device.drawsAtHandOver, std::vector<int>{0}) << ribbon->GetClassName();
        EXPECT_EQ(device.dynamicVBO.draws, 1) << ribbon->GetClassName();
    }
}

TEST_F(RibbonTest, ALongLineIsStagedOffTheStackAndDrawnWhole)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    const int counts[] = {165, 166, 400};
    for (int count : counts)
    {
        line->SetVertexCount(count);
        for (int i = 0; i < count; ++i)
            line->SetPosition(i, Vector3f(float(i) * 0.01f, 0, 5));
        line->Render(0, bindings);
        EXPECT_EQ(device.dynamicVBO.releasedVertices, uint32_t(2 * count));
        const std::vector<LineStripVertex> v = Vertices();
        // The last pair shows that the end of the strip was written too. For 400 points, vertex
        // 799 belongs to point 399 at x = 3.99; the width only shifts y, so x stays that of the
        // point.
        EXPECT_FLOAT_EQ(v[size_t(2 * count - 1)].position[0], float(count - 1) * 0.01f) << count;
    }
}

TEST_F(RibbonTest, ARibbonHandsItsOwnPropertiesToTheDeviceForItsDraw)
{
    LineRenderer* line = AddRibbon<LineRenderer>("LineRenderer");
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer");
    trail->SetMinVertexDistance(0.0f);
    for (int i = 0; i < 2; ++i)
    {
        // The move comes before the frame, so the two updates record x = 0 and x = 1.
        TransformOf(*trail).SetLocalPosition(Vector3f(float(i), 0, 5));
        Frame(double(i));
    }
    ASSERT_EQ(trail->GetPoints().size(), 2u);
    Renderer* ribbons[] = {line, trail};
    for (Renderer* ribbon : ribbons)
    {
        const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        // The id differs between the two classes, so the line's block cannot pass for the trail's.
        const int nameID = 7 + ribbon->GetClassIdOfInstance();
        ribbon->GetCustomProperties().AddVector(nameID, tint);
        // The draw counter is not reset in this test, so the check is relative to its value before
        // the call.
        const int drawsBefore = device.dynamicVBO.draws;
        ribbon->Render(0, bindings);
        ASSERT_EQ(device.dynamicVBO.draws, drawsBefore + 1) << ribbon->GetClassIdOfInstance();
        const PropertyBlock& received = device.GetPendingMaterialProperties();
        // One entry on the second pass as well shows that a new block replaces the previous one
        // and does not add to it.
        ASSERT_EQ(received.entries.size(), 1u) << ribbon->GetClassIdOfInstance();
        EXPECT_EQ(received.entries[0].nameID, nameID);
        EXPECT_EQ(received.values, std::vector<float>(tint, tint + 4));
    }
}

TEST_F(RibbonTest, TheTrailRecordsMovesPastTheMinimumDistanceOnly)
{
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->GetTime(), 5.0f);
    EXPECT_EQ(trail->GetMinVertexDistance(), 0.1f);
    trail->SetMinVertexDistance(0.5f);
    Transform& transform = TransformOf(*trail);
    Frame(1.0);
    ASSERT_EQ(trail->GetPoints().size(), 1u) << "the first update records where the object stands";
    transform.SetLocalPosition(Vector3f(0.5f, 0, 0));
    Frame(2.0);
    EXPECT_EQ(trail->GetPoints().size(), 1u) << "a move equal to the minimum distance records nothing";
    // Distance is measured from the last recorded point, not from the last frame's position: 0.75
    // from the origin exceeds 0.5, although this step from 0.5 is only 0.25.
    transform.SetLocalPosition(Vector3f(0.75f, 0, 0));
    Frame(3.0);
    ASSERT_EQ(trail->GetPoints().size(), 2u);
    EXPECT_EQ(trail->GetPoints().front(), Vector3f(0.75f, 0, 0)) << "newest first";
    EXPECT_EQ(trail->GetTimes().front(), 3.0f);
    Frame(4.0);
    EXPECT_EQ(trail->GetPoints().size(), 2u) << "standing still records nothing";
}

// With the default life of 5 seconds, the point from time 10 has age 5 at 15 and stays, then age
// 5.5 at 15.5 and goes. The point from 11 is only 4.5 old by then, so the destruction is queued
// while one point is still left.
TEST_F(RibbonTest, TrailPointsLiveExactlyTheirTimeAndAutodestructFiresAtTheNextPass)
{
    GameObject* holder = nullptr;
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer", &holder);
    // The id is kept because holder, trail and transform all dangle once the object is destroyed;
    // only a lookup by id can be asked afterwards.
    const int32_t holderID = holder->GetInstanceID();
    trail->SetAutodestruct(true);
    Transform& transform = TransformOf(*trail);
    Frame(10.0);
    transform.SetLocalPosition(Vector3f(1, 0, 0));
    Frame(11.0);
    ASSERT_EQ(trail->GetPoints().size(), 2u);
    Frame(15.0);
    EXPECT_EQ(trail->GetPoints().size(), 2u) << "recorded at 10, still there at 15";
    Frame(15.5);
    EXPECT_EQ(trail->GetPoints().size(), 1u);
    EXPECT_NE(FindObjectByInstanceId(holderID), nullptr) << "destruction waits for the delayed-call pass";
    calls->Update(0x01);
    EXPECT_EQ(FindObjectByInstanceId(holderID), nullptr);
}

// The trail registers itself again while it is being updated. The pass must leave that entry for
// the next frame, so the count is 1 afterwards and each frame adds one point.
TEST_F(RibbonTest, TheTrailUpdatesOncePerRendererUpdate)
{
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer");
    trail->SetMinVertexDistance(0.0f);
    Frame(1.0);
    EXPECT_EQ(Renderer::GetPendingRegistrationCount(), 1) << "it links itself in for the next frame";
    TransformOf(*trail).SetLocalPosition(Vector3f(0, 1, 0));
    Frame(2.0);
    EXPECT_EQ(trail->GetPoints().size(), 2u);
}

TEST_F(RibbonTest, TrailBoundsGrowByHalfTheLargerWidthAndTightenWhenDrawn)
{
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer");
    trail->SetWidths(2.0f, 4.0f);
    TransformOf(*trail).SetLocalPosition(Vector3f(1, 2, 3));
    Frame(1.0);
    const float* b = trail->GetBounds();
    // Half the larger width is 4 / 2 = 2, so the point (1, 2, 3) widens to (-1, 0, 1) to (3, 4,
    // 5). Taking in the origin pulls the lowest z down to 0, which puts the centre at z = 2.5.
    EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{-1, 0, 0, 3, 4, 5})) << "the box starts at the origin";
    AABB world;
    trail->GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, Vector3f(1, 2, 2.5f));

    TransformOf(*trail).SetLocalPosition(Vector3f(1, 2, 7));
    Frame(2.0);
    trail->Render(0, bindings);
    // Render rebuilds the box from the two points at z = 3 and z = 7, giving 3 - 2 = 1 and 7 + 2 =
    // 9, and the origin no longer counts. The pointer b still reads the renderer's own box, so it
    // shows the new values without another GetBounds call.
    EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{-1, 0, 1, 3, 4, 9})) << "drawn points widened by 2";
}

// Neighbouring colours differ in red or alpha, so a sample reveals which two were blended. Three
// evenly spaced points sample the gradient at 0, 0.5 and 1.
TEST_F(RibbonTest, TrailColoursComeFromTheFiveColourGradient)
{
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer");
    trail->SetMinVertexDistance(0.0f);
    trail->SetColor(0, ColorRGBA32(0, 0, 0, 255));
    trail->SetColor(1, ColorRGBA32(0, 0, 0, 255));
    trail->SetColor(2, ColorRGBA32(255, 255, 255, 255));
    trail->SetColor(3, ColorRGBA32(0, 255, 255, 255));
    trail->SetColor(4, ColorRGBA32(255, 255, 255, 0));
    Transform& transform = TransformOf(*trail);
    for (int i = 0; i < 3; ++i)
    {
        transform.SetLocalPosition(Vector3f(float(i), 0, 5));
        Frame(double(i));
    }
    ASSERT_EQ(trail->GetPoints().size(), 3u);
    trail->Render(0, bindings);
    ASSERT_EQ(device.dynamicVBO.releasedVertices, 6u);
    // Points run newest first with two vertices each, so v[0], v[2] and v[4] belong to x = 2, 1
    // and 0.
    const std::vector<LineStripVertex> v = Vertices();
    EXPECT_EQ(v[0].color, ColorRGBA32(0, 0, 0, 255).GetUInt32()) << "the head takes colour 0";
    // The sample is still blended from colour 1 to colour 2 at 255/256, and 255 * 255 / 256 is cut
    // to 254. Starting the next pair at colour 2 would give 255.
    EXPECT_EQ(Channel(v[2].color, 0), 254) << "t = 0.5 falls just short of colour 2";
    // The tail is 255/256 of the way from colour 3 to colour 4, rounded down.
    EXPECT_EQ(Channel(v[4].color, 0), 254);
    // Alpha falls from 255 to 0, and the remaining 1/256 of 255 is below one, so it is cut to 0.
    EXPECT_EQ(Channel(v[4].color, 24), 0);
    EXPECT_FLOAT_EQ(v[0].position[0], 2.0f) << "the head sits on the object";
}

TEST_F(RibbonTest, TheStoredTrailHoldsItsSettingsAndAGradientOfFiveColours)
{
    TrailRenderer* trail = AddRibbon<TrailRenderer>("TrailRenderer");
    trail->SetWidths(0.5f, 0.25f);
    trail->SetAutodestruct(true);
    const std::vector<uint8_t> bytes = WriteRecord(*trail);
    // m_Time, two widths, five colours, the distance and the flag.
    ASSERT_GE(bytes.size(), 37u);
    // The size is 4 + 8 + 20 + 4 + 1 = 37. The colours start at 12, so the fifth lies at 28, the
    // distance at 32 and the flag at 36.
    const uint8_t* tail = bytes.data() + bytes.size() - 37;
    float value = 0;
    std::memcpy(&value, tail, 4);
    EXPECT_EQ(value, 5.0f);
    // The fifth colour was never set here, so these bytes are its default: white with zero alpha,
    // which fades the tail out.
    EXPECT_EQ(std::vector<uint8_t>(tail + 28, tail + 32), (std::vector<uint8_t>{255, 255, 255, 0}));
    EXPECT_EQ(tail[36], 1);
    TrailRenderer* copy = AddRibbon<TrailRenderer>("TrailRenderer");
    ASSERT_TRUE(ReadRecord(*copy, bytes));
    EXPECT_EQ(copy->GetEndWidth(), 0.25f);
    EXPECT_TRUE(copy->GetAutodestruct());

    TypeTreeNode root;
    GenerateTypeTree(*trail, root, 0);
    // The index in the path picks one of the gradient's five colours, so a null result would mean
    // that the tree holds fewer than five.
    const TypeTreeNode* last = root.FindChildByPath("m_Colors.m_Color[4].rgba");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(root.FindChildByPath("m_Colors")->m_Type, "Gradient");
}
