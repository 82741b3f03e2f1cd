/*
 * Builds stored tag manager records byte by byte, feeds them to a TagManager, and checks what the
 * lookup functions then answer. The fixture puts its manager in the manager table, because lookups
 * such as LookupTagId are free functions that take no manager. Read pushes a record through
 * VirtualRead, and WrittenTags runs VirtualWrite and parses the leading tag list back out. Tag and
 * layer names outlive a fixture object, so TearDown resets them.
 */
#include "Runtime/Scene/TagManager.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
template <class T>
void Append(MemoryStreamBytes& bytes, T value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

void AppendText(MemoryStreamBytes& bytes, const std::string& text)
{
    Append<int32_t>(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Padding is measured on the whole buffer, which equals padding the string itself because each
    // string starts on a multiple of 4. "Enemy" takes 4 + 5 bytes and 3 zeros.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// The two ids are independent keys: GetDefaultSortingLayerIndex aside, the lookups below take or
// return one or the other, so the tests give them different values.
struct StoredLayer
{
    std::string name;
    uint32_t userID;
    uint32_t uniqueID;
};

// The stored form: the user tags, 32 layer names, the sorting layers.
MemoryStreamBytes StoredTagManager(const std::vector<std::string>& tags, const std::vector<std::string>& userLayers,
                                   const std::vector<StoredLayer>& sorting)
{
    MemoryStreamBytes bytes;
    Append<int32_t>(bytes, static_cast<int32_t>(tags.size()));
    for (const std::string& tag : tags)
        AppendText(bytes, tag);
    for (int layer = 0; layer < 32; ++layer)
    {
        // Wraps to a huge value for layers 0 to 7, where the next line does not use it. Layer 8
        // takes userLayers[0], and layers past the given names are stored empty.
        const size_t user = static_cast<size_t>(layer - 8);
        AppendText(bytes, layer < 8 ? "stored builtin" : (user < userLayers.size() ? userLayers[user] : ""));
    }
    Append<int32_t>(bytes, static_cast<int32_t>(sorting.size()));
    for (const StoredLayer& entry : sorting)
    {
        AppendText(bytes, entry.name);
        Append<uint32_t>(bytes, entry.userID);
        Append<uint32_t>(bytes, entry.uniqueID);
    }
    return bytes;
}

class TagManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        manager = Make<TagManager>(TagManager::kClassId);
        SetManagerInTable(kTagManager, manager);
    }
    void TearDown() override
    {
        SetManagerInTable(kTagManager, nullptr);
        ResetTagsAndLayers();
        SceneTest::TearDown();
    }
    void Read(const MemoryStreamBytes& bytes)
    {
        MemoryCacheReader source(bytes);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, bytes.size());
        manager->VirtualRead(transfer);
        EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
        transfer.GetReader().End();
    }
    // The stored user tags of a write.
    std::vector<std::string> WrittenTags()
    {
        MemoryStreamBytes bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(sink);
        manager->VirtualWrite(write);
        write.GetWriter().Finish();
        std::vector<std::string> tags;
        size_t at = 0;
        int32_t count;
        memcpy(&count, bytes.data(), 4);
        at = 4;
        for (int i = 0; i < count; ++i)
        {
            int32_t length;
            memcpy(&length, bytes.data() + at, 4);
            tags.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 4), static_cast<size_t>(length));
            // Steps over the length word and the padded text: "Enemy" advances 4 + 8 bytes, an
            // empty tag just 4.
            at += 4 + ((static_cast<size_t>(length) + 3) & ~static_cast<size_t>(3));
        }
        return tags;
    }

    TagManager* manager = nullptr;
};
}

TEST_F(TagManagerTest, UserTagsAndLayersAfterReadingAndWriting)
{
    // Stored position i becomes id 20000 + i. "Player" also has the built-in id 6, so the name
    // finds 6 while id 20002 still gives the name back.
    Read(StoredTagManager({"Enemy", "", "Player"}, {"Water", "Ground"}, {{"Default", 0, 0}}));
    EXPECT_EQ(LookupTagId("Enemy"), 20000);
    EXPECT_EQ(TagIdToName(20001), "");
    EXPECT_EQ(LookupTagId("Player"), 6);
    EXPECT_EQ(TagIdToName(20002), "Player");
    EXPECT_EQ(TagIdToName(5), "MainCamera");
    EXPECT_EQ(TagIdToName(4), "");
    EXPECT_EQ(LookupTagId("Nothing"), -1);
    EXPECT_NE(Output().find("Default GameObject Tag: Player already registered"), std::string::npos);

    // "Water" behaves like "Player": the name finds built-in layer 4, and index 8 still reads
    // "Water". The text stored for layers 0 to 7 does not replace built-in names, as layer 2
    // shows.
    EXPECT_EQ(LookupLayerIndex("Water"), 4);
    EXPECT_EQ(LayerIndexToName(8), "Water");
    EXPECT_EQ(LookupLayerIndex("Ground"), 9);
    EXPECT_EQ(LayerIndexToName(2), "Ignore Raycast");
    EXPECT_NE(Output().find("Default GameObject BitMask: Water already registered"), std::string::npos);

    // Emptied so that the next checks see new messages: an unnamed layer inside the range is
    // silent, while index 32 is reported.
    Captured().clear();
    EXPECT_EQ(LayerIndexToName(3), "");
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(LayerIndexToName(32), "");
    EXPECT_NE(Output().find("Layer index out of bounds"), std::string::npos);

    // A list that does not end in an empty tag is written with one appended; one that already does
    // stays as it is. Each read also replaces the earlier user tags, so "Player" is gone
    // afterwards.
    EXPECT_EQ(WrittenTags(), (std::vector<std::string>{"Enemy", "", "Player", ""}));
    Read(StoredTagManager({"Enemy", ""}, {}, {}));
    EXPECT_EQ(WrittenTags(), (std::vector<std::string>{"Enemy", ""}));
    Read(StoredTagManager({"Enemy"}, {}, {}));
    EXPECT_EQ(WrittenTags(), (std::vector<std::string>{"Enemy", ""}));
    RegisterTag(30001, "TooHigh");
    EXPECT_EQ(WrittenTags(), (std::vector<std::string>{"Enemy", ""}));
}

TEST_F(TagManagerTest, SortingLayerValuesAroundTheDefault)
{
    // A layer's value is its position minus that of "Default": Back is 0 - 1 = -1 and Front 2 - 1
    // = 1. Unknown names and ids fall back to 0, the value of the default layer.
    Read(StoredTagManager({}, {}, {{"Back", 5, 11}, {"Default", 0, 0}, {"Front", 7, 13}}));
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(SortingLayerNameToValue("Back"), -1);
    EXPECT_EQ(SortingLayerNameToValue("Front"), 1);
    EXPECT_EQ(SortingLayerNameToValue(""), 0);
    EXPECT_EQ(SortingLayerNameToValue("Nowhere"), 0);
    EXPECT_EQ(SortingLayerValueToName(1), "Front");
    EXPECT_EQ(SortingLayerValueToName(2), "");
    EXPECT_EQ(SortingLayerValueToUserId(-1), 5u);
    EXPECT_EQ(SortingLayerIdToValue(13), 1);
    EXPECT_EQ(SortingLayerIdToValue(99), 0);
    EXPECT_EQ(SortingLayerUserIdToUniqueId(7), 13u);
    EXPECT_EQ(SortingLayerUserIdToUniqueId(8), 0u);

    // A record without "Default" gets one inserted in front, which moves Back to position 1.
    Read(StoredTagManager({}, {}, {{"Back", 5, 11}}));
    ASSERT_EQ(manager->GetSortingLayers().size(), 2u);
    EXPECT_EQ(manager->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(SortingLayerNameToValue("Back"), 1);
}

TEST_F(TagManagerTest, TruncatedRecordIsRefusedWithoutCrashing)
{
    MemoryStreamBytes bytes = StoredTagManager({"Enemy"}, {}, {});
    // Leaves the tag count and half of the first length word, so the read runs out inside the
    // first tag. Built-in tags must still resolve afterwards.
    bytes.resize(6);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    manager->VirtualRead(transfer);
    EXPECT_TRUE(transfer.GetReader().IsOutOfRange());
    transfer.GetReader().End();
    EXPECT_EQ(LookupTagId("Untagged"), 0);
}
