// Reading script fields back: round trips, the stream consumed, arrays and lists reused
// or replaced, and damaged or short data.
#include <cstring>

#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

namespace ScriptFieldTests
{
using namespace tressel;

namespace
{
template <class T>
List<T>* MakeList(int32_t count, int32_t capacity)
{
    List<T>* list = static_cast<List<T>*>(NewObject(ClassOf<List<T>>()));
    list->items = NewArrayOf<T>(ClassOf<T>(), capacity);
    list->size = count;
    return list;
}

std::string Text(String* string)
{
    return string ? StringToUtf8(string) : std::string("<null>");
}
} // namespace

class ScriptFieldReadTest : public ScriptFieldTest
{
};

TEST_F(ScriptFieldReadTest, EveryFieldKindRoundTrips)
{
    ::Object* target = MakeGameObject();
    ASSERT_NE(target, nullptr);
    Fields* source = NewConstructed<Fields>();
    source->flag = true;
    source->s8 = -3;
    source->u8 = 250;
    source->i32 = -123456;
    source->f32 = 2.5f;
    source->f64 = -0.125;
    source->text = NewString("h\xc3\xa9llo");
    source->v2 = {1, 2};
    source->v3 = {3, 4, 5};
    source->v4 = {6, 7, 8, 9};
    source->rect = {1, 2, 3, 4};
    source->quat = {0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        source->matrix.m[i] = static_cast<float>(i) * 0.5f;
    source->bounds = {{1, 2, 3}, {4, 5, 6}};
    source->color = {0.25f, 0.5f, 0.75f, 1};
    source->color32 = {9, 8, 7, 6};
    source->mask = {0x55};
    source->byteEnum = ByteEnum::B;
    source->intEnum = IntEnum::B;
    source->curve = NewConstructed<MAnimationCurve>();
    source->curve->ptr->AddKey(Keyframe(0.5f, 3.0f));
    source->curve->ptr->SetPostInfinity(kCurveWrapModeRepeat);
    source->gradient = NewConstructed<MGradient>();
    source->gradient->ptr->m_NumColorKeys = 3;
    source->gradient->ptr->m_ColorTimes[2] = 65535;
    source->offset = NewConstructed<MRectOffset>();
    *source->offset->ptr = RectOffset{1, 2, 3, 4};
    source->style = NewConstructed<MGUIStyle>();
    source->style->ptr->m_Name = "box";
    source->style->ptr->m_Focused.background = target->GetInstanceID();
    source->style->ptr->m_Border.top = 5;
    source->style->ptr->m_WordWrap = true;
    source->style->ptr->m_StretchHeight = true;
    source->style->ptr->m_ContentOffset = Vector2f(1, 2);
    source->target = static_cast<EngineGameObject*>(GetScriptingWrapper(target));
    source->inner = NewConstructed<Inner>();
    source->inner->text = NewString("in");
    source->innerStruct = {4, 0.5f};
    source->flags = MakeArray<bool>({true, false, true});
    source->ints = MakeArray<int32_t>({1, 2, 3});
    source->texts = MakeArray<String*>({NewString("a"), nullptr, NewString("bc")});
    source->points = MakeArray<MVector3>({{1, 2, 3}});
    source->targets = MakeArray<EngineGameObject*>({source->target, nullptr});
    source->inners = MakeArray<Inner*>({NewConstructed<Inner>()});
    source->innerStructs = MakeArray<InnerStruct>({{1, 1.5f}, {2, 2.5f}});
    source->longList = MakeList<int64_t>(2, 5);
    source->longList->items->Items()[0] = INT64_MIN;
    source->longList->items->Items()[1] = 42;

    const std::vector<uint8_t> data = WriteFields(source, ClassOf<Fields>());
    Fields* copy = New<Fields>();
    EXPECT_EQ(ReadFields(data, copy, ClassOf<Fields>()), data.size());

    EXPECT_EQ(copy->flag, true);
    EXPECT_EQ(copy->s8, -3);
    EXPECT_EQ(copy->u8, 250);
    EXPECT_EQ(copy->i32, -123456);
    EXPECT_EQ(copy->f32, 2.5f);
    EXPECT_EQ(copy->f64, -0.125);
    EXPECT_EQ(Text(copy->text), "h\xc3\xa9llo");
    EXPECT_EQ(memcmp(&copy->v2, &source->v2, sizeof(MVector2)), 0);
    EXPECT_EQ(memcmp(&copy->v3, &source->v3, sizeof(MVector3)), 0);
    EXPECT_EQ(memcmp(&copy->v4, &source->v4, sizeof(MVector4)), 0);
    EXPECT_EQ(memcmp(&copy->rect, &source->rect, sizeof(MRect)), 0);
    EXPECT_EQ(memcmp(&copy->quat, &source->quat, sizeof(MQuaternion)), 0);
    EXPECT_EQ(memcmp(&copy->matrix, &source->matrix, sizeof(MMatrix4x4)), 0);
    EXPECT_EQ(memcmp(&copy->bounds, &source->bounds, sizeof(MBounds)), 0);
    EXPECT_EQ(memcmp(&copy->color, &source->color, sizeof(MColor)), 0);
    EXPECT_EQ(memcmp(&copy->color32, &source->color32, sizeof(MColor32)), 0);
    EXPECT_EQ(copy->mask.mask, 0x55);
    EXPECT_EQ(copy->byteEnum, ByteEnum::B);
    EXPECT_EQ(copy->intEnum, IntEnum::B);
    ASSERT_NE(copy->curve, nullptr);
    ASSERT_EQ(copy->curve->ptr->GetKeyCount(), 1);
    EXPECT_EQ(copy->curve->ptr->GetKey(0).value, 3.0f);
    EXPECT_EQ(copy->curve->ptr->GetPostInfinity(), kCurveWrapModeRepeat);
    ASSERT_NE(copy->gradient, nullptr);
    EXPECT_EQ(copy->gradient->ptr->m_NumColorKeys, 3);
    EXPECT_EQ(copy->gradient->ptr->m_ColorTimes[2], 65535);
    ASSERT_NE(copy->offset, nullptr);
    EXPECT_EQ(*copy->offset->ptr, (RectOffset{1, 2, 3, 4}));
    ASSERT_NE(copy->style, nullptr);
    EXPECT_EQ(copy->style->ptr->m_Name, "box");
    EXPECT_EQ(copy->style->ptr->m_Focused.background, target->GetInstanceID());
    EXPECT_EQ(copy->style->ptr->m_Border.top, 5);
    EXPECT_TRUE(copy->style->ptr->m_WordWrap);
    EXPECT_TRUE(copy->style->ptr->m_StretchHeight);
    EXPECT_EQ(copy->style->ptr->m_ContentOffset, Vector2f(1, 2));
    EXPECT_EQ(copy->style->afterDeserializeCalls, 1);
    EXPECT_EQ(copy->target, source->target);
    ASSERT_NE(copy->inner, nullptr);
    EXPECT_EQ(copy->inner->number, 77);
    EXPECT_EQ(Text(copy->inner->text), "in");
    EXPECT_EQ(copy->innerStruct.x, 4);
    EXPECT_EQ(copy->innerStruct.y, 0.5f);
    ASSERT_NE(copy->flags, nullptr);
    ASSERT_EQ(copy->flags->length, 3u);
    EXPECT_EQ(memcmp(copy->flags->Items(), source->flags->Items(), 3), 0);
    ASSERT_EQ(copy->ints->length, 3u);
    EXPECT_EQ(copy->ints->Items()[2], 3);
    ASSERT_EQ(copy->texts->length, 3u);
    EXPECT_EQ(Text(copy->texts->Items()[0]), "a");
    EXPECT_EQ(Text(copy->texts->Items()[1]), ""); // written null, read empty
    EXPECT_EQ(Text(copy->texts->Items()[2]), "bc");
    ASSERT_EQ(copy->points->length, 1u);
    EXPECT_EQ(copy->points->Items()[0].z, 3.0f);
    ASSERT_EQ(copy->targets->length, 2u);
    EXPECT_EQ(copy->targets->Items()[0], source->target);
    EXPECT_EQ(copy->targets->Items()[1], nullptr);
    ASSERT_EQ(copy->inners->length, 1u);
    EXPECT_EQ(copy->inners->Items()[0]->number, 77);
    ASSERT_EQ(copy->innerStructs->length, 2u);
    EXPECT_EQ(copy->innerStructs->Items()[1].y, 2.5f);
    ASSERT_NE(copy->longList, nullptr);
    EXPECT_EQ(copy->longList->size, 2);
    EXPECT_EQ(copy->longList->items->length, 2u);
    EXPECT_EQ(copy->longList->items->Items()[0], INT64_MIN);
    // Fields that are not stored are untouched.
    EXPECT_EQ(copy->hidden, 0);
}

TEST_F(ScriptFieldReadTest, SingleValuesConsumeTheirBytesAndPadding)
{
    Fields* fields = New<Fields>();
    EXPECT_EQ(ReadOneField(Bytes("01 00 00 00 2a 00 00 00"), fields, ClassOf<Fields>(), "flag"), 4u);
    EXPECT_TRUE(fields->flag);
    // Any non-zero byte is true, and the managed boolean holds 1.
    EXPECT_EQ(ReadOneField(Bytes("07 00 00 00"), fields, ClassOf<Fields>(), "flag"), 4u);
    uint8_t stored;
    memcpy(&stored, &fields->flag, 1);
    EXPECT_EQ(stored, 1);

    EXPECT_EQ(ReadOneField(Bytes("00 00 00 00"), fields, ClassOf<Fields>(), "text"), 4u);
    ASSERT_NE(fields->text, nullptr);
    EXPECT_EQ(Text(fields->text), "");
    // The managed string ends at a stored zero byte; the stream moves past all of them.
    EXPECT_EQ(ReadOneField(Bytes("03 00 00 00 61 00 62 00"), fields, ClassOf<Fields>(), "text"), 8u);
    EXPECT_EQ(Text(fields->text), "a");
}

TEST_F(ScriptFieldReadTest, MatrixIsReadRowByRowIntoColumnMajorMemory)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < 16; ++i)
    {
        const float value = static_cast<float>(i);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        data.insert(data.end(), raw, raw + 4);
    }
    Fields* fields = New<Fields>();
    EXPECT_EQ(ReadOneField(data, fields, ClassOf<Fields>(), "matrix"), 64u);
    // e(r, c) was stored at r * 4 + c and lands at 4c + r.
    EXPECT_EQ(fields->matrix.m[1], 4.0f);
    EXPECT_EQ(fields->matrix.m[4], 1.0f);
    EXPECT_EQ(fields->matrix.m[14], 11.0f);
}

TEST_F(ScriptFieldReadTest, ArraysAreRefilledInPlaceOnlyWhenTheCountMatches)
{
    Fields* fields = New<Fields>();
    fields->flags = MakeArray<bool>({false, false, false});
    ArrayOf<bool>* before = fields->flags;
    EXPECT_EQ(ReadOneField(Bytes("03 00 00 00 01 00 01 00"), fields, ClassOf<Fields>(), "flags"), 8u);
    EXPECT_EQ(fields->flags, before);
    EXPECT_TRUE(fields->flags->Items()[0]);
    EXPECT_FALSE(fields->flags->Items()[1]);
    EXPECT_TRUE(fields->flags->Items()[2]);

    EXPECT_EQ(ReadOneField(Bytes("02 00 00 00 01 01 00 00"), fields, ClassOf<Fields>(), "flags"), 8u);
    EXPECT_NE(fields->flags, before);
    EXPECT_EQ(fields->flags->length, 2u);

    // A null array with a stored count of 0 receives an empty array.
    ASSERT_EQ(fields->ints, nullptr);
    EXPECT_EQ(ReadOneField(Bytes("00 00 00 00"), fields, ClassOf<Fields>(), "ints"), 4u);
    ASSERT_NE(fields->ints, nullptr);
    EXPECT_EQ(fields->ints->length, 0u);
}

TEST_F(ScriptFieldReadTest, ListsTakeTheStoredCount)
{
    Fields* fields = New<Fields>();
    const std::vector<uint8_t> three = Bytes("03 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00");

    // A null list field holds a new list of the stored count.
    EXPECT_EQ(ReadOneField(three, fields, ClassOf<Fields>(), "intList"), three.size());
    ASSERT_NE(fields->intList, nullptr);
    EXPECT_EQ(fields->intList->size, 3);
    EXPECT_EQ(fields->intList->items->length, 3u);
    EXPECT_EQ(fields->intList->items->Items()[2], 3);

    // Count 5 reading 3: a new backing array of exactly 3.
    fields->intList = MakeList<int32_t>(5, 5);
    ArrayOf<int32_t>* old = fields->intList->items;
    ReadOneField(three, fields, ClassOf<Fields>(), "intList");
    EXPECT_NE(fields->intList->items, old);
    EXPECT_EQ(fields->intList->items->length, 3u);
    EXPECT_EQ(fields->intList->size, 3);

    // Count 3 reading 3 keeps the (longer) backing array.
    fields->intList = MakeList<int32_t>(3, 8);
    old = fields->intList->items;
    ReadOneField(three, fields, ClassOf<Fields>(), "intList");
    EXPECT_EQ(fields->intList->items, old);
    EXPECT_EQ(fields->intList->size, 3);
    EXPECT_EQ(old->Items()[1], 2);
}

TEST_F(ScriptFieldReadTest, ArraysOfNestedClassesKeepOrCreateTheirElements)
{
    Fields* fields = New<Fields>();
    Inner* kept = NewConstructed<Inner>();
    fields->inners = MakeArray<Inner*>({kept, nullptr});
    ArrayOf<Inner*>* array = fields->inners;
    const std::vector<uint8_t> data = Bytes("02 00 00 00 05 00 00 00 00 00 00 00 06 00 00 00 01 00 00 00 7a 00 00 00");
    EXPECT_EQ(ReadOneField(data, fields, ClassOf<Fields>(), "inners"), data.size());
    EXPECT_EQ(fields->inners, array);
    EXPECT_EQ(fields->inners->Items()[0], kept);
    EXPECT_EQ(kept->number, 5);
    ASSERT_NE(fields->inners->Items()[1], nullptr);
    EXPECT_EQ(fields->inners->Items()[1]->number, 6);
    EXPECT_EQ(Text(fields->inners->Items()[1]->text), "z");
}

TEST_F(ScriptFieldReadTest, NestedClassesAreCreatedAndStructsReadInPlace)
{
    Fields* fields = New<Fields>();
    EXPECT_EQ(ReadOneField(Bytes("09 00 00 00 00 00 00 00"), fields, ClassOf<Fields>(), "inner"), 8u);
    ASSERT_NE(fields->inner, nullptr);
    EXPECT_EQ(fields->inner->number, 9);
    EXPECT_EQ(Text(fields->inner->text), "");
    EXPECT_EQ(ReadOneField(Bytes("02 00 00 00 00 00 80 3f"), fields, ClassOf<Fields>(), "innerStruct"), 8u);
    EXPECT_EQ(fields->innerStruct.x, 2);
    EXPECT_EQ(fields->innerStruct.y, 1.0f);
}

TEST_F(ScriptFieldReadTest, GUIStylesAreCreatedAndHearAfterAllAreFilled)
{
    Fields* source = New<Fields>();
    source->styles = MakeArray<MGUIStyle*>({nullptr, nullptr});
    const std::vector<uint8_t> styles = WriteOneField(source, ClassOf<Fields>(), "styles");
    const std::vector<uint8_t> style = WriteOneField(source, ClassOf<Fields>(), "style");

    Fields* fields = New<Fields>();
    EXPECT_EQ(ReadOneField(style, fields, ClassOf<Fields>(), "style"), style.size());
    ASSERT_NE(fields->style, nullptr);
    EXPECT_EQ(fields->style->afterDeserializeCalls, 1);

    EXPECT_EQ(ReadOneField(styles, fields, ClassOf<Fields>(), "styles"), styles.size());
    ASSERT_NE(fields->styles, nullptr);
    ASSERT_EQ(fields->styles->length, 2u);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(fields->styles->Items()[i], nullptr);
        EXPECT_EQ(fields->styles->Items()[i]->afterDeserializeCalls, 1);
    }
}

TEST_F(ScriptFieldReadTest, MissingReferencesReadAsNull)
{
    Fields* fields = New<Fields>();
    fields->target = New<EngineGameObject>();
    EXPECT_EQ(ReadOneField(Bytes("0e 03 00 00 00 00 00 00"), fields, ClassOf<Fields>(), "target"), 8u);
    EXPECT_EQ(fields->target, nullptr);
}

TEST_F(ScriptFieldReadTest, ReferencesReadOnTheLoadingThreadFindLoadedObjects)
{
    ::Object* target = MakeGameObject();
    ASSERT_NE(target, nullptr);
    std::vector<uint8_t> data(8, 0);
    const int32_t id = target->GetInstanceID();
    memcpy(data.data(), &id, 4);
    Fields* fields = New<Fields>();
    EXPECT_EQ(ReadOneField(data, fields, ClassOf<Fields>(), "target", kTransferLoadingThread), 8u);
    EXPECT_EQ(fields->target, GetScriptingWrapper(target));
}

TEST_F(ScriptFieldReadTest, ArraysInTheResourceImageReadNoElements)
{
    Fields* fields = New<Fields>();
    fields->ints = MakeArray<int32_t>({1, 2});
    // A count and an offset instead of the elements; without a mapped image the fetch is reported.
    EXPECT_EQ(ReadOneField(Bytes("02 00 00 00 40 00 00 00"), fields, ClassOf<Fields>(), "ints", 0, true), 8u);
    ASSERT_NE(fields->ints, nullptr);
    EXPECT_EQ(fields->ints->length, 0u);
    EXPECT_NE(Console().find("Resource image for"), std::string::npos);

    Inner* kept = New<Inner>();
    fields->inners = MakeArray<Inner*>({kept});
    ArrayOf<Inner*>* inners = fields->inners;
    EXPECT_EQ(ReadOneField(Bytes("01 00 00 00 00 00 00 00"), fields, ClassOf<Fields>(), "inners", 0, true), 8u);
    EXPECT_EQ(fields->inners, inners);
}

TEST_F(ScriptFieldReadTest, AnArrayInTheResourceImageSpansItsCountOfInMemoryElements)
{
    // Two references are two 4-byte instance identifiers in memory (8 bytes in the stream each):
    // the range from offset 8 of a 16-byte image is inside it.
    uint8_t bytes[16] = {};
    ResourceImage image;
    image.data = bytes;
    image.size = sizeof(bytes);
    image.path = "test.resS";
    Fields* fields = New<Fields>();
    ClearConsole();
    EXPECT_EQ(ReadOneField(Bytes("02 00 00 00 08 00 00 00"), fields, ClassOf<Fields>(), "targets", 0, true, &image),
              8u);
    EXPECT_EQ(Console().find("corrupted"), std::string::npos) << Console();
    // One more element ends past the image.
    EXPECT_EQ(ReadOneField(Bytes("03 00 00 00 08 00 00 00"), fields, ClassOf<Fields>(), "targets", 0, true, &image),
              8u);
    EXPECT_NE(Console().find("corrupted"), std::string::npos);
}

TEST_F(ScriptFieldReadTest, CountsTheStreamCannotHoldAreRefused)
{
    struct Case
    {
        const char* field;
        const char* data;
    };
    // Counts beyond the bytes left, negative counts and counts whose byte size overflows.
    const Case cases[] = {
        {"ints", "ff ff ff 7f 01 00 00 00"},
        {"ints", "ff ff ff ff"},
        {"matrices", "00 00 00 10 00 00 00 00"},
        {"texts", "00 00 00 40"},
        {"targets", "02 00 00 00 00 00 00 00 00 00 00 00"},
        {"styles", "01 00 00 00"},
        {"curves", "01 00 00 00 ff ff ff 0f"},
        {"inners", "ff ff 00 00"},
        {"intList", "00 00 01 00"},
        {"text", "10 00 00 00 61 62"},
    };
    for (const Case& c : cases)
    {
        ClearConsole();
        Fields* fields = New<Fields>();
        ReadOneField(Bytes(c.data), fields, ClassOf<Fields>(), c.field);
        EXPECT_NE(Console().find("corrupted"), std::string::npos) << c.field << " " << c.data;
    }
    // The field keeps what it held.
    Fields* fields = New<Fields>();
    fields->ints = MakeArray<int32_t>({4});
    ArrayOf<int32_t>* ints = fields->ints;
    ReadOneField(Bytes("ff ff ff 7f"), fields, ClassOf<Fields>(), "ints");
    EXPECT_EQ(fields->ints, ints);
    EXPECT_EQ(ints->Items()[0], 4);
}

TEST_F(ScriptFieldReadTest, ShortStreamsReadAsZeros)
{
    Fields* source = New<Fields>();
    source->i32 = 5;
    std::vector<uint8_t> data = WriteFields(source, ClassOf<Fields>());
    data.resize(6);
    Fields* fields = New<Fields>();
    fields->f64 = 9.0;
    ReadFields(data, fields, ClassOf<Fields>());
    EXPECT_EQ(fields->f64, 0.0);
    ASSERT_NE(fields->ints, nullptr);
    EXPECT_EQ(fields->ints->length, 0u);
}
} // namespace ScriptFieldTests
