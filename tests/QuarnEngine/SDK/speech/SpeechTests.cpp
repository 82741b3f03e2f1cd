// The Lua module "speech": volume levels, result joining, the events of a recognition in order
// (from a results file, and for English through PocketSphinx on a recording of the package's
// test data), stop against cancel, and the module's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/SDK/speech/SpeechEngine.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "platform/uikit/RunLoop.h"

namespace
{
const char* const kRecording = "/usr/share/pocketsphinx/test/data/goforward.raw";

// Runs the main queue until the recognition has delivered everything.
void Settle()
{
    // Join comes first: a recognition still running could queue more, and an empty queue would
    // then prove nothing. The queue is tested again after each pass because a block may queue
    // another.
    SpeechRecognizer::sharedInstance().Join();
    while (RunLoop::Main().HasPendingBlocks())
        RunLoop::Main().RunOnce();
}

// Each case feeds the shared recogniser from a file, lets the main queue run in Settle and
// compares one joined string of events, so the order is checked along with the content.
class SpeechModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_speech_module);
        lua_call(L, 0, 0);
        luahost_SetMainState(L);
        // CTest runs the cases side by side: each process has a results file of its own.
        m_Results = testing::TempDir() + "/speech-results-" + std::to_string(getpid()) + ".jsonl";
        SpeechRecognizer::SetMicrophoneFile(kRecording);
        SpeechRecognizer::SetResultsFile(m_Results);
        unsetenv("MOVRA_SPEECH_RESULTS");
        // Each handler adds an entry to events as it is called. onVolume just counts, since the
        // number of level reports depends on the audio and would make the joined text unsteady.
        Run(R"(
            events = {}
            local function add(text) events[#events + 1] = text end
            handlers = {
              onInit = function(ok) add("init " .. tostring(ok)) end,
              onVolume = function(text, level) if not volumes then volumes = 0 end volumes = volumes + 1 end,
              onText = function(text, result) add("text [" .. result .. "]") end,
              onStop = function(value) add("stop " .. value) end,
              onError = function(code, text, description) add("error " .. code .. " " .. description) end,
            })");
    }
    void TearDown() override
    {
        // Blocks still queued would call handlers in L, so they are run before the state closes.
        // The language belongs to the shared recogniser and would otherwise carry over into a
        // later case.
        Settle();
        SpeechRecognizer::sharedInstance().setParameter("language", "");
        luahost_SetMainState(nullptr);
        lua_close(L);
        std::remove(m_Results.c_str());
    }
    void WriteResults(const std::string& text) { std::ofstream(m_Results) << text; }
    // Runs a chunk; its error text, or "" when it ran.
    std::string Run(const std::string& chunk)
    {
        // A chunk that succeeds leaves its results on the stack; the chunks here return none, so
        // the stack stays level. An error message is copied before the pop, after which Lua may
        // free it.
        if (luaL_dostring(L, chunk.c_str()) == 0)
            return "";
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return error;
    }
    std::string Events()
    {
        // The joined text travels through a global because Run hands back errors, not results.
        Run(R"(joined = table.concat(events, "; "))");
        lua_getglobal(L, "joined");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }

    lua_State* L = nullptr;
    std::string m_Results;
};
} // namespace

TEST(SpeechVolumeLevel, ScalesThirtyToAHundredAndClamps)
{
    // The level is multiplied by 100/30 with the fraction cut, then held between 0 and 100: 1
    // gives 3.33 and so 3, 15 gives 50, 45 would give 150 and becomes 100, and -3 becomes 0.
    const int table[][2] = {{30, 100}, {45, 100}, {6, 20}, {-3, 0}, {0, 0}, {15, 50}, {1, 3}};
    for (const auto& row : table)
        EXPECT_EQ(SpeechVolumeLevel(row[0]), row[1]) << row[0];
}

TEST(SpeechResultText, JoinsTheWordsOfEveryCandidateList)
{
    std::string text;
    // The second list holds two candidates and both are kept: "天气" and "好" follow "今天", not the
    // first choice alone.
    ASSERT_TRUE(SpeechResultText(R"({"sn":1,"ls":false,"ws":[{"cw":[{"w":"今天"}]},{"cw":[{"w":"天气"},{"w":"好"}]}]})",
                                 text));
    EXPECT_EQ(text, "今天天气好");
    // text still holds the earlier result, so this also shows that the output is replaced and not
    // appended to.
    ASSERT_TRUE(SpeechResultText(R"({"ws":[]})", text));
    EXPECT_EQ(text, "");
    for (const char* bad : {"", "not json", R"({"ws":5})", R"({"ws":[{"cw":[{"w":3}]}]})", "[1,2]"})
        EXPECT_FALSE(SpeechResultText(bad, text)) << bad;
}

TEST_F(SpeechModuleTest, InitRaisesOnInitBeforeItReturnsAndStopEndsWithTheLastText)
{
    WriteResults(R"({"sn":1,"ls":false,"ws":[{"cw":[{"w":"你好"}]}]}
not the service's json
{"sn":2,"ls":true,"ws":[{"cw":[{"w":"世界"}]}]}
)");
    // "returned" is added once init has come back, so its place behind "init true" proves that
    // onInit runs inside the call.
    ASSERT_EQ(Run(R"(
        engine = speech.init(1, handlers, 16000, 5000, "audio.pcm;demo-app;6000")
        events[#events + 1] = "returned"
        assert(speech.fileType(engine) == 0)
        assert(speech.start(engine) == "ok"))"),
              "");
    Settle();
    // The bad line is logged and gives no text; the last result's empty text comes before the stop.
    EXPECT_EQ(Events(), "init true; returned; text [你好]; text [世界]; text []; stop 0");
    lua_getglobal(L, "volumes");
    EXPECT_GT(lua_tointeger(L, -1), 10);
    lua_pop(L, 1);
    // The next recognition reads the file from its start again.
    ASSERT_EQ(Run("events = {} speech.start(engine)"), "");
    Settle();
    EXPECT_EQ(Events(), "text [你好]; text [世界]; text []; stop 0");
    EXPECT_EQ(Run("speech.fini(engine)"), "");
}

TEST_F(SpeechModuleTest, CancelEndsWithoutStopAndErrorsReachOnError)
{
    WriteResults(R"({"error": 10118, "desc": "您好像没有说话哦"}
)");
    // events is emptied after init to leave out "init true". The cancel follows the start before
    // the main queue has run, so anything still delivered for that recognition would show up as an
    // event.
    ASSERT_EQ(Run(R"(
        engine = speech.init(1, handlers, 16000, 5000, "a;b;c")
        events = {}
        speech.start(engine)
        speech.cancel(engine))"),
              "");
    Settle();
    EXPECT_EQ(Events(), "");
    ASSERT_EQ(Run("speech.start(engine)"), "");
    Settle();
    EXPECT_EQ(Events(), "error 10118 您好像没有说话哦");
    // Two starts in a row: the second stops the first, whose text and end still come; the
    // recogniser is busy with them until they are in, so that start is refused. The file gets
    // two more recognitions after the one already heard.
    WriteResults("{\"error\": 10118, \"desc\": \"heard\"}\n"
                 "{\"ls\":true,\"ws\":[{\"cw\":[{\"w\":\"one\"}]}]}\n"
                 "{\"ls\":true,\"ws\":[{\"cw\":[{\"w\":\"two\"}]}]}\n");
    ASSERT_EQ(Run("events = {} first = speech.start(engine) second = speech.start(engine)"), "");
    Settle();
    EXPECT_EQ(Events(), "text [one]; text []; stop 0");
    // The refused start answers "" and uses up no line of the file, since the next recognition
    // still gets "two". The second argument of assert puts an unexpected answer into the error
    // text.
    ASSERT_EQ(Run("assert(first == 'ok' and second == '', second) events = {} speech.start(engine)"), "");
    Settle();
    EXPECT_EQ(Events(), "text [two]; text []; stop 0");
    EXPECT_EQ(Run("speech.fini(engine)"), "");
}

TEST_F(SpeechModuleTest, InitSetsTheServiceLogAndItsUtilityText)
{
    // The configuration text splits at its semicolons: "audio.pcm" becomes asr_audio_path, while
    // "demo-app" and "6000" fill utility as appid and timeout. The numbers 8000 and 3000 arrive as
    // sample_rate and speech_timeout.
    ASSERT_EQ(Run("engine = speech.init(1, handlers, 8000, 3000, 'audio.pcm;demo-app;6000')"), "");
    const SpeechRecognizer& recognizer = SpeechRecognizer::sharedInstance();
    const std::pair<const char*, std::string> table[] = {
        {"log_level", "-1"},      {"show_log", "1"},      {"log_path", GetCachesPath()},
        {"utility", "appid=demo-app,timeout=6000"},       {"domain", "iat"},
        {"sample_rate", "8000"},  {"asr_audio_path", "audio.pcm"},
        {"speech_timeout", "3000"}, {"audio_source", "1"},
    };
    for (const auto& [key, value] : table)
        EXPECT_EQ(recognizer.parameter(key), value) << key;
    EXPECT_EQ(Run("speech.fini(engine)"), "");
}

TEST_F(SpeechModuleTest, AnEngineMadeInACoroutineReportsOnTheMainState)
{
    WriteResults("{\"ls\":true,\"ws\":[{\"cw\":[{\"w\":\"hi\"}]}]}\n");
    // Each handler notes whether it ran on the main state (no running coroutine there).
    ASSERT_EQ(Run(R"(
        local function where() return coroutine.running() == nil and "main" or "coroutine" end
        handlers.onInit = function(ok) events[#events + 1] = "init " .. where() end
        handlers.onText = function(text, result) events[#events + 1] = "text [" .. result .. "] " .. where() end
        handlers.onStop = function(value) events[#events + 1] = "stop " .. where() end
        local co = coroutine.create(function()
          engine = speech.init(1, handlers, 16000, 5000, "a;b;c")
          speech.start(engine)
        end)
        assert(coroutine.resume(co))
        co = nil
        collectgarbage() collectgarbage())"),
              "");
    Settle();
    // onInit runs within init, which the coroutine itself called, yet it too must report "main".
    EXPECT_EQ(Events(), "init main; text [hi] main; text [] main; stop main");
    EXPECT_EQ(Run("speech.fini(engine)"), "");
}

TEST_F(SpeechModuleTest, RefusesFinalisedEnginesAndAMissingConfiguration)
{
    EXPECT_NE(Run("speech.init(1, handlers, 16000, 5000)").find("speech.init #5 must be string"), std::string::npos);
    EXPECT_NE(Run("speech.init(1, nil, 16000, 5000, 'x')").find("speech.init #2 must be table"), std::string::npos);
    ASSERT_EQ(Run("engine = speech.init(1, handlers, 16000, 5000, 'a;b;c') speech.fini(engine)"), "");
    // fini is in the list as well: finalising an engine twice is refused like any other use of it.
    // A plain number gets the same message further down.
    for (const char* member : {"start", "stop", "cancel", "fileType", "fini"})
        EXPECT_NE(Run(std::string("speech.") + member + "(engine)").find("must be a live speech engine"),
                  std::string::npos)
            << member;
    EXPECT_NE(Run("speech.start(42)").find("must be a live speech engine"), std::string::npos);
}

TEST_F(SpeechModuleTest, RecognisesEnglishThroughPocketSphinx)
{
    // This case writes no results file, so the words have to come from decoding the recording.
    // TearDown clears the language again.
    SpeechRecognizer::sharedInstance().setParameter("language", "en_us");
    ASSERT_EQ(Run(R"(
        engine = speech.init(1, handlers, 16000, 5000, "a;b;c")
        events = {}
        speech.start(engine))"),
              "");
    Settle();
    // The package's recording says "go forward ten meters".
    EXPECT_EQ(Events(), "text [go forward ten meters ]; text []; stop 0");
    EXPECT_EQ(Run("speech.fini(engine)"), "");
}

TEST_F(SpeechModuleTest, AHandlerMayFinaliseItsEngine)
{
    WriteResults("{\"ls\":true,\"ws\":[{\"cw\":[{\"w\":\"bye\"}]}]}\n");
    // The engine is finalised while its own last event is being delivered. The stop must still be
    // recorded once, and the start afterwards must be refused instead of reaching a released
    // engine.
    ASSERT_EQ(Run(R"(
        handlers.onStop = function(value) events[#events + 1] = "stop" speech.fini(engine) end
        engine = speech.init(1, handlers, 16000, 5000, "a;b;c")
        events = {}
        speech.start(engine))"),
              "");
    Settle();
    EXPECT_EQ(Events(), "text [bye]; text []; stop");
    EXPECT_NE(Run("speech.start(engine)").find("must be a live speech engine"), std::string::npos);
}
