// The per-class command cache and the serialization callbacks.
#include <atomic>
#include <thread>

#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

namespace ScriptFieldTests
{
using namespace tressel;

class ScriptFieldCacheTest : public ScriptFieldTest
{
};

TEST_F(ScriptFieldCacheTest, AListOfAnUnsupportedEnumNamesTheEnumNotTheList)
{
    ScriptTransferCacheSlot cache{nullptr};
    WithShortEnumList* script = New<WithShortEnumList>();
    script->number = 3;
    // Only the number is stored, 3 as four little-endian bytes. The unsupported list adds nothing,
    // not even a length.
    EXPECT_EQ(Hex(WriteFields(script, ClassOf<WithShortEnumList>(), &cache)), "03 00 00 00");
    EXPECT_GT(CountInConsole("Unsupported enum type 'Tests.ShortEnum' used for field 'values' in class "
                             "'WithShortEnumList'"),
              0);
    EXPECT_EQ(CountInConsole("Tests.ShortEnum[]"), 0);
}

TEST_F(ScriptFieldCacheTest, ClassIsCompiledOnceForEveryLaterInstance)
{
    const std::string message = "Unsupported enum type 'Tests.ShortEnum' used for field 'value' in class 'WithShortEnum'";
    ScriptTransferCacheSlot cache{nullptr};
    WithShortEnum* first = New<WithShortEnum>();
    first->number = 1;
    EXPECT_EQ(Hex(WriteFields(first, ClassOf<WithShortEnum>(), &cache)), "01 00 00 00");
    ScriptTransferCache* built = cache.load();
    ASSERT_NE(built, nullptr);
    // The four lists were built together, each meeting the enum once.
    EXPECT_EQ(CountInConsole(message), 4);

    WithShortEnum* second = New<WithShortEnum>();
    second->number = 2;
    EXPECT_EQ(Hex(WriteFields(second, ClassOf<WithShortEnum>(), &cache)), "02 00 00 00");
    WithShortEnum* copy = New<WithShortEnum>();
    // Reading uses a different list from writing, yet that list was built along with the first
    // write. The pointer and the message count therefore stay as they were.
    ReadFields(Bytes("05 00 00 00"), copy, ClassOf<WithShortEnum>(), &cache);
    EXPECT_EQ(copy->number, 5);
    EXPECT_EQ(cache.load(), built);
    EXPECT_EQ(CountInConsole(message), 4);

    uint8_t depthError = 0;
    FieldCommandList* write = GetCommandList(&cache, ClassOf<WithShortEnum>(), &Manager()->GetCommonClasses(),
                                             kTransferKindWrite, depthError);
    ASSERT_NE(write, nullptr);
    // One command, for the number; the enum field was dropped while compiling.
    EXPECT_EQ(write->size, 1u);
    // Without a slot there is nowhere to look up or keep the lists, so the answer is null. A kind
    // that names no list, such as 7 below, gives null as well.
    EXPECT_EQ(GetCommandList(nullptr, ClassOf<WithShortEnum>(), &Manager()->GetCommonClasses(), kTransferKindWrite,
                             depthError),
              nullptr);
    EXPECT_EQ(GetCommandList(&cache, ClassOf<WithShortEnum>(), &Manager()->GetCommonClasses(), 7, depthError), nullptr);
    // The slot is a local of the test, so the cache it points to is freed by hand, after its last
    // use.
    FreeScriptTransferCache(cache.load());
}

TEST_F(ScriptFieldCacheTest, TwoThreadsCompilingAtOnceShareOneCache)
{
    // Whether the threads really collide depends on timing, so the race is run several times, each
    // with an empty slot.
    for (int round = 0; round < 5; ++round)
    {
        ScriptTransferCacheSlot cache{nullptr};
        std::atomic<int> ready{0};
        // Sized before the threads start, so each one writes its own element without a lock and
        // the vector never reallocates.
        std::vector<std::string> written(2);
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
        {
            // The index is captured by value because the loop changes it while the thread runs;
            // everything else is shared by reference.
            threads.emplace_back(
                [&, t]
                {
                    // The thread must be attached to the script runtime before it allocates an
                    // object there, and it detaches when done.
                    ScriptApi::AttachCurrentThread(ScriptApi::GetDomain());
                    Mixed20* script = static_cast<Mixed20*>(NewObject(ClassOf<Mixed20>()));
                    script->i0 = t;
                    // Each thread makes its script first and then waits for the other, so both
                    // reach the empty slot at nearly the same moment.
                    ++ready;
                    while (ready.load() < 2)
                        std::this_thread::yield();
                    written[static_cast<size_t>(t)] = Hex(WriteFields(script, ClassOf<Mixed20>(), &cache));
                    ScriptApi::DetachCurrentThread();
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_NE(cache.load(), nullptr);
        // Four bytes in hex take 4 * 2 digits plus 3 spaces, 11 characters. They hold i0, which is
        // the thread's index, so neither thread has written the other's object.
        EXPECT_EQ(written[0].substr(0, 11), "00 00 00 00");
        EXPECT_EQ(written[1].substr(0, 11), "01 00 00 00");
        EXPECT_EQ(written[0].size(), written[1].size());
        // Freed once per round and only after both joins, since the two threads used the same
        // cache.
        FreeScriptTransferCache(cache.load());
    }
}

TEST_F(ScriptFieldCacheTest, CallbacksRunAsEachTransferAsks)
{
    WithCallbacks* script = New<WithCallbacks>();
    script->value = 3;
    EXPECT_EQ(Hex(WriteFields(script, ClassOf<WithCallbacks>())), "03 00 00 00");
    // Writing runs only the callback before serialization, and reading below runs only the one
    // after it.
    EXPECT_EQ(script->beforeCalls, 1);
    EXPECT_EQ(script->afterCalls, 0);

    ReadFields(Bytes("04 00 00 00"), script, ClassOf<WithCallbacks>());
    EXPECT_EQ(script->value, 4);
    EXPECT_EQ(script->beforeCalls, 1);
    EXPECT_EQ(script->afterCalls, 1);

    TypeTreeNode root;
    // Building the tree describes the fields without moving values, so neither count changes.
    BuildTree(root, script, ClassOf<WithCallbacks>());
    EXPECT_EQ(script->beforeCalls, 1);
    EXPECT_EQ(script->afterCalls, 1);

    PPtrRemapTransfer collecting(0x2000000, false);
    // This remap only reads the references, so it counts like a write: before goes from 1 to 2,
    // after stays at 1.
    RemapScriptFieldReferences(collecting, script, ClassOf<WithCallbacks>(), nullptr);
    EXPECT_EQ(script->beforeCalls, 2);
    EXPECT_EQ(script->afterCalls, 1);

    PPtrRemapTransfer cloning(0x4000, true);
    // Here both callbacks run, before going from 2 to 3 and after from 1 to 2.
    RemapScriptFieldReferences(cloning, script, ClassOf<WithCallbacks>(), nullptr);
    EXPECT_EQ(script->beforeCalls, 3);
    EXPECT_EQ(script->afterCalls, 2);
}
} // namespace ScriptFieldTests
