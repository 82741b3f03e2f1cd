/*
 * Finds one animation clip by name in a serialized file, prints a summary of it and, on request,
 * checks that writing it again gives the same bytes. ClipTool walks the file's object table,
 * copies out each clip's stored bytes and decodes them through ReadClipBytes, because the name is
 * known only after decoding. The class system has to be started before that, as clips are produced
 * through it. The result is an exit code: 0 on success, 1 from ClipFail.
 */
#include "tools/anim/ClipDump.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tools/ToolCommandLine.h"

namespace
{
// Returns the failing exit code so callers can report and leave in one statement. Errors go to
// stderr, apart from the listing on stdout.
int ClipFail(const std::string& message)
{
    fprintf(stderr, "movra-anim: %s\n", message.c_str());
    return 1;
}

// The clip's stored form read from `bytes`; null (with the reason) when it is not a whole clip.
AnimationClip* ReadClipBytes(const std::vector<uint8_t>& bytes, const std::string& where, std::string& error)
{
    // Depends on the clip class having been registered; the cast gives null if nothing, or an
    // object of another type, was produced.
    auto* clip = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
    if (clip == nullptr)
        return error = "cannot create a clip", nullptr;
    MemoryCacheReader source(bytes.data(), bytes.size(), where);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    clip->VirtualRead(read);
    // Reading must stop exactly at the end. If a clip of 120 bytes is read only up to 112, it is
    // refused just like one that runs past 120. The position is taken before End closes the
    // reader.
    const bool inside = !read.GetReader().IsOutOfRange() && read.GetReader().GetPosition() == bytes.size();
    read.GetReader().End();
    if (!inside)
        return error = "the clip in " + where + " is damaged", nullptr;
    return clip;
}

// Mirrors ReadClipBytes, with the same transfer argument of 0, so its result can be compared with
// the stored bytes.
std::vector<uint8_t> WriteClipBytes(AnimationClip& clip)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    clip.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

// Prints one line per curve and event, grouped by kind. Only key counts are shown, not key values.
void PrintClip(AnimationClip& clip)
{
    const std::pair<float, float> range = clip.GetRange();
    printf("clip %s: %g frames a second, range %g to %g, wrap %d\n", clip.GetName(), clip.GetSampleRate(),
           range.first, range.second, clip.GetWrapMode());
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        printf("rotation \"%s\": %zu keys\n", curve.path.c_str(), curve.curve.keys.size());
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        printf("position \"%s\": %zu keys\n", curve.path.c_str(), curve.curve.keys.size());
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        printf("scale \"%s\": %zu keys\n", curve.path.c_str(), curve.curve.keys.size());
    for (const FloatCurve& curve : clip.GetFloatCurves())
        printf("float \"%s\" %s: %d keys\n", curve.path.c_str(), curve.attribute.c_str(), curve.curve.GetKeyCount());
    for (const PPtrCurve& curve : clip.GetPPtrCurves())
        printf("reference \"%s\" %s: %zu keys\n", curve.path.c_str(), curve.attribute.c_str(), curve.curve.size());
    for (const AnimationEvent& event : clip.GetEvents())
        printf("event at %g: %s(\"%s\", %g, %d)\n", event.time, event.functionName.c_str(), event.data.c_str(),
               event.floatParameter, event.intParameter);
}
} // namespace

int ClipTool(const std::vector<std::string>& args)
{
    // args[0] is the command word, args[1] the file and args[2] the clip name. A fourth argument
    // is accepted only if it is the roundtrip flag; any other shape is refused.
    const bool roundtrip = args.size() == 4 && args[3] == "--roundtrip";
    if (args.size() != 3 && !roundtrip)
        return movra::tools::RefuseForms("movra-anim", args);
    StartClassSystem([] { RegisterAnimationClipClass(); });
    const std::string& path = args[1];
    const std::string& name = args[2];
    SerializedFile file;
    file.SetInspectOnly(true);
    if (!file.InitFromFile(path, nullptr, 7168, 2, 0, 0))
        return ClipFail("cannot read " + path + " as a serialized file");
    for (const SerializedObjectEntry& entry : file.GetObjects())
    {
        if (entry.destroyed || entry.classID != AnimationClip::kClassId)
            continue;
        // This untouched copy of the stored bytes is both the input for decoding and the reference
        // for the roundtrip comparison.
        std::vector<uint8_t> bytes(entry.byteSize);
        ReadThroughBlocks(*file.GetSource(), bytes.data(), entry.byteStart, bytes.size());
        std::string error;
        AnimationClip* clip = ReadClipBytes(bytes, path, error);
        // A clip that can't be decoded ends the run even if it isn't the one asked for, since its
        // name can't be compared.
        if (clip == nullptr)
            return ClipFail(error);
        // The first clip with the name is used; later ones with the same name are not looked at.
        if (name != clip->GetName())
            continue;
        PrintClip(*clip);
        if (!roundtrip)
            return 0;
        const std::vector<uint8_t> written = WriteClipBytes(*clip);
        // Compares length and content, so the two sizes in the message can be equal when only some
        // byte values differ.
        if (written != bytes)
            return ClipFail("the clip " + name + " writes " + std::to_string(written.size()) + " bytes that differ from its " +
                            std::to_string(bytes.size()) + " stored bytes");
        printf("roundtrip: %zu bytes identical\n", bytes.size());
        return 0;
    }
    return ClipFail("no clip named \"" + name + "\" in " + path);
}
