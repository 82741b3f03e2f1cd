// The managed maths formulas against numpy float32 evaluating the same formulas in the
// same order (tests/scripting-api/MovraEngine/Maths/maths_reference.py writes the
// expected digests and values). Inputs come from the same seeded stream on both sides.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

using namespace MovraEngine;

namespace
{
// Relative path, so the tests must run from the directory that contains tests/.
const char* const kFixture = "tests/scripting-api/MovraEngine/Maths/fixtures/maths_reference.txt";
// Kept as bit patterns so that each float arrives exactly. Value() picks one by index modulo the
// count, so adding, removing or reordering entries changes the inputs and with them the expected
// digests.
constexpr uint32_t kSpecials[] = {0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000, 0xFF800000,
                                  0x7FC00000, 0x3727C5AC, 0x2EDBE6FE, 0x00000001, 0x007FFFFF, 0x7F7FFFFF,
                                  0x3F000000, 0x40200000, 0xC0200000, 0x43340000, 0x43B40000, 0x3F7FFFFF};

// FNV-1a: xor the byte in, then multiply, wrapping modulo 2^32. The result seeds an operation's
// input stream.
uint32_t Fnv1a32(const std::string& text)
{
    uint32_t h = 0x811C9DC5u;
    for (unsigned char c : text)
        h = (h ^ c) * 0x01000193u;
    return h;
}

// splitmix64, as the script draws its inputs.
class Stream
{
public:
    explicit Stream(uint64_t seed) : m_State(seed) {}
    uint64_t Next()
    {
        m_State += 0x9E3779B97F4A7C15ull;
        uint64_t z = m_State;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uses exactly one draw. The low three bits choose the kind: 0 takes a special value, 1 takes
    // any 32-bit pattern, NaN and infinity included, and the other six build an ordinary number.
    // Its exponent field runs from 117 to 137, so magnitudes go from 2^-10 to just under 2^11.
    float Value()
    {
        uint64_t r = Next();
        uint64_t sel = r & 7;
        if (sel == 0)
            return std::bit_cast<float>(kSpecials[(r >> 8) % (sizeof(kSpecials) / sizeof(kSpecials[0]))]);
        if (sel == 1)
            return std::bit_cast<float>(static_cast<uint32_t>(r >> 32));
        uint32_t sign = static_cast<uint32_t>((r >> 3) & 1);
        uint32_t exponent = static_cast<uint32_t>(117 + ((r >> 4) % 21));
        return std::bit_cast<float>((sign << 31) | (exponent << 23) | static_cast<uint32_t>((r >> 32) & 0x7FFFFF));
    }
    // Same layout as the ordinary numbers of Value(), but with exponent fields 100 to 120,
    // magnitudes from 2^-27 to just under 2^-6. Used as offsets, these fall on both sides of the
    // tolerances under test.
    float Tiny()
    {
        uint64_t r = Next();
        uint32_t sign = static_cast<uint32_t>((r >> 3) & 1);
        uint32_t exponent = static_cast<uint32_t>(100 + ((r >> 4) % 21));
        return std::bit_cast<float>((sign << 31) | (exponent << 23) | static_cast<uint32_t>((r >> 32) & 0x7FFFFF));
    }

private:
    uint64_t m_State;
};

// Result words of one case: floats by their bits, booleans as 0/1, integers as they are.
struct Out
{
    std::vector<uint32_t> words;
    // Runs parallel to words, so each append must extend both. Digest needs it to normalise NaN in
    // floats only; an integer or hash with the same bits has to stay as it is.
    std::vector<bool> isFloat;
    // Returns itself for chaining; the order of the calls fixes the order of the words in the
    // digest.
    Out& F(float v)
    {
        words.push_back(std::bit_cast<uint32_t>(v));
        isFloat.push_back(true);
        return *this;
    }
    Out& B(bool v)
    {
        words.push_back(v ? 1u : 0u);
        isFloat.push_back(false);
        return *this;
    }
    Out& I(int32_t v)
    {
        words.push_back(static_cast<uint32_t>(v));
        isFloat.push_back(false);
        return *this;
    }
    Out& V(Vector3 v) { return F(v.x).F(v.y).F(v.z); }
};

typedef std::function<void(const std::vector<float>&, Out&)> Operation;

struct Op
{
    const char* name;
    // One letter per input float: 'v' draws from Value(), any other letter from Tiny(). The length
    // bounds the indices that run may read.
    const char* codes;
    Operation run;
};

// NaN sign and payload bits may differ between platforms, so every NaN becomes one pattern:
// 0xFFC00001 turns into 0x7FC00000. Infinity has a zero mantissa and passes unchanged.
uint32_t Canonical(uint32_t word)
{
    bool nan = (word & 0x7F800000u) == 0x7F800000u && (word & 0x007FFFFFu) != 0;
    return nan ? 0x7FC00000u : word;
}

std::vector<Out> RunCases(const Op& op, int cases)
{
    // The name is the seed, so renaming an operation changes its inputs. One stream serves all
    // cases in sequence, which means a single case cannot be reproduced without drawing the ones
    // before it.
    Stream stream(Fnv1a32(op.name));
    std::vector<Out> results;
    std::string codes = op.codes;
    for (int i = 0; i < cases; ++i)
    {
        std::vector<float> in;
        for (char c : codes)
            in.push_back(c == 'v' ? stream.Value() : stream.Tiny());
        Out out;
        op.run(in, out);
        results.push_back(out);
    }
    return results;
}

// 64-bit FNV-1a over each word, lowest byte first, in case order. Nothing marks where a case ends,
// which is why the test compares the word count separately.
uint64_t Digest(const std::vector<Out>& results)
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (const Out& out : results)
        for (size_t k = 0; k < out.words.size(); ++k)
        {
            uint32_t w = out.isFloat[k] ? Canonical(out.words[k]) : out.words[k];
            for (int b = 0; b < 4; ++b)
                h = (h ^ ((w >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
        }
    return h;
}

Vector3 V3(const std::vector<float>& in, size_t at) { return Vector3(in[at], in[at + 1], in[at + 2]); }
Quaternion Q(const std::vector<float>& in, size_t at) { return Quaternion(in[at], in[at + 1], in[at + 2], in[at + 3]); }
// Reads 16 floats in index order, that is column by column.
Matrix4x4 M(const std::vector<float>& in, size_t at)
{
    Matrix4x4 m;
    for (int32_t i = 0; i < 16; ++i)
        m.SetByIndex(i, in[at + static_cast<size_t>(i)]);
    return m;
}

// Operations whose results must match the reference in every bit. Each name needs an "exact" entry
// in the fixture, and both the input letters and the order of output words have to agree with what
// produced that entry.
const std::vector<Op>& ExactOps()
{
    static const std::vector<Op> ops = {
        {"v3_dot", "vvvvvv", [](auto& in, Out& o) { o.F(Vector3::Dot(V3(in, 0), V3(in, 3))); }},
        {"v3_cross", "vvvvvv", [](auto& in, Out& o) { o.V(Vector3::Cross(V3(in, 0), V3(in, 3))); }},
        {"v3_magnitude", "vvv",
         [](auto& in, Out& o) { o.F(V3(in, 0).get_magnitude()).F(V3(in, 0).get_sqrMagnitude()); }},
        {"v3_normalize", "vvv", [](auto& in, Out& o) {
             Vector3 v = V3(in, 0);
             v.NormalizeInPlace();
             typedef std::array<uint32_t, 3> Bits;
             // Both ways of normalising must agree. They are compared as integers because a NaN
             // component would not equal itself as a float.
             EXPECT_EQ(std::bit_cast<Bits>(v), std::bit_cast<Bits>(V3(in, 0).get_normalized()));
             o.V(v);
         }},
        {"v3_distance", "vvvvvv", [](auto& in, Out& o) { o.F(Vector3::Distance(V3(in, 0), V3(in, 3))); }},
        {"v3_lerp", "vvvvvvv", [](auto& in, Out& o) { o.V(Vector3::Lerp(V3(in, 0), V3(in, 3), in[6])); }},
        {"v3_clamplength", "vvvv", [](auto& in, Out& o) { o.V(Vector3::ClampLength(V3(in, 0), in[3])); }},
        {"v3_equal", "vvvttt", [](auto& in, Out& o) {
             Vector3 a = V3(in, 0);
             // The offset is tiny, so the pair lands near the equality tolerance, though large or
             // special components can swallow it.
             Vector3 b = a + V3(in, 3);
             o.B(a == b).B(a != b);
         }},
        {"v3_hash", "vvv", [](auto& in, Out& o) { o.I(V3(in, 0).GetHashCode()); }},
        {"v2_normalize", "vv", [](auto& in, Out& o) {
             Vector2 v = Vector2(in[0], in[1]).get_normalized();
             o.F(v.x).F(v.y);
         }},
        {"v4_dot_hash", "vvvvvvvv", [](auto& in, Out& o) {
             Vector4 a(in[0], in[1], in[2], in[3]);
             Vector4 b(in[4], in[5], in[6], in[7]);
             o.F(Vector4::Dot(a, b)).I(a.GetHashCode());
         }},
        {"q_multiply", "vvvvvvvv", [](auto& in, Out& o) {
             Quaternion q = Q(in, 0) * Q(in, 4);
             o.F(q.x).F(q.y).F(q.z).F(q.w);
         }},
        {"q_rotate", "vvvvvvv", [](auto& in, Out& o) { o.V(Q(in, 0) * V3(in, 4)); }},
        {"q_notequal", "vvvvtttt", [](auto& in, Out& o) {
             Quaternion a = Q(in, 0);
             Quaternion b(a.x + in[4], a.y + in[5], a.z + in[6], a.w + in[7]);
             o.B(a != b);
         }},
        {"m_multiply", "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv",
         [](auto& in, Out& o) {
             Matrix4x4 r = M(in, 0) * M(in, 16);
             for (int32_t i = 0; i < 16; ++i)
                 o.F(r.GetByIndex(i));
         }},
        {"m_transform", "vvvvvvvvvvvvvvvvvvvv", [](auto& in, Out& o) {
             Matrix4x4 m = M(in, 0);
             Vector3 p(in[16], in[17], in[18]);
             o.V(m.MultiplyPoint(p)).V(m.MultiplyPoint3x4(p)).V(m.MultiplyVector(p));
             Vector4 v = m * Vector4(in[16], in[17], in[18], in[19]);
             o.F(v.x).F(v.y).F(v.z).F(v.w);
         }},
        {"m_equal", "vvvvvvvvvvvvvvvvtttttttttttttttt", [](auto& in, Out& o) {
             Matrix4x4 a = M(in, 0);
             Matrix4x4 b;
             for (int32_t i = 0; i < 16; ++i)
                 b.SetByIndex(i, a.GetByIndex(i) + in[16 + static_cast<size_t>(i)]);
             o.B(a == b).B(a != b);
         }},
        {"f_repeat_angle", "vv", [](auto& in, Out& o) {
             o.F(Mathf::Repeat(in[0], in[1])).F(Mathf::AngleDifference(in[0], in[1]));
             // With two inputs drawn, the second serves both as target angle and as interpolation
             // factor.
             o.F(Mathf::LerpDegrees(in[0], in[1], in[1]));
         }},
        {"f_inverselerp", "vvv", [](auto& in, Out& o) { o.F(Mathf::InverseLerp(in[0], in[1], in[2])); }},
        {"f_smoothstep_lerp", "vvv", [](auto& in, Out& o) {
             o.F(Mathf::SmoothStep(in[0], in[1], in[2])).F(Mathf::Lerp(in[0], in[1], in[2]));
         }},
        {"f_smoothdamp", "vvvvvv", [](auto& in, Out& o) {
             // Passed by reference and updated by the call, so it is recorded as a result beside
             // the output.
             float velocity = in[2];
             float output = Mathf::SmoothDamp(in[0], in[1], velocity, in[3], in[4], in[5]);
             o.F(output).F(velocity);
         }},
        {"f_approximately", "vt", [](auto& in, Out& o) {
             // The first check scales the offset with the value, the second adds it as it is,
             // which exercises the relative and the absolute part of the tolerance.
             o.B(Mathf::Approximately(in[0], in[0] + in[0] * in[1])).B(Mathf::Approximately(in[0], in[0] + in[1]));
         }},
        {"f_round", "v", [](auto& in, Out& o) { o.F(Mathf::Round(in[0])).I(Mathf::RoundToInt(in[0])); }},
        {"c_colour", "vvvv", [](auto& in, Out& o) {
             Color c(in[0], in[1], in[2], in[3]);
             // The packed colour is recorded as an integer so that NaN normalisation cannot alter
             // its bytes.
             o.F(c.get_grayscale()).I(std::bit_cast<int32_t>(Color::ToColor32(c)));
         }},
        {"r_rect", "vvvvvvv", [](auto& in, Out& o) {
             Rect r(in[0], in[1], in[2], in[3]);
             Vector2 center = r.get_center();
             o.B(r.Contains(Vector2(in[4], in[5]))).F(center.x).F(center.y);
             // Each edge is moved on its own copy, so one setter cannot influence the other's
             // result.
             Rect moved = r;
             moved.set_xMin(in[6]);
             Rect resized = r;
             resized.set_yMax(in[6]);
             o.F(moved.get_width()).F(resized.get_height());
         }},
        {"p_raycast", "vvvvvvvvvv", [](auto& in, Out& o) {
             Plane plane(V3(in, 0), in[3]);
             // Starts at a recognisable value: if Raycast left it unwritten, it would enter the
             // digest and break the match.
             float enter = 12345.0f;
             bool hit = plane.Raycast(Ray(V3(in, 4), V3(in, 7)), enter);
             o.B(hit).F(enter);
         }},
        {"b_encapsulate", "vvvvvvvvv", [](auto& in, Out& o) {
             Bounds b;
             // The setters take centre and extents as drawn, whereas the constructor expects a
             // full size.
             b.set_center(V3(in, 0));
             b.set_extents(V3(in, 3));
             b.Encapsulate(V3(in, 6));
             o.V(b.get_center()).V(b.get_extents());
         }},
    };
    return ops;
}

// These results pass through an arc cosine, whose last bit can differ between maths libraries, so
// they are compared value by value and not by digest. Each operation may emit only one word, the
// one the test reads.
const std::vector<Op>& UlpOps()
{
    static const std::vector<Op> ops = {
        {"v3_angle", "vvvvvv", [](auto& in, Out& o) { o.F(Vector3::Angle(V3(in, 0), V3(in, 3))); }},
        {"q_angle", "vvvvvvvv", [](auto& in, Out& o) { o.F(Quaternion::Angle(Q(in, 0), Q(in, 4))); }},
    };
    return ops;
}

// The digest is filled for "exact" entries, and values for "ulp" entries, one word per case.
struct Expected
{
    int cases = 0;
    int words = 0;
    uint64_t digest = 0;
    std::vector<uint32_t> values;
};

// Parses header lines, "exact name cases words digest" or "ulp name cases words", with hex value
// lines following their header. Blank lines and lines starting with # are skipped. A file that
// cannot be opened yields an empty map.
std::map<std::string, Expected> LoadFixture()
{
    std::map<std::string, Expected> expected;
    std::ifstream file(kFixture);
    std::string line;
    Expected* current = nullptr;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "exact" || kind == "ulp")
        {
            std::string name;
            fields >> name;
            // The pointer stays valid while further names are added, because std::map does not
            // move its elements.
            current = &expected[name];
            // Both counts are read as decimal, before std::hex switches the stream for the digest.
            fields >> current->cases >> current->words;
            if (kind == "exact")
                fields >> std::hex >> current->digest;
            continue;
        }
        // Parsed again from the start of the line, since reading kind has already consumed the
        // first value.
        std::istringstream words(line);
        std::string word;
        while (current != nullptr && words >> word)
            current->values.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    }
    return expected;
}

// Distance in units in the last place between two finite floats of any sign.
int64_t UlpDistance(float a, float b)
{
    // Turns float bits into integers that rise with the value. Negative floats are mirrored, so -0
    // and +0 both map to 0 and the smallest negative float to -1; its distance to the smallest
    // positive one is 2. 64 bits are needed because the distance between large opposite values
    // exceeds int32.
    auto ordered = [](float f) {
        int32_t bits = std::bit_cast<int32_t>(f);
        return bits < 0 ? static_cast<int64_t>(INT32_MIN) - bits : static_cast<int64_t>(bits);
    };
    return std::llabs(ordered(a) - ordered(b));
}
} // namespace

TEST(MathsReferenceTest, ExactOperationsMatchNumpyBitForBit)
{
    std::map<std::string, Expected> expected = LoadFixture();
    // Stops here when the fixture is missing, instead of reporting a failure for the first
    // operation.
    ASSERT_FALSE(expected.empty()) << "cannot read " << kFixture;
    for (const Op& op : ExactOps())
    {
        SCOPED_TRACE(op.name);
        auto found = expected.find(op.name);
        ASSERT_NE(found, expected.end()) << "no expected results for " << op.name;
        std::vector<Out> results = RunCases(op, found->second.cases);
        // Checked before the digest so that a changed output layout shows up as such. It reads the
        // first case, so the fixture must ask for at least one.
        ASSERT_EQ(results[0].words.size(), static_cast<size_t>(found->second.words));
        EXPECT_EQ(Digest(results), found->second.digest)
            << op.name << " differs; compare with `python3 " << "tests/scripting-api/MovraEngine/Maths/"
            << "maths_reference.py --dump " << op.name << "`, first case word " << std::hex << results[0].words[0];
    }
}

TEST(MathsReferenceTest, AcosOperationsMatchNumpyWithinOneUlp)
{
    std::map<std::string, Expected> expected = LoadFixture();
    for (const Op& op : UlpOps())
    {
        SCOPED_TRACE(op.name);
        auto found = expected.find(op.name);
        ASSERT_NE(found, expected.end());
        std::vector<Out> results = RunCases(op, found->second.cases);
        // Also protects the loop below, which indexes both lists with the same i.
        ASSERT_EQ(found->second.values.size(), results.size());
        for (size_t i = 0; i < results.size(); ++i)
        {
            float got = std::bit_cast<float>(results[i].words[0]);
            float want = std::bit_cast<float>(found->second.values[i]);
            // NaN is acceptable only when both sides have it. It is handled apart because a
            // distance in units in the last place means nothing for NaN.
            if (std::isnan(want) || std::isnan(got))
                EXPECT_TRUE(std::isnan(want) && std::isnan(got)) << "case " << i;
            else
                EXPECT_LE(UlpDistance(got, want), 1) << "case " << i << ": " << got << " vs " << want;
        }
    }
}
