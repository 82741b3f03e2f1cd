/*
 * Follows a compute shader from its stored bytes to the device calls it causes. Records from a
 * separate writer are read into a shader, OnAfterLoad then builds the kernel bindings and the
 * constant buffer block, and a counting device installed as the current one notes which programs
 * and buffers are created and released. The device has to be in place before a shader is loaded
 * and stay until the shader is destroyed. One test needs no record and checks the flags in the
 * type tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/Runtime/Shaders/Assets/ShaderAssetTestSupport.h"

namespace compute_shader_tests
{
// Counts the compute calls; hands out program handles so that their release can be followed.
class ComputeCountingDevice : public RecordingGfxDevice
{
public:
    intptr_t CreateComputeProgram(const uint8_t*, size_t size) override
    {
        programSizes.push_back(size);
        // The handle is the number of programs made so far, so handles run 1, 2, 3 and are not
        // reused after a release. A program of size 0 gets one too.
        return static_cast<intptr_t>(programSizes.size());
    }
    void DestroyComputeProgram(intptr_t& program) override
    {
        destroyedPrograms.push_back(program);
        program = 0;
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID*) override
    {
        createdBufferCounts.push_back(count);
        createdSizes.assign(sizes, sizes + count);
    }
    void DestroyComputeConstantBuffers(int count, ComputeBufferID*) override
    {
        destroyedBufferCounts.push_back(count);
    }
    std::vector<size_t> programSizes;
    std::vector<intptr_t> destroyedPrograms;
    std::vector<int> createdBufferCounts, destroyedBufferCounts;
    std::vector<uint32_t> createdSizes;
};

class ComputeShaderTest : public shader_asset_test::AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        m_Previous = CurrentGfxDevice();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The base teardown comes first, so that releases it causes still reach the device that
        // handed out the handles.
        AssetTest::TearDown();
        SetGfxDevice(m_Previous);
    }
    ComputeShader* Loaded(const char* record)
    {
        ComputeShader* shader = Make<ComputeShader>();
        shader_asset_test::ReadObject(*shader, shader_asset_test::PythonRecord(record));
        // Reading fills in the stored fields; this call makes the programs, bindings and buffers
        // from them.
        shader->OnAfterLoad(0);
        return shader;
    }
    ComputeCountingDevice device;

private:
    GfxDevice* m_Previous = nullptr;
};
} // namespace compute_shader_tests

using compute_shader_tests::ComputeShaderTest;

TEST_F(ComputeShaderTest, StoredFormMatchesTheIndependentWriterByteForByte)
{
    const std::vector<uint8_t> fixture = shader_asset_test::PythonRecord("compute");
    ASSERT_FALSE(fixture.empty());
    ComputeShader* shader = Make<ComputeShader>();
    shader_asset_test::ReadObject(*shader, fixture);
    EXPECT_STREQ(shader->GetName(), "Blur");
    ASSERT_EQ(shader->GetKernels().size(), 2u);
    const ComputeShaderKernel& main = shader->GetKernels()[0];
    EXPECT_EQ(main.name.text, "CSMain");
    EXPECT_EQ(main.name.id, FastPropertyName("CSMain"));
    EXPECT_EQ(main.code, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(shader->GetConstantBuffers().size(), 3u);
    ASSERT_EQ(shader->GetConstantBuffers()[0].params.size(), 2u);
    EXPECT_EQ(shader->GetConstantBuffers()[0].params[1].offset, 16);
    EXPECT_EQ(shader_asset_test::WriteObject(*shader), fixture);
}

TEST_F(ComputeShaderTest, LoadingBuildsABindingRecordPerKernel)
{
    ComputeShader* shader = Loaded("compute");
    const std::vector<ComputeShader::KernelBindings>& records = shader->GetKernelBindings();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(device.programSizes, (std::vector<size_t>{5, 0}));
    EXPECT_EQ(records[0].program, 1);
    // "PerPass" is the second of three buffers; "Missing" names none.
    EXPECT_EQ(records[0].cbBindPoints[0], -1);
    // Bind points are indexed by buffer, not by the order of the kernel's own entries: index 1 is
    // PerPass, bound to 5, and -1 marks a buffer the kernel does not use.
    EXPECT_EQ(records[0].cbBindPoints[1], 5);
    EXPECT_EQ(records[0].cbBindPoints[2], -1);
    EXPECT_EQ(records[0].textureBindPoints[0], 1);
    EXPECT_EQ(records[0].textureBindPoints[1], 3);
    EXPECT_EQ(records[0].builtinSamplers[0], 0x30002u);
    EXPECT_EQ(records[0].inBindPoints[0], 4);
    EXPECT_EQ(records[0].outBindPoints[0], 6);
    for (int i = 0; i < ComputeShader::kMaxBindings; ++i)
        EXPECT_EQ(records[1].cbBindPoints[i], -1);
    // Constant buffers back to back in one zeroed block.
    EXPECT_EQ(shader->GetConstantBufferOffset(0), 0);
    // Each offset is the sum of the sizes before it: 20, then 20 + 64 = 84, and 84 + 12 = 96 in
    // total, with no padding between buffers.
    EXPECT_EQ(shader->GetConstantBufferOffset(1), 20);
    EXPECT_EQ(shader->GetConstantBufferOffset(2), 84);
    EXPECT_EQ(shader->GetConstantBufferTotal(), 96);
    EXPECT_EQ(shader->GetConstantBufferData(), std::vector<uint8_t>(96, 0));
    EXPECT_EQ(device.createdSizes, (std::vector<uint32_t>{20, 64, 12}));
}

TEST_F(ComputeShaderTest, ReloadReleasesTheFirstRuntimeStateBeforeTheSecond)
{
    ComputeShader* shader = Loaded("compute");
    device.destroyedPrograms.clear();
    device.destroyedBufferCounts.clear();
    shader->OnAfterLoad(0);
    EXPECT_EQ(device.destroyedPrograms, (std::vector<intptr_t>{1, 2}));
    EXPECT_EQ(device.destroyedBufferCounts, (std::vector<int>{3}));
    // The first load used handles 1 and 2, so 3 proves that the program was made anew.
    EXPECT_EQ(shader->GetKernelBindings()[0].program, 3);
    DestroyObjectNoChecks(shader);
    EXPECT_EQ(device.destroyedPrograms, (std::vector<intptr_t>{1, 2, 3, 4}));
}

TEST_F(ComputeShaderTest, AnEmptyShaderDoesOnlyConstantBufferCallsOfCountZero)
{
    ComputeShader* shader = Loaded("compute-empty");
    DestroyObjectNoChecks(shader);
    EXPECT_TRUE(device.programSizes.empty());
    EXPECT_TRUE(device.destroyedPrograms.empty());
    EXPECT_EQ(device.createdBufferCounts, (std::vector<int>{0}));
    for (int count : device.destroyedBufferCounts)
        EXPECT_EQ(count, 0);
}

TEST_F(ComputeShaderTest, RecordsPastTheBindingLimitsOrDamagedAreRefused)
{
    struct Case
    {
        const char* record;
        size_t kernels;
        bool error;
    };
    const Case cases[] = {
        {"compute-16-textures", 1, false},
        {"compute-17-textures", 0, true},
        {"compute-huge-count", 0, true},
        {"compute-negative-size", 0, true},
        {"compute-oversized", 0, true},
        {"compute-truncated", 0, true},
    };
    for (const Case& c : cases)
    {
        // The cases share one device and one console text, so an earlier refusal or program would
        // otherwise count for a later case.
        TestConsoleText().clear();
        device.programSizes.clear();
        ComputeShader* shader = Loaded(c.record);
        // A refusal leaves nothing half-loaded: no kernels, bindings, buffer block or programs.
        // Sixteen textures are still accepted, while 17 refuse the whole record and not just the
        // extra texture.
        EXPECT_EQ(shader->GetKernels().size(), c.kernels) << c.record;
        EXPECT_EQ(shader->GetConstantBufferTotal(), 0) << c.record;
        EXPECT_EQ(shader->GetKernelBindings().size(), c.kernels) << c.record;
        EXPECT_EQ(device.programSizes.size(), c.kernels) << c.record;
        EXPECT_EQ(TestConsoleText().find("refused") != std::string::npos, c.error) << c.record << TestConsoleText();
    }
}

// Only the kernel code and the characters of strings carry flags (1); the align marks follow
// the code and every string's characters.
TEST_F(ComputeShaderTest, TypeTreeFlagsOnlyCodeAndStringCharacters)
{
    ComputeShader* shader = Make<ComputeShader>();
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, shader, sizeof(ComputeShader));
    shader->VirtualBuildTypeTree(transfer);
    const uint32_t kFlagged = 1;
    int codeNodes = 0, stringArrays = 0;
    struct Item
    {
        const TypeTreeNode* node;
        std::string path;
        uint32_t inherited;
    };
    // The tree is walked with an explicit stack. Items point into the root's tree, which does not
    // change during the walk, and carry the flags that the node should inherit from its parent.
    std::vector<Item> stack = {{&root, root.m_Name, 0}};
    while (!stack.empty())
    {
        const Item item = stack.back();
        stack.pop_back();
        const TypeTreeNode& node = *item.node;
        // This skips the whole subtree, as children are pushed only at the end of the loop body.
        if (item.path == "Base.m_Name")
            continue; // the named-object part keeps its own flags
        uint32_t expected = item.inherited;
        if (node.m_Name == "code" && node.m_Type == "vector")
        {
            expected = kFlagged | kMetaFlagAlignBytes;
            ++codeNodes;
        }
        else if (node.m_Name == "Array" && node.m_Father != nullptr && node.m_Father->m_Type == "string")
        {
            expected = kFlagged | kMetaFlagAlignBytes;
            ++stringArrays;
        }
        EXPECT_EQ(node.m_MetaFlag & ~uint32_t(kMetaFlagAnyChildAligns), expected) << item.path;
        // Pushed in reverse so that children are popped in their declared order. Only the flag 1
        // passes down; the mask cuts off the align bit, which belongs to the node itself.
        for (auto it = node.m_Children.rbegin(); it != node.m_Children.rend(); ++it)
            stack.push_back({&*it, item.path + "." + it->m_Name, expected & kFlagged});
    }
    // The shader is empty, but a tree describes the element type of a vector once however many
    // elements there are, so these numbers count fields and not values.
    EXPECT_EQ(codeNodes, 1);
    // The names of kernels, of their four named resource kinds, of buffers and of parameters.
    EXPECT_EQ(stringArrays, 1 + 4 + 1 + 1);
}
