/*
 * Tests the sampling profiler through its Lua module and its remote calls, along with the property
 * accessors and matrix code. Sampling tests repeat one cycle: run a known workload, then mark the
 * end of the frame. The first ten frames measure the profiler's own cost and yield no frame data;
 * later ones are kept for an XML report or written to a buffer. Tests must therefore pass that
 * warm-up before expecting results.
 */
#include <cstring>
#include <regex>

#include "QuarnEngine/Quarn/Profiler/BinaryBuffer.h"
#include "QuarnEngine/Quarn/Profiler/Matrix4.h"
#include "tests/QuarnEngine/Quarn/Profiler/ProfilerTestUtil.h"

using namespace proftest;

namespace
{
const char* kWork = "function leaf() local s = 0 for i = 1, 2000 do s = s + i end return s end\n"
                    "function work() for i = 1, 3 do leaf() end end";

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    // Resumes one character after each match, so overlapping matches count too.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}
}

TEST(FunctionKeyTest, Table)
{
    struct Case
    {
        const char* what;
        const char* src;
        const char* name;
        int line;
        const char* key;
    };
    std::string longSrc(55, 's');
    // Lua keys are source, colon and four line digits. The thousands share a single character, '0'
    // plus line / 1000: 12345 gives '0' + 12 = '<', then 345. At 78999 that is '~', the last
    // printable one, so 79000 is written out in full. A 55-character source gets no line at all. C
    // functions use their name, or UNKNOWN without one.
    const Case cases[] = {{"Lua", "a.lua", "f", 42, "a.lua:0042"},
                          {"main", "a.lua", nullptr, 0, "a.lua:0000"},
                          {"Lua", "a.lua", "f", 10000, "a.lua::000"},
                          {"Lua", "a.lua", "f", 12345, "a.lua:<345"},
                          {"Lua", "a.lua", "f", 78999, "a.lua:~999"},
                          {"Lua", "a.lua", "f", 79000, "a.lua:79000"},
                          {"Lua", longSrc.c_str(), "f", 3, longSrc.c_str()},
                          {"C", "[C]", "print", -1, "print"},
                          {"C", "[C]", nullptr, -1, "UNKNOWN"}};
    for (const Case& c : cases)
    {
        lua_Debug ar;
        std::memset(&ar, 0, sizeof(ar));
        ar.what = c.what;
        ar.name = c.name;
        ar.linedefined = c.line;
        // short_src is a fixed array, so the name is copied with a bound.
        std::snprintf(ar.short_src, sizeof(ar.short_src), "%s", c.src);
        EXPECT_EQ(SampleProfiler::FunctionKey(ar), c.key);
    }
}

class SampleProfilerTest : public LuaStateTest
{
};

TEST_F(SampleProfilerTest, WarmUpCalibrateKeepAndReport)
{
    Run(kWork, "@work.lua");
    Run("profiler.start()");
    // A second start is an error raised in Lua, not a silent restart.
    EXPECT_NE(RunError("profiler.start()").find("has been started"), std::string::npos);
    for (int frame = 1; frame <= 10; ++frame)
    {
        Run("work()");
        SampleProfiler_FrameEnd(frame);
        EXPECT_TRUE(SampleProfiler::KeptFrames().empty());
    }
    // Both costs are known once the tenth frame has ended.
    EXPECT_GT(SampleProfiler::PerStatOverhead(), 0.0f);
    EXPECT_GT(SampleProfiler::PerGetTimeOverhead(), 0.0f);
    Run("work()");
    SampleProfiler_FrameEnd(11);
    SampleProfiler_FrameEnd(12); // no Lua call: not kept
    Run("work()");
    SampleProfiler_FrameEnd(13);
    // Frames 11 and 13 remain: ten were warm-up and 12 was idle.
    ASSERT_EQ(SampleProfiler::KeptFrames().size(), 2u);
    EXPECT_EQ(SampleProfiler::KeptFrames()[0]->calls, 10);

    Run("t = profiler.stat()");
    std::string path = folder + "/lua_profile.xml";
    std::string xml = ReadFile(path);
    ASSERT_FALSE(xml.empty());
    // xmllint must be installed; it proves the report well-formed, not just present.
    ASSERT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << xml;
    EXPECT_EQ(CountOf(xml, "<stack_root "), 2);
    EXPECT_NE(xml.find("frame_count=\"10\" state=\"high_tm\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("id=\"work.lua:0002\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<summary per_stat_overhead=\""), std::string::npos);
    // Writing the report empties the list of kept frames.
    EXPECT_TRUE(SampleProfiler::KeptFrames().empty());
    // The flat profile counts every call since start: 3 per frame over 12 frames with work.
    Run("for _, r in ipairs(t) do if r[1]:find('leaf', 1, true) then leafCount = r[2]; six = r[6] end end");
    EXPECT_EQ(Number("leafCount"), 36);
    EXPECT_EQ(Number("six"), 0);

    // A second stat with no frame end in between writes the summary alone.
    Run("profiler.stat()");
    xml = ReadFile(path);
    EXPECT_EQ(CountOf(xml, "<stack_root "), 0);
    EXPECT_NE(xml.find("<summary"), std::string::npos);
    Run("profiler.stop()");
    EXPECT_EQ(lua_gethook(L), nullptr);
}

TEST_F(SampleProfilerTest, HighThresholdFiltersFramesButConsumesThem)
{
    Run(kWork, "@work.lua");
    // The second argument is a threshold far above what this workload takes.
    Run("profiler.start(0, 100000)");
    for (int frame = 1; frame <= 11; ++frame)
    {
        Run("work()");
        SampleProfiler_FrameEnd(frame);
    }
    // The threshold acts on the report, not on collection: frame 11 is kept, left out of the XML,
    // and still discarded by stat.
    ASSERT_EQ(SampleProfiler::KeptFrames().size(), 1u);
    Run("profiler.stat()");
    EXPECT_EQ(CountOf(ReadFile(folder + "/lua_profile.xml"), "<stack_root "), 0);
    EXPECT_TRUE(SampleProfiler::KeptFrames().empty());
}

TEST_F(SampleProfilerTest, RemoteRecords)
{
    Run(kWork, "@work.lua");
    lua_sethook(L, SampleProfiler_Hook, LUA_MASKCALL, 0);
    // Starting is refused with 0 while a hook is installed, even the profiler's own; once it is
    // cleared the same call returns 1.
    EXPECT_EQ(SampleProfiler_PerfStart(L, 0, 0), 0);
    lua_sethook(L, nullptr, 0, 0);
    ASSERT_EQ(SampleProfiler_PerfStart(L, 0, 0), 1);
    LBinaryBuffer buffer(64);
    for (int frame = 1; frame <= 10; ++frame)
    {
        Run("work()");
        SampleProfiler_PerfImp(frame, &buffer);
    }
    // Nine records of type 1 without a frame, then the header.
    int32_t frameNo = 0, type = -1;
    // Starts at a value that is neither 0 nor 1, so a pop that does nothing cannot pass.
    uint8_t has = 9;
    for (int i = 0; i < 9; ++i)
    {
        buffer.PopBuffer(&frameNo, 4);
        buffer.PopBuffer(&type, 4);
        buffer.PopBuffer(&has, 1);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(has, 0);
    }
    float ps = 0, pg = 0;
    buffer.PopBuffer(&frameNo, 4);
    buffer.PopBuffer(&type, 4);
    EXPECT_EQ(frameNo, 10);
    EXPECT_EQ(type, 0);
    // Both floats must be popped, though one is compared, or the next record would be read from
    // the wrong offset.
    buffer.PopBuffer(&ps, 4);
    buffer.PopBuffer(&pg, 4);
    EXPECT_EQ(ps, SampleProfiler::PerStatOverhead());
    Run("work()");
    SampleProfiler_PerfImp(11, &buffer);
    buffer.PopBuffer(&frameNo, 4);
    buffer.PopBuffer(&type, 4);
    buffer.PopBuffer(&has, 1);
    EXPECT_EQ(frameNo, 11);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(has, 1);
    std::string id;
    buffer.PopString(id);
    // The root node has an empty name; its own fields come next and its child count last.
    EXPECT_EQ(id, "");
    float time = 0, maxTime = 0;
    int32_t calls = 0, stat = 0, alloc = 0, children = 0;
    buffer.PopBuffer(&time, 4);
    buffer.PopBuffer(&maxTime, 4);
    buffer.PopBuffer(&calls, 4);
    buffer.PopBuffer(&stat, 4);
    buffer.PopBuffer(&alloc, 4);
    buffer.PopBuffer(&children, 4);
    EXPECT_EQ(calls, 10);
    // At least work and its three leaf calls.
    EXPECT_GE(stat, 4);
    EXPECT_GE(children, 1);
    SampleProfiler_PerfStop();
    EXPECT_EQ(lua_gethook(L), nullptr);
}

TEST_F(SampleProfilerTest, AccessorFactories)
{
    // For key b the plain accessors look up get_b or set_c style functions in K and pass the
    // object along. The csmt pair passes no object: get_s counts 0 arguments and set_s receives
    // just the 9. A key found under its own name, like a, is returned directly, and writing d,
    // which has no setter, stores nothing.
    Run("K = {a = 1, get_b = function(self) return self.v end, set_c = function(self, v) self.got = v end,"
        "      get_s = function(...) return select('#', ...) end, set_s = function(v) K.seen = v end}"
        "local idx, nidx = cs_index(K), cs_newindex(K)"
        "local obj = {v = 5}"
        "ra, rb, rz = idx(obj, 'a'), idx(obj, 'b'), idx(obj, 'zz')"
        "nidx(obj, 'c', 7) nidx(obj, 'd', 1) got, d = obj.got, rawget(obj, 'd')"
        "local midx, mnidx = csmt_index(K), csmt_newindex(K)"
        "ms = midx(obj, 's') mnidx(obj, 's', 9) seen = K.seen");
    EXPECT_EQ(Number("ra"), 1);
    EXPECT_EQ(Number("rb"), 5);
    EXPECT_EQ(Global("rz"), "");
    EXPECT_EQ(Number("got"), 7);
    EXPECT_EQ(Global("d"), "");
    EXPECT_EQ(Number("ms"), 0);
    EXPECT_EQ(Number("seen"), 9);
    // Keys that do not fit or have no text form give nothing.
    Run("local idx = cs_index(K) long = idx({}, string.rep('x', 200)) tb = idx({}, {})");
    EXPECT_EQ(Global("long"), "");
}

TEST(Matrix4Test, ProjectiveTransform)
{
    Matrix4 identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    Vector3f p = Matrix4::TransformPoint(identity, {1.5f, -2.0f, 3.0f});
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, 3.0f);
    // Elements are stored column by column, so the translation sits at indices 12 to 14: x = 2 * 1
    // + 10 = 12.
    Matrix4 affine = {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1}};
    p = Matrix4::TransformPoint(affine, {1, 1, 1});
    EXPECT_EQ(p.x, 12.0f);
    EXPECT_EQ(p.y, 23.0f);
    EXPECT_EQ(p.z, 34.0f);
    // Index 11 copies z into w, and the result is divided by it: (2, 4, 2) has w = 2 and becomes
    // (1, 2, 1).
    Matrix4 projective = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}};
    p = Matrix4::TransformPoint(projective, {2, 4, 2});
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 1.0f);
}
