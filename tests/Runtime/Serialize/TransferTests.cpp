#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/InPlaceArray.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferString.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
std::string g_TransferConsole;
int CaptureTransferConsole(int, const char* format, va_list args)
{
    g_TransferConsole += VFormatString(format, args);
    return 0;
}

struct Flagged
{
    bool enabled = false;
    int32_t count = 0;
    std::string name;
    std::vector<int16_t> values;
    static const char* GetTypeString() { return "Flagged"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(values, "m_Values");
    }
};

struct WithDebugField
{
    int32_t a = 0;
    std::vector<int32_t> hidden;
    int32_t b = 0;
    static const char* GetTypeString() { return "WithDebugField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(hidden, "hidden", kMetaFlagDebugProperty);
        transfer.Transfer(b, "b");
    }
};

// Arrays of each kind the generic array read meets, and a value after them.
struct ImageArrays
{
    std::string name;
    std::vector<int16_t> values;
    InPlaceArray<int32_t> refs;
    std::vector<std::string> texts;
    int32_t tail = 0;
    static const char* GetTypeString() { return "ImageArrays"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(values, "m_Values");
        transfer.Align();
        transfer.Transfer(refs, "m_Refs");
        transfer.Transfer(texts, "m_Texts");
        transfer.Transfer(tail, "m_Tail");
    }
};

template <class T>
MemoryStreamBytes Write(T& data)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    transfer.Transfer(data, "Base");
    transfer.GetWriter().Finish();
    return bytes;
}

template <class T>
bool Read(T& data, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.Transfer(data, "Base");
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

template <class T>
TypeTreeNode BuildTree(T& data, int flags = 0)
{
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(flags, root, &data, sizeof(T));
    transfer.Transfer(data, "Base");
    return root;
}

const TypeTreeNode& Child(const TypeTreeNode& node, const char* path)
{
    const TypeTreeNode* found = node.FindChildByPath(path);
    EXPECT_NE(found, nullptr) << path;
    static TypeTreeNode none;
    return found ? *found : none;
}

template <class T>
void Put(MemoryStreamBytes& bytes, T value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
}

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_TransferConsole.clear();
        SetConsoleOutputHook(CaptureTransferConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }
};
}

TEST_F(TransferTest, BinaryLayoutOfTheCommonShapes)
{
    Flagged data;
    data.enabled = true;
    data.count = 0x01020304;
    data.name = "hello";
    data.values = {7, -1};
    const MemoryStreamBytes bytes = Write(data);
    MemoryStreamBytes expected = {1, 0, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0,
                                  2, 0, 0, 0, 7, 0, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);

    Flagged back;
    EXPECT_TRUE(Read(back, bytes));
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.count, data.count);
    EXPECT_EQ(back.name, "hello");
    EXPECT_EQ(back.values, data.values);
}

TEST_F(TransferTest, TypeTreeMarksAlignmentAndVariableSizes)
{
    Flagged data;
    const TypeTreeNode root = BuildTree(data);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "Flagged");
    EXPECT_EQ(root.m_Index, 0);
    const TypeTreeNode& enabled = Child(root, "m_Enabled");
    EXPECT_EQ(enabled.m_Type, "bool");
    EXPECT_EQ(enabled.m_ByteSize, 1);
    EXPECT_TRUE(enabled.m_MetaFlag & kMetaFlagAlignBytes);
    EXPECT_TRUE(root.m_MetaFlag & kMetaFlagAnyChildAligns);
    EXPECT_EQ(Child(root, "m_Count").m_ByteSize, 4);
    EXPECT_EQ(Child(root, "m_Count").m_Type, "int");

    const TypeTreeNode& name = Child(root, "m_Name");
    EXPECT_EQ(name.m_Type, "string");
    EXPECT_EQ(name.m_ByteSize, -1);
    // The padding is the array's: the string only says that a descendant is aligned.
    EXPECT_EQ(name.m_MetaFlag & (kMetaFlagAlignBytes | kMetaFlagAnyChildAligns), uint32_t(kMetaFlagAnyChildAligns));
    const TypeTreeNode& array = Child(root, "m_Name.Array");
    EXPECT_EQ(array.m_IsArray, 1);
    EXPECT_EQ(array.m_ByteSize, -1);
    EXPECT_TRUE(array.m_MetaFlag & kMetaFlagAlignBytes);
    EXPECT_EQ(Child(root, "m_Name.Array.size").m_Type, "int");
    EXPECT_EQ(Child(root, "m_Name.Array.data").m_Type, "char");
    EXPECT_EQ(Child(root, "m_Values").m_Type, "vector");
    EXPECT_EQ(Child(root, "m_Values.Array.data").m_Type, "SInt16");
    EXPECT_EQ(root.m_ByteSize, -1);

    // Pre-order numbering, array "size" and "data" included.
    EXPECT_EQ(enabled.m_Index, 1);
    EXPECT_EQ(Child(root, "m_Count").m_Index, 2);
    EXPECT_EQ(name.m_Index, 3);
    EXPECT_EQ(Child(root, "m_Name.Array.data").m_Index, 6);
    EXPECT_EQ(Child(root, "m_Values").m_Index, 7);

    // Offsets inside the described object.
    EXPECT_EQ(enabled.m_ByteOffset, static_cast<int32_t>(offsetof(Flagged, enabled)));
    EXPECT_EQ(Child(root, "m_Count").m_ByteOffset, static_cast<int32_t>(offsetof(Flagged, count)));
    EXPECT_EQ(Child(root, "m_Values.Array.data").m_ByteOffset, -1);
}

TEST_F(TransferTest, DebugFieldsGetNoIndexWhenAsked)
{
    WithDebugField data;
    const TypeTreeNode plain = BuildTree(data);
    EXPECT_EQ(Child(plain, "hidden").m_Index, 2);
    const TypeTreeNode ignoring = BuildTree(data, kTransferIgnoreDebugProperties);
    EXPECT_EQ(Child(ignoring, "hidden").m_Index, -1);
    EXPECT_EQ(Child(ignoring, "hidden.Array").m_Index, -1);
    EXPECT_EQ(Child(ignoring, "hidden.Array.data").m_Index, -1);
    EXPECT_EQ(Child(ignoring, "a").m_Index, 1);
    EXPECT_EQ(Child(ignoring, "b").m_Index, 2);
}

TEST_F(TransferTest, TypeTreeEqualityAndCopies)
{
    Flagged data;
    const TypeTreeNode a = BuildTree(data);
    TypeTreeNode b = a;
    EXPECT_TRUE(TypeTreesEqual(a, b));
    for (const TypeTreeNode& child : b.m_Children)
        EXPECT_EQ(child.m_Father, &b);
    TypeTreeNode& array = const_cast<TypeTreeNode&>(Child(b, "m_Values.Array"));
    array.m_IsArray = 0;
    array.m_Index = 99;
    EXPECT_TRUE(TypeTreesEqual(a, b));
    array.m_Version = 2;
    EXPECT_FALSE(TypeTreesEqual(a, b));
    array.m_Version = 1;
    array.m_MetaFlag |= kMetaFlagAlignBytes;
    EXPECT_FALSE(TypeTreesEqual(a, b));

    EXPECT_EQ(a.FindChildByPath("m_Name.Nope"), nullptr);
    EXPECT_EQ(a.FindChildByPath("m_Name")->m_Name, "m_Name");
    EXPECT_EQ(a.FindChildByPath("m_Name..size"), nullptr);
}

TEST_F(TransferTest, TypelessDataIsAnAlignedVariableArray)
{
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, nullptr, 0);
    transfer.BeginField("Base", "Image", nullptr, 0);
    transfer.TransferTypelessData("image data", 0x2);
    transfer.TransferTypelessDataRaw();
    transfer.EndField();
    const TypeTreeNode& data = Child(root, "image data");
    EXPECT_EQ(data.m_Type, "TypelessData");
    EXPECT_EQ(data.m_ByteSize, -1);
    EXPECT_TRUE(data.m_MetaFlag & kMetaFlagAlignBytes);
    EXPECT_EQ(Child(root, "image data.data").m_Type, "UInt8");
}

TEST_F(TransferTest, TextsAndTextLists)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    CachedBlockWriter writer;
    writer.InitWrite(sink);
    TransferWriteStringVector(writer, {"abc"});
    TransferWriteStringVector(writer, {"", ""});
    writer.Finish();
    const MemoryStreamBytes expected = {1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    std::vector<std::string> list = {"x"};
    EXPECT_TRUE(TransferReadStringVector(transfer, list));
    EXPECT_EQ(list, std::vector<std::string>({"abc"}));
    EXPECT_TRUE(TransferReadStringVector(transfer, list));
    EXPECT_EQ(list, std::vector<std::string>({"", ""}));
    transfer.GetReader().End();

    MemoryStreamBytes empty = {0, 0, 0, 0};
    MemoryCacheReader emptySource(empty);
    BinaryReadTransfer emptyRead(0);
    emptyRead.GetReader().InitRead(emptySource, 0, empty.size());
    std::vector<std::string> five(5, "five");
    EXPECT_TRUE(TransferReadStringVector(emptyRead, five));
    EXPECT_TRUE(five.empty());
    emptyRead.GetReader().End();

    // A shared text is never written through by a read into another.
    std::string original = "shared";
    std::string copy = original;
    MemoryStreamBytes one = {2, 0, 0, 0, 'o', 'k'};
    MemoryCacheReader oneSource(one);
    BinaryReadTransfer oneRead(0);
    oneRead.GetReader().InitRead(oneSource, 0, one.size());
    EXPECT_TRUE(TransferReadString(oneRead, copy));
    oneRead.GetReader().End();
    EXPECT_EQ(copy, "ok");
    EXPECT_EQ(original, "shared");

    TypeTreeNode root;
    TypeTreeBuildTransfer tree(0, root, nullptr, 0);
    tree.BeginField("Base", "Levels", nullptr, 0);
    std::vector<std::string> levels;
    TransferTypeTreeStringVector(tree, levels, "levels", 0);
    tree.EndField();
    EXPECT_EQ(Child(root, "levels").m_Type, "vector");
    EXPECT_FALSE(Child(root, "levels").m_MetaFlag & kMetaFlagAlignBytes);
    EXPECT_EQ(Child(root, "levels.Array.data").m_Type, "string");
    EXPECT_TRUE(Child(root, "levels.Array.data.Array").m_MetaFlag & kMetaFlagAlignBytes);
}

TEST_F(TransferTest, DamagedLengthsAreRefusedBeforeAnythingIsReserved)
{
    struct Case
    {
        const char* what;
        int32_t stored;
    } cases[] = {{"negative", -1}, {"huge", 0x7FFFFFFF}, {"one past the end", 9}};
    for (const Case& c : cases)
    {
        g_TransferConsole.clear();
        MemoryStreamBytes bytes;
        Put<int32_t>(bytes, c.stored);
        bytes.insert(bytes.end(), 8, 'x');

        std::string text = "old";
        MemoryCacheReader source(bytes);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, bytes.size());
        EXPECT_FALSE(TransferReadString(transfer, text)) << c.what;
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(transfer.GetReader().IsOutOfRange());
        transfer.GetReader().End();
        EXPECT_NE(g_TransferConsole.find("Stored length out of bounds!"), std::string::npos) << c.what;

        std::vector<int32_t> numbers(3, 1);
        MemoryCacheReader source2(bytes);
        BinaryReadTransfer transfer2(0);
        transfer2.GetReader().InitRead(source2, 0, bytes.size());
        transfer2.Transfer(numbers, "numbers");
        EXPECT_TRUE(numbers.empty()) << c.what;
        transfer2.GetReader().End();

        std::vector<std::string> texts(2, "t");
        MemoryCacheReader source3(bytes);
        BinaryReadTransfer transfer3(0);
        transfer3.GetReader().InitRead(source3, 0, bytes.size());
        EXPECT_FALSE(TransferReadStringVector(transfer3, texts));
        EXPECT_TRUE(texts.empty());
        transfer3.GetReader().End();
    }

    // Items count at their smallest stored size: two ints fit in 8 bytes, three do not.
    MemoryStreamBytes bytes;
    Put<int32_t>(bytes, 2);
    Put<int32_t>(bytes, 10);
    Put<int32_t>(bytes, 20);
    std::vector<int32_t> numbers;
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.Transfer(numbers, "numbers");
    transfer.GetReader().End();
    EXPECT_EQ(numbers, std::vector<int32_t>({10, 20}));
    bytes[0] = 3;
    MemoryCacheReader again(bytes);
    BinaryReadTransfer transferAgain(0);
    transferAgain.GetReader().InitRead(again, 0, bytes.size());
    transferAgain.Transfer(numbers, "numbers");
    transferAgain.GetReader().End();
    EXPECT_TRUE(numbers.empty());
}

namespace
{
class Doubler : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t metaFlags) override
    {
        seenFlags.push_back(metaFlags);
        return id * 2;
    }
    std::vector<uint32_t> seenFlags;
};
}

TEST_F(TransferTest, RemapTransferStacksMetaFlagsAndWritesBackOnlyWhenAsked)
{
    Doubler doubler;
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&doubler);
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    transfer.PushMetaFlags(0x40);
    transfer.PushMetaFlags(0x1);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x41u);
    EXPECT_EQ(transfer.RemapInstanceId(5), 10);
    transfer.PopMetaFlags();
    EXPECT_EQ(transfer.GetMetaFlags(), 0x40u);
    transfer.PopMetaFlags();
    transfer.PopMetaFlags();
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    EXPECT_EQ(doubler.seenFlags, std::vector<uint32_t>({0x41u}));

    PPtrRemapTransfer collector(0, false);
    collector.SetGenerateIDFunctor(&doubler);
    EXPECT_EQ(collector.RemapInstanceId(5), 5);
}

TEST_F(TransferTest, OppositeByteOrderSwapsScalarsCountsAndLengths)
{
    Flagged data;
    data.enabled = true;
    data.count = 0x01020304;
    data.name = "ab";
    data.values = {0x0102};
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer writer(kTransferSwapEndianess);
    writer.GetWriter().InitWrite(sink);
    writer.Transfer(data, "Base");
    writer.GetWriter().Finish();
    const MemoryStreamBytes expected = {1, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0, 0, 1, 1, 2};
    EXPECT_EQ(bytes, expected);

    Flagged back;
    MemoryCacheReader source(bytes);
    BinaryReadTransfer reader(kTransferSwapEndianess);
    reader.GetReader().InitRead(source, 0, bytes.size());
    reader.Transfer(back, "Base");
    reader.GetReader().End();
    EXPECT_EQ(back.count, 0x01020304);
    EXPECT_EQ(back.name, "ab");
    EXPECT_EQ(back.values, data.values);
}

TEST_F(TransferTest, ResourceImageRequestReadsSizeAndOffsetInsteadOfTheText)
{
    const uint8_t image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ResourceImage resource;
    resource.data = image;
    resource.size = 8;
    MemoryStreamBytes bytes;
    Put<int32_t>(bytes, 4);
    Put<int32_t>(bytes, 2);
    Put<int32_t>(bytes, 3);
    Put<int32_t>(bytes, 7);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.GetReader().SetActiveResourceImage(&resource);
    transfer.RequestResourceImage();
    std::string text = "kept";
    EXPECT_TRUE(TransferReadString(transfer, text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(transfer.GetReader().GetPosition(), 8u);
    // The request is used up: the next text is read from the stream.
    int32_t next = 0;
    transfer.ReadInt32(&next);
    EXPECT_EQ(next, 3);
    transfer.GetReader().End();
    EXPECT_EQ(g_TransferConsole, "");
}

namespace
{
// A resource image of three int16 at offset 0 and two int32 at offset 8.
struct ImageFixture
{
    alignas(8) uint8_t bytes[16] = {7, 0, 0xFF, 0xFF, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0};
    ResourceImage image;
    ImageFixture()
    {
        image.data = bytes;
        image.size = sizeof(bytes);
    }
};

// The stream of an ImageArrays; each aimed array holds its (count, offset) pair instead.
typedef std::map<std::string, std::pair<uint32_t, uint32_t>> ImageRanges;
MemoryStreamBytes ImageArraysStream(const ImageRanges& aimed)
{
    MemoryStreamBytes bytes;
    auto range = [&](const char* field) {
        const auto it = aimed.find(field);
        if (it == aimed.end())
            return false;
        Put<uint32_t>(bytes, it->second.first);
        Put<uint32_t>(bytes, it->second.second);
        return true;
    };
    Put<int32_t>(bytes, 2);
    bytes.insert(bytes.end(), {'a', 'b', 0, 0});
    if (!range("m_Values"))
    {
        Put<int32_t>(bytes, 1);
        Put<int16_t>(bytes, 4);
        Put<int16_t>(bytes, 0);
    }
    if (!range("m_Refs"))
    {
        Put<int32_t>(bytes, 1);
        Put<int32_t>(bytes, 6);
    }
    if (!range("m_Texts"))
    {
        Put<int32_t>(bytes, 1);
        Put<int32_t>(bytes, 1);
        bytes.insert(bytes.end(), {'x', 0, 0, 0});
    }
    Put<int32_t>(bytes, 42);
    return bytes;
}

bool ReadFromImage(ImageArrays& data, const ImageRanges& aimed, const ResourceImage* image)
{
    const MemoryStreamBytes bytes = ImageArraysStream(aimed);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.GetReader().SetActiveResourceImage(image);
    for (const auto& field : aimed)
        transfer.RequestResourceImageFor(field.first);
    transfer.Transfer(data, "Base");
    const bool whole = transfer.GetReader().GetPosition() == bytes.size();
    transfer.GetReader().End();
    return whole;
}
}

TEST_F(TransferTest, ArraysAimedAtTheResourceImageTakeTheirItemsFromIt)
{
    ImageFixture fixture;
    ImageArrays data;
    ASSERT_TRUE(ReadFromImage(data, {{"m_Values", {3, 0}}, {"m_Refs", {2, 8}}}, &fixture.image));
    EXPECT_EQ(data.name, "ab") << "the text before the aimed arrays is read from the stream";
    EXPECT_EQ(data.values, (std::vector<int16_t>{7, -1, 3}));
    ASSERT_TRUE(data.refs.IsReferred()) << "an array that can refer in place does not copy";
    EXPECT_EQ(static_cast<const void*>(std::as_const(data.refs).data()), fixture.bytes + 8);
    EXPECT_EQ(data.refs.ToVector(), (std::vector<int32_t>{5, 9}));
    EXPECT_EQ(data.texts, (std::vector<std::string>{"x"}));
    EXPECT_EQ(data.tail, 42);
    EXPECT_EQ(g_TransferConsole, "");

    // A change copies the referred items first: the image is never written.
    data.refs.push_back(11);
    EXPECT_FALSE(data.refs.IsReferred());
    EXPECT_EQ(fixture.bytes[8], 5);
}

TEST_F(TransferTest, AnArrayTheResourceImageCannotServeIsEmptiedWithAReport)
{
    struct Case
    {
        const char* field;
        uint32_t count;
        uint32_t offset;
        bool withImage;
        const char* report;
    };
    const Case cases[] = {
        {"m_Values", 9, 0, true, "Resource range out of bounds"},
        {"m_Refs", 1, 16, true, "Resource range out of bounds"},
        {"m_Values", 2, 0, false, "Resource image for 'MemoryStream' couldn't be loaded!"},
        {"m_Texts", 1, 0, true, "An array of 'string' cannot lie in a resource image"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        g_TransferConsole.clear();
        ImageFixture fixture;
        ImageArrays data;
        data.values = {1};
        data.refs = {1};
        data.texts = {"old"};
        EXPECT_TRUE(ReadFromImage(data, {{c.field, {c.count, c.offset}}}, c.withImage ? &fixture.image : nullptr))
            << "the rest of the record is still read";
        const std::string field = c.field;
        EXPECT_EQ(field == "m_Values" ? data.values.size() : field == "m_Refs" ? data.refs.size() : data.texts.size(), 0u);
        EXPECT_NE(g_TransferConsole.find(c.report), std::string::npos) << g_TransferConsole;
        EXPECT_EQ(data.tail, 42);
    }
}
