// Bytes as a procedural package: pushed into the kit's linker and linked with every output,
// then the linked bytes (and the input itself, as linked bytes from an archive) computed with
// each output fetched and freed as the engine's completion callback does. The kit refuses a
// damaged package or linked text with a non-zero result; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/proctexkit/ProctexKit.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
void FetchAndFree(KitHandle* handle, uint32_t index)
{
    KitOutputDescription description{};
    if (KitDescribeOutput(handle, index, &description) != kKitOk)
        return;
    KitTexture texture{};
    if (KitFetchOutputs(handle, 2, description.uid, 1, &texture) == kKitOk)
        std::free(texture.pixels);
}

void Compute(KitContext* context, const void* linked, size_t length)
{
    KitHandle* handle = nullptr;
    if (KitHandleInit(&handle, context, linked, length, nullptr) != kKitOk)
        return;
    KitResources resources{};
    resources.memoryBudget = uint64_t(64) << 20;
    KitSetResources(handle, 0, &resources, nullptr, 0);
    // Every input gets a value of its own type (small sizes for the integer ones); image inputs
    // have no picture here.
    KitInputDescription input{};
    for (uint32_t i = 0; i < 64 && KitGetInputDescription(handle, i, &input) == kKitOk; ++i)
    {
        const int type = static_cast<int>(input.internalType);
        const float scalars[4] = {0.5f, 0.25f, 1.0f, 1.0f};
        const int32_t integers[4] = {4, 3, 1, 1};
        const bool integer = type == 4 || (type >= 8 && type <= 10);
        KitPushInput(handle, 0, i, type, integer ? static_cast<const void*>(integers) : scalars, nullptr);
    }
    std::vector<uint32_t> uids;
    KitOutputDescription output{};
    for (uint32_t i = 0; i < 64 && KitDescribeOutput(handle, i, &output) == kKitOk; ++i)
        uids.push_back(output.uid);
    if (!uids.empty())
    {
        KitPushOutputs(handle, 2, uids.data(), static_cast<uint32_t>(uids.size()), nullptr);
        KitCompute(handle, 0);
    }
    KitHandleRelease(handle);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KitContext* context = nullptr;
    if (KitCreateContext(&context, nullptr, 0x10003, 0) != kKitOk)
        __builtin_trap();
    KitSetCallback(context, kKitCallbackOutputCompleted, ToKitCallback(&FetchAndFree));

    KitLinkerContext* linkerContext = nullptr;
    KitLinkerHandle* linker = nullptr;
    if (KitLinkerContextInit(&linkerContext, 0x10001, 19) != kKitOk || KitLinkerHandleInit(&linker, linkerContext) != kKitOk)
        __builtin_trap();
    if (KitLinkerPushAssemblyMemory(linker, data, size) == kKitOk)
    {
        const void* linked = nullptr;
        size_t length = 0;
        if (KitLinkerLink(linker, &linked, &length) == kKitOk)
            Compute(context, linked, length);
    }
    KitLinkerHandleRelease(linker);
    KitLinkerContextRelease(linkerContext);

    Compute(context, data, size);
    KitDestroyContext(context);
    return 0;
}
