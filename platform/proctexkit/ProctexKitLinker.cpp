// The stand-in kit's linker: packages pushed from memory, UID collisions renamed and reported,
// shuffled outputs, inputs fixed as constants, output selection, and the linked bytes.
#include <algorithm>
#include <iterator>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/proctexkit/ProctexKit.h"
#include "platform/proctexkit/ProctexKitGraph.h"

using namespace proctexkit;

// Holds what handles share. Handles keep a plain pointer to it, so it must outlive any handle that
// still has packages pushed.
struct KitLinkerContext
{
    KitLinkerCallback collision = nullptr;
};

// Gathers the work of one link. Packages come first, because shuffles, fixed inputs and selections
// are checked against the UIDs that pushing has registered.
struct KitLinkerHandle
{
    KitLinkerContext* context = nullptr;
    std::vector<LinkedInput> inputs;
    std::vector<LinkedSource> sources;
    std::vector<LinkedOutput> shuffled;
    std::vector<uint32_t> selected;
    // Inputs, graph outputs and shuffled outputs share this one UID space, so an output also
    // collides with an input of the same number.
    std::set<uint32_t> used;
    uint32_t nextUid = 0x40000000u;
    // Backs the pointer given out by KitLinkerLink, so it has to live as long as the handle.
    std::string linked;
};

namespace
{
// Skips numbers that a package has already claimed, and 0 if the counter wraps. If a package uses
// 0x40000000, the first fresh UID is 0x40000001.
uint32_t FreshUid(KitLinkerHandle* handle)
{
    while (handle->used.count(handle->nextUid) != 0 || handle->nextUid == 0)
        ++handle->nextUid;
    handle->used.insert(handle->nextUid);
    return handle->nextUid++;
}

// The package's UID, or a fresh one reported to the collision callback when already taken.
uint32_t ClaimUid(KitLinkerHandle* handle, uint32_t uid, int kind)
{
    // The first claimant keeps its number. If two packages both use 5, the second gets 0x40000000
    // and the callback receives 5 and 0x40000000; from then on, 5 still means the first one.
    if (handle->used.insert(uid).second)
        return uid;
    const uint32_t fresh = FreshUid(handle);
    if (handle->context->collision != nullptr)
        handle->context->collision(nullptr, kind, uid, fresh);
    return fresh;
}

// Shuffled outputs don't count as sources, which is why one shuffle can't read from another.
bool IsSource(const KitLinkerHandle* handle, uint32_t uid)
{
    return std::any_of(handle->sources.begin(), handle->sources.end(),
                       [uid](const LinkedSource& source) { return source.uid == uid; });
}
}

int KitLinkerContextInit(KitLinkerContext** out, uint32_t version, int)
{
    if (out == nullptr)
        return kKitErrorInvalid;
    *out = nullptr;
    // Only the upper 16 bits are compared: 0x00010005 is accepted, 0x00020000 is not.
    if ((version >> 16) != 1)
        return kKitErrorInvalid;
    *out = new KitLinkerContext();
    return kKitOk;
}

int KitLinkerSetCallback(KitLinkerContext* context, int kind, KitLinkerCallback function)
{
    if (context == nullptr || kind != 4)
        return kKitErrorInvalid;
    // Passing null turns reporting off; collisions are still renamed.
    context->collision = function;
    return kKitOk;
}

int KitLinkerContextRelease(KitLinkerContext* context)
{
    delete context;
    return kKitOk;
}

int KitLinkerHandleInit(KitLinkerHandle** out, KitLinkerContext* context)
{
    if (out == nullptr)
        return kKitErrorInvalid;
    *out = nullptr;
    if (context == nullptr)
        return kKitErrorInvalid;
    *out = new KitLinkerHandle();
    (*out)->context = context;
    return kKitOk;
}

int KitLinkerHandleRelease(KitLinkerHandle* handle)
{
    // Also frees the linked bytes, so pointers from KitLinkerLink end here.
    delete handle;
    return kKitOk;
}

int KitLinkerPushAssemblyMemory(KitLinkerHandle* handle, const void* bytes, size_t length)
{
    if (handle == nullptr)
        return kKitErrorInvalid;
    std::vector<PackageGraph> graphs;
    // The whole package is parsed before the handle is touched, so a malformed one adds no records
    // and claims no UIDs.
    if (!ParsePackage(bytes, length, graphs))
        return kKitErrorFormat;
    for (const PackageGraph& graph : graphs)
    {
        // Built anew for each graph, so equal input names in two graphs stay apart. It stores the
        // claimed UIDs, which keeps references right after a renaming.
        std::vector<std::pair<std::string, uint32_t>> names;
        for (const PackageInput& input : graph.inputs)
        {
            LinkedInput linked;
            linked.uid = ClaimUid(handle, input.uid, kKitCollisionInput);
            linked.type = input.type;
            std::memcpy(linked.values, input.values, sizeof(linked.values));
            handle->inputs.push_back(linked);
            names.emplace_back(input.name, linked.uid);
        }
        // Gives 0 for an empty or unknown name; when a name occurs twice, the first entry wins.
        const auto uidOf = [&names](const std::string& name) -> uint32_t {
            for (const auto& entry : names)
                if (entry.first == name)
                    return entry.second;
            return 0;
        };
        // Runs after all inputs of the graph are claimed, so an output may stand before its inputs
        // in the package text.
        for (const PackageOutput& output : graph.outputs)
        {
            LinkedSource source;
            source.uid = ClaimUid(handle, output.uid, kKitCollisionOutput);
            source.generator = GeneratorFromName(output.generator);
            source.tint = uidOf(output.tint);
            source.param = uidOf(output.param);
            source.size = uidOf("$outputsize");
            source.seed = uidOf("$randomseed");
            source.time = uidOf("$time");
            handle->sources.push_back(source);
        }
    }
    return kKitOk;
}

int KitLinkerShuffledOutput(KitLinkerHandle* handle, uint32_t* outUid, int pixelFormat, int mipmaps, int,
                            const void* shuffle)
{
    if (handle == nullptr || outUid == nullptr || shuffle == nullptr)
        return kKitErrorInvalid;
    // Filled locally and stored only once each channel has passed, so a refused shuffle leaves the
    // handle unchanged and uses up no UID.
    LinkedOutput output;
    const uint8_t* bytes = static_cast<const uint8_t*>(shuffle);
    for (int c = 0; c < 4; ++c)
    {
        ShuffleChannel& channel = output.channels[c];
        // Copied with memcpy because the block is untyped and may be unaligned. Records are 16
        // bytes apart: channel 2 starts at 32, with its levels at 40, and useLevels follows the
        // fourth record at 64.
        std::memcpy(&channel.source, bytes + c * 16, 4);
        std::memcpy(&channel.channel, bytes + c * 16 + 4, 4);
        std::memcpy(channel.levels, bytes + c * 16 + 8, 8);
        if (!IsSource(handle, static_cast<uint32_t>(channel.source)))
            return kKitErrorUnknown;
        if (channel.channel < 0 || channel.channel > 3)
            return kKitErrorInvalid;
    }
    std::memcpy(&output.useLevels, bytes + 64, 4);
    output.pixelFormat = pixelFormat;
    output.mipmaps = mipmaps;
    output.uid = FreshUid(handle);
    handle->shuffled.push_back(output);
    *outUid = output.uid;
    return kKitOk;
}

int KitLinkerFixInput(KitLinkerHandle* handle, uint32_t uid, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kKitErrorInvalid;
    // Expects the UID in use after any renaming. Fixing the same input again replaces its values.
    for (LinkedInput& input : handle->inputs)
    {
        if (input.uid != uid)
            continue;
        for (int i = 0; i < 4; ++i)
            input.values[i] = static_cast<float>(values[i]);
        input.constant = true;
        return kKitOk;
    }
    return kKitErrorUnknown;
}

int KitLinkerSelectOutputs(KitLinkerHandle* handle, int mode, uint32_t uid)
{
    if (handle == nullptr)
        return kKitErrorInvalid;
    // Reset is accepted only with UID 0; with another UID it falls through to the error below.
    if (mode == kKitSelectReset && uid == 0)
    {
        handle->selected.clear();
        return kKitOk;
    }
    if (mode != kKitSelectSelect)
        return kKitErrorInvalid;
    const bool shuffled = std::any_of(handle->shuffled.begin(), handle->shuffled.end(),
                                      [uid](const LinkedOutput& output) { return output.uid == uid; });
    if (!shuffled && !IsSource(handle, uid))
        return kKitErrorUnknown;
    // Selecting twice is harmless, and the order of first selection decides the order of the
    // linked outputs.
    if (std::find(handle->selected.begin(), handle->selected.end(), uid) == handle->selected.end())
        handle->selected.push_back(uid);
    return kKitOk;
}

int KitLinkerLink(KitLinkerHandle* handle, const void** outBytes, size_t* outLength)
{
    if (handle == nullptr || outBytes == nullptr || outLength == nullptr || handle->sources.empty())
        return kKitErrorInvalid;
    LinkedGraph graph;
    // Inputs are written in full, even those that no linked output reads.
    graph.inputs = handle->inputs;
    std::set<uint32_t> needed;
    std::vector<uint32_t> selected = handle->selected;
    if (selected.empty())
        for (const LinkedSource& source : handle->sources)
            selected.push_back(source.uid);
    // A selected graph output brings the shuffled outputs made from its channels; one that has
    // none is linked as it is.
    std::vector<LinkedOutput> outputs;
    // Drops repeats by UID: a shuffle made from outputs 10 and 11 is reached twice when both are
    // selected but must be linked once.
    const auto add = [&outputs](const LinkedOutput& output) {
        for (const LinkedOutput& known : outputs)
            if (known.uid == output.uid)
                return;
        outputs.push_back(output);
    };
    for (uint32_t uid : selected)
    {
        bool derived = false;
        for (const LinkedOutput& output : handle->shuffled)
        {
            const bool fromSource = std::any_of(std::begin(output.channels), std::end(output.channels),
                                                [uid](const ShuffleChannel& c) { return c.source == static_cast<int32_t>(uid); });
            // Matches a shuffle selected by its own UID or through a graph output that feeds one
            // of its channels.
            if (output.uid == uid || (fromSource && IsSource(handle, uid)))
            {
                add(output);
                derived = true;
            }
        }
        if (!derived)
        {
            // Passes the graph output through under its own UID, channel c reading component c.
            // The record's defaults leave format, mipmaps and useLevels at 0.
            LinkedOutput output;
            output.uid = uid;
            for (int c = 0; c < 4; ++c)
            {
                output.channels[c].source = static_cast<int32_t>(uid);
                output.channels[c].channel = c;
            }
            add(output);
        }
    }
    for (const LinkedOutput& output : outputs)
    {
        // Collected from the channels rather than the selection: selecting only 10 may bring in a
        // shuffle that also reads 11, and then both sources must be written.
        for (const ShuffleChannel& channel : output.channels)
            needed.insert(static_cast<uint32_t>(channel.source));
        graph.outputs.push_back(output);
    }
    for (const LinkedSource& source : handle->sources)
        if (needed.count(source.uid) != 0)
            graph.sources.push_back(source);
    // Replaces the text of an earlier link, so pointers from a previous call on this handle must
    // no longer be used.
    handle->linked = WriteLinked(graph);
    *outBytes = handle->linked.data();
    *outLength = handle->linked.size();
    return kKitOk;
}
