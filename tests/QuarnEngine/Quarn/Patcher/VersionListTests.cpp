// Version lists, the update list map and list path decoding.
#include "QuarnEngine/Quarn/Patcher/UpdateListMap.h"
#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"

namespace version_list_tests
{
using namespace patcher_test_util;
using namespace PatcherSpace;

// Feeds a list to `Load` through a memory stream over the text's own buffer. Mode "r" never
// writes, which makes the const_cast acceptable. The stream is closed here, so `Load` must leave
// it open.
static bool LoadText(VersionMan& vm, const std::string& text, bool preview, std::string* error = nullptr)
{
    FILE* fp = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    bool ok = vm.Load(fp, preview, error);
    std::fclose(fp);
    return ok;
}

static VersionTriple V(int a, int b, int c) { return VersionTriple{a, b, c}; }

TEST(VersionList, LoadRules)
{
    VersionMan vm;
    std::string error;
    EXPECT_FALSE(vm.Load(nullptr, false, &error));
    EXPECT_EQ(error, "fStream == NULL");
    EXPECT_FALSE(LoadText(vm, "", false, &error));
    EXPECT_EQ(error, "Fail to get first line");
    EXPECT_FALSE(LoadText(vm, "Version:1.0/1.0.0\n", false, &error));
    EXPECT_EQ(error, "Fail to read first line");
    // The header needs its third line, yet the number in it may be unreadable: "xx" loads and
    // counts as 0. A list with only a header can still ask for an update, although no pack is
    // found for it.
    EXPECT_FALSE(LoadText(vm, "Version:1.1.0/1.0.0\nProject: p\n", false));
    EXPECT_TRUE(LoadText(vm, "Version:1.1.0/1.0.0\nProject: p\nPatcher: xx\n", false));
    EXPECT_EQ(vm.GetPatcherNumber(), 0);
    EXPECT_TRUE(vm.NeedUpdate(V(1, 0, 5), "none"));
    EXPECT_FALSE(vm.NeedUpdate(V(1, 1, 0), "none"));
    EXPECT_EQ(vm.FindVersionPair(V(1, 0, 0)), nullptr);
    // Three lines survive as pairs: aaa, bbb and ccc. The ddd line has no size, the patcher and
    // preview lines are incomplete, and the entry after the signature line does not count either.
    // None of them makes `Load` fail. Sizes follow n * 1000 + 500, so 0 gives 500 and 2 gives
    // 2500.
    std::string list = "Version:1.1.0/1.0.0\nProject: p\nPatcher: 3\n"
                       "1.0.0-1.0.5 aaa 0\n1.0.0-1.0.9 bbb 2\n1.0.0-1.0.9 ccc 2\n"
                       "1.0.9-1.1.0 ddd\npatcher-1 name\npreview\n-----BEGIN SIGNATURE-----\n" +
                       std::string("1.0.9-1.1.0 ") + std::string(300, 'm') + " 1\n";
    ASSERT_TRUE(LoadText(vm, list, false));
    ASSERT_EQ(vm.GetPairs().size(), 3u);
    EXPECT_EQ(vm.GetPairs()[0]->Size, 500);
    EXPECT_EQ(vm.GetPairs()[1]->Size, 2500);
    EXPECT_TRUE(vm.GetPatcherEntries().empty());
    // The pair that reaches furthest wins, so 1.0.9 beats 1.0.5, and of two equal pairs the first
    // listed is taken. A version inside a range, such as 1.0.3, can use the pack too; the range's
    // end, 1.0.9, cannot.
    EXPECT_EQ(vm.FindVersionPair(V(1, 0, 0))->Md5, "bbb");
    EXPECT_EQ(vm.FindVersionPair(V(1, 0, 3))->Md5, "bbb");
    EXPECT_EQ(vm.FindVersionPair(V(1, 0, 9)), nullptr);
}

TEST(VersionList, SizesChainsAndPreview)
{
    VersionMan vm;
    ASSERT_TRUE(LoadText(vm,
                         "Version:1.1.0/1.0.0\nProject: p\nPatcher: 1\n1.0.0-1.0.5 aaa 1\npreview pid 4\n", true));
    uint64_t count = 0, total = 0;
    // The only pair ends at 1.0.5, short of 1.1.0, so the result is false while `count` still
    // reports the one pack found. The size functions likewise add up what is reachable: 1500, plus
    // 4500 when the local preview differs from the listed one.
    EXPECT_FALSE(vm.CountUpdatePacks(V(1, 0, 0), "pid", count, total));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(vm.CalcDownloadSizeToLatest(V(1, 0, 0), "pid"), 1500u);
    EXPECT_EQ(vm.CalcDownloadSizeToLatest(V(1, 0, 0), "other"), 1500u + 4500u);
    EXPECT_EQ(vm.CalcDownloadSizeToLatest(V(1, 1, 0), "other"), 4500u);
    EXPECT_EQ(vm.CalcDownloadSizeToLatest(V(1, 1, 0), "pid"), 0u);
    EXPECT_EQ(vm.CalcDownloadSize(V(0, 9, 0), V(1, 1, 0), "pid"), VersionMan::kNoPack);
    // A preview that differs from the local one is handed out first, even though a pair is
    // waiting.
    EXPECT_EQ(vm.GetNextPack(V(1, 0, 0), "x").type, PACK_PREVIEW);
    EXPECT_EQ(vm.GetNextPack(V(1, 0, 0), "pid").type, PACK_PAIR);
    EXPECT_FALSE(vm.CanUpdateFrom(V(0, 9, 9)));
    ASSERT_TRUE(LoadText(vm, "Version:1.1.0/1.0.0\nProject: p\nPatcher: 1\npreview pid 4\n", false));
    EXPECT_FALSE(vm.NeedUpdate(V(1, 1, 0), "x")); // preview not enabled never counts
    // Sizes add up in 64 bits.
    std::string big = "Version:1.0.3/1.0.0\nProject: p\nPatcher: 1\n1.0.0-1.0.1 a 2000000000\n"
                      "1.0.1-1.0.2 b 2000000000\n1.0.2-1.0.3 c 2000000000\n";
    ASSERT_TRUE(LoadText(vm, big, false));
    // Each pack measures 2000000000 * 1000 + 500 bytes, already far beyond 32 bits; the three
    // together give 6000000001500.
    EXPECT_EQ(vm.CalcDownloadSizeToLatest(V(1, 0, 0), "none"), 3ull * (2000000000ull * 1000 + 500));
}

TEST(UpdateList, MapInsertFindAndGrowth)
{
    UpdateListMap map;
    EXPECT_EQ(map.GetBucketCount(), 193u);
    EXPECT_TRUE(map.Insert("a/b", "first", L"./a/b"));
    EXPECT_FALSE(map.Insert("a/b", "second", L"./a/b"));
    EXPECT_EQ(map.Find("a/b")->md5, "first");
    EXPECT_EQ(map.Find("A/B"), nullptr);
    // With "a/b" this makes 194 entries, one more than the 193 buckets, which triggers the growth
    // to 389. Each key is then looked up again, because growing has to move the entries to their
    // new buckets.
    for (int i = 1; i < 194; ++i)
        map.Insert("k" + std::to_string(i), "m", L"x");
    EXPECT_EQ(map.GetCount(), 194u);
    EXPECT_EQ(map.GetBucketCount(), 389u);
    for (int i = 1; i < 194; ++i)
        ASSERT_NE(map.Find("k" + std::to_string(i)), nullptr);
}

TEST(UpdateList, DecodeListPathTable)
{
    struct Case
    {
        const char* field;
        bool ok;
        const wchar_t* decoded;
        const char* key;
    } cases[] = {
        {"/YWJj/ZGVm", true, L"./abc/def", "YWJj/ZGVm"},
        {"ZGF0YQ==", true, L"./abc/data", "YWJj/ZGF0YQ=="},
        {"/Li4=/ZXZpbA==", false, L"", ""},     // ".."
        {"/Yzpl", false, L"", ""},              // "c:e"
        {"/YVxi", false, L"", ""},              // "a\b"
        {"/YQBi", false, L"", ""},              // NUL inside
        {"/YWJ", false, L"", ""},               // not whole groups
        {"//ZXRj", false, L"", ""},             // empty first segment: absolute
    };
    // Declared outside the loop because it carries the folder from one field to the next: the
    // second row has no leading slash and takes "abc" over from the first. The rows must keep
    // their order. `key` stays in the encoded form, and only `decoded` is readable.
    std::string prefix;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        std::wstring decoded;
        std::string key;
        bool ok = DecodeListPath(c.field, prefix, decoded, key);
        EXPECT_EQ(ok, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(decoded, c.decoded);
            EXPECT_EQ(key, c.key);
        }
    }
    std::string longPrefix;
    std::wstring d;
    std::string k;
    EXPECT_FALSE(DecodeListPath("/" + std::string(400, 'A'), longPrefix, d, k));
}

// Reports its own destruction through a flag that must outlive it. `nativeobj_Delete` ends the
// object, so the test must not delete it again.
struct NativeProbe : NativeHandleObject
{
    int32_t value;
    bool* deleted;
    NativeProbe(int32_t v, bool* d) : value(v), deleted(d) {}
    ~NativeProbe() override { *deleted = true; }
    int32_t Query() override { return value; }
};

TEST(NativeObjects, CallSlotAndDelete)
{
    bool deleted = false;
    NativeProbe* yes = new NativeProbe(5, &deleted);
    // The slot's number comes back as a truth value: 5 gives true and 0 gives false. Deleting null
    // is allowed and does nothing here.
    EXPECT_TRUE(nativeobj_CallSlot2(yes));
    nativeobj_Delete(yes);
    EXPECT_TRUE(deleted);
    bool deleted2 = false;
    NativeProbe* no = new NativeProbe(0, &deleted2);
    EXPECT_FALSE(nativeobj_CallSlot2(no));
    nativeobj_Delete(no);
    nativeobj_Delete(nullptr);
    EXPECT_TRUE(deleted2);
}
} // namespace version_list_tests
