// Bytes as the stored record of an animation asset (clip, avatar, controller, override
// controller), read as the player reads an object from a file: VirtualRead, then
// CheckConsistency and OnAfterLoad. The first byte chooses the class, the second whether the
// object is woken as an asset (1) or from a level (3); the rest is the record. What was read
// is written back and read into a second object, and both are destroyed, as unloading does.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "base/Logging.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
const int kClasses[] = {AnimationClip::kClassId, Avatar::kClassId, AnimatorController::kClassId,
                        AnimatorOverrideController::kClassId};
constexpr size_t kRecordClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

int Quiet(int, const char*, va_list)
{
    return 0;
}

Object* ReadRecord(int classId, const uint8_t* bytes, size_t size, int mode)
{
    Object* object = ProduceObject(classId, 0, 40, kCreateObjectDefault);
    if (object == nullptr)
        __builtin_trap();
    MemoryCacheReader source(bytes, size);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, size);
    object->VirtualRead(transfer);
    transfer.GetReader().End();
    object->CheckConsistency();
    object->OnAfterLoad(mode);
    return object;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        SetConsoleOutputHook(Quiet);
        StartClassSystem([] {
            CreatePersistentManager();
            RegisterAnimationClipClass();
            RegisterAvatarClass();
            RegisterAnimatorClass();
        });
        return true;
    }();
    (void)started;
    if (size < 2)
        return 0;
    const int classId = kClasses[data[0] % kRecordClassCount];
    const int mode = (data[1] & 1) != 0 ? 3 : 1;
    Object* object = ReadRecord(classId, data + 2, size - 2, mode);

    MemoryStreamBytes bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(sink);
        object->VirtualWrite(write);
        write.GetWriter().Finish();
    }
    const std::vector<uint8_t> written(bytes.begin(), bytes.end());
    Object* again = ReadRecord(classId, written.data(), written.size(), mode);
    DestroyObjectNoChecks(again);
    DestroyObjectNoChecks(object);
    return 0;
}
