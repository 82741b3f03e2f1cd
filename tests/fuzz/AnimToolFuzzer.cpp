// movra-anim's inputs: the first byte chooses what the rest is. 0: a muscle source text,
// parsed and encoded, whose stream must read back; 1: a rig text, parsed, built into a
// skeleton and an avatar; 2: a stored muscle clip stream, read as the tool's dump reads it,
// evaluated at a few times and written back.
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/ClipMuscle.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "base/Logging.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/anim/AvatarSource.h"
#include "tools/anim/MuscleSource.h"
#include "tools/anim/RigSource.h"

namespace
{
// Returning 0 keeps the log text from being printed, which would slow the runs and bury the
// fuzzer's own output.
int Quiet(int, const char*, va_list)
{
    return 0;
}

// Unlike assert, this also works in builds with NDEBUG, and the abort makes the fuzzer record the
// input.
void Require(bool holds)
{
    if (!holds)
        std::abort();
}

// Text that does not parse or encode is an ordinary end of the run; only a clip that was encoded
// and then cannot be read back is a failure.
void MuscleText(const std::string& text)
{
    AnimTool::MuscleSource source;
    std::string error;
    if (!AnimTool::ParseMuscleSource(text, source, error))
        return;
    Kelvo::memory::ChainedAllocator allocator;
    Kelvo::ClipMuscleConstant* muscle = AnimTool::EncodeMuscleSource(source, allocator, error);
    if (muscle == nullptr)
        return;
    const std::vector<uint8_t> bytes = Kelvo::WriteClipMuscleConstant(*muscle, allocator);
    Kelvo::memory::ChainedAllocator again;
    // What the tool builds, it reads back.
    Require(Kelvo::ReadClipMuscleConstant(bytes.data(), bytes.size(), bytes.size(), again, "fuzz", &error) !=
            nullptr);
}

void RigText(const std::string& text)
{
    AnimTool::Rig rig;
    std::string error;
    if (!AnimTool::ParseRig(text, rig, error))
        return;
    {
        // The scope ends the skeleton's allocator before the avatar is built from the same rig.
        Kelvo::memory::ChainedAllocator allocator;
        Kelvo::SkeletonPose* pose = nullptr;
        AnimTool::BuildRigSkeleton(rig, allocator, &pose);
    }
    Avatar* avatar = static_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
    if (avatar == nullptr)
        __builtin_trap();
    // A refused rig is an accepted outcome, so the result is not looked at and the avatar is
    // destroyed either way.
    AnimTool::BuildAvatarFromRig(rig, *avatar, error);
    DestroyObjectNoChecks(avatar);
}

void MuscleStream(const uint8_t* data, size_t size)
{
    Kelvo::memory::ChainedAllocator allocator;
    std::string error;
    Kelvo::ClipMuscleConstant* muscle = Kelvo::ReadClipMuscleConstant(data, size, size, allocator, "fuzz", &error);
    if (muscle == nullptr)
        return;
    const Kelvo::Clip& clip = *muscle->m_Clip;
    const uint32_t total = clip.CurveCount();
    Kelvo::memory::ChainedAllocator scratch;
    // Memory and output are both sized by the clip's own curve count, which the evaluation below
    // relies on.
    Kelvo::ClipMemory* memory = Kelvo::ClipMemory::Create(clip, total, scratch);
    Kelvo::ClipOutput* output = Kelvo::ClipOutput::Create(total, scratch);
    if (memory != nullptr && output != nullptr)
    {
        const float start = muscle->m_StartTime;
        const float stop = muscle->m_StopTime;
        // Covers both ends, the middle, one second outside each end, and start again, so the
        // memory also meets jumps backwards. For 0 to 2 the times are 0, 1, 2, -1, 3, 0. The times
        // come from the input, so those that are not finite are skipped.
        for (float t : {start, 0.5f * (start + stop), stop, start - 1.0f, stop + 1.0f, start})
            if (std::isfinite(t))
                Kelvo::KelvoEvaluateClip(clip, t, *memory, output->m_Values);
        // The cap of 16 keeps a clip with a huge curve count from slowing the run.
        for (uint32_t curve = 0; curve < total && curve < 16; ++curve)
            Kelvo::KelvoEvaluateClipCurve(clip, start, *memory, curve);
    }
    Kelvo::WriteClipMuscleConstant(*muscle, allocator);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static local is initialised once, so the class system starts on the first input and stays
    // up for the later ones.
    static const bool started = [] {
        SetConsoleOutputHook(Quiet);
        StartClassSystem([] { RegisterAvatarClass(); });
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    // Built with an explicit length, so zero bytes in the input stay part of the text; an input of
    // one byte gives empty text.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Any first byte is usable: 7 % 3 is 1, a rig text.
    switch (data[0] % 3)
    {
    case 0:
        MuscleText(text);
        break;
    case 1:
        RigText(text);
        break;
    default:
        MuscleStream(data + 1, size - 1);
        break;
    }
    return 0;
}
