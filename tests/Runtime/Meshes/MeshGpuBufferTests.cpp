/*
 * Checks how a Mesh fills, reuses, draws from and drops its GPU buffer, without a real graphics
 * device. A recording device is installed for each fixture test; the mesh asks it for a buffer,
 * and the buffer it hands back notes the uploads and draws it receives. Tests reach that buffer
 * through the device's last pointer and compare its notes with the mesh's own data. Clears, fog
 * setters and mesh messages are tested against the same device. The global state that tests
 * change, such as capabilities, the clear pass function and the global property sheet, is put back
 * or emptied afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
// Holds the arguments of one DrawVBO call. Field order matters, because DrawVBO fills it by
// position with a braced list. firstByte is an offset in bytes into the index data, not an index
// number: with 16-bit indices, index 9 starts at byte 18.
struct DrawCall
{
    uint32_t firstByte, indexCount;
    int topology;
    uint32_t firstVertex, vertexCount;
};

// Notes what it is asked to do instead of doing it. A noted upload keeps the pointer to the mesh's
// own vertex block, so its contents may be read only while the mesh still holds that block; the
// channel and stream descriptions remain readable after the block is dropped.
class CountingVBO : public RecordingVBO
{
public:
    void UpdateVertexData(const VertexBufferData& data) override
    {
        vertexUploads.push_back(data);
        ++vertexUploadCount;
    }
    void UpdateIndexData(const IndexBufferData& data) override
    {
        indexCounts.push_back(data.count);
        topologyMasks.push_back(data.topologyMask);
    }
    void DrawVBO(const ShaderChannelBindings&, uint32_t firstByte, uint32_t indexCount, int topology,
                 uint32_t firstVertex, uint32_t vertexCount) override
    {
        draws.push_back({firstByte, indexCount, topology, firstVertex, vertexCount});
    }
    bool KeepsVerticesInClientMemory() const override { return clientMemory; }
    bool KeepsIndicesInClientMemory() const override { return clientMemory; }
    void DropVertexCopy() override { ++drops; }

    std::vector<VertexBufferData> vertexUploads;
    int vertexUploadCount = 0;
    std::vector<int> indexCounts;
    std::vector<uint32_t> topologyMasks;
    std::vector<DrawCall> draws;
    // Answers both client memory questions, so vertices and indices cannot be set apart. A mesh
    // has to keep its CPU copies when this is true.
    bool clientMemory = false;
    int drops = 0;
};

// Hands out counting buffers and counts their creation and deletion. The last pointer does not own
// its buffer and DeleteVBO leaves it unchanged, so read it only while the newest buffer is alive.
class CountingDevice : public RecordingGfxDevice
{
public:
    VBO* CreateVBO() override
    {
        CountingVBO* vbo = new CountingVBO;
        // The setting is copied at creation. A test must therefore set the device's clientMemory
        // before the mesh first asks for its buffer; later changes do not reach existing buffers.
        vbo->clientMemory = clientMemory;
        LinkVBO(*this, vbo);
        ++created;
        last = vbo;
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override
    {
        ++deleted;
        delete vbo;
    }
    int created = 0, deleted = 0;
    bool clientMemory = false;
    CountingVBO* last = nullptr;
};

// Installs the recording device around each test. The device is a member, so it outlives TearDown
// and whatever the base class releases there.
class MeshBufferTest : public mesh_test::MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // Capabilities are shared by the whole process. The value is saved here because one test
        // switches it both ways, and TearDown puts it back for the tests that follow.
        m_HalfBefore = GetDeviceCapabilities().halfFloatVertices;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base clean-up runs while the recording device is still installed, so buffers
        // released at this point go back through DeleteVBO of the device that made them. Unsetting
        // the device first would break that pairing.
        MeshTest::TearDown();
        SetGfxDevice(nullptr);
        GetDeviceCapabilities().halfFloatVertices = m_HalfBefore;
    }

    // Builds a unit square from four vertices and two triangles, six 16-bit indices or 12 bytes.
    // Without extra channels it holds positions alone; requested extras are filled with their
    // default values.
    Mesh* MakeQuad(uint32_t extraChannels = 0)
    {
        Mesh* mesh = Make();
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 4);
        if (extraChannels != 0)
        {
            // The available channels are joined to the mask so that the positions just set survive
            // the resize. The result names the channels that are really new, and just those get
            // defaults.
            const uint32_t added = mesh->ResizeVerticesDefault(4, mesh->GetAvailableChannels() | extraChannels);
            mesh->InitChannelsToDefault(0, 4, added);
        }
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh->SetSubMeshIndices(indices, 6, 0, kTopologyTriangles, kIndices16Bit);
        return mesh;
    }

    CountingDevice device;
    bool m_HalfBefore = false;
};
} // namespace

TEST_F(MeshBufferTest, AMeshWithoutIndicesHasNoBuffer)
{
    Mesh* mesh = Make();
    const Vector3f p(1, 2, 3);
    mesh->SetVertices(&p, 1);
    // Vertices alone are not enough for a buffer: with no indices the mesh answers null before it
    // asks the device to create anything.
    EXPECT_EQ(mesh->GetMeshBuffer(kVertexMaskVertex), nullptr);
    EXPECT_EQ(device.created, 0);
}

// Follows one buffer through its life by counting uploads. The uploaded mask grows with requests
// and does not shrink: asking for 0x01 and then 0x09 gives two vertex uploads, and going back to
// 0x01 needs none, since 0x09 already covers it.
TEST_F(MeshBufferTest, UploadsOnlyWhatIsDirtyOrNew)
{
    Mesh* mesh = MakeQuad(kVertexMaskTexCoord0);
    VBO* buffer = mesh->GetMeshBuffer(0x01);
    ASSERT_NE(buffer, nullptr);
    CountingVBO* vbo = device.last;
    EXPECT_EQ(vbo->vertexUploadCount, 1);
    EXPECT_EQ(mesh->GetUploadedChannels(), 0x01u);
    mesh->GetMeshBuffer(0x09);
    EXPECT_EQ(vbo->vertexUploadCount, 2);
    EXPECT_EQ(mesh->GetUploadedChannels(), 0x09u);
    // The new channel refilled the vertices but left the indices alone; the two halves of the
    // buffer are tracked separately.
    EXPECT_EQ(vbo->indexCounts.size(), 1u);
    EXPECT_EQ(mesh->GetMeshBuffer(0x01), buffer);
    EXPECT_EQ(vbo->vertexUploadCount, 2);
    // A change marks the vertices dirty: the next request refills the union.
    mesh->SetChannelsDirty(kVertexMaskVertex, false);
    mesh->GetMeshBuffer(0x01);
    EXPECT_EQ(vbo->vertexUploadCount, 3);
    EXPECT_EQ(vbo->indexCounts.size(), 1u);
    EXPECT_EQ(device.created, 1);
    // Losing every index deletes the buffer.
    mesh->SetSubMeshIndices(nullptr, 0, 0, kTopologyTriangles, kIndices16Bit);
    EXPECT_EQ(mesh->GetMeshBuffer(0x01), nullptr);
    EXPECT_EQ(device.deleted, 1);
}

// The topology mask has one bit for each topology used by the sub-meshes, joined into a single
// value for the whole index upload. The quad alone gives the triangle bit; adding a line and a
// point sub-mesh gives three bits.
TEST_F(MeshBufferTest, TheBufferTakesTheMeshsFlagAndTheIndicesTheirTopologies)
{
    Mesh* plain = MakeQuad();
    ASSERT_NE(plain->GetMeshBuffer(kVertexMaskVertex), nullptr);
    EXPECT_FALSE(device.last->GetBufferFlag());
    EXPECT_EQ(device.last->topologyMasks, (std::vector<uint32_t>{1u << kTopologyTriangles}));

    Mesh* flagged = MakeQuad();
    flagged->SetBufferFlag(true);
    // Raising the count to three keeps sub-mesh 0 with its triangles, which is why the triangle
    // bit is still expected below.
    flagged->SetSubMeshCount(3, false);
    const uint16_t line[] = {0, 1};
    const uint16_t points[] = {2, 3};
    flagged->SetSubMeshIndices(line, 2, 1, kTopologyLines, kIndices16Bit);
    flagged->SetSubMeshIndices(points, 2, 2, kTopologyPoints, kIndices16Bit);
    ASSERT_NE(flagged->GetMeshBuffer(kVertexMaskVertex), nullptr);
    EXPECT_TRUE(device.last->GetBufferFlag());
    EXPECT_EQ(device.last->topologyMasks,
              (std::vector<uint32_t>{(1u << kTopologyTriangles) | (1u << kTopologyLines) | (1u << kTopologyPoints)}));
}

// A shader that reads the second uv set gets the first one when the mesh has no second. The
// replacement is made in the description handed to the buffer: the second channel points at the
// same offset and stream as the first, and no vertex data is copied.
TEST_F(MeshBufferTest, UvStandsInForAMissingSecondSet)
{
    Mesh* mesh = MakeQuad(kVertexMaskTexCoord0);
    VertexBufferData data;
    mesh->GetVertexBufferData(data, 0x19);
    EXPECT_EQ(data.channels[kVertexChannelTexCoord1].offset, data.channels[kVertexChannelTexCoord0].offset);
    EXPECT_EQ(data.channels[kVertexChannelTexCoord1].stream, data.channels[kVertexChannelTexCoord0].stream);
    EXPECT_EQ(data.channels[kVertexChannelTexCoord1].format, data.channels[kVertexChannelTexCoord0].format);
    EXPECT_EQ(data.channels[kVertexChannelTexCoord1].dimension, 2);
    EXPECT_NE(data.streams[0].channelMask & kVertexMaskTexCoord1, 0u);
    // The mesh itself stays unchanged, so a later save or channel query does not report a uv set
    // that was never there.
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelTexCoord1));

    // The replacement works in one direction. A missing first set stays absent, with dimension 0,
    // even though a second set exists.
    Mesh* onlySecond = MakeQuad(kVertexMaskTexCoord1);
    onlySecond->GetVertexBufferData(data, 0x19);
    EXPECT_EQ(data.channels[kVertexChannelTexCoord0].dimension, 0);
}

// The request names positions alone, yet the upload describes the mesh's whole vertex block, uv
// included. The size is therefore 4 x 20 = 80 bytes and not the 48 that positions would take.
TEST_F(MeshBufferTest, TheBufferIsHandedTheWholeBlockAndItsSize)
{
    Mesh* mesh = MakeQuad(kVertexMaskTexCoord0);
    ASSERT_NE(mesh->GetMeshBuffer(kVertexMaskVertex), nullptr);
    ASSERT_EQ(device.last->vertexUploads.size(), 1u);
    const VertexBufferData& data = device.last->vertexUploads[0];
    EXPECT_EQ(data.buffer, mesh->GetVertexData().GetDataPtr());
    EXPECT_EQ(data.dataSize, mesh->GetVertexData().GetDataSize());
    // Four vertices of position and one uv set.
    EXPECT_EQ(data.dataSize, 4u * (12u + 8u));
    EXPECT_EQ(data.vertexCount, 4);
}

// A missing colour channel is added to the mesh's own data and not just to the upload, so the
// request changes the mesh. Reading the last vertex shows that the white fill reaches the end.
TEST_F(MeshBufferTest, AskingForColourAddsWhiteToTheMesh)
{
    Mesh* mesh = MakeQuad();
    mesh->GetMeshBuffer(kVertexMaskVertex | kVertexMaskColor);
    ASSERT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelColor));
    ColorRGBA32 white;
    white.r = white.g = white.b = white.a = 255;
    EXPECT_EQ(mesh->GetVertexData().GetChannelIterator<ColorRGBA32>(kVertexChannelColor)[3], white);
}

TEST_F(MeshBufferTest, NonReadableUploadsDropTheCpuCopies)
{
    // The first two fields are the input and the last two tell which CPU copies must remain after
    // the upload.
    struct Case
    {
        bool keepIndices;
        bool clientMemory;
        bool vertexBlockLeft;
        bool indicesLeft;
    };
    // Normally both copies go; keeping indices saves the index copy alone; client memory saves
    // both, because the buffer then draws straight from the mesh's memory.
    const Case cases[] = {{false, false, false, false}, {true, false, false, true}, {false, true, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "keep indices " << c.keepIndices << " client memory " << c.clientMemory);
        // Set before the upload below creates the buffer, which takes the value at its creation.
        device.clientMemory = c.clientMemory;
        Mesh* mesh = MakeQuad();
        mesh->m_KeepIndices = c.keepIndices;
        mesh->UploadMeshData(true);
        EXPECT_FALSE(mesh->m_IsReadable);
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr() != nullptr, c.vertexBlockLeft);
        EXPECT_EQ(!mesh->GetIndexBuffer().empty(), c.indicesLeft);
        // The colour channel was added before the vertices went.
        EXPECT_NE(device.last->vertexUploads.back().channels[kVertexChannelColor].dimension, 0);
        VBO* buffer = mesh->GetExistingBuffer();
        const int uploads = device.last->vertexUploadCount;
        // Asking for all six channels later must return the same buffer without an upload. In the
        // first two cases there is no vertex block left to fill it from, so a refill would read
        // from null.
        EXPECT_EQ(mesh->GetMeshBuffer(0x3F), buffer);
        EXPECT_EQ(device.last->vertexUploadCount, uploads);
    }
}

// With one bone influence per vertex the mesh counts as skinned, and uploading it makes no device
// buffer at all. What does change is the CPU layout: the uv channel ends up in stream 1, apart
// from the data in stream 0.
TEST_F(MeshBufferTest, ASkinnedMeshIsOnlyReLaidOut)
{
    Mesh* mesh = MakeQuad(kVertexMaskTexCoord0);
    mesh->SetSkin(std::vector<BoneInfluence>(4));
    mesh->UploadMeshData(true);
    EXPECT_EQ(device.created, 0);
    EXPECT_EQ(mesh->GetVertexData().GetStream(1).channelMask, uint32_t(kVertexMaskTexCoord0));
}

// Loads half-float normals and uploads them with and without the device capability. With it the
// format stays half; without it the mesh's own data is converted to float, and the buffer receives
// the converted format.
TEST_F(MeshBufferTest, HalfLayoutsFallBackToFloatWithoutTheCapability)
{
    for (bool half : {true, false})
    {
        SCOPED_TRACE(half ? "half-float vertices" : "no half-float vertices");
        GetDeviceCapabilities().halfFloatVertices = half;
        Mesh* mesh = Make();
        mesh->m_StreamCompression = 1;
        // Half data as a record of that layout would hold it.
        mesh->ResizeVertices(2, kVertexMaskVertex | kVertexMaskNormal, SingleStreamLayout,
                             GetVertexChannelLayout(kHalfChannelLayout));
        StrideIterator<uint16_t> n = mesh->GetVertexData().GetChannelIterator<uint16_t>(kVertexChannelNormal);
        (&n[1])[1] = 0x3C00;
        // Two vertices are enough here: the repeated index gives a degenerate triangle that still
        // makes the mesh eligible for a buffer.
        const uint16_t indices[] = {0, 1, 1};
        mesh->SetSubMeshIndices(indices, 3, 0, kTopologyTriangles, kIndices16Bit);
        mesh->UploadMeshData(false);
        const ChannelInfo& normal = mesh->GetVertexData().GetChannel(kVertexChannelNormal);
        EXPECT_EQ(normal.format, half ? kVertexFormatHalf : kVertexFormatFloat);
        EXPECT_EQ(device.last->vertexUploads.back().channels[kVertexChannelNormal].format, normal.format);
        if (!half)
        {
            EXPECT_EQ(mesh->GetVertexData().GetChannelIterator<Vector3f>(kVertexChannelNormal)[1], Vector3f(0, 1, 0));
        }
    }
}

// The three sub-meshes hold 6, 3 and 2 indices of 2 bytes each, so they start at bytes 0, 12 and
// 18. These offsets tell the draws apart.
TEST_F(MeshBufferTest, SubMeshDrawsClampAndRestoreTheMatrices)
{
    Mesh* mesh = MakeQuad();
    mesh->SetSubMeshCount(3, false);
    const uint16_t second[] = {1, 2, 3};
    const uint16_t third[] = {3, 2};
    mesh->SetSubMeshIndices(second, 3, 1, kTopologyTriangles, kIndices16Bit);
    mesh->SetSubMeshIndices(third, 2, 2, kTopologyLines, kIndices16Bit);
    ShaderChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, ShaderChannelBindings::DefaultTarget(kShaderChannelVertex));
    // Sub-mesh 7 does not exist and is clamped to the last one, number 2. Its indices 3 and 2 give
    // a vertex range that starts at 2 and holds 2 vertices. The draw itself requests the buffer,
    // so device.last is valid from here on.
    DrawMeshSubset(bindings, *mesh, 7);
    CountingVBO* vbo = device.last;
    ASSERT_EQ(vbo->draws.size(), 1u);
    EXPECT_EQ(vbo->draws[0].firstByte, 18u);
    EXPECT_EQ(vbo->draws[0].topology, kTopologyLines);
    EXPECT_EQ(vbo->draws[0].firstVertex, 2u);
    EXPECT_EQ(vbo->draws[0].vertexCount, 2u);

    Matrix4x4f view, world;
    view.SetTranslate(Vector3f(0, 0, -5));
    world.SetTranslate(Vector3f(3, 0, 0));
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    Matrix4x4f placed;
    placed.SetTranslate(Vector3f(1, 2, 3));
    // Sub-mesh -1 stands for the whole mesh and adds one draw for each of the three sub-meshes, in
    // order. The view and world matrices set above must be in place again afterwards, although the
    // mesh is drawn with its own matrix.
    DrawMeshWithMatrix(bindings, *mesh, placed, -1, 0);
    ASSERT_EQ(vbo->draws.size(), 4u);
    EXPECT_EQ(vbo->draws[1].firstByte, 0u);
    EXPECT_EQ(vbo->draws[2].firstByte, 12u);
    EXPECT_EQ(vbo->draws[3].firstByte, 18u);
    Matrix4x4f afterView, afterWorld;
    device.GetViewMatrix(afterView);
    device.GetWorldMatrix(afterWorld);
    EXPECT_TRUE(CompareApproximately(afterView, view, 1e-6f));
    EXPECT_TRUE(CompareApproximately(afterWorld, world, 1e-6f));

    Mesh* none = Make();
    none->SetSubMeshCount(0, false);
    VBO& anyBuffer = *vbo;
    // With no sub-meshes there is no last one to clamp to, so the call must return without
    // drawing.
    DrawVBOSubMesh(anyBuffer, *none, bindings, 0);
    EXPECT_EQ(vbo->draws.size(), 4u);
}

namespace
{
// Global because the clear pass callback is a plain function pointer with no room for a context
// argument.
std::vector<int> g_ClearPasses;
bool RecordClearPass(int pass)
{
    g_ClearPasses.push_back(pass);
    return true;
}
} // namespace

TEST_F(MeshBufferTest, ClearsChooseTheDeviceOrTheQuad)
{
    const float color[4] = {1, 0, 0, 1};
    // The recording device's viewport is (0, 0, 0, 0), its target 0 x 0: the whole target.
    ClearRenderTarget(kClearColor | kClearDepth, color, 1.0f, 0);
    EXPECT_EQ(device.CountCalls("Clear 3"), 1);
    EXPECT_TRUE(device.immediateBegins.empty());

    SetClearShaderPassFunction(&RecordClearPass);
    g_ClearPasses.clear();
    ClearWithShader(0, color);
    // Pass 9 is clamped to 1. Each call draws one quad, so two calls give two begins and eight
    // vertices.
    ClearWithShader(9, color);
    EXPECT_EQ(g_ClearPasses, (std::vector<int>{0, 1}));
    ASSERT_EQ(device.immediateBegins.size(), 2u);
    EXPECT_EQ(device.immediateBegins[0], kPrimitiveQuads);
    EXPECT_EQ(device.immediateVertices.size(), 8u);
    // Removing the function also keeps the recorder out of later tests. Without a function
    // ClearWithShader draws nothing, so the begin count stays at two.
    SetClearShaderPassFunction(nullptr);
    ClearWithShader(1, color);
    EXPECT_EQ(device.immediateBegins.size(), 2u);
}

// A named value is looked up in the pass's own sheet, then in the global sheet, and otherwise
// takes the shared default of 0. The stored 9 is a marker: if it shows up in the fog parameters, a
// name was ignored.
TEST_F(MeshBufferTest, StateSettersReadNamedValuesAsPassesDo)
{
    const int own = FastPropertyName("_ImmediateFogStart").index;
    const int global = FastPropertyName("_ImmediateFogEnd").index;
    const int missing = FastPropertyName("_ImmediateFogDensity").index;
    const int colour = FastPropertyName("_ImmediateFogColor").index;
    Prismel::PropertySheet sheet;
    sheet.SetFloat(own, 2.0f);
    Prismel::GetGlobalProperties().SetFloat(global, 30.0f);
    Prismel::GetGlobalProperties().SetVector(colour, 0.25f, 0.5f, 0.75f, 1.0f);
    auto named = [](int nameID, float stored) {
        ShaderPropertyRef ref;
        ref.nameID = nameID;
        ref.value[0] = stored;
        return ref;
    };
    // Keeps its default name, which means no lookup, so the stored 7 is used as it is.
    ShaderPropertyRef fixed;
    fixed.value[0] = 7.0f;
    EnableFogFromProperties(1, named(missing, 9.0f), named(own, 9.0f), named(colour, 9.0f), named(global, 9.0f),
                            &sheet);
    const GfxFogParams& fog = device.GetFogParams();
    EXPECT_EQ(fog.start, 2.0f) << "the pass's own sheet";
    EXPECT_EQ(fog.end, 30.0f) << "the global sheet";
    EXPECT_EQ(fog.density, 0.0f) << "a name found nowhere reads the shared default";
    EXPECT_EQ(fog.color.g, 0.5f) << "a global colour";
    EnableFogFromProperties(1, fixed, fixed, fixed, fixed, &sheet);
    EXPECT_EQ(device.GetFogParams().density, 7.0f) << "unnamed values pass unchanged";
    // The global sheet outlives the test. The checks above do not stop the test on failure, so
    // this line is still reached.
    Prismel::GetGlobalProperties().Clear();
}

TEST(MatrixStack, ANewStackHasTheIdentityOnTop)
{
    MatrixStack stack;
    // The depth counts the identity entry itself, so the top can be read before anything is
    // pushed.
    EXPECT_EQ(stack.m_Depth, 1);
    EXPECT_TRUE(CompareApproximately(stack.GetTop(), Matrix4x4f(), 1e-6f));
}

namespace
{
// Stores what was true at the moment of the message. The buffer state must be noted inside the
// handler, since the buffer may be gone once the call that sent the message returns.
struct ReceivedMessage
{
    std::string name;
    bool bufferAlive;
};
std::vector<ReceivedMessage> g_MeshMessages;

void RecordMeshMessage(void*, int messageId, MessageData& data)
{
    // The message data carries the sending mesh, not the receiver. GetExistingBuffer is used
    // because it does not create a buffer, which would spoil the check.
    const Mesh* sender = static_cast<const Mesh*>(data.data.pointer);
    const char* name = messageId == kDidModifyMesh.messageID     ? "OnDidModifyMesh"
                       : messageId == kDidModifyBounds.messageID ? "OnDidModifyMeshBounds"
                       : messageId == kDidDeleteMesh.messageID   ? "OnDidModifyMeshDelete"
                                                                 : "other";
    g_MeshMessages.push_back({name, sender != nullptr && sender->GetExistingBuffer() != nullptr});
}
} // namespace

// Messages go to objects registered as users of the mesh, which is why a second mesh serves as the
// user: the handlers are registered for the Mesh class. The order of the last message and the
// buffer's deletion is the main point.
TEST_F(MeshBufferTest, UsersHearOfChangesAndOfTheDeleteBeforeTheBufferGoes)
{
    for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh})
        RegisterMessageHandler(Mesh::kClassId, *message, RecordMeshMessage, 0);
    // The dispatch tables are built from the registered handlers, so this comes after the loop and
    // before the first message.
    BuildMessageDispatchTables();
    g_MeshMessages.clear();

    Mesh* mesh = MakeQuad();
    Mesh* user = Make();
    mesh->AddObjectUser(user);
    ASSERT_NE(mesh->GetMeshBuffer(kVertexMaskVertex), nullptr);
    mesh->SetChannelsDirty(kVertexMaskVertex, false);
    mesh->RecalculateBounds();
    ASSERT_EQ(g_MeshMessages.size(), 2u);
    EXPECT_EQ(g_MeshMessages[0].name, "OnDidModifyMesh");
    EXPECT_EQ(g_MeshMessages[1].name, "OnDidModifyMeshBounds");
    // No collision mesh was ever made from it, so none is stale.
    EXPECT_FALSE(mesh->IsPhysicsStale());

    // The destroy path's clean-up step.
    mesh->CleanupBeforeDestroy();
    ASSERT_EQ(g_MeshMessages.size(), 3u);
    EXPECT_EQ(g_MeshMessages[2].name, "OnDidModifyMeshDelete");
    // The user hears of the delete while the buffer still exists and can let go of it; when the
    // clean-up returns, the device has deleted it.
    EXPECT_TRUE(g_MeshMessages[2].bufferAlive);
    EXPECT_EQ(device.deleted, 1);
}
