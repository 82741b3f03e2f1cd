/*
 * Checks the built-in table of value names, whose ids are CRC-32 hashes of the names, in three
 * ways: against Python's zlib, against a few pinned indices and numbers, and for a single shared
 * table when several threads ask for it first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animator/Kelvo/ValueNames.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"

using namespace Kelvo;
using namespace KelvoTests;

TEST(KelvoValueNames, IdsAreZlibCrc32OfTheWholeNames)
{
    // Python with zlib is a requirement, so its absence fails the test instead of skipping it.
    ASSERT_TRUE(PythonHas("zlib"));
    const ValueNameEntry* table = KelvoValueNameTable();
    std::vector<std::string> names;
    for (int i = 0; i < kBuiltinValueCount; ++i)
        names.push_back(table[i].name);
    const PythonResult result = RunPython("import sys, zlib\nfor a in sys.argv[1:]: print(zlib.crc32(a.encode()))", names);
    const std::vector<std::string> lines = Lines(result.output);
    // The script prints one number a line, so equal counts keep the indexing below in range.
    ASSERT_EQ(lines.size(), names.size()) << result.output;
    for (int i = 0; i < kBuiltinValueCount; ++i)
        EXPECT_EQ(std::to_string(table[i].id), lines[static_cast<size_t>(i)]) << names[static_cast<size_t>(i)];
}

TEST(KelvoValueNames, FixedIndicesAndTheirIds)
{
    const ValueNameEntry* table = KelvoValueNameTable();
    const struct
    {
        int index;
        const char* name;
        uint32_t crc; // zlib.crc32 of the name
    } cases[] = {
        {0, "T", 0xBE047A60u},
        {43, "GravityWeight", 2105523844u},
        {67, "LeftFoot.WeightT", 0u},
        {102, "DynamicCurve", 0u},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(table[c.index].name, c.name);
        EXPECT_EQ(KelvoGetBuiltinValueID(c.index), AnimationAttributeHash(c.name, strlen(c.name))) << c.name;
        // Zero marks a row without a pinned number; such a row is compared with
        // AnimationAttributeHash alone.
        if (c.crc)
        {
            EXPECT_EQ(KelvoGetBuiltinValueID(c.index), c.crc) << c.name;
        }
    }
    // A dotted name hashes as one text, not as the path of two names.
    EXPECT_NE(KelvoGetBuiltinValueID(67), AnimationAttributeHash("LeftFoot/WeightT"));
    EXPECT_EQ(KelvoGetBuiltinValueID(kBuiltinGravityWeight), AnimationAttributeHash(std::string("GravityWeight")));
}

TEST(KelvoValueNames, ConcurrentFirstCallsShareOneTable)
{
    std::vector<const ValueNameEntry*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // The vector has its full size beforehand and each thread writes its own element, so no lock
    // is needed; the results are read after the joins.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = KelvoValueNameTable(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const ValueNameEntry* table : seen)
        EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(seen[0][kBuiltinGravityWeight].id, KelvoGetBuiltinValueID(kBuiltinGravityWeight));
}
