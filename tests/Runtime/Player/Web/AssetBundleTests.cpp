// Asset bundles from memory (at once and queued) and from a file; checks, lookups, unloading.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/Web/AssetBundleWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Player/Web/WebTestSupport.h"

using namespace WebTestSupport;

namespace
{
std::vector<uint8_t> DemoBundle()
{
    return ReadBytes(MOVRA_DEMO_BUNDLE);
}

// A failed build is recorded as a test failure but does not stop the caller, which goes on with
// whatever out holds.
std::vector<uint8_t> MakeBundle(const AssetBundleWriterOptions& options)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildAssetBundle(options, out, error)) << error;
    return out;
}

// Returns null when the bundle is refused, with the reason in the log. A bundle that is returned
// stays loaded until it is unloaded, and until then the same files can't be loaded again.
AssetBundle* FromMemory(const std::vector<uint8_t>& bytes, bool checks = true)
{
    return AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), bytes.size(), checks);
}

int TransformClassId()
{
    return ClassNameToId("Transform");
}

// The lookup is a plain function, so the hash it should answer with is kept here.
uint32_t g_LookupHash = 0;
bool LookupScript(const std::string& className, const std::string&, const std::string&, uint32_t& hash,
                  std::string& fullName)
{
    // Knows a single class. For any other name it returns false and leaves hash and fullName as
    // they were.
    if (className != "Mover")
        return false;
    hash = g_LookupHash;
    fullName = "Game.Mover";
    return true;
}

// Installs the lookup for one block. The destructor removes it even when a failed ASSERT leaves
// the test early, so later tests don't run with it.
struct ScriptLookupScope
{
    explicit ScriptLookupScope(uint32_t hash)
    {
        g_LookupHash = hash;
        SetAssetBundleScriptLookup(&LookupScript);
    }
    ~ScriptLookupScope() { SetAssetBundleScriptLookup(nullptr); }
};
} // namespace

TEST_F(WebTest, DemoBundleFromMemoryAnswersLookups)
{
    const std::vector<uint8_t> bytes = DemoBundle();
    ASSERT_FALSE(bytes.empty()) << MOVRA_DEMO_BUNDLE;
    AssetBundle* bundle = FromMemory(bytes);
    ASSERT_NE(bundle, nullptr) << Output();
    EXPECT_TRUE(AssetBundleImpl::Contains(*bundle, "cube"));
    // The name asked for is lowered before the search, so capitals in it make no difference.
    EXPECT_TRUE(AssetBundleImpl::Contains(*bundle, "CuBe"));
    EXPECT_TRUE(AssetBundleImpl::Contains(*bundle, "LEVEL"));
    // A key stored with capitals is never found.
    EXPECT_FALSE(AssetBundleImpl::Contains(*bundle, "Upper"));
    // The lowered query is compared with the key as stored, so "upper" misses "Upper" as well.
    EXPECT_FALSE(AssetBundleImpl::Contains(*bundle, "upper"));
    EXPECT_FALSE(AssetBundleImpl::Contains(*bundle, "missing"));

    // One name can stand for several objects. The class ID picks among them: here the Transform,
    // and below the GameObject with the same name.
    Object* transform = AssetBundleImpl::Load(*bundle, "Cube", TransformClassId());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetClassID(), TransformClassId());
    Object* cube = AssetBundleImpl::Load(*bundle, "cube", GameObject::kClassId);
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->GetName(), "Cube");
    Object* level = AssetBundleImpl::Load(*bundle, "level", PreloadData::kClassId);
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->GetName(), "Level");
    // The list was loaded by its class ID, so the cast holds. Its first asset is the cube loaded
    // above and not a second copy.
    EXPECT_EQ(static_cast<PreloadData*>(level)->m_Assets.at(0).GetInstanceID(), cube->GetInstanceID());
    // The name exists, but nothing under it has this class.
    EXPECT_EQ(AssetBundleImpl::Load(*bundle, "level", TransformClassId()), nullptr);

    // The same files twice while the first bundle lives.
    Captured().clear();
    // A bundle from memory has no path, so the message calls it '<unknown>'.
    EXPECT_EQ(FromMemory(bytes), nullptr);
    EXPECT_NE(Output().find("The asset bundle '<unknown>' can't be loaded because another asset bundle with the same "
                            "files are already loaded\n"),
              std::string::npos)
        << Output();

    // Unloading gives the file names free again, and the same bytes load a second time.
    AssetBundleImpl::Unload(bundle, true);
    AssetBundle* again = FromMemory(bytes);
    ASSERT_NE(again, nullptr) << Output();
    AssetBundleImpl::Unload(again, true);
}

TEST_F(WebTest, UnloadKeepsOrDeletesLoadedObjects)
{
    const std::vector<uint8_t> bytes = DemoBundle();
    for (bool all : {false, true})
    {
        AssetBundle* bundle = FromMemory(bytes);
        ASSERT_NE(bundle, nullptr) << Output();
        // Both IDs are noted before Unload, since the bundle is gone afterwards and the level may
        // be.
        const int32_t bundleId = bundle->GetInstanceID();
        Object* level = AssetBundleImpl::Load(*bundle, "level", PreloadData::kClassId);
        ASSERT_NE(level, nullptr);
        const int32_t levelId = level->GetInstanceID();
        EXPECT_TRUE(level->IsPersistent());
        AssetBundleImpl::Unload(bundle, all);
        EXPECT_EQ(FindObjectByInstanceId(bundleId), nullptr);
        Object* after = FindObjectByInstanceId(levelId);
        if (all)
            EXPECT_EQ(after, nullptr);
        else
        {
            ASSERT_EQ(after, level);
            // The kept object no longer belongs to a file, so nothing but this test will delete
            // it.
            EXPECT_FALSE(level->IsPersistent());
            DestroyObjectNoChecks(level);
        }
        // The contained file is dropped in both modes, which also lets the next round load the
        // same bundle.
        EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-demo"));
    }
    // "rror" finds both "Error" and "error".
    EXPECT_EQ(CountOccurrences(Output(), "rror"), 0) << Output();
}

TEST_F(WebTest, FromMemoryRefusals)
{
    // No data or no length gives null without a log line, which the empty output below confirms
    // for both.
    EXPECT_EQ(AssetBundleImpl::CreateFromMemoryImmediate(nullptr, 0, true), nullptr);
    const std::vector<uint8_t> bytes = DemoBundle();
    EXPECT_EQ(AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), 0, true), nullptr);
    EXPECT_EQ(Output(), "");
    // The start of a real bundle counts as incomplete, while bytes with a foreign signature count
    // as a parse error.
    EXPECT_EQ(AssetBundleImpl::CreateFromMemoryImmediate(bytes.data(), 20, true), nullptr);
    EXPECT_NE(Output().find("Asset bundle is incomplete"), std::string::npos);
    const std::vector<uint8_t> junk = {'n', 'o', 'p', 'e', 0, 1, 2, 3};
    EXPECT_EQ(FromMemory(junk), nullptr);
    EXPECT_NE(Output().find("Error parsing asset bundle"), std::string::npos);

    Captured().clear();
    AssetBundleWriterOptions wrongName;
    // The main file's name lacks the prefixes that are accepted for a bundle.
    wrongName.mainFileName = "level0";
    EXPECT_EQ(FromMemory(MakeBundle(wrongName)), nullptr);
    EXPECT_NE(Output().find("The movra3d file is not a valid asset bundle."), std::string::npos);

    Captured().clear();
    AssetBundleWriterOptions noObject;
    // The file inside is well formed but holds no bundle object, so the refusal comes after the
    // file has been opened.
    noObject.includeBundleObject = false;
    EXPECT_EQ(FromMemory(MakeBundle(noObject)), nullptr);
    EXPECT_NE(Output().find("could not be loaded because it is not compatible with this newer version of the Movra "
                            "runtime"),
              std::string::npos)
        << Output();
    // A refused bundle has to take its file back out, or a later load would be told that the file
    // is already there.
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-demo"));

    Captured().clear();
    AssetBundleWriterOptions old;
    // A new bundle has 1 in this field; 0 is refused as incompatible.
    old.runtimeCompatibility = 0;
    EXPECT_EQ(FromMemory(MakeBundle(old)), nullptr);
    EXPECT_NE(Output().find("newer version of the Movra runtime"), std::string::npos);
}

// A truncated or malformed container from memory: the stream's own error stays the stream's,
// and the one line logged is the bundle's.
TEST_F(WebTest, FromMemoryABrokenContainerLogsOneLine)
{
    // One container with a stored body and one with a compressed body, so each kind can be damaged
    // in its own way.
    AssetBundleWriterOptions stored;
    stored.container.compressed = false;
    const std::vector<uint8_t> raw = MakeBundle(stored);
    const std::vector<uint8_t> web = MakeBundle(AssetBundleWriterOptions());
    WebStreamHeader rawHeader, webHeader;
    // The headers are parsed to learn where the bodies begin; 0 means the header was complete.
    ASSERT_EQ(WebStream::ParseHeader(rawHeader, raw.data(), raw.data() + raw.size()), 0);
    ASSERT_EQ(WebStream::ParseHeader(webHeader, web.data(), web.data() + web.size()), 0);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The header stays whole and promises ten bytes more than there are.
    cases.push_back({"stored body cut", std::vector<uint8_t>(raw.begin(), raw.end() - 10)});
    // An LZMA header has 13 bytes: five of properties and eight of length. Five bytes after the
    // container header leave the length out.
    cases.push_back({"LZMA header cut", std::vector<uint8_t>(web.begin(), web.begin() + long(webHeader.headerSize) + 5)});
    {
        std::vector<uint8_t> props = web;
        // The first properties byte packs three small numbers and has to be below 9 * 5 * 5 = 225,
        // so 255 can't be decoded.
        props[webHeader.headerSize] = 0xFF;
        cases.push_back({"bad LZMA properties", props});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Captured().clear();
        EXPECT_EQ(FromMemory(c.bytes), nullptr);
        // This text marks one log entry, so counting it counts the entries.
        EXPECT_EQ(CountOccurrences(Output(), "(Filename: "), 1) << Output();
        EXPECT_NE(Output().find("The movra3d file is not a valid asset bundle."), std::string::npos) << Output();
        for (const char* streamText : {"Bad file length.", "Invalid Movra Web File"})
            EXPECT_EQ(Output().find(streamText), std::string::npos) << Output();
    }
}

TEST_F(WebTest, NameChecksAndSecondFilePrefix)
{
    // Each of these prefixes is enough for the main file. The bundle is unloaded in each round.
    for (const char* name : {"CAB-x", "CustomAssetBundle-1", "BuildPlayer-main"})
    {
        AssetBundleWriterOptions options;
        options.mainFileName = name;
        AssetBundle* bundle = FromMemory(MakeBundle(options));
        ASSERT_NE(bundle, nullptr) << name << Output();
        AssetBundleImpl::Unload(bundle, true);
    }
    // A second file named "BuildPlayer-" admits the bundle from memory, not from a file.
    AssetBundleWriterOptions second;
    second.mainFileName = "level-main";
    // Stored without compression because CreateFromFile refuses a compressed container. That way
    // the refusal below is about the name and not the format.
    second.container.compressed = false;
    std::vector<uint8_t> copy;
    std::string error;
    // The extra file gets real serialized contents, so its name is what decides.
    ASSERT_TRUE(BuildAssetBundleSerializedFile(second, copy, error)) << error;
    second.extraFiles.push_back({"BuildPlayer-extra", copy});
    const std::vector<uint8_t> bytes = MakeBundle(second);
    AssetBundle* bundle = FromMemory(bytes);
    ASSERT_NE(bundle, nullptr) << Output();
    AssetBundleImpl::Unload(bundle, true);

    TempFolder folder;
    WriteBytes(folder.File("b"), bytes);
    Captured().clear();
    // The same bytes that just loaded from memory are refused here: from a file, the second file's
    // prefix does not count.
    EXPECT_EQ(AssetBundleImpl::CreateFromFile(folder.File("b"), 0), nullptr);
    EXPECT_NE(Output().find("The file at path '" + folder.File("b") + "' is not a valid asset bundle."), std::string::npos)
        << Output();
}

TEST_F(WebTest, ScriptHashesAndDisabledChecks)
{
    AssetBundleWriterOptions options;
    options.scripts.push_back({"Mover", "Game", "Assembly-CSharp", 0x1234});
    const std::vector<uint8_t> bytes = MakeBundle(options);
    {
        // The lookup answers with the hash stored in the bundle. The block ends its scope before
        // the next one is made; otherwise the first destructor to run would remove the lookup
        // while it is still needed.
        ScriptLookupScope lookup(0x1234);
        AssetBundle* bundle = FromMemory(bytes);
        ASSERT_NE(bundle, nullptr) << Output();
        AssetBundleImpl::Unload(bundle, true);
    }
    // Stays in force to the end of the test, so the two loads with checks off succeed despite a
    // hash that does not match. The message prints both hashes with eight hex digits.
    ScriptLookupScope lookup(0x9999);
    Captured().clear();
    EXPECT_EQ(FromMemory(bytes), nullptr);
    EXPECT_NE(Output().find("AssetBundle loading failed because the Game.Mover script serialization hash does not "
                            "match. Supported: 00009999, loading: 00001234"),
              std::string::npos)
        << Output();
    EXPECT_NE(Output().find("references scripts that are not compatible"), std::string::npos);
    // The refusal left no file behind, so the next load of the same bytes is not turned away as a
    // duplicate.
    EXPECT_FALSE(GetPersistentManager().IsFileLoaded("CAB-demo"));

    AssetBundle* unchecked = FromMemory(bytes, false);
    ASSERT_NE(unchecked, nullptr);
    AssetBundleImpl::Unload(unchecked, true);

    // The queued request with its checks disabled.
    AssetBundleCreateRequest* request = AssetBundleImpl::CreateFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(request, nullptr);
    // Has to be called before the queue finishes the request, because the checks run while the
    // bundle is being made.
    request->DisableCompatibilityChecks();
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(request->IsDone());
    AssetBundle* queued = request->GetAssetBundle();
    ASSERT_NE(queued, nullptr) << Output();
    EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
    AssetBundleImpl::Unload(queued, true);
    // Unloading the bundle does not release the request; the caller does both.
    request->Release();
}

TEST_F(WebTest, QueuedRequests)
{
    const std::vector<uint8_t> bytes = DemoBundle();
    AssetBundleCreateRequest* request = AssetBundleImpl::CreateFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(request, nullptr);
    // Runs the queue to its end, after which the request can be asked for its bundle.
    GetPreloadManager().WaitForAllOperations();
    ASSERT_TRUE(request->IsDone());
    AssetBundle* bundle = request->GetAssetBundle();
    ASSERT_NE(bundle, nullptr) << Output();
    EXPECT_TRUE(AssetBundleImpl::Contains(*bundle, "cube"));
    AssetBundleImpl::Unload(bundle, true);
    // Once the bundle is unloaded the request answers null and does not hand out the old pointer.
    EXPECT_EQ(request->GetAssetBundle(), nullptr);
    request->Release();

    AssetBundleCreateRequest* bad = AssetBundleImpl::CreateFromMemory(bytes.data(), 10);
    ASSERT_NE(bad, nullptr);
    // Data that is too short still gives a request, one that is already done and has no bundle. It
    // has to be released like any other. Missing data gives no request at all, as the last check
    // shows.
    EXPECT_TRUE(bad->IsDone());
    EXPECT_FLOAT_EQ(bad->GetProgress(), 1.0f);
    EXPECT_EQ(bad->GetAssetBundle(), nullptr);
    EXPECT_NE(Output().find("Asset bundle is incomplete"), std::string::npos);
    bad->Release();
    EXPECT_EQ(AssetBundleImpl::CreateFromMemory(nullptr, 0), nullptr);
}

// An asset not yet in memory is preloaded by the queue with its run; an unknown name or an
// asset already in memory gives an operation that is done at once.
TEST_F(WebTest, LoadAsyncQueuesOnlyWhatIsNotInMemory)
{
    const std::vector<uint8_t> bytes = DemoBundle();
    AssetBundle* bundle = FromMemory(bytes);
    ASSERT_NE(bundle, nullptr) << Output();
    // Works on the stored entries and does not load the asset, so its ID is known while it is not
    // yet in memory.
    const std::vector<const AssetBundle::ContainerEntry*> entries = bundle->GetContainerRange("level");
    ASSERT_FALSE(entries.empty());
    const int32_t levelId = entries.front()->second.asset.GetInstanceID();
    // The test needs an asset with a preload run that is not loaded yet. With either missing, the
    // operation further down would have nothing to queue.
    ASSERT_GT(entries.front()->second.preloadSize, 0);
    ASSERT_EQ(FindObjectByInstanceId(levelId), nullptr);

    PreloadLevelOperation* missing = AssetBundleImpl::LoadAsync(*bundle, "missing");
    EXPECT_TRUE(missing->IsDone());
    // An unknown name gives a finished operation and not null, so callers can wait on it and
    // release it as usual.
    EXPECT_FLOAT_EQ(missing->GetProgress(), 1.0f);
    missing->Release();

    // Capitals are accepted here as in the direct lookups.
    PreloadLevelOperation* queued = AssetBundleImpl::LoadAsync(*bundle, "LEVEL");
    EXPECT_EQ(queued->GetLoadMode(), kLoadPreloadOnly);
    // The list is filled when the operation is made, before the queue has run.
    EXPECT_FALSE(queued->GetPreloadList().empty());
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(queued->IsDone());
    EXPECT_NE(FindObjectByInstanceId(levelId), nullptr);
    queued->Release();

    PreloadLevelOperation* loaded = AssetBundleImpl::LoadAsync(*bundle, "level");
    EXPECT_TRUE(loaded->IsDone());
    // The queue has brought the level into memory, so nothing is left to preload.
    EXPECT_TRUE(loaded->GetPreloadList().empty());
    loaded->Release();
    AssetBundleImpl::Unload(bundle, true);
    EXPECT_EQ(CountOccurrences(Output(), "rror"), 0) << Output();
}

TEST_F(WebTest, FromFile)
{
    TempFolder folder;
    int status = 0;
    // --raw stores the body without compression, which loading from a file requires.
    RunCommand(Tool() + " bundle --raw " + folder.File("raw.bundle"), &status);
    ASSERT_EQ(status, 0);
    const std::string path = folder.File("raw.bundle");
    AssetBundle* bundle = AssetBundleImpl::CreateFromFile(path, 0);
    ASSERT_NE(bundle, nullptr) << Output();
    EXPECT_NE(AssetBundleImpl::Load(*bundle, "cube", TransformClassId()), nullptr) << Output();
    Captured().clear();
    // The first bundle still holds these files. Unlike a bundle from memory, this one is named in
    // the message by its path.
    EXPECT_EQ(AssetBundleImpl::CreateFromFile(path, 0), nullptr);
    EXPECT_NE(Output().find("The asset bundle '" + path +
                            "' can't be loaded because another asset bundle with the same files are already loaded.\n"),
              std::string::npos)
        << Output();
    AssetBundleImpl::Unload(bundle, true);

    // At an offset inside a larger file, with other version strings than the usual 5 and 7 characters.
    RunCommand(Tool() + " bundle --raw --player 1 --engine 10.20.30-long " + folder.File("odd.bundle"), &status);
    ASSERT_EQ(status, 0);
    // Sixteen filler bytes put the bundle at an offset that is a multiple of 4, as CreateFromFile
    // demands.
    std::vector<uint8_t> padded(16, 0xEE);
    const std::vector<uint8_t> odd = ReadBytes(folder.File("odd.bundle"));
    padded.insert(padded.end(), odd.begin(), odd.end());
    WriteBytes(folder.File("padded"), padded);
    AssetBundle* shifted = AssetBundleImpl::CreateFromFile(folder.File("padded"), 16);
    ASSERT_NE(shifted, nullptr) << Output();
    // Loading an object shows that positions inside the bundle are counted from the offset and not
    // from the start of the file.
    EXPECT_NE(AssetBundleImpl::Load(*shifted, "level", PreloadData::kClassId), nullptr);
    AssetBundleImpl::Unload(shifted, false);

    struct Case
    {
        std::string file;
        int64_t offset;
        std::string message;
    };
    WriteBytes(folder.File("small"), std::vector<uint8_t>(43, 'x'));
    // The header is intact, but the file ends eight bytes before the size it states.
    WriteBytes(folder.File("cut"), std::vector<uint8_t>(odd.begin(), odd.end() - 8));
    RunCommand(Tool() + " bundle " + folder.File("web.bundle"), &status);
    // In turn: an offset of 6, which is no multiple of 4; a file too short to hold a header; a
    // compressed container; a body that was cut; and a file that does not exist, which is refused
    // without a message.
    const Case cases[] = {
        {folder.File("padded"), 6,
         "Error while reading asset bundle '" + folder.File("padded") + "'. The offset must be a multiple of '4d'"},
        {folder.File("small"), 0, "File '" + folder.File("small") + "' is too small!"},
        {folder.File("web.bundle"), 0, "was not created with UncompressedAssetBundle flag, expected id 'MovraRaw', got 'MovraWeb'"},
        {folder.File("cut"), 0, "Error while reading asset bundle file '" + folder.File("cut") + "'. File is too small!"},
        {folder.File("missing"), 0, ""},
    };
    for (const Case& c : cases)
    {
        Captured().clear();
        EXPECT_EQ(AssetBundleImpl::CreateFromFile(c.file, c.offset), nullptr) << c.file;
        // An empty expectation means that nothing may be logged.
        if (c.message.empty())
            EXPECT_EQ(Output(), "");
        else
            EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
    }
}

TEST_F(WebTest, FromFileReadsTheWholeDeclaredHeader)
{
    // A level table of 16,400 entries makes a header past 128 KiB, twice the first read.
    AssetBundleWriterOptions options;
    options.container.compressed = false;
    options.container.levelEnds.assign(16400, 1);
    const std::vector<uint8_t> bytes = MakeBundle(options);
    WebStreamHeader header;
    ASSERT_EQ(WebStream::ParseHeader(header, bytes.data(), bytes.data() + bytes.size()), 0);
    // Guards the premise: with a shorter header the first read could cover everything and the test
    // would show nothing.
    ASSERT_GE(header.headerSize, 131072u);
    TempFolder folder;
    WriteBytes(folder.File("long.bundle"), bytes);
    Captured().clear();
    AssetBundle* bundle = AssetBundleImpl::CreateFromFile(folder.File("long.bundle"), 0);
    ASSERT_NE(bundle, nullptr) << Output();
    AssetBundleImpl::Unload(bundle, true);

    // Cut inside that header: refused with a message, not silently.
    WriteBytes(folder.File("cut.bundle"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100000));
    Captured().clear();
    // With 100,000 bytes the file fills the first read of 64 KiB but ends before the header does,
    // so the shortage appears while the rest of the header is read.
    EXPECT_EQ(AssetBundleImpl::CreateFromFile(folder.File("cut.bundle"), 0), nullptr);
    EXPECT_NE(Output().find("Failed to parsed asset bundle header in file '" + folder.File("cut.bundle") + "'"),
              std::string::npos)
        << Output();
}

TEST_F(WebTest, ALongHeaderIsAcceptedFromMemoryAsFromAFile)
{
    // The header spans two receive blocks of the stream that a bundle from memory goes through.
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        AssetBundleWriterOptions options;
        options.container.compressed = compressed;
        options.container.levelEnds.assign(16400, 1);
        const std::vector<uint8_t> bytes = MakeBundle(options);
        WebStreamHeader header;
        ASSERT_EQ(WebStream::ParseHeader(header, bytes.data(), bytes.data() + bytes.size()), 0);
        ASSERT_GT(header.headerSize, 131072u);
        Captured().clear();
        AssetBundle* bundle = FromMemory(bytes);
        ASSERT_NE(bundle, nullptr) << Output();
        // An object from the body shows that the data after the long header is found at the right
        // place, stored or compressed.
        EXPECT_NE(AssetBundleImpl::Load(*bundle, "cube", TransformClassId()), nullptr) << Output();
        AssetBundleImpl::Unload(bundle, true);
        EXPECT_EQ(CountOccurrences(Output(), "rror"), 0) << Output();
    }
}

TEST_F(WebTest, FromFileTakesEveryVersionThatStatesItsSize)
{
    // Version 2 stores no directory length: the directory is read from the start of the body.
    TempFolder folder;
    for (uint32_t version : {2u, 3u, 4u})
    {
        SCOPED_TRACE(version);
        AssetBundleWriterOptions options;
        options.container.compressed = false;
        // Changes the layout of the container; the files inside it stay the same.
        options.container.streamVersion = version;
        const std::string path = folder.File("v" + std::to_string(version) + ".bundle");
        WriteBytes(path, MakeBundle(options));
        Captured().clear();
        AssetBundle* bundle = AssetBundleImpl::CreateFromFile(path, 0);
        ASSERT_NE(bundle, nullptr) << Output();
        EXPECT_NE(AssetBundleImpl::Load(*bundle, "cube", TransformClassId()), nullptr) << Output();
        // Needed in each round: the versions contain the same files, and the next one would be
        // refused while this one lives.
        AssetBundleImpl::Unload(bundle, true);
    }
    // Version 1 has no size: nothing bounds the body, so the file is refused.
    AssetBundleWriterOptions old;
    old.container.compressed = false;
    // The body is stored here as well, so compression is not the reason for the refusal.
    old.container.streamVersion = 1;
    WriteBytes(folder.File("v1.bundle"), MakeBundle(old));
    Captured().clear();
    EXPECT_EQ(AssetBundleImpl::CreateFromFile(folder.File("v1.bundle"), 0), nullptr);
    EXPECT_NE(Output().find("Failed to parsed asset bundle header in file '" + folder.File("v1.bundle") + "'"),
              std::string::npos)
        << Output();
}

TEST_F(WebTest, BundleFromStreamYieldsOneBundle)
{
    const std::vector<uint8_t> bytes = DemoBundle();
    StreamHolder holder;
    // The last argument marks the end of the data, so the whole bundle arrives in one piece.
    holder->Feed(bytes.data(), bytes.size(), true);
    holder->WaitAndAdvance();
    AssetBundle* first = CreateAssetBundleFromWebStream(holder.stream, "demo", true);
    ASSERT_NE(first, nullptr) << Output();
    // The stream remembers its bundle. A second call returns the same one and does not try to load
    // the files again, so a single Unload is enough.
    EXPECT_EQ(CreateAssetBundleFromWebStream(holder.stream, "demo", true), first);
    AssetBundleImpl::Unload(first, true);
}

#include "platform/http/HttpConnection.h"
#include "tests/platform/http/HttpTestServer.h"

namespace
{
// Hands a download to a web stream as it arrives.
struct StreamingClient : HttpConnectionClient
{
    // Borrowed: the stream has to outlive the client.
    WebStream* stream;
    bool ended = false;
    std::string failure;
    explicit StreamingClient(WebStream* s) : stream(s) {}
    void OnHttpResponse(int, uint64_t, const std::vector<std::pair<std::string, std::string>>&) override {}
    // Passes on each piece as it comes, with false because more may follow.
    void OnHttpData(const uint8_t* bytes, size_t length) override { stream->Feed(bytes, length, false); }
    void OnHttpBodySent(uint64_t, uint64_t) override {}
    void OnHttpFinished() override
    {
        // The end of the body is known here and not at the last piece, so an empty feed closes the
        // stream.
        stream->Feed(nullptr, 0, true);
        ended = true;
    }
    void OnHttpFailed(const std::string& text) override
    {
        failure = text;
        // A failed download closes the stream too, so that nobody waits for more data; failure is
        // what tells it from a complete one.
        stream->Feed(nullptr, 0, true);
        ended = true;
    }
};
} // namespace

TEST_F(WebTest, DemoBundleFromADownload)
{
    TempFolder files;
    // The server hands out files from this folder, so the bundle is copied into it.
    std::filesystem::copy_file(MOVRA_DEMO_BUNDLE, files.File("demo.bundle"));
    HttpTestServer server(false, files.Path());
    ASSERT_EQ(server.Error(), "") << "loopback test server";
    // The checksum of the contained files, from Python's lzma and zlib.
    const std::string script =
        "import lzma,struct,sys,zlib\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "hs=struct.unpack('>I',d[31:35])[0]\n"
        "b=d[hs:];b=b[:5]+b'\\xff'*8+b[13:]\n"
        "body=lzma.LZMADecompressor(format=lzma.FORMAT_ALONE).decompress(b)\n"
        "n=struct.unpack('>I',body[:4])[0];q=4;c=0\n"
        "for _ in range(n):\n"
        "  e=body.index(b'\\0',q);o,s=struct.unpack('>II',body[e+1:e+9]);q=e+9;c=zlib.crc32(body[o:o+s],c)\n"
        "print(c)\n";
    // The script takes the header size from its fixed place, sets the LZMA length field to all
    // ones, the format's mark for an unknown length, and unpacks the body. It then walks the
    // directory of names, offsets and sizes and carries one CRC-32 through the contents of the
    // files in that order.
    WriteBytes(files.File("crc.py"), std::vector<uint8_t>(script.begin(), script.end()));
    int status = 0;
    const std::string crcText = RunCommand("python3 " + files.File("crc.py") + " " + files.File("demo.bundle"), &status);
    ASSERT_EQ(status, 0) << crcText;
    // stoul stops at the line break that print adds.
    const uint32_t crc = uint32_t(std::stoul(crcText));

    // Declared before the client and the connection, so it is destroyed after both; each of them
    // uses the one before it.
    StreamHolder holder(crc);
    StreamingClient client(holder.stream);
    HttpRequest request;
    request.url = server.Url("/file/demo.bundle");
    HttpConnection connection(request, &client);
    // Events are delivered inside HttpPoll. The number of polls is limited so that a stalled
    // transfer fails the test and does not hang it.
    for (int i = 0; i < 500 && !client.ended; ++i)
        HttpPoll(20);
    ASSERT_TRUE(client.ended);
    ASSERT_EQ(client.failure, "");
    holder->WaitAndAdvance();
    ASSERT_TRUE(holder->IsDone());
    // The stream was given the checksum worked out by Python, so finishing without an error means
    // that the two agree.
    ASSERT_FALSE(holder->HasError()) << holder->GetError();
    AssetBundle* bundle = CreateAssetBundleFromWebStream(holder.stream, "demo", true);
    ASSERT_NE(bundle, nullptr) << Output();
    EXPECT_NE(AssetBundleImpl::Load(*bundle, "cube", TransformClassId()), nullptr);
    AssetBundleImpl::Unload(bundle, true);
}

TEST_F(WebTest, UnloadingABundleWithoutFiles)
{
    // Made directly and not from data, so it has no file that could be unloaded.
    Object* made = ProduceObject(AssetBundle::kClassId, 0, static_cast<MemoryLabel>(40), kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    AssetBundle* bundle = static_cast<AssetBundle*>(made);
    const int32_t id = bundle->GetInstanceID();
    AssetBundleImpl::Unload(bundle, true);
    EXPECT_NE(Output().find("Resource file has already been unloaded."), std::string::npos);
    EXPECT_EQ(FindObjectByInstanceId(id), bundle) << "nothing else changes";
    // Unload returned without deleting the bundle, so the test still owns it.
    DestroyObjectNoChecks(bundle);
}

TEST_F(WebTest, ANewBundleHasItsRegistrationAndDefaults)
{
    EXPECT_STREQ(ClassIdToName(AssetBundle::kClassId), "AssetBundle");
    // Written as plain numbers here and for the instance below, so that a changed constant shows
    // up.
    EXPECT_EQ(GetBaseClassId(AssetBundle::kClassId), 130);
    Object* made = ProduceObject(AssetBundle::kClassId, 0, static_cast<MemoryLabel>(40), kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    AssetBundle* bundle = static_cast<AssetBundle*>(made);
    EXPECT_EQ(bundle->GetClassIdOfInstance(), 142);
    EXPECT_TRUE(bundle->IsReferenceFree());
    {
        // The preload list answers the same.
        Object* preload = ProduceObject(PreloadData::kClassId, 0, static_cast<MemoryLabel>(40), kCreateObjectDefault);
        ASSERT_NE(preload, nullptr);
        EXPECT_TRUE(preload->IsReferenceFree());
        DestroyObjectNoChecks(preload);
    }
    EXPECT_EQ(bundle->GetHideFlags(), 4);
    // The value that the compatibility check accepts; a bundle with 0 is refused.
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_TRUE(bundle->m_PreloadTable.empty());
    EXPECT_TRUE(bundle->m_Container.entries.empty());
    EXPECT_TRUE(bundle->m_ScriptCompatibility.empty());
    EXPECT_TRUE(bundle->m_ClassCompatibility.entries.empty());
    // An ID of 0 is the empty reference: a new bundle has no main asset.
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 0);
    TypeTreeNode root;
    GenerateTypeTree(*bundle, root, 0);
    EXPECT_EQ(root.m_Type, "AssetBundle");
    EXPECT_EQ(root.m_Version, 3);
    std::vector<std::string> fields;
    for (const TypeTreeNode& child : root.m_Children)
        fields.push_back(child.m_Name);
    // The whole list is compared, so a field that is added, dropped, renamed or moved makes the
    // test fail.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name", "m_PreloadTable", "m_Container", "m_MainAsset",
                                                "m_ScriptCompatibility", "m_ClassCompatibility",
                                                "m_RuntimeCompatibility"}));
    DestroyObjectNoChecks(bundle);
}
