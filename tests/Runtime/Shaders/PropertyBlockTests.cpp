/*
 * Checks the property block, a list of entries whose offsets point into one array of floats, and
 * the gamma and linear conversions applied to colours on their way in and out. The conversions are
 * compared with values from a Python script that the test writes to the temporary directory and
 * runs. The fixture makes the active colour space linear and collects error messages, so that a
 * refused write can be counted. In the block, Add calls append an entry without looking for an old
 * one, while Set calls replace an entry of the same shape, refuse one of another shape, or append
 * if there is none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Shaders/MaterialColor.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "base/Logging.h"

namespace
{
// A function-local static is constructed on first use, so the hook can append to it whenever it is
// called. The list is shared by the process and cleared in SetUp.
std::vector<std::string>& BlockErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

void CollectBlockErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
{
    // Only messages with the error bit are kept, so warnings or plain logs do not upset the
    // counts.
    if (mode & kLogModeError)
        BlockErrors().push_back(message);
}

// Supplies the colour space through the reference and returns true to say that it did.
bool LinearSettings(int& colorSpace)
{
    colorSpace = kLinearColorSpace;
    return true;
}
bool WithSRGB() { return true; }

const char kShapeError[] = "The material property is different from already stored property.";

// Runs with the active colour space linear (or gamma) and the block's errors collected.
class PropertyBlockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BlockErrors().clear();
        SetLogPreprocessHook(CollectBlockErrors);
        SetActiveColorSpaceQueries(LinearSettings, WithSRGB);
    }
    void TearDown() override
    {
        // Both the hook and the queries are process-wide, and null takes them out again, so later
        // tests see neither this error list nor the linear setting.
        SetLogPreprocessHook(nullptr);
        SetActiveColorSpaceQueries(nullptr, nullptr);
    }
};

// The conversions of numpy in float32 with the same constants, for the inputs given.
std::vector<float> NumpyConversion(const char* direction, const std::vector<float>& inputs)
{
    // The stream prints six significant digits by default, which is enough to pass inputs such as
    // 0.0031308 on unchanged.
    std::ostringstream values;
    for (float v : inputs)
        values << v << ",";
    // The script works in float32 throughout, so its rounding is comparable to the code under
    // test. np.where evaluates both of its branches, so -0.5 produces an invalid power that is
    // then not selected, and seterr keeps that quiet. Nine digits of output are enough to restore
    // a float32 exactly.
    const std::string program =
        std::string("import numpy as np\n"
                    "np.seterr(all='ignore')\n"
                    "c = np.array([") +
        values.str() +
        "], dtype=np.float32)\n"
        "f = np.float32\n"
        "if '" + direction + "' == 'linear':\n"
        "    low = c / f(12.92)\n"
        "    mid = np.power((c + f(0.055)) / f(1.055), f(2.4))\n"
        "    high = np.power(c, f(2.4))\n"
        "    r = np.where(c <= f(0.04045), low, np.where(c < f(1), mid, high))\n"
        "else:\n"
        "    p = np.power(np.maximum(c, f(0)), f(0.41666))\n"
        "    r = np.where(c <= f(0), f(0), np.where(c <= f(0.0031308), c * f(12.92),\n"
        "        np.where(c <= f(1), p * f(1.055) - f(0.055), p)))\n"
        "print(' '.join('%.9g' % x for x in r.astype(np.float32)))\n";
    const std::string path = testing::TempDir() + "movra_colour_check.py";
    FILE* file = std::fopen(path.c_str(), "w");
    // An empty result here, or when the pipe cannot be opened, fails the size check in the caller.
    if (file == nullptr)
        return {};
    std::fputs(program.c_str(), file);
    std::fclose(file);
    // Debian's interpreter, which has Debian's numpy.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // Error output is merged into the pipe so that a missing numpy module shows up in the failure
    // message below.
    FILE* pipe = popen((std::string(python) + " " + path + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string output;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, got);
    // pclose waits for the script and returns its status, so it comes after the output has been
    // read to the end.
    EXPECT_EQ(pclose(pipe), 0) << "python3 with numpy (python3-numpy) is needed: " << output;
    std::vector<float> out;
    std::istringstream in(output);
    float v;
    // Stops at the first word that is not a number. An error text therefore gives too few values,
    // not wrong ones.
    while (in >> v)
        out.push_back(v);
    return out;
}
} // namespace

TEST(MaterialColorSpace, ConversionsMatchNumpyAcrossTheCurve)
{
    // The inputs lie on and beside the points where the curves change formula, namely 0,
    // 0.0031308, 0.04045 and 1, with values below 0 and above 1 added.
    const std::vector<float> inputs = {-0.5f, 0.0f, 0.001f, 0.0031308f, 0.004f, 0.04045f, 0.05f,
                                       0.2140f, 0.5f, 0.9f, 0.999f, 1.0f, 2.0f, 10.0f};
    const std::vector<float> linear = NumpyConversion("linear", inputs);
    const std::vector<float> gamma = NumpyConversion("gamma", inputs);
    // Must stop the test on a mismatch, because the loop indexes both results by the position of
    // the input.
    ASSERT_EQ(linear.size(), inputs.size());
    ASSERT_EQ(gamma.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        // The tolerance is absolute up to 1 and relative above it. An input of 10 becomes about
        // 251, which allows a difference of about 0.0005.
        EXPECT_NEAR(GammaToLinearSpace(inputs[i]), linear[i], 2e-6f * std::max(1.0f, linear[i])) << inputs[i];
        EXPECT_NEAR(LinearToGammaSpace(inputs[i]), gamma[i], 2e-6f * std::max(1.0f, gamma[i])) << inputs[i];
    }
}

TEST(MaterialColorSpace, KnownValuesOfTheCurve)
{
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.2140f, 1e-4f);
    // At 1 and above the curve is a plain power: no offset, no division.
    EXPECT_NEAR(GammaToLinearSpace(2.0f), 5.278f, 1e-3f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    // 0.41666 is not 1/2.4: above 1 the answer is c^0.41666 itself.
    EXPECT_FLOAT_EQ(LinearToGammaSpace(2.0f), std::pow(2.0f, 0.41666f));
    EXPECT_FLOAT_EQ(LinearToGammaSpace(-1.0f), 0.0f);
    EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(0.5f)), 0.5f, 1e-4f);
}

TEST_F(PropertyBlockTest, ColoursConvertOnlyInLinearSpaceAndNeverTheirAlpha)
{
    PropertyBlock block;
    block.AddColor(1, MaterialColor{0.5f, 0.5f, 0.5f, 0.5f});
    const float* stored = block.FindVector(1);
    ASSERT_NE(stored, nullptr);
    EXPECT_NEAR(stored[0], 0.2140f, 1e-4f);
    EXPECT_NEAR(stored[2], 0.2140f, 1e-4f);
    EXPECT_FLOAT_EQ(stored[3], 0.5f);
    MaterialColor back;
    // Reading a colour applies the reverse conversion, so the stored 0.2140 comes back as about
    // 0.5 while alpha passes through unchanged.
    ASSERT_TRUE(block.GetColor(1, back));
    EXPECT_NEAR(back.r, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(back.a, 0.5f);

    // A component write converts whatever the index, alpha included.
    block.SetColorComponent(2, 4, 3, 0.5f);
    block.SetColorComponent(2, 4, 0, 0.5f);
    EXPECT_NEAR(block.FindVector(2)[3], 0.2140f, 1e-4f);
    EXPECT_NEAR(block.FindVector(2)[0], 0.2140f, 1e-4f);

    // Without the queries the colour space does not count as linear, so the second block stores
    // 0.5 as it is.
    SetActiveColorSpaceQueries(nullptr, nullptr);
    PropertyBlock gamma;
    gamma.AddColor(1, MaterialColor{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(gamma.FindVector(1)[0], 0.5f);
}

TEST_F(PropertyBlockTest, AppendingKeepsEveryEntryAndFindingAnswersTheFirst)
{
    PropertyBlock block;
    block.AddFloat(5, 1.0f);
    block.AddFloat(5, 2.0f);
    const float matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    block.AddMatrix(6, matrix);
    ASSERT_EQ(block.entries.size(), 3u);
    EXPECT_FLOAT_EQ(*block.FindFloat(5), 1.0f);
    // Offsets count floats, not entries: the two floats before it put the matrix at 2, and its 16
    // values bring the total to 18.
    EXPECT_EQ(block.entries[2].offset, 2);
    EXPECT_EQ(block.values.size(), 18u);
    EXPECT_FLOAT_EQ(block.Find(6, 4, 4)[15], 16.0f);
    // The name exists but its shape is 4 by 4, so asking for 1 by 4 finds nothing.
    EXPECT_EQ(block.Find(6, 1, 4), nullptr);
    // Recognisable values, to show that a failed GetColor leaves its output alone.
    MaterialColor untouched{9, 9, 9, 9};
    EXPECT_FALSE(block.GetColor(5, untouched)) << "a float entry is not a colour";
    EXPECT_EQ(untouched.r, 9.0f);
}

// One case stores an entry with fill and then writes the same name with set. The members are plain
// function pointers, so the lambdas in the table cannot capture anything.
struct BlockShapeCase
{
    const char* what;
    void (*fill)(PropertyBlock&);
    void (*set)(PropertyBlock&);
    bool refused;
};

TEST_F(PropertyBlockTest, SettersReplaceOnlyAnEntryOfTheSameShape)
{
    // Static, so the lambdas can use it without a capture.
    static const float kFour[4] = {1, 2, 3, 4};
    // Only the shape decides. A texture occupies one word just like a float, so these two may
    // replace each other, while a vector has four columns and is refused over either. A component
    // write states its column count, and 2 does not match 4.
    const BlockShapeCase cases[] = {
        {"float over vector", [](PropertyBlock& b) { b.AddVector(7, kFour); },
         [](PropertyBlock& b) { b.SetFloat(7, 9.0f); }, true},
        {"vector over float", [](PropertyBlock& b) { b.AddFloat(7, 1.0f); },
         [](PropertyBlock& b) { b.SetVector(7, kFour); }, true},
        {"texture over float", [](PropertyBlock& b) { b.AddFloat(7, 1.0f); },
         [](PropertyBlock& b) { b.SetTexture(7, 2, 99u); }, false},
        {"float over texture", [](PropertyBlock& b) { b.AddTexture(7, 2, 5u); },
         [](PropertyBlock& b) { b.SetFloat(7, 9.0f); }, false},
        {"vector over texture", [](PropertyBlock& b) { b.AddTexture(7, 2, 5u); },
         [](PropertyBlock& b) { b.SetVector(7, kFour); }, true},
        {"component of 2 over 4 columns", [](PropertyBlock& b) { b.AddVector(7, kFour); },
         [](PropertyBlock& b) { b.SetVectorComponent(7, 2, 0, 9.0f); }, true},
        {"float over float", [](PropertyBlock& b) { b.AddFloat(7, 1.0f); },
         [](PropertyBlock& b) { b.SetFloat(7, 9.0f); }, false},
        {"vector over vector", [](PropertyBlock& b) { b.AddVector(7, kFour); },
         [](PropertyBlock& b) { b.SetVector(7, kFour); }, false},
        {"texture over texture", [](PropertyBlock& b) { b.AddTexture(7, 2, 5u); },
         [](PropertyBlock& b) { b.SetTexture(7, 3, 6u); }, false},
    };
    for (const BlockShapeCase& c : cases)
    {
        BlockErrors().clear();
        PropertyBlock block;
        c.fill(block);
        // Copied before the write so that a refused one can be shown to have changed nothing.
        const std::vector<float> before = block.values;
        c.set(block);
        EXPECT_EQ(block.entries.size(), 1u) << c.what;
        if (c.refused)
        {
            ASSERT_EQ(BlockErrors().size(), 1u) << c.what;
            EXPECT_EQ(BlockErrors()[0], kShapeError);
            // Compares bytes and not floats, because a stored word may be a texture ID whose bit
            // pattern is not an ordinary number.
            EXPECT_EQ(std::memcmp(before.data(), block.values.data(), before.size() * 4), 0) << c.what;
        }
        else
            EXPECT_TRUE(BlockErrors().empty()) << c.what;
    }
}

TEST_F(PropertyBlockTest, MissingEntriesAreAppendedWithTheirShape)
{
    PropertyBlock block;
    // With no entry to write into, one of four columns is appended, the third is set and the
    // others are zero.
    block.SetVectorComponent(3, 4, 2, 1.0f);
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_EQ(block.entries[0].columns, 4);
    EXPECT_EQ(std::vector<float>(block.values.begin(), block.values.end()), (std::vector<float>{0, 0, 1.0f, 0}));
    block.SetFloat(4, 2.5f);
    EXPECT_FLOAT_EQ(*block.FindFloat(4), 2.5f);
    block.SetTexture(8, 4, 0x12345678u);
    uint32_t id = 0;
    ASSERT_TRUE(block.FindTexture(8, id));
    EXPECT_EQ(id, 0x12345678u);
    EXPECT_EQ(block.entries.back().textureDimension, 4);
    // Only the shape is compared: the texture's single word answers a float lookup.
    const float* word = block.FindFloat(8);
    ASSERT_NE(word, nullptr);
    uint32_t bits = 0;
    // The ID is kept as raw bits in the float array. Copying the bytes brings it back unchanged,
    // which a conversion from float to integer would not.
    std::memcpy(&bits, word, sizeof(bits));
    EXPECT_EQ(bits, 0x12345678u);
    EXPECT_EQ(block.FindVector(8), nullptr);
}

TEST_F(PropertyBlockTest, ReplacingATextureWritesExactlyItsWord)
{
    PropertyBlock block;
    block.AddTexture(1, 2, 10u);
    block.AddFloat(2, 3.5f);
    block.SetTexture(1, 3, 11u);
    uint32_t id = 0;
    ASSERT_TRUE(block.FindTexture(1, id));
    EXPECT_EQ(id, 11u);
    EXPECT_EQ(block.entries[0].textureDimension, 3);
    // The neighbouring float shows that the write stayed within the texture's single word.
    EXPECT_FLOAT_EQ(*block.FindFloat(2), 3.5f);
    EXPECT_EQ(block.values.size(), 2u);

    // A float entry of the name has the texture's shape: it becomes the texture.
    block.SetTexture(2, 4, 12u);
    ASSERT_TRUE(block.FindTexture(2, id));
    EXPECT_EQ(id, 12u);
    EXPECT_EQ(block.entries[1].textureDimension, 4);
    EXPECT_EQ(block.entries[1].padding, 0);
    EXPECT_EQ(block.entries.size(), 2u);
    EXPECT_EQ(block.values.size(), 2u);
}

// Blocks of one frame keep their values through the frame and all go at its end.
TEST(FramePropertyBlocks, LastUntilTheFrameIsReleased)
{
    // Clears blocks that earlier code in the process may have left, so that the count below starts
    // from zero.
    MaterialPropertyFrameRelease();
    PropertyBlock& first = AllocateFramePropertyBlock();
    first.AddFloat(3, 1.5f);
    // A second allocation must not move the first block, because the reference taken above is
    // still used afterwards.
    PropertyBlock& second = AllocateFramePropertyBlock();
    second.AddFloat(4, 2.5f);
    EXPECT_EQ(GetFramePropertyBlockCount(), 2u);
    ASSERT_NE(first.FindFloat(3), nullptr);
    EXPECT_EQ(*first.FindFloat(3), 1.5f);
    EXPECT_EQ(*second.FindFloat(4), 2.5f);
    MaterialPropertyFrameRelease();
    EXPECT_EQ(GetFramePropertyBlockCount(), 0u);
}
