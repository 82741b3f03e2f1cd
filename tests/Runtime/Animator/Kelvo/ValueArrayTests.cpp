/*
 * Checks the typed storage for animator values: how type numbers turn into slots, and how values
 * are then copied, blended and layered under masks. A ValueArrayConstant gives an entry its type
 * and a slot among the values that share its storage, and arrays and masks are sized from it.
 * ValueSet owns one constant with the arrays and masks made from it, and checks on destruction
 * that the memory is given back. FillValues supplies simple numbers from which the expected
 * results can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animator/Kelvo/ValueArray.h"
#include "tests/Runtime/Animator/Kelvo/PoseTestSupport.h"

using namespace Kelvo;
using namespace KelvoPoseTests;

namespace
{
// Two values of every storable type: floats, integers, positions, rotations, scales, then
// a bool and a trigger.
const uint32_t kTwoOfEach[] = {1, 1, 3, 3, 6, 6, 7, 7, 8, 8, 4, 9};

struct ValueSet
{
    // Has to outlive the records: the destructor body hands them back to it and then asks what is
    // left.
    CountingAllocator allocator;
    ValueArrayConstant* constant = nullptr;
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;

    // count must match the length of types; 12 is that of kTwoOfEach.
    explicit ValueSet(const uint32_t* types = kTwoOfEach, uint32_t count = 12)
    {
        constant = ValueArrayConstant::CreateFromTypes(types, count, allocator);
    }
    ~ValueSet()
    {
        for (ValueArray* values : arrays)
            ValueArray::Destroy(values, allocator);
        for (ValueArrayMask* mask : masks)
            ValueArrayMask::Destroy(mask, allocator);
        ValueArrayConstant::Destroy(constant, allocator);
        EXPECT_EQ(allocator.Live(), 0u) << "every record and array is given back";
        EXPECT_EQ(allocator.UnknownFrees(), 0u);
    }
    // Makes a new array with default values per call. The vector holds pointers, so a reference
    // from an earlier call stays valid when the vector grows.
    ValueArray& Values()
    {
        arrays.push_back(ValueArray::CreateDefault(*constant, allocator));
        return *arrays.back();
    }
    ValueArrayMask& Mask(bool value)
    {
        masks.push_back(ValueArrayMask::Create(*constant, allocator));
        ValueArrayMask::Fill(*masks.back(), value);
        return *masks.back();
    }
};

// Fills every value of `values` from `base` so that arrays are told apart.
void FillValues(ValueArray& values, float base)
{
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        values.m_FloatValues.Get()[i] = base + static_cast<float>(i);
    // Ten times the base keeps integers apart from floats: base 7 gives floats 7 and 8 but
    // integers 70 and 71.
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
        values.m_IntValues.Get()[i] = static_cast<int32_t>(base * 10) + static_cast<int32_t>(i);
    // The index goes into w alone, so an operation that drops w shows up: base 9 gives {9, 10, 11,
    // 12} and {9, 10, 11, 13}.
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        values.m_PositionValues.Get()[i] = {base, base + 1, base + 2, base + 3 + static_cast<float>(i)};
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        values.m_ScaleValues.Get()[i] = {base * 2, base * 3, base * 4, 1 + static_cast<float>(i)};
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        values.m_QuaternionValues.Get()[i] = Normalize({base, 0.5f * static_cast<float>(i), 0.25f, 1.0f});
    // True, then false. Slot 0 thus differs from the default of false, which makes a copied bool
    // visible.
    for (uint32_t i = 0; i < values.m_BoolCount; ++i)
        values.m_BoolValues.Get()[i] = (i % 2) == 0;
}
} // namespace

// A slot number counts the earlier entries that use the same storage. The trigger follows the bool
// into slot 1 and the second float gets slot 1, while the single rotation has slot 0.
TEST(ValueArrays, TypesGiveSlotsStorageAndDefaults)
{
    // The trigger shares the bool slots; type 2 keeps index 0 and no storage.
    const uint32_t types[] = {4, 1, 9, 1, 7, 2};
    ValueSet set(types, 6);
    const ValueConstant* entries = set.constant->m_ValueArray.data();
    const uint32_t expected[] = {0, 0, 1, 1, 0, 0};
    ASSERT_EQ(set.constant->m_ValueArray.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(entries[i].m_Index, expected[i]) << "entry " << i;
        EXPECT_EQ(entries[i].m_Type, types[i]);
        EXPECT_EQ(entries[i].m_ID, 0u);
        EXPECT_EQ(entries[i].m_TypeID, 0u);
    }
    ValueArray& values = set.Values();
    EXPECT_EQ(values.m_BoolCount, 2u);
    EXPECT_EQ(values.m_FloatCount, 2u);
    EXPECT_EQ(values.m_QuaternionCount, 1u);
    EXPECT_TRUE(Float4Equal(values.m_QuaternionValues.Get()[0], {0, 0, 0, 1}));
    EXPECT_EQ(values.m_IntCount, 0u);
    // A type without values has a null array as well as a count of 0, so code must go by the count
    // before it touches the pointer.
    EXPECT_TRUE(values.m_IntValues.IsNull());
    EXPECT_EQ(values.m_PositionCount, 0u);
    EXPECT_TRUE(values.m_PositionValues.IsNull());
    EXPECT_EQ(values.m_ScaleCount, 0u);
    EXPECT_TRUE(values.m_ScaleValues.IsNull());
    EXPECT_FALSE(values.m_BoolValues.Get()[0] || values.m_BoolValues.Get()[1]);
    // Sixteen bytes is the size of a float4, and aligned vector loads rely on this.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.m_QuaternionValues.Get()) % 16, 0u);

    ValueArrayMask& mask = set.Mask(false);
    EXPECT_EQ(mask.m_BoolCount, 0u) << "bools and triggers are never masked";
    EXPECT_TRUE(mask.m_BoolValues.IsNull());
    EXPECT_EQ(mask.m_FloatCount, 2u);
    EXPECT_EQ(mask.m_QuaternionCount, 1u);
    EXPECT_EQ(mask.m_IntCount + mask.m_PositionCount + mask.m_ScaleCount, 0u);
    // Made directly, since set.Mask fills the flags and would hide what Create leaves in them.
    // ValueSet does not know this mask, so it is destroyed by hand.
    ValueArrayMask* fresh = ValueArrayMask::Create(*set.constant, set.allocator);
    EXPECT_FALSE(fresh->m_FloatValues.Get()[0] || fresh->m_FloatValues.Get()[1] || fresh->m_QuaternionValues.Get()[0]);
    ValueArrayMask::Destroy(fresh, set.allocator);
}

// The last four types get an entry but no storage. Their index of 0 is a filler and not a slot, so
// the type has to be looked at before the index is used.
TEST(ValueArrays, EveryTypeHasItsDefaultAndUnknownTypesNone)
{
    const uint32_t types[] = {1, 3, 4, 6, 7, 8, 9, 10, 5, 99, 0};
    ValueSet set(types, 11);
    ValueArray& values = set.Values();
    EXPECT_EQ(values.m_FloatValues.Get()[0], 0.0f);
    EXPECT_EQ(values.m_IntValues.Get()[0], 0);
    EXPECT_EQ(values.m_BoolCount, 2u);
    EXPECT_TRUE(Float4Equal(values.m_PositionValues.Get()[0], {0, 0, 0, 0}));
    EXPECT_TRUE(Float4Equal(values.m_QuaternionValues.Get()[0], {0, 0, 0, 1}));
    EXPECT_TRUE(Float4Equal(values.m_ScaleValues.Get()[0], {1, 1, 1, 1}));
    EXPECT_EQ(values.m_FloatCount + values.m_IntCount + values.m_PositionCount + values.m_QuaternionCount +
                  values.m_ScaleCount,
              5u);
    const ValueConstant* entries = set.constant->m_ValueArray.data();
    for (int i = 7; i < 11; ++i)
        EXPECT_EQ(entries[i].m_Index, 0u) << "type " << types[i] << " takes no slot";
    EXPECT_EQ(entries[6].m_Index, 1u) << "the trigger follows the bool";
}

TEST(ValueArrays, EmptyConstantsAndNullRecords)
{
    CountingAllocator allocator;
    ValueArrayConstant* empty = ValueArrayConstant::CreateFromTypes(nullptr, 0, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_ValueArray.m_Data.IsNull());
    ValueArray* values = ValueArray::CreateDefault(*empty, allocator);
    ValueArrayMask* mask = ValueArrayMask::Create(*empty, allocator);
    EXPECT_EQ(values->m_BoolCount + values->m_IntCount + values->m_FloatCount + values->m_PositionCount +
                  values->m_QuaternionCount + values->m_ScaleCount,
              0u);
    EXPECT_TRUE(values->m_BoolValues.IsNull() && values->m_IntValues.IsNull() && values->m_FloatValues.IsNull() &&
                values->m_PositionValues.IsNull() && values->m_QuaternionValues.IsNull() && values->m_ScaleValues.IsNull());
    EXPECT_EQ(mask->m_IntCount + mask->m_FloatCount + mask->m_PositionCount + mask->m_QuaternionCount + mask->m_ScaleCount,
              0u);
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(empty, 0), -1);
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(nullptr, 0), -1);

    // Lives on the stack and is filled with a count of 0, so it takes nothing from the allocator
    // and needs no Destroy.
    ValueArrayConstant filled;
    ValueArrayConstant::Fill(filled, ValueTypeFloat, 0, allocator);
    EXPECT_EQ(filled.m_ValueArray.size(), 0u);
    EXPECT_TRUE(filled.m_ValueArray.m_Data.IsNull());
    ValueArrayConstant* clone = ValueArrayConstant::Clone(*empty, 0, allocator);
    EXPECT_TRUE(clone->m_ValueArray.m_Data.IsNull());

    ValueArray::Destroy(values, allocator);
    ValueArrayMask::Destroy(mask, allocator);
    ValueArrayConstant::Destroy(empty, allocator);
    ValueArrayConstant::Destroy(clone, allocator);
    ValueArray::Destroy(nullptr, allocator);
    ValueArrayMask::Destroy(nullptr, allocator);
    ValueArrayConstant::Destroy(nullptr, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
    // The four are the records of empty, values, mask and clone.
    EXPECT_EQ(allocator.Allocations(), 4u) << "records only: empty arrays take no memory";
}

TEST(ValueArrays, FillCloneAndLookupById)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = ValueArrayConstant::Create(ValueTypeQuaternion, 3, allocator);
    ValueConstant* entries = constant->m_ValueArray.data();
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(entries[i].m_Type, 7u);
        EXPECT_EQ(entries[i].m_Index, i);
    }
    // Entries 1 and 2 share id 22 and differ in m_TypeID, which shows that the id alone decides a
    // lookup and that the first match wins.
    entries[0].m_ID = 11;
    entries[1].m_ID = 22;
    entries[2].m_ID = 22;
    entries[2].m_TypeID = 5;
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(constant, 22), 1) << "the first of duplicates";
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(constant, 11), 0);
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(constant, 33), -1);

    ValueArrayConstant* clone = ValueArrayConstant::Clone(*constant, 3, allocator);
    ASSERT_EQ(clone->m_ValueArray.size(), 3u);
    EXPECT_NE(clone->m_ValueArray.data(), entries);
    // Compares whole entries, so ids and type ids have to come along with types and slots.
    EXPECT_EQ(memcmp(clone->m_ValueArray.data(), entries, 3 * sizeof(ValueConstant)), 0);
    // A smaller count keeps the first entries, and the first one with id 22 is still among them.
    ValueArrayConstant* prefix = ValueArrayConstant::Clone(*constant, 2, allocator);
    EXPECT_EQ(prefix->m_ValueArray.size(), 2u);
    EXPECT_EQ(ValueArrayConstant::FindValueIndex(prefix, 22), 1);
    for (ValueArrayConstant* c : {constant, clone, prefix})
        ValueArrayConstant::Destroy(c, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}

// Copy goes by storage and needs no constants: for each type it takes as many values as both sides
// have. small holds one float, one position and one bool, so just these pass in either direction.
TEST(ValueArrayCopies, PlainCopyTakesTheCommonPrefix)
{
    ValueSet large;
    const uint32_t fewer[] = {1, 6, 4};
    ValueSet small(fewer, 3);
    ValueArray& source = large.Values();
    FillValues(source, 5);
    ValueArray& destination = small.Values();
    ValueArray::Copy(source, destination);
    EXPECT_EQ(destination.m_FloatValues.Get()[0], 5.0f);
    EXPECT_TRUE(Float4Equal(destination.m_PositionValues.Get()[0], source.m_PositionValues.Get()[0]));
    EXPECT_TRUE(destination.m_BoolValues.Get()[0]);

    // The other way round only the first items of the larger destination change.
    ValueArray& wide = large.Values();
    FillValues(wide, 9);
    FillValues(destination, 1);
    ValueArray::Copy(destination, wide);
    EXPECT_EQ(wide.m_FloatValues.Get()[0], 1.0f);
    // Slot 1 keeps 9 + 1 = 10, as the source has a single float.
    EXPECT_EQ(wide.m_FloatValues.Get()[1], 10.0f);
    EXPECT_EQ(wide.m_IntValues.Get()[0], 90) << "no integers in the source: none copied";
    EXPECT_TRUE(Float4Equal(wide.m_PositionValues.Get()[1], {9, 10, 11, 13}));
}

TEST(ValueArrayCopies, MappedAndGatheredCopiesHonourTypesAndGaps)
{
    // source: float, trigger, position, float; destination: trigger, float, float, quaternion.
    const uint32_t sourceTypes[] = {1, 9, 6, 1};
    const uint32_t destinationTypes[] = {9, 1, 1, 7};
    ValueSet from(sourceTypes, 4), to(destinationTypes, 4);
    ValueArray& source = from.Values();
    source.m_FloatValues.Get()[0] = 1.5f;
    source.m_FloatValues.Get()[1] = 2.5f;
    source.m_BoolValues.Get()[0] = true;
    source.m_PositionValues.Get()[0] = {1, 2, 3, 4};

    ValueArray& destination = to.Values();
    destination.m_FloatValues.Get()[0] = -1.0f;
    destination.m_FloatValues.Get()[1] = -2.0f;
    // entry 0 -> 2 (float to float), 1 -> 0 (trigger to trigger), 2 -> 3 (position onto a
    // rotation: skipped), 3 -> -1.
    const int32_t map[] = {2, 0, 3, -1};
    ValueArray::CopyMapped(*from.constant, source, *to.constant, destination, map);
    EXPECT_EQ(destination.m_FloatValues.Get()[1], 1.5f);
    EXPECT_EQ(destination.m_FloatValues.Get()[0], -1.0f);
    EXPECT_TRUE(destination.m_BoolValues.Get()[0]);
    EXPECT_TRUE(Float4Equal(destination.m_QuaternionValues.Get()[0], {0, 0, 0, 1}));

    // Gathered: one entry per destination entry naming its source.
    ValueArray& gathered = to.Values();
    // Here the index is the destination entry. Entry 1, float slot 0, takes source entry 3, which
    // is 2.5. Entry 2 has -1 and keeps its default of 0, and entry 3 would put a position onto a
    // rotation and is skipped.
    const int32_t gather[] = {1, 3, -1, 2};
    ValueArray::GatherMapped(*from.constant, source, *to.constant, gathered, gather);
    EXPECT_TRUE(gathered.m_BoolValues.Get()[0]);
    EXPECT_EQ(gathered.m_FloatValues.Get()[0], 2.5f);
    EXPECT_EQ(gathered.m_FloatValues.Get()[1], 0.0f);
    EXPECT_TRUE(Float4Equal(gathered.m_QuaternionValues.Get()[0], {0, 0, 0, 1}));
}

TEST(ValueArrayCopies, MaskedCopyTouchesOnlyFlaggedValuesAndNoBools)
{
    ValueSet set;
    ValueArray& source = set.Values();
    FillValues(source, 3);
    ValueArray& destination = set.Values();
    FillValues(destination, 7);
    const std::vector<float> floatsBefore(destination.m_FloatValues.Get(), destination.m_FloatValues.Get() + 2);
    ValueArrayMask& mask = set.Mask(false);
    mask.m_FloatValues.Get()[1] = true;
    mask.m_PositionValues.Get()[0] = true;
    mask.m_IntValues.Get()[0] = true;
    // The source's second bool is false, so a copy of bools would turn this one off.
    destination.m_BoolValues.Get()[1] = true;
    ValueArray::CopyMasked(source, destination, mask);
    EXPECT_EQ(destination.m_FloatValues.Get()[0], floatsBefore[0]);
    EXPECT_EQ(destination.m_FloatValues.Get()[1], 4.0f);
    EXPECT_TRUE(Float4Equal(destination.m_PositionValues.Get()[0], source.m_PositionValues.Get()[0]));
    EXPECT_TRUE(Float4Equal(destination.m_PositionValues.Get()[1], {7, 8, 9, 11}));
    EXPECT_EQ(destination.m_IntValues.Get()[0], 30);
    EXPECT_EQ(destination.m_IntValues.Get()[1], 71);
    EXPECT_TRUE(destination.m_BoolValues.Get()[1]) << "a mask without bool flags copies no bools";

    // A mask that does carry bool flags copies bools below its own bool count.
    bool boolFlags[1] = {true};
    // A view on the stack that shares the flag arrays of mask, owns nothing and is not destroyed.
    // The pointers are set one by one so that they lead to those arrays whatever the plain struct
    // copy made of them.
    ValueArrayMask withBools = mask;
    withBools.m_BoolCount = 1;
    withBools.m_BoolValues.Set(boolFlags);
    withBools.m_FloatValues.Set(mask.m_FloatValues.Get());
    withBools.m_IntValues.Set(mask.m_IntValues.Get());
    withBools.m_PositionValues.Set(mask.m_PositionValues.Get());
    withBools.m_QuaternionValues.Set(mask.m_QuaternionValues.Get());
    withBools.m_ScaleValues.Set(mask.m_ScaleValues.Get());
    // The source bools are true and false. With a count of 1, slot 0 is copied and becomes true,
    // while slot 1 lies past the count and keeps its own true.
    destination.m_BoolValues.Get()[0] = false;
    ValueArray::CopyMasked(source, destination, withBools);
    EXPECT_TRUE(destination.m_BoolValues.Get()[0]);
    EXPECT_TRUE(destination.m_BoolValues.Get()[1]) << "beyond the mask's bool count";
}

TEST(ValueArrayMasks, LogicOverEveryFlagArrayButBools)
{
    ValueSet set;
    ValueArrayMask& a = set.Mask(false);
    ValueArrayMask& b = set.Mask(false);
    bool* arraysA[] = {a.m_IntValues.Get(), a.m_FloatValues.Get(), a.m_PositionValues.Get(),
                       a.m_QuaternionValues.Get(), a.m_ScaleValues.Get()};
    bool* arraysB[] = {b.m_IntValues.Get(), b.m_FloatValues.Get(), b.m_PositionValues.Get(),
                       b.m_QuaternionValues.Get(), b.m_ScaleValues.Get()};
    for (int k = 0; k < 5; ++k)
    {
        arraysA[k][0] = true;  // a = (1, 0)
        arraysB[k][1] = true;  // b = (0, 1)
    }
    struct Step
    {
        const char* name;
        // Lambdas give the operations one signature; Invert and Fill ignore the second mask.
        void (*apply)(ValueArrayMask&, const ValueArrayMask&);
        bool first, second;
    };
    // The steps build on one another, so their order matters. With b staying (0, 1), a goes from
    // (1, 0) to (1, 1), (0, 1), (1, 0), (0, 1), (1, 1) and at last (1, 0), the inverse of b.
    const Step steps[] = {
        {"Or", [](ValueArrayMask& d, const ValueArrayMask& s) { ValueArrayMask::Or(d, s); }, true, true},
        {"And", [](ValueArrayMask& d, const ValueArrayMask& s) { ValueArrayMask::And(d, s); }, false, true},
        {"Invert", [](ValueArrayMask& d, const ValueArrayMask&) { ValueArrayMask::Invert(d); }, true, false},
        {"Copy", [](ValueArrayMask& d, const ValueArrayMask& s) { ValueArrayMask::Copy(d, s); }, false, true},
        {"Fill", [](ValueArrayMask& d, const ValueArrayMask&) { ValueArrayMask::Fill(d, true); }, true, true},
        {"CopyInverted", [](ValueArrayMask& d, const ValueArrayMask& s) { ValueArrayMask::CopyInverted(d, s); }, true,
         false},
    };
    // CopyInverted tells whether any flag of the result is set.
    ValueArrayMask& some = set.Mask(false);
    ValueArrayMask& every = set.Mask(true);
    // The inverse of a full mask has no flag set, hence false. Clearing one scale flag in the
    // source then makes one flag of the result true.
    EXPECT_FALSE(ValueArrayMask::CopyInverted(some, every));
    every.m_ScaleValues.Get()[1] = false;
    EXPECT_TRUE(ValueArrayMask::CopyInverted(some, every));
    EXPECT_TRUE(some.m_ScaleValues.Get()[1]);
    for (const Step& step : steps)
    {
        step.apply(a, b);
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ(arraysA[k][0], step.first) << step.name << " array " << k;
            EXPECT_EQ(arraysA[k][1], step.second) << step.name << " array " << k;
        }
    }
    EXPECT_EQ(a.m_BoolCount, 0u);

    // AllSet looks at every flag array: one clear flag in any of them answers false.
    ValueArrayMask::Fill(a, true);
    EXPECT_TRUE(ValueArrayMask::AllSet(a));
    for (int k = 0; k < 5; ++k)
    {
        arraysA[k][1] = false;
        EXPECT_FALSE(ValueArrayMask::AllSet(a)) << "array " << k;
        // Set again, so that the next pass has a single clear flag, in a different array.
        arraysA[k][1] = true;
    }
    ValueSet empty(nullptr, 0);
    EXPECT_TRUE(ValueArrayMask::AllSet(empty.Mask(false))) << "a mask without flags lets everything through";
}

// The weights add up to 0.5. With defaults the other half comes from them; without them the sum is
// not scaled up. Float 0 is 0.25 * 1 + 0.25 * 3 = 1, and with defaults 1 + 0.5 * 10 = 6.
TEST(ValueArrayBlends, WeightsTopUpFromDefaultsOnlyWhenGiven)
{
    ValueSet set;
    ValueArray& a = set.Values();
    ValueArray& b = set.Values();
    ValueArray& defaults = set.Values();
    FillValues(a, 1);
    FillValues(b, 3);
    FillValues(defaults, 10);
    const ValueArrayMask& all = set.Mask(true);
    const ValueArray* inputs[] = {&a, &b};
    const float weights[] = {0.25f, 0.25f};
    struct Case
    {
        const ValueArray* defaults;
        float share;
    };
    for (const Case& c : {Case{&defaults, 0.5f}, Case{nullptr, 0.0f}})
    {
        ValueArray& out = set.Values();
        ValueArray::Blend(c.defaults, out, inputs, weights, 2, all);
        for (uint32_t i = 0; i < 2; ++i)
        {
            const float4 pa = a.m_PositionValues.Get()[i], pb = b.m_PositionValues.Get()[i],
                         pd = defaults.m_PositionValues.Get()[i];
            ExpectFloat4Near(out.m_PositionValues.Get()[i],
                             {0.25f * pa.x + 0.25f * pb.x + c.share * pd.x, 0.25f * pa.y + 0.25f * pb.y + c.share * pd.y,
                              0.25f * pa.z + 0.25f * pb.z + c.share * pd.z, 0.25f * pa.w + 0.25f * pb.w + c.share * pd.w},
                             1e-6f, "position");
            const float4 sa = a.m_ScaleValues.Get()[i], sb = b.m_ScaleValues.Get()[i], sd = defaults.m_ScaleValues.Get()[i];
            EXPECT_NEAR(out.m_ScaleValues.Get()[i].y, 0.25f * sa.y + 0.25f * sb.y + c.share * sd.y, 1e-6f);
            EXPECT_NEAR(out.m_FloatValues.Get()[i],
                        0.25f * a.m_FloatValues.Get()[i] + 0.25f * b.m_FloatValues.Get()[i] +
                            c.share * defaults.m_FloatValues.Get()[i],
                        1e-6f);
        }
        // Both inputs hold true here, so false is the default left in place.
        EXPECT_EQ(out.m_BoolValues.Get()[0], false) << "bools are not blended";
    }
}

TEST(ValueArrayBlends, RotationsAlignHemispheresAndIntegersFollowTheHeaviest)
{
    ValueSet set;
    ValueArray& a = set.Values();
    ValueArray& b = set.Values();
    ValueArray& c = set.Values();
    FillValues(a, 1);
    FillValues(b, 2);
    FillValues(c, 3);
    const float4 q = {0, 0.6f, 0, 0.8f};
    a.m_QuaternionValues.Get()[0] = q;
    // q and -q are the same rotation, but 0.5 q - 0.5 q is zero and has no direction to normalise.
    // The blend has to flip the sign of one input before it adds.
    b.m_QuaternionValues.Get()[0] = {-q.x, -q.y, -q.z, -q.w};
    const ValueArrayMask& all = set.Mask(true);
    ValueArray& out = set.Values();
    const ValueArray* pair[] = {&a, &b};
    const float halves[] = {0.5f, 0.5f};
    ValueArray::Blend(nullptr, out, pair, halves, 2, all);
    ExpectFloat4Near(out.m_QuaternionValues.Get()[0], q, 1e-6f, "q and -q blend to q");

    struct Case
    {
        std::vector<float> weights;
        int chosen;
    };
    const ValueArray* three[] = {&a, &b, &c};
    // One input gives the integer whole instead of a mix. On a tie the earlier input wins: 0.2,
    // 0.7, 0.7 picks index 1, whose value is 21. The weights need not add up to 1 for this.
    for (const Case& k : {Case{{0.2f, 0.7f, 0.7f}, 1}, Case{{0.9f, 0.1f, 0.0f}, 0}, Case{{0.1f, 0.2f, 0.3f}, 2}})
    {
        ValueArray::Blend(nullptr, out, three, k.weights.data(), 3, all);
        EXPECT_EQ(out.m_IntValues.Get()[1], three[k.chosen]->m_IntValues.Get()[1]) << "input " << k.chosen;
    }
    const ValueArray* one[] = {&c};
    // A weight of 0 must still leave a valid choice, so the search for the heaviest input cannot
    // depend on finding a weight above 0.
    const float tiny[] = {0.0f};
    ValueArray::Blend(nullptr, out, one, tiny, 1, all);
    EXPECT_EQ(out.m_IntValues.Get()[0], 30) << "one input: input 0";
}

TEST(ValueArrayBlends, ClearFlagsLeaveValuesExactlyInEveryOperation)
{
    ValueSet set;
    ValueArray& a = set.Values();
    ValueArray& b = set.Values();
    FillValues(a, 1);
    FillValues(b, 2);
    ValueArrayMask& none = set.Mask(false);
    // Starts set, so a BlendLayer that marked values as written despite their clear flags would
    // show.
    ValueArrayMask& untouched = set.Mask(true);
    ValueArray& out = set.Values();
    FillValues(out, 5);
    // Two positions of 16 bytes each. Bytes are compared because a value that was recomputed
    // instead of skipped could differ in its last bits, which a tolerance would hide.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(out.m_PositionValues.Get()),
                                reinterpret_cast<uint8_t*>(out.m_PositionValues.Get()) + 32);
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(memcmp(before.data(), out.m_PositionValues.Get(), 32), 0) << what;
        EXPECT_EQ(out.m_FloatValues.Get()[0], 5.0f) << what;
        EXPECT_EQ(out.m_IntValues.Get()[1], 51) << what;
        EXPECT_TRUE(Float4Equal(out.m_QuaternionValues.Get()[1], Normalize({5, 0.5f, 0.25f, 1}))) << what;
    };
    const ValueArray* inputs[] = {&a, &b};
    const float weights[] = {0.5f, 0.5f};
    // The same output goes through the four operations, so the first message that fails names the
    // one that wrote to it.
    ValueArray::Blend(&a, out, inputs, weights, 2, none);
    unchanged("Blend");
    ValueArray::BlendLayer(a, b, none, false, out, untouched, 0.5f);
    unchanged("BlendLayer");
    EXPECT_TRUE(untouched.m_FloatValues.Get()[0]) << "an unflagged value stays untouched";
    ValueArray::SubtractReference(a, out, none);
    unchanged("SubtractReference");
    ValueArray::AddDelta(a, b, out, none, 1.0f);
    unchanged("AddDelta");
}

// BlendLayer takes the base of a value from the defaults while its untouched flag is set, and from
// the output once a layer has written there. Writing clears the flag, which is how stacked layers
// build on one another.
TEST(ValueArrayLayers, OverrideAndAdditiveWithTheUntouchedFlags)
{
    ValueSet set;
    ValueArray& defaults = set.Values();
    ValueArray& layer = set.Values();
    ValueArray& output = set.Values();
    FillValues(defaults, 10);
    FillValues(layer, 1);
    FillValues(output, 4);
    const float4 raw = {0, 0, 0.6f, 0.9f};  // not of unit length
    layer.m_QuaternionValues.Get()[0] = raw;
    ValueArrayMask& all = set.Mask(true);
    ValueArrayMask& untouched = set.Mask(true);
    untouched.m_IntValues.Get()[0] = false;  // integer 0 reads the output, the rest the defaults

    ValueArray::BlendLayer(defaults, layer, all, false, output, untouched, 1.0f);
    // The length of raw is about 1.08, so a blend that normalised at full weight would alter it.
    EXPECT_TRUE(Float4Equal(output.m_QuaternionValues.Get()[0], raw)) << "weight 1 writes the layer's rotation as it is";
    EXPECT_EQ(output.m_FloatValues.Get()[1], 2.0f);
    for (bool* flags : {untouched.m_IntValues.Get(), untouched.m_FloatValues.Get(), untouched.m_PositionValues.Get(),
                        untouched.m_QuaternionValues.Get(), untouched.m_ScaleValues.Get()})
        EXPECT_FALSE(flags[0] || flags[1]) << "written values are no longer untouched";

    // Integers: above one half the layer's, else the base.
    struct IntCase
    {
        float weight;
        int32_t expected;
    };
    // An integer is replaced whole above 0.5 and kept at exactly 0.5. The call above has cleared
    // the flags, so the base is the output's 40. Additive mode does not add either: at 0.5000001
    // the result is the layer's 10 and not 20.
    for (const IntCase& k : {IntCase{0.5f, 40}, IntCase{0.5000001f, 10}, IntCase{0.25f, 40}})
    {
        output.m_IntValues.Get()[0] = 40;
        ValueArray::BlendLayer(defaults, layer, all, false, output, untouched, k.weight);
        EXPECT_EQ(output.m_IntValues.Get()[0], k.expected) << "weight " << k.weight;
        ValueArray::BlendLayer(defaults, layer, all, true, output, untouched, k.weight);
        EXPECT_EQ(output.m_IntValues.Get()[0], k.expected) << "additive, weight " << k.weight;
    }

    // Override at 0.5 from untouched values starts at the defaults.
    ValueArrayMask::Fill(untouched, true);
    // The output's 4 must not matter while the flags are set: float 0 becomes 0.5 * 1 + 0.5 * 10 =
    // 5.5, where a start at the output would give 2.5.
    FillValues(output, 4);
    ValueArray::BlendLayer(defaults, layer, all, false, output, untouched, 0.5f);
    EXPECT_NEAR(output.m_FloatValues.Get()[0], 0.5f * 1 + 0.5f * 10, 1e-6f);
    ExpectFloat4Near(output.m_PositionValues.Get()[0], {5.5f, 6.5f, 7.5f, 8.5f}, 1e-6f, "override 0.5");
    ExpectSameRotation(output.m_QuaternionValues.Get()[1],
                       QuatLerpShortest(defaults.m_QuaternionValues.Get()[1], layer.m_QuaternionValues.Get()[1],
                                        {0.5f, 0.5f, 0.5f, 0.5f}),
                       1e-6f, "rotation override 0.5");

    // Additive at 1 onto an untouched float adds the layer to the default.
    ValueArrayMask::Fill(untouched, true);
    // Scales add here and do not multiply, w included: {20, 30, 40, 1} plus {2, 3, 4, 1} is {22,
    // 33, 44, 2}. Rotations multiply with the layer on the right, and raw is normalised first,
    // unlike in the override at weight 1.
    ValueArray::BlendLayer(defaults, layer, all, true, output, untouched, 1.0f);
    EXPECT_NEAR(output.m_FloatValues.Get()[1], 2.0f + 11.0f, 1e-6f);
    ExpectFloat4Near(output.m_ScaleValues.Get()[0], {22, 33, 44, 2}, 1e-6f, "additive scale");
    ExpectFloat4Near(output.m_QuaternionValues.Get()[0], QuatMul(defaults.m_QuaternionValues.Get()[0], Normalize(raw)),
                     1e-6f, "additive rotation: the default turned by the normalised layer");
}

TEST(ValueArrayLayers, SubtractedDeltasAddBackOntoTheReference)
{
    ValueSet set;
    ValueArray& reference = set.Values();
    ValueArray& values = set.Values();
    FillValues(reference, 2);
    FillValues(values, 5);
    // SubtractReference works in place, so the values are copied before it turns them into deltas.
    ValueArray& keep = set.Values();
    ValueArray::Copy(values, keep);
    ValueArrayMask& all = set.Mask(true);
    ValueArray::SubtractReference(reference, values, all);
    EXPECT_EQ(values.m_IntValues.Get()[0], 50) << "integers are not subtracted";
    EXPECT_NEAR(values.m_FloatValues.Get()[0], 3.0f, 1e-6f);

    // The delta laid additively over the reference gives the values back.
    ValueArray& output = set.Values();
    ValueArray::Copy(reference, output);
    // Clear flags make the output the base, and the output holds the reference. Float 0 thus comes
    // back as 2 + 3 = 5.
    ValueArrayMask& untouched = set.Mask(false);
    ValueArray::BlendLayer(reference, values, all, true, output, untouched, 1.0f);
    for (uint32_t i = 0; i < 2; ++i)
    {
        ExpectFloat4Near(output.m_PositionValues.Get()[i], keep.m_PositionValues.Get()[i], 1e-5f, "position restored");
        // The additive layer multiplies on the right, so the delta has to be the inverse of the
        // reference times the value. In the other order the product would in general not give the
        // value back.
        ExpectSameRotation(output.m_QuaternionValues.Get()[i], keep.m_QuaternionValues.Get()[i], 1e-5f,
                           "rotation restored");
        EXPECT_NEAR(output.m_FloatValues.Get()[i], keep.m_FloatValues.Get()[i], 1e-5f);
    }
}

TEST(ValueArrayLayers, AddDeltaMovesByTheWeightedDifference)
{
    ValueSet set;
    ValueArray& start = set.Values();
    ValueArray& end = set.Values();
    ValueArray& target = set.Values();
    FillValues(start, 1);
    FillValues(end, 3);
    FillValues(target, 0);
    const float h = std::sqrt(0.5f);
    // Half of a quarter turn is 45 degrees, whose sine and cosine are both h.
    start.m_QuaternionValues.Get()[0] = {0, 0, h, h};  // a quarter turn about z
    end.m_QuaternionValues.Get()[0] = {0, 0, 0, 1};
    target.m_QuaternionValues.Get()[0] = {0, 0, 0, 1};
    ValueArrayMask& all = set.Mask(true);
    // The order of the arguments sets the sign: position x moves by (1 - 3) * 0.5 = -1. Integer 0
    // stays at 0 although start and end hold 10 and 30.
    ValueArray::AddDelta(start, end, target, all, 0.5f);
    ExpectFloat4Near(target.m_PositionValues.Get()[0], {-1, 0, 1, 2}, 1e-6f, "start - end times 0.5");
    EXPECT_NEAR(target.m_FloatValues.Get()[1], 1.0f + (2.0f - 4.0f) * 0.5f, 1e-6f);
    EXPECT_EQ(target.m_IntValues.Get()[0], 0);
    // Half of (0, 0, h, h) scaled towards the identity: (0, 0, h/2, h) normalised.
    ExpectSameRotation(target.m_QuaternionValues.Get()[0], Normalize({0, 0, h * 0.5f, h}), 1e-6f, "rotation delta");
}
