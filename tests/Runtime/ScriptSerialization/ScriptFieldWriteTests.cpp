// The bytes each kind of script field is written as.
#include <cstring>
#include <functional>

#include "Runtime/Scripting/ScriptingWrapper.h"
#include "tests/Runtime/ScriptSerialization/ScriptFieldTestSupport.h"

namespace ScriptFieldTests
{
using namespace tressel;

namespace
{
std::string FloatsHex(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float value : values)
    {
        uint8_t raw[4];
        memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
    return Hex(bytes);
}

template <class T>
List<T>* MakeList(std::initializer_list<T> values, int32_t capacity)
{
    List<T>* list = static_cast<List<T>*>(NewObject(ClassOf<List<T>>()));
    list->items = NewArrayOf<T>(ClassOf<T>(), capacity);
    list->size = static_cast<int32_t>(values.size());
    int32_t i = 0;
    for (const T& value : values)
        list->items->Items()[i++] = value;
    return list;
}

struct WriteCase
{
    const char* field;
    std::function<void(Fields*)> setup;
    std::string expected;
};
} // namespace

class ScriptFieldWriteTest : public ScriptFieldTest
{
};

TEST_F(ScriptFieldWriteTest, EachFieldKindIsWrittenAsItsStoredBytes)
{
    const std::vector<WriteCase> cases = {
        {"flag", [](Fields* f) { f->flag = true; }, "01 00 00 00"},
        {"s8", [](Fields* f) { f->s8 = -2; }, "fe 00 00 00"},
        {"u8", [](Fields* f) { f->u8 = 0xab; }, "ab 00 00 00"},
        {"i32", [](Fields* f) { f->i32 = 0x01020304; }, "04 03 02 01"},
        {"f32", [](Fields* f) { f->f32 = 1.0f; }, "00 00 80 3f"},
        {"f64", [](Fields* f) { f->f64 = 1.0; }, "00 00 00 00 00 00 f0 3f"},
        {"text", [](Fields*) {}, "00 00 00 00"},
        {"text", [](Fields* f) { f->text = NewString("abc"); }, "03 00 00 00 61 62 63 00"},
        {"text", [](Fields* f) { f->text = NewString("abcd"); }, "04 00 00 00 61 62 63 64"},
        {"v2", [](Fields* f) { f->v2 = {1, 2}; }, FloatsHex({1, 2})},
        {"v3", [](Fields* f) { f->v3 = {1, 2, 3}; }, FloatsHex({1, 2, 3})},
        {"v4", [](Fields* f) { f->v4 = {1, 2, 3, 4}; }, FloatsHex({1, 2, 3, 4})},
        {"rect", [](Fields* f) { f->rect = {1, 2, 3, 4}; }, FloatsHex({1, 2, 3, 4})},
        {"quat", [](Fields* f) { f->quat = {1, 2, 3, 4}; }, FloatsHex({1, 2, 3, 4})},
        {"bounds", [](Fields* f) { f->bounds = {{1, 2, 3}, {4, 5, 6}}; }, FloatsHex({1, 2, 3, 4, 5, 6})},
        {"color", [](Fields* f) { f->color = {0.5f, 1, 2, 3}; }, FloatsHex({0.5f, 1, 2, 3})},
        {"color32", [](Fields* f) { f->color32 = {1, 2, 3, 4}; }, "01 02 03 04"},
        {"mask", [](Fields* f) { f->mask = {0x10}; }, "10 00 00 00"},
        {"byteEnum", [](Fields* f) { f->byteEnum = ByteEnum::B; }, "c8 00 00 00"},
        {"intEnum", [](Fields* f) { f->intEnum = IntEnum::B; }, "fb ff ff ff"},
        // Memory is column by column; the stream is row by row.
        {"matrix",
         [](Fields* f)
         {
             for (int row = 0; row < 4; ++row)
                 for (int column = 0; column < 4; ++column)
                     f->matrix.m[column * 4 + row] = static_cast<float>(row * 4 + column);
         },
         FloatsHex({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
        {"innerStruct", [](Fields* f) { f->innerStruct = {5, 1.0f}; }, "05 00 00 00 00 00 80 3f"},
        {"offset", [](Fields*) {}, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"curve", [](Fields*) {}, "00 00 00 00 02 00 00 00 02 00 00 00"},
        {"target", [](Fields*) {}, "00 00 00 00 00 00 00 00"},
        {"flags", [](Fields* f) { f->flags = MakeArray<bool>({true, false, true}); }, "03 00 00 00 01 00 01 00"},
        {"bytes", [](Fields* f) { f->bytes = MakeArray<int8_t>({1, 2, 3, 4, 5}); },
         "05 00 00 00 01 02 03 04 05 00 00 00"},
        {"ints", [](Fields*) {}, "00 00 00 00"},
        {"ints", [](Fields* f) { f->ints = MakeArray<int32_t>({1, -1}); }, "02 00 00 00 01 00 00 00 ff ff ff ff"},
        {"texts", [](Fields* f) { f->texts = MakeArray<String*>({NewString("a"), NewString("bc")}); },
         "02 00 00 00 01 00 00 00 61 00 00 00 02 00 00 00 62 63 00 00"},
        {"texts", [](Fields* f) { f->texts = MakeArray<String*>({nullptr}); }, "01 00 00 00 00 00 00 00"},
        {"points", [](Fields* f) { f->points = MakeArray<MVector3>({{1, 2, 3}, {4, 5, 6}}); },
         "02 00 00 00 " + FloatsHex({1, 2, 3, 4, 5, 6})},
        {"colors32", [](Fields* f) { f->colors32 = MakeArray<MColor32>({{1, 2, 3, 4}}); }, "01 00 00 00 01 02 03 04"},
        {"targets", [](Fields* f) { f->targets = MakeArray<EngineGameObject*>({nullptr}); },
         "01 00 00 00 00 00 00 00 00 00 00 00"},
        {"intList", [](Fields*) {}, "00 00 00 00"},
        {"intList", [](Fields* f) { f->intList = MakeList<int32_t>({7, 8}, 4); }, "02 00 00 00 07 00 00 00 08 00 00 00"},
        {"longList", [](Fields* f) { f->longList = MakeList<int64_t>({-1}, 1); },
         "01 00 00 00 ff ff ff ff ff ff ff ff"},
        {"innerStructs", [](Fields* f) { f->innerStructs = MakeArray<InnerStruct>({{1, 0}, {2, 0}}); },
         "02 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00"},
    };
    for (const WriteCase& c : cases)
    {
        Fields* fields = New<Fields>();
        c.setup(fields);
        EXPECT_EQ(Hex(WriteOneField(fields, ClassOf<Fields>(), c.field)), c.expected) << c.field;
    }
}

TEST_F(ScriptFieldWriteTest, NullArraysAndListsAreWrittenEmptyAndStayNull)
{
    Fields* fields = New<Fields>();
    EXPECT_EQ(Hex(WriteOneField(fields, ClassOf<Fields>(), "texts")), "00 00 00 00");
    EXPECT_EQ(Hex(WriteOneField(fields, ClassOf<Fields>(), "intList")), "00 00 00 00");
    EXPECT_EQ(fields->texts, nullptr);
    EXPECT_EQ(fields->intList, nullptr);
}

TEST_F(ScriptFieldWriteTest, ReferenceIsWrittenAsInstanceIdentifierAndZero)
{
    ::Object* target = MakeGameObject();
    ASSERT_NE(target, nullptr);
    Fields* fields = New<Fields>();
    fields->target = static_cast<EngineGameObject*>(GetScriptingWrapper(target));
    ASSERT_NE(fields->target, nullptr);
    const int32_t id = target->GetInstanceID();
    std::vector<uint8_t> expected(8, 0);
    memcpy(expected.data(), &id, 4);
    EXPECT_EQ(WriteOneField(fields, ClassOf<Fields>(), "target"), expected);
}

TEST_F(ScriptFieldWriteTest, NullValueObjectsAreCreatedForSingleFieldsButNotForArrayElements)
{
    Fields* fields = New<Fields>();
    std::vector<uint8_t> style = WriteOneField(fields, ClassOf<Fields>(), "style");
    ASSERT_NE(fields->style, nullptr);
    ASSERT_NE(fields->style->ptr, nullptr);
    ASSERT_EQ(style.size(), 312u);
    // Empty name, then the first state: no background, text colour (0, 0, 0, 1).
    EXPECT_EQ(Hex(std::vector<uint8_t>(style.begin(), style.begin() + 28)),
              "00 00 00 00 00 00 00 00 00 00 00 00 " + FloatsHex({0, 0, 0, 1}));

    fields->styles = MakeArray<MGUIStyle*>({nullptr});
    std::vector<uint8_t> styles = WriteOneField(fields, ClassOf<Fields>(), "styles");
    EXPECT_EQ(styles.size(), 4u + 312u);
    EXPECT_EQ(std::vector<uint8_t>(styles.begin() + 4, styles.end()), style);
    EXPECT_EQ(fields->styles->Items()[0], nullptr);

    fields->offsets = MakeArray<MRectOffset*>({nullptr});
    EXPECT_EQ(WriteOneField(fields, ClassOf<Fields>(), "offsets").size(), 4u + 16u);
    EXPECT_EQ(fields->offsets->Items()[0], nullptr);
}

TEST_F(ScriptFieldWriteTest, NestedClassesAddOnlyTheirFieldsAndNullInstancesAreCreated)
{
    Fields* fields = New<Fields>();
    Inner::s_Constructed = 0;
    // 77 from the constructor, then the null text.
    EXPECT_EQ(Hex(WriteOneField(fields, ClassOf<Fields>(), "inner")), "4d 00 00 00 00 00 00 00");
    ASSERT_NE(fields->inner, nullptr);
    EXPECT_EQ(Inner::s_Constructed, 1);

    fields->inners = MakeArray<Inner*>({nullptr, nullptr});
    fields->inner->number = 1;
    EXPECT_EQ(Hex(WriteOneField(fields, ClassOf<Fields>(), "inners")),
              "02 00 00 00 4d 00 00 00 00 00 00 00 4d 00 00 00 00 00 00 00");
    EXPECT_NE(fields->inners->Items()[0], nullptr);
    EXPECT_NE(fields->inners->Items()[1], nullptr);
    EXPECT_EQ(Inner::s_Constructed, 3);
}

TEST_F(ScriptFieldWriteTest, AnimationCurveKeysAndWrapModesAreWritten)
{
    Fields* fields = NewConstructed<Fields>();
    fields->curve = NewConstructed<MAnimationCurve>();
    fields->curve->ptr->AddKey(Keyframe(0.0f, 1.0f));
    fields->curve->ptr->AddKey(Keyframe(1.0f, 2.0f));
    fields->curve->ptr->SetPreInfinity(kCurveWrapModeRepeat);
    fields->curve->ptr->SetPostInfinity(kCurveWrapModePingPong);
    const std::vector<uint8_t> bytes = WriteOneField(fields, ClassOf<Fields>(), "curve");
    ASSERT_EQ(bytes.size(), 4u + 32u + 8u);
    EXPECT_EQ(Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)), "02 00 00 00");
    EXPECT_EQ(Hex(std::vector<uint8_t>(bytes.end() - 8, bytes.end())), "01 00 00 00 00 00 00 00");
}

TEST_F(ScriptFieldWriteTest, WholeInstanceIsTheFieldsInOrderWithNoGaps)
{
    BaseScript* base = New<DerivedScript>();
    base->baseValue = 1;
    static_cast<DerivedScript*>(base)->derivedValue = 2;
    EXPECT_EQ(Hex(WriteFields(base, ClassOf<DerivedScript>())), "01 00 00 00 02 00 00 00");
}
} // namespace ScriptFieldTests
