// The stand-in kit's engine: handles made from linked bytes, inputs, resources, synchronous
// computation with the context's callbacks, output description and fetch.
#include "platform/proctexkit/ProctexKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/proctexkit/ProctexKitGraph.h"

using namespace proctexkit;

// Shared by the handles made from it, which keep a plain pointer to it. A null callback slot means
// the kit falls back or skips that call.
struct KitContext
{
    void* userData = nullptr;
    KitCallback callbacks[16] = {};
};

// One parsed graph with the state of its computations. The handle owns the pixel buffers in
// results until they are fetched or dropped; the textures hold raw pointers, so removing an entry
// does not free its pixels.
struct KitHandle
{
    KitContext* context = nullptr;
    LinkedGraph graph;
    std::vector<uint32_t> inputIndices; // handle input index -> position in graph.inputs
    std::map<uint32_t, size_t> inputByUid;
    // Uids waiting for the next KitCompute, in the order pushed and without duplicates.
    std::vector<uint32_t> pushedOutputs;
    std::vector<KitResources> queuedResources;
    // Zero means no limit: ComputeOutput then skips the budget check.
    uint64_t memoryBudget = 0;
    std::map<uint32_t, KitTexture> results; // computed and not fetched yet
};

namespace
{
std::atomic<uint64_t> g_ComputedOutputs{0};

void* KitAllocate(KitContext* context, size_t size)
{
    // The callback is looked up at each call, here and in KitRelease. Changing the malloc or free
    // callback while a block is alive would hand that block to the wrong allocator.
    if (context->callbacks[kKitCallbackMalloc] != nullptr)
        return reinterpret_cast<KitMallocFunction>(context->callbacks[kKitCallbackMalloc])(size, 16);
    return std::malloc(size);
}

void KitRelease(KitContext* context, void* block)
{
    if (block == nullptr)
        return;
    if (context->callbacks[kKitCallbackFree] != nullptr)
        reinterpret_cast<KitFreeFunction>(context->callbacks[kKitCallbackFree])(block);
    else
        std::free(block);
}

void DropResults(KitHandle* handle)
{
    for (auto& entry : handle->results)
        KitRelease(handle->context, entry.second.pixels);
    handle->results.clear();
}

// The budget takes effect as the last queued record says; the queue empties.
bool ApplyQueuedResources(KitHandle* handle)
{
    // False tells ComputeOutput that its out-of-budget callback supplied nothing, which ends the
    // retries.
    if (handle->queuedResources.empty())
        return false;
    handle->memoryBudget = handle->queuedResources.back().memoryBudget;
    handle->queuedResources.clear();
    return true;
}

// Uid 0 marks a link that is not set, so a source without that input keeps the PatternInputs
// default. The result points into graph.inputs, and ComputeSource relies on that to work out the
// input's position.
const LinkedInput* FindInput(const KitHandle* handle, uint32_t uid)
{
    if (uid == 0)
        return nullptr;
    auto found = handle->inputByUid.find(uid);
    return found == handle->inputByUid.end() ? nullptr : &handle->graph.inputs[found->second];
}

const LinkedSource* FindSource(const KitHandle* handle, uint32_t uid)
{
    for (const LinkedSource& source : handle->graph.sources)
        if (source.uid == static_cast<uint32_t>(uid))
            return &source;
    return nullptr;
}

// Size of all levels packed one after another at 4 bytes per pixel: 4 x 2 with 3 levels is 32 + 8
// + 4 = 44. The halving must match the level loop in ComputeOutput, which writes into a buffer of
// this size.
size_t ChainBytes(int width, int height, int levels)
{
    size_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        total += static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return total;
}

// Counts the levels until the longer side reaches 1: 256 x 64 gives 9.
int FullChain(int width, int height)
{
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

// Pattern of one graph output, with the image input fetched through the context's callbacks.
void ComputeSource(KitHandle* handle, const LinkedSource& source, int width, int height, std::vector<float>& out)
{
    PatternInputs inputs;
    // For an image generator the tint link names the image input instead of a colour, so it is not
    // copied as one here.
    if (source.generator != kGeneratorImage)
    {
        if (const LinkedInput* tint = FindInput(handle, source.tint))
            std::memcpy(inputs.tint, tint->values, sizeof(inputs.tint));
    }
    if (const LinkedInput* param = FindInput(handle, source.param))
        inputs.param = param->values[0];
    if (const LinkedInput* seed = FindInput(handle, source.seed))
        inputs.seed = static_cast<uint32_t>(seed->values[0]);
    if (const LinkedInput* time = FindInput(handle, source.time))
        inputs.time = time->values[0];

    KitImageDescription request{};
    bool locked = false;
    if (source.generator == kGeneratorImage)
    {
        const LinkedInput* image = FindInput(handle, source.tint);
        KitCallback lock = handle->context->callbacks[kKitCallbackInputImageLock];
        if (image != nullptr && !image->constant && lock != nullptr)
        {
            // The callback expects the index callers use, which counts non-constant inputs only,
            // so the position in graph.inputs is searched for in inputIndices. KitHandleInit lists
            // each non-constant input there, so the search finds it.
            const size_t position = static_cast<size_t>(image - handle->graph.inputs.data());
            uint32_t index = 0;
            for (; index < handle->inputIndices.size(); ++index)
                if (handle->inputIndices[index] == position)
                    break;
            request.requestedWidth = width;
            request.requestedHeight = height;
            request.requestedFormat = 0;
            request.requestedMipCount = 1;
            request.texture.pixels = nullptr;
            reinterpret_cast<KitInputImageLockFunction>(lock)(handle, 0, index, 0, &request);
            locked = true;
            // Pixels in another format are ignored, and the pattern is then generated without an
            // image.
            if (request.texture.pixels != nullptr && request.texture.pixelFormat == 0)
            {
                inputs.image = static_cast<const uint8_t*>(request.texture.pixels);
                inputs.imageWidth = request.texture.width;
                inputs.imageHeight = request.texture.height;
            }
        }
    }
    GeneratePattern(source.generator, inputs, width, height, out);
    // Unlocking waits until GeneratePattern has read the pixels. It also happens when the lock
    // gave nothing usable, so each lock call is paired with an unlock if that callback is set.
    if (locked && handle->context->callbacks[kKitCallbackInputImageUnlock] != nullptr)
        reinterpret_cast<KitInputImageUnlockFunction>(handle->context->callbacks[kKitCallbackInputImageUnlock])(
            &request);
}

// The first channel whose source exists decides the size for the whole output. The size input
// holds powers of two: values 8 and 7 give 256 x 128, and the clamp keeps each side between 1 and
// 2048. Without a source or a size input the output is 256 x 256.
void OutputSize(KitHandle* handle, const LinkedOutput& output, int& width, int& height)
{
    width = height = 256;
    for (const ShuffleChannel& channel : output.channels)
    {
        const LinkedSource* source = FindSource(handle, static_cast<uint32_t>(channel.source));
        if (source == nullptr)
            continue;
        if (const LinkedInput* size = FindInput(handle, source->size))
        {
            width = 1 << std::clamp(static_cast<int>(size->values[0]), 0, 11);
            height = 1 << std::clamp(static_cast<int>(size->values[1]), 0, 11);
        }
        return;
    }
}

// Fills the output's record and pixel buffer; false when the kit cannot make it.
bool ComputeOutput(KitHandle* handle, const LinkedOutput& output, KitTexture& result)
{
    if (output.pixelFormat != 0)
        return false; // the stand-in computes 8-bit RGBA only
    int width = 0, height = 0;
    OutputSize(handle, output, width, height);
    const int levels = output.mipmaps != 0 ? FullChain(width, height) : 1;
    const size_t bytes = ChainBytes(width, height, levels);

    // Out of budget: the engine may queue a larger budget for the running computation.
    const uint64_t simulated = KitGetSimulatedMemoryUse();
    // A simulated figure other than zero replaces the real byte count, so the out-of-budget path
    // can be run with small textures.
    const uint64_t need = simulated != 0 ? simulated : bytes;
    // Each round lets the callback queue a new budget through KitSetResources and applies it at
    // once. With a need of 300 and a budget of 100, a callback that queues 200 and then 400 is
    // called twice. The loop ends after 8 rounds, without a callback or when nothing was queued;
    // the output is then computed whatever the budget.
    for (int attempt = 0; attempt < 8 && handle->memoryBudget != 0 && need > handle->memoryBudget; ++attempt)
    {
        KitCallback outOfBudget = handle->context->callbacks[kKitCallbackOutOfBudget];
        if (outOfBudget == nullptr)
            break;
        reinterpret_cast<KitOutOfBudgetFunction>(outOfBudget)();
        if (!ApplyQueuedResources(handle))
            break;
    }

    // Keyed by source, so channels that share one generate its pattern, and lock its image, just
    // once. This runs before the pixel buffer is allocated, so a missing source can return without
    // anything to free.
    std::map<int32_t, std::vector<float>> patterns;
    for (const ShuffleChannel& channel : output.channels)
    {
        if (patterns.count(channel.source) != 0)
            continue;
        const LinkedSource* source = FindSource(handle, static_cast<uint32_t>(channel.source));
        if (source == nullptr)
            return false;
        ComputeSource(handle, *source, width, height, patterns[channel.source]);
    }

    // Past the null check nothing fails any more, so the buffer is sure to reach the result, which
    // takes it over.
    uint8_t* pixels = static_cast<uint8_t*>(KitAllocate(handle->context, bytes));
    if (pixels == nullptr)
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Output channel c may take any component of its own source; patterns hold four floats
            // per pixel.
            const ShuffleChannel& channel = output.channels[c];
            float value = patterns[channel.source][i * 4 + static_cast<size_t>(channel.channel)];
            // Levels map 0 to the first value and 1 to the second, so levels 1 and 0 invert: 0.25
            // becomes 0.75 and is stored as 191.
            if (output.useLevels != 0)
                value = channel.levels[0] + (channel.levels[1] - channel.levels[0]) * value;
            // Clamping comes first, as a value above 1 would wrap round in the cast to 8 bits.
            pixels[i * 4 + static_cast<size_t>(c)] =
                static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
        }
    }
    // Lower levels: 2 x 2 box filter of the level above.
    uint8_t* above = pixels;
    int w = width, h = height;
    for (int level = 1; level < levels; ++level)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        // The next level starts right behind the last byte of this one, the layout ChainBytes adds
        // up.
        uint8_t* below = above + static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                        {
                            // Once one side is down to 1 there is no second row or column, so the
                            // clamp reads the same one twice: a 4 x 1 level averages pairs along
                            // x.
                            const int sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
                            sum += above[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) *
                                             4 +
                                         static_cast<size_t>(c)];
                        }
                    // Adding 2 rounds to the nearest value: a sum of 45 gives 11 and 46 gives 12.
                    // The largest sum, 1020, still gives 255.
                    below[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4 +
                          static_cast<size_t>(c)] = static_cast<uint8_t>((sum + 2) / 4);
                }
        above = below;
        w = nw;
        h = nh;
    }
    result = KitTexture{};
    result.pixels = pixels;
    result.width = static_cast<uint16_t>(width);
    result.height = static_cast<uint16_t>(height);
    result.pixelFormat = 0;
    result.channelOrder = 0;
    // Here 0 stands for a full chain, not for no levels. A 1 x 1 output has a single level even
    // with mipmaps on, and so reports 1.
    result.mipCount = static_cast<uint8_t>(levels == 1 ? 1 : 0);
    g_ComputedOutputs.fetch_add(1);
    return true;
}

// Zero turns the simulation off, and ComputeOutput goes back to the real size.
std::atomic<uint64_t> g_SimulatedMemoryUse{0};
}

uint64_t KitGetComputedOutputCount()
{
    return g_ComputedOutputs.load();
}

void KitSetSimulatedMemoryUse(uint64_t bytes)
{
    g_SimulatedMemoryUse.store(bytes);
}

uint64_t KitGetSimulatedMemoryUse()
{
    return g_SimulatedMemoryUse.load();
}

int KitCreateContext(KitContext** out, void* userData, uint32_t version, int)
{
    if (out == nullptr)
        return kKitErrorInvalid;
    *out = nullptr;
    // Only the part above the low 16 bits is compared: 0x00010005 is accepted, 0x00020000 refused.
    if ((version >> 16) != 1)
        return kKitErrorInvalid;
    *out = new KitContext();
    (*out)->userData = userData;
    return kKitOk;
}

int KitSetCallback(KitContext* context, int type, KitCallback function)
{
    // The bound is the length of the callbacks array. A null function is accepted and clears the
    // slot.
    if (context == nullptr || type < 0 || type >= 16)
        return kKitErrorInvalid;
    context->callbacks[type] = function;
    return kKitOk;
}

// Handles must be released before their context, because KitHandleRelease frees pixels through its
// callbacks. A null context is accepted, as deleting null does nothing.
int KitDestroyContext(KitContext* context)
{
    delete context;
    return kKitOk;
}

int KitHandleInit(KitHandle** out, KitContext* context, const void* linkedBytes, size_t length, void*)
{
    if (out == nullptr)
        return kKitErrorInvalid;
    *out = nullptr;
    if (context == nullptr)
        return kKitErrorInvalid;
    KitHandle* handle = new KitHandle();
    if (!ParseLinked(linkedBytes, length, handle->graph))
    {
        delete handle;
        return kKitErrorFormat;
    }
    handle->context = context;
    for (size_t i = 0; i < handle->graph.inputs.size(); ++i)
    {
        // If two inputs share a uid, the later one is found by it.
        handle->inputByUid[handle->graph.inputs[i].uid] = i;
        // Constant inputs get no public index: with a constant first and two others after it,
        // index 0 means position 1 and index 1 means position 2.
        if (!handle->graph.inputs[i].constant)
            handle->inputIndices.push_back(static_cast<uint32_t>(i));
    }
    *out = handle;
    return kKitOk;
}

int KitHandleRelease(KitHandle* handle)
{
    if (handle == nullptr)
        return kKitErrorInvalid;
    // Must come before the delete, since the handle's destructor does not free the raw pixel
    // pointers and the context is reached through the handle.
    DropResults(handle);
    delete handle;
    return kKitOk;
}

int KitGetInputDescription(KitHandle* handle, uint32_t index, KitInputDescription* out)
{
    if (handle == nullptr || out == nullptr || index >= handle->inputIndices.size())
        return kKitErrorInvalid;
    const LinkedInput& input = handle->graph.inputs[handle->inputIndices[index]];
    out->uid = input.uid;
    out->internalType = static_cast<uint32_t>(input.type);
    return kKitOk;
}

int KitPushInput(KitHandle* handle, uint32_t flags, uint32_t index, int type, const void* value, void*)
{
    if (handle == nullptr || index >= handle->inputIndices.size())
        return kKitErrorInvalid;
    if ((flags & 0x800) != 0)
        return kKitOk; // a hint: the stand-in computes everything it is asked for anyway
    LinkedInput& input = handle->graph.inputs[handle->inputIndices[index]];
    // The caller has to name the type the graph declares; nothing is converted between types.
    if (type != input.type)
        return kKitErrorInvalid;
    if (type >= 0 && type <= 3)
    {
        if (value == nullptr)
            return kKitErrorInvalid;
        // Copies the whole values array whatever the type, so the caller's block must be that
        // large even for an input with fewer components.
        std::memcpy(input.values, value, sizeof(input.values));
    }
    else if (type == 4 || (type >= 8 && type <= 10))
    {
        if (value == nullptr)
            return kKitErrorInvalid;
        // Four integers are read for each of these types. They are kept as floats, which are exact
        // up to 16777216; 16777217 would be stored as 16777216.
        int32_t ints[4];
        std::memcpy(ints, value, sizeof(ints));
        for (int i = 0; i < 4; ++i)
            input.values[i] = static_cast<float>(ints[i]);
    }
    else if (type != 5)
        return kKitErrorInvalid; // image inputs are fetched through the callbacks at computation
    return kKitOk;
}

int KitPushOutputs(KitHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, void*)
{
    // Bit 2 is required, other bits may be set beside it, and null uids are fine when the count is
    // 0.
    if (handle == nullptr || (count != 0 && uids == nullptr) || (flags & 2) == 0)
        return kKitErrorInvalid;
    if ((flags & 0x800) != 0)
        return kKitOk;
    for (uint32_t i = 0; i < count; ++i)
    {
        bool known = false;
        for (const LinkedOutput& output : handle->graph.outputs)
            known = known || output.uid == uids[i];
        // Uids ahead of the unknown one stay pushed, so an error does not mean that nothing was
        // queued.
        if (!known)
            return kKitErrorUnknown;
        if (std::find(handle->pushedOutputs.begin(), handle->pushedOutputs.end(), uids[i]) ==
            handle->pushedOutputs.end())
            handle->pushedOutputs.push_back(uids[i]);
    }
    return kKitOk;
}

int KitSetResources(KitHandle* handle, int, const KitResources* resources, void*, int)
{
    if (handle == nullptr || resources == nullptr)
        return kKitErrorInvalid;
    // Only queued here, so the budget changes at defined points: at the start of KitCompute and
    // after an out-of-budget callback.
    handle->queuedResources.push_back(*resources);
    return kKitOk;
}

int KitCompute(KitHandle* handle, int flags)
{
    if (handle == nullptr || flags != 0)
        return kKitErrorInvalid;
    ApplyQueuedResources(handle);
    std::vector<uint32_t> pushed;
    // The list is taken over before the loop, so an output pushed from a callback waits for the
    // next KitCompute and cannot disturb the iteration.
    pushed.swap(handle->pushedOutputs);
    for (uint32_t uid : pushed)
    {
        for (size_t index = 0; index < handle->graph.outputs.size(); ++index)
        {
            const LinkedOutput& output = handle->graph.outputs[index];
            if (output.uid != uid)
                continue;
            KitTexture result{};
            // An output that cannot be made is skipped without a completion callback, while the
            // call still returns kKitOk. Callers learn of success from the callback.
            if (!ComputeOutput(handle, output, result))
                break;
            auto previous = handle->results.find(uid);
            if (previous != handle->results.end())
                KitRelease(handle->context, previous->second.pixels);
            // Stored before the callback runs, because the callback is where the caller can fetch
            // it; after the loop the remaining results are freed.
            handle->results[uid] = result;
            // The callback receives the output's position in the graph, not its uid.
            // KitDescribeOutput turns that position into the uid KitFetchOutputs needs.
            if (handle->context->callbacks[kKitCallbackOutputCompleted] != nullptr)
                reinterpret_cast<KitOutputCompletedFunction>(handle->context->callbacks[kKitCallbackOutputCompleted])(
                    handle, static_cast<uint32_t>(index));
            break;
        }
    }
    // What nobody fetched during the computation is dropped with it.
    DropResults(handle);
    return kKitOk;
}

int KitFlush(KitHandle* handle)
{
    if (handle == nullptr)
        return kKitErrorInvalid;
    // Only the waiting outputs are forgotten; pushed input values and queued resources stay.
    handle->pushedOutputs.clear();
    return kKitOk;
}

int KitDescribeOutput(KitHandle* handle, uint32_t outputIndex, KitOutputDescription* out)
{
    if (handle == nullptr || out == nullptr || outputIndex >= handle->graph.outputs.size())
        return kKitErrorInvalid;
    const LinkedOutput& output = handle->graph.outputs[outputIndex];
    out->uid = output.uid;
    out->pixelFormat = static_cast<uint32_t>(output.pixelFormat);
    out->mipmaps = static_cast<uint32_t>(output.mipmaps);
    return kKitOk;
}

int KitFetchOutputs(KitHandle* handle, uint32_t flags, uint32_t uid, uint32_t count, KitTexture* out)
{
    if (handle == nullptr || out == nullptr || flags != 2 || count != 1)
        return kKitErrorInvalid;
    auto found = handle->results.find(uid);
    if (found == handle->results.end())
        return kKitErrorUnknown;
    *out = found->second;
    // Erased without freeing: the pixels now belong to the caller, who must release them with the
    // counterpart of the allocator KitAllocate used. A second fetch of the same uid returns
    // kKitErrorUnknown until it is computed again.
    handle->results.erase(found);
    return kKitOk;
}
