/*
 * Records texture bindings into a display list and checks that each play brings them up to date.
 * Values are prepared once with a recorder, which notes a patch for a binding or matrix the
 * material does not supply; the list then rewrites those places in its own bytes, either directly
 * or from values carried through a stream. The yardstick is a fresh preparation without a
 * recorder, compared byte for byte after the textures have changed. The global property sheet is
 * shared by the whole process, so the fixture clears it before and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Concurrency/ThreadedStreamBuffer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/GfxDevice/Threaded/ThreadedObjects.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
// A program that samples a material texture, a global one and the device's "white", recorded
// into a display list; the global sheet's texture and the device's change before each play.
class DisplayListTexturePatchTest : public ::testing::Test
{
protected:
    // The first digit of an ID tells its source: 11 is the material's, 21 the global sheet's, 31
    // the device's. A binding taken from the wrong place therefore shows in the number alone.
    void SetUp() override
    {
        Prismel::GetGlobalProperties().Clear();
        m_Own = FastPropertyName("_OwnTex").index;
        m_Shared = FastPropertyName("_SharedTex").index;
        m_Sheet.SetTexture(m_Own, 11, kTexDim2D);
        Prismel::GetGlobalProperties().SetTexture(m_Shared, 21, kTexDim2D);
        m_Builtins.GetWritableTexEnvParam(0).SetTexture(31, kTexDim2D);
        m_Params.AddTextureParam(0, 0, "_OwnTex", kTexDim2D, nullptr);
        m_Params.AddTextureParam(1, 1, "_SharedTex", kTexDim2D, nullptr);
        m_Params.AddTextureParam(2, 2, "white", kTexDim2D, nullptr);
        // The size depends on the parameters, so it is asked for only after all three have been
        // added.
        m_Values.resize(static_cast<size_t>(m_Params.GetValuesSize()));
    }
    void TearDown() override { Prismel::GetGlobalProperties().Clear(); }

    // With a recorder the patches are noted beside the values; with null only the values for the
    // textures set at this moment come back, which makes them the expected bytes of a play.
    std::vector<uint8_t> Prepare(DisplayListRecorder* recorder)
    {
        std::vector<uint8_t> values(m_Values.size());
        bool missing = false;
        m_Params.PrepareValues(&m_Sheet, m_Builtins, values.data(), recorder, &missing);
        EXPECT_FALSE(missing);
        return values;
    }
    static TextureUnitBinding BindingAt(const std::vector<uint8_t>& values, int index)
    {
        TextureUnitBinding binding;
        // Copied out instead of cast, since a byte vector holds no TextureUnitBinding object to
        // point at.
        std::memcpy(&binding, values.data() + size_t(index) * GpuProgramParameters::kTextureValueBytes,
                    sizeof(binding));
        return binding;
    }
    void ChangeTextures(TextureID shared, TextureID white)
    {
        Prismel::GetGlobalProperties().SetTexture(m_Shared, shared, kTexDim2D);
        m_Builtins.GetWritableTexEnvParam(0).SetTexture(white, kTexDim2D);
    }

    int m_Own = -1;
    int m_Shared = -1;
    Prismel::PropertySheet m_Sheet;
    BuiltinShaderParamValues m_Builtins;
    GpuProgramParameters m_Params;
    std::vector<uint8_t> m_Values;
};
} // namespace

TEST_F(DisplayListTexturePatchTest, GlobalAndDeviceTexturesArePatchedAndTheMaterialsOwnIsNot)
{
    DisplayListRecorder recorder;
    recorder.Reset();
    const std::vector<uint8_t> recorded = Prepare(&recorder);
    ASSERT_EQ(recorder.texturePatches.size(), 2u);
    const DisplayListTexturePatch& shared = recorder.texturePatches[0];
    const DisplayListTexturePatch& white = recorder.texturePatches[1];
    EXPECT_EQ(shared.nameID, m_Shared);
    EXPECT_EQ(shared.offset, uint64_t(GpuProgramParameters::kTextureValueBytes));
    EXPECT_EQ(shared.flags, DisplayListTexturePatch::kPatchBinding);
    EXPECT_EQ(shared.env, nullptr) << "global environments are found again by name";
    EXPECT_EQ(white.offset, uint64_t(2 * GpuProgramParameters::kTextureValueBytes));
    // The patch keeps the address of the device's own slot, so a later SetTexture on that slot is
    // seen at the next play.
    EXPECT_EQ(white.env, &m_Builtins.GetTexEnvParam(0));
    EXPECT_EQ(BindingAt(recorded, 1).textureID, 21u);
    EXPECT_EQ(BindingAt(recorded, 2).textureID, 31u);

    ThreadedDisplayList* list =
        new ThreadedDisplayList(recorded.data(), static_cast<uint32_t>(recorded.size()), recorder);
    // The last play returns to the recorded IDs 21 and 31: the bytes then hold 23 and 33, so they
    // must be written back as well.
    const struct
    {
        TextureID shared;
        TextureID white;
    } plays[] = {{22, 32}, {23, 33}, {21, 31}};
    for (const auto& play : plays)
    {
        ChangeTextures(play.shared, play.white);
        list->ApplyDirect();
        EXPECT_EQ(list->GetBytes(), Prepare(nullptr)) << "play " << play.shared;
        EXPECT_EQ(BindingAt(list->GetBytes(), 0).textureID, 11u);
        EXPECT_EQ(BindingAt(list->GetBytes(), 1).textureID, play.shared);
        EXPECT_EQ(BindingAt(list->GetBytes(), 2).textureID, play.white);
    }
    list->Release();
}

TEST_F(DisplayListTexturePatchTest, ThroughTheStreamTheBindingsTravelAlignedAndKeepTheRecordedIdentityBit)
{
    DisplayListRecorder recorder;
    recorder.Reset();
    const std::vector<uint8_t> recorded = Prepare(&recorder);
    ThreadedDisplayList* list =
        new ThreadedDisplayList(recorded.data(), static_cast<uint32_t>(recorded.size()), recorder);

    ChangeTextures(24, 34);
    ThreadedStreamBuffer out;
    ASSERT_TRUE(out.CreateWithMode(ThreadedStreamBuffer::kModeGrowable, 0));
    out.WriteValueType<uint8_t>(1); // the bindings start at the next multiple of 8
    list->WritePatchValues(out);
    // One byte, padding to 8, then two 24-byte bindings.
    EXPECT_EQ(out.GetAllocatedSize(), 8u + 2 * 24u);
    uint64_t streamed = 0;
    std::memcpy(&streamed, out.GetBuffer() + 8, 8);
    EXPECT_EQ(streamed, 24u);

    // The stream's identity bit is not taken: the recorded matrix stays what it was.
    uint8_t* second = out.GetBuffer() + 8 + 24;
    uint16_t flags = 0;
    std::memcpy(&flags, second + 16, 2);
    // Flips the identity bit in the second binding's flags, 16 bytes into it, so the stream now
    // disagrees with the recorded bytes.
    flags = static_cast<uint16_t>(flags ^ 0x100u);
    std::memcpy(second + 16, &flags, 2);

    ThreadedStreamBuffer in;
    in.Create(out.GetBuffer(), out.GetAllocatedSize());
    // The leading byte must be read first, as it was written: from position 1 both sides round up
    // to 8.
    in.ReadValueType<uint8_t>();
    ASSERT_TRUE(list->ApplyFromStream(in));
    EXPECT_EQ(list->GetBytes(), Prepare(nullptr));
    EXPECT_EQ(BindingAt(list->GetBytes(), 1).textureID, 24u);
    EXPECT_EQ(BindingAt(list->GetBytes(), 2).textureID, 34u);
    EXPECT_TRUE(BindingAt(list->GetBytes(), 2).IsIdentity());

    // A stream that ends before the bindings is refused.
    ThreadedStreamBuffer cut;
    // Leaves 10 of the 48 bytes that the two bindings need.
    cut.Create(out.GetBuffer(), 8 + 10);
    cut.ReadValueType<uint8_t>();
    EXPECT_FALSE(list->ApplyFromStream(cut));
    list->Release();
}

TEST_F(DisplayListTexturePatchTest, AMatrixPropertyOutsideTheMaterialPatchesTheMatrix)
{
    const int matrixName = FastPropertyName("_SharedTexMatrix").index;
    ASSERT_NE(m_Sheet.FindTexEnv(m_Own), nullptr);
    // The sheet's environment, named after a matrix property no sheet holds yet.
    const_cast<Prismel::TexEnv*>(m_Sheet.FindTexEnv(m_Own))->matrixName = matrixName;
    DisplayListRecorder recorder;
    recorder.Reset();
    const std::vector<uint8_t> recorded = Prepare(&recorder);
    // The material's matrix, the global texture and the device's texture: three patches, with the
    // matrix first because its parameter is.
    ASSERT_EQ(recorder.texturePatches.size(), 3u);
    EXPECT_EQ(recorder.texturePatches[0].nameID, m_Own);
    EXPECT_EQ(recorder.texturePatches[0].flags, DisplayListTexturePatch::kPatchMatrix);

    // Set in the material, the matrix is the material's own: nothing to patch.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    m_Sheet.SetMatrix(matrixName, scale);
    DisplayListRecorder own;
    // A second recorder, so that the three patches above are not counted again.
    own.Reset();
    Prepare(&own);
    EXPECT_EQ(own.texturePatches.size(), 2u);
}
