/*
 * Drives voice recording, encoding, playback and the file helpers mostly through Lua chunks, with
 * a WAV file as the microphone and a memory buffer as the speaker, so what was played can be
 * compared with what was recorded. One environment registers the classes for the whole process;
 * the fixture then builds an audio system, a Lua state and a VoiceMessage for a test and takes
 * them down again. Kit().Mix(frames) is the clock: it moves the recording position and the
 * playback together, so nothing waits for real time. A typical test starts a recording, mixes,
 * stops it and reads what the handlers left in the Lua global events.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Microphone.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/GarbageCollector.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "game/app/voice/VoiceMessage.h"
#include "game/app/voice/VoicePaths.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"

namespace VoiceTests
{
namespace fs = std::filesystem;
using Game::VoiceMessage;

// Set up once per process, before the first test. AddGlobalTestEnvironment takes ownership of the
// object, so the new expression below needs no matching delete.
class VoiceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The maths value types register from a library nothing here references by symbol.
        MovraEngine::RegisterMovraEngineMaths();
        tressel::Initialize("Voice Tests");
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            AudioModule::Register();
        });
        Game::RegisterVoiceMessage();
    }
};

::testing::Environment* const g_VoiceEnvironment = ::testing::AddGlobalTestEnvironment(new VoiceEnvironment);

// A spoken-like test signal: a 200 Hz voice with harmonics under a syllable envelope.
std::vector<float> VoiceSignal(int rate, int count)
{
    std::vector<float> samples(static_cast<size_t>(count));
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        // A raised cosine at 2 Hz: 0 at t = 0, 1 at 0.25 s and 0 again at 0.5 s, so one second
        // holds two syllables.
        const double envelope = 0.5 - 0.5 * std::cos(2.0 * pi * 2.0 * t);
        double v = 0.0;
        // Harmonics at 200, 400, 600, 800 and 1000 Hz, weighted 1/h. They stay far below 4000 Hz,
        // the highest frequency an 8000 Hz recording can carry.
        for (int h = 1; h <= 5; ++h)
            v += std::sin(2.0 * pi * 200.0 * h * t) / h;
        // The weights add up to about 2.28, so the sample stays within 0.3 * 2.28 = 0.69 and
        // cannot clip when it is stored as a WAV.
        samples[static_cast<size_t>(i)] = static_cast<float>(0.3 * envelope * v);
    }
    return samples;
}

double Rms(const std::vector<float>& samples, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Gives a test a fresh audio system, Lua state and voice object. The allowed roots, the console
// hook, the audio manager and the Lua holder are process-wide, which is why TearDown puts them
// back.
class VoiceMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The captured text is shared by the tests, so it is emptied before the hook starts to
        // fill it again.
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        m_Dir = m_Temp.Path();
        fs::create_directories(m_Dir / "data");
        // Just the data subfolder is allowed. Files placed directly in m_Dir are therefore
        // outside, which the path tests rely on.
        Game::VoicePaths::SetAllowedRoots({(m_Dir / "data").string()});
        // One second at 8000 Hz. Expected sizes in the tests follow from these 8000 samples.
        m_Signal = VoiceSignal(8000, 8000);
        AudioKit::WavData wav;
        wav.rate = 8000;
        wav.channels = 1;
        wav.samples = m_Signal;
        m_Wav = (m_Dir / "data" / "voice.wav").string();
        ASSERT_TRUE(AudioKit::WriteWavFile(m_Wav, wav));
        // Memory output keeps the mixed samples for Captured(), and recordSource makes the WAV
        // written above the microphone. Output and recording share the 8000 Hz rate, so one mixed
        // frame is one recorded sample.
        AudioKit::SystemSettings settings;
        settings.outputRate = 8000;
        settings.outputChannels = 1;
        settings.output = AudioKit::OutputKind::Memory;
        settings.recordSource = m_Wav;
        GetAudioManager().Init(settings);
        Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
        Game::LuaVmHolder::Get()->RegisterWrapClasses();
        m_Voice = VoiceMessage::CreateOnNewGameObject();
        ASSERT_NE(m_Voice, nullptr);
        // voice and events are Lua globals so that later chunks can reach them. The handlers count
        // their calls and keep their arguments; select('#', ...) counts arguments including nils,
        // so cancelArgs shows exactly how many were passed.
        ASSERT_TRUE(Run("voice = VoiceMessage.get_instance() "
                        "events = { cancelled = 0, finished = 0 } "
                        "function events.OnRecordCancelled(...) events.cancelled = events.cancelled + 1 "
                        "  events.cancelArgs = select('#', ...) end "
                        "function events.OnRecordFinished(bytes, count) events.finished = events.finished + 1 "
                        "  events.bytes = bytes events.count = count end "
                        "voice:SetEventTable(events)"));
        // Drops what the setup itself logged, so a search of the console text finds messages of
        // the test body.
        TestConsoleText().clear();
    }
    void TearDown() override
    {
        // The game object is looked up before OnDestroy, so the lookup does not depend on the
        // state OnDestroy leaves behind. The voice goes first, while the Lua state and the audio
        // system still exist.
        auto* source = dynamic_cast<AudioSource*>(FindObjectByInstanceId(m_Voice->source));
        GameObject* go = source != nullptr ? source->GetGameObject() : nullptr;
        m_Voice->OnDestroy();
        if (go != nullptr)
            DestroyObjectImmediately(go);
        Game::LuaVmHolder::Reset();
        GetAudioManager().Shutdown();
        Game::VoicePaths::SetAllowedRoots({});
        SetConsoleOutputHook(nullptr);
    }

    lua_State* L() { return Game::LuaVmHolder::Get()->L; }
    bool Run(const std::string& chunk) { return Game::LuaVmHolder::Get()->RunChunk(chunk); }
    // Runs a chunk and returns its single result as text. lua_tostring yields null for nil and for
    // booleans, which both become "(nil)", so chunks wrap such results in tostring(); numbers
    // convert by themselves. The stack is put back to its height on entry, which lets tests
    // compare lua_gettop around calls.
    std::string Eval(const std::string& chunk)
    {
        const int top = lua_gettop(L());
        EXPECT_EQ(luaL_loadstring(L(), chunk.c_str()), 0) << lua_tostring(L(), -1);
        EXPECT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << lua_tostring(L(), -1);
        const char* text = lua_tostring(L(), -1);
        // Copied before the stack is cut back: once the value is popped, Lua may collect the
        // string that text points to.
        std::string result = text ? text : "(nil)";
        lua_settop(L(), top);
        return result;
    }
    // The system is fetched anew on each call because some tests initialise the audio manager
    // again, so a reference kept across Init could be stale.
    AudioKit::System& Kit() { return *GetAudioManager().GetSystem(); }
    std::string Data(const std::string& name) { return (m_Dir / "data" / name).string(); }
    std::vector<uint8_t> FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Records the fixture for the given output frames and stops with a kind.
    std::string RecordAndStop(uint32_t frames, int kind, int bitrate = 0, int rate = 8000)
    {
        EXPECT_EQ(Eval(FormatString("return tostring(voice:StartRecording('', false, 2, %d))", rate)), "true");
        // Frames count at the output rate, not at the recording rate: 8000 frames are one second
        // with the fixture's settings, whatever rate was asked of the microphone.
        Kit().Mix(frames);
        // Gives the length of the encoded message as text, or 'nil' when there is none. Zero is
        // true in Lua, so an empty message would read "0" and stay distinct from no message.
        return Eval(FormatString("local m = voice:StopRecording(nil, 0, %d, %d) return m and m:get_Length() or 'nil'",
                                 kind, bitrate));
    }

    TestTempDir m_Temp{"voice_tests"};
    fs::path m_Dir;
    std::string m_Wav;
    std::vector<float> m_Signal;
    // Not deleted by the fixture directly; TearDown destroys the game object that the voice was
    // created on.
    VoiceMessage* m_Voice = nullptr;
};

TEST_F(VoiceMessageTest, AwakeTakesTheSourceAndRefusesASecondInstance)
{
    auto* source = dynamic_cast<AudioSource*>(FindObjectByInstanceId(m_Voice->source));
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->GetLoop());
    EXPECT_EQ(VoiceMessage::instance, m_Voice);
    EXPECT_FLOAT_EQ(m_Voice->gain, 1.25f);
    // Lua prints whole numbers without a fraction here, so 1.0f reads as "1".
    EXPECT_EQ(Eval("return voice.gain .. ' ' .. voice.maximum .. ' ' .. voice.minimum"), "1.25 1 -1");
    // New() on its own is accepted. The refusal comes from Awake, and the instance pointer must
    // still name the first object afterwards.
    VoiceMessage* second = VoiceMessage::New();
    EXPECT_THROW(second->Awake(*source->GetGameObject()), tressel::ManagedException);
    EXPECT_EQ(VoiceMessage::instance, m_Voice);
}

// The path: a WAV recorded, encoded, decoded and played, Lua told the outcome.
TEST_F(VoiceMessageTest, RecordEncodeDecodeAndPlayEachKind)
{
    // One second is 50 AMR frames of 160 samples at 21 bytes, so 1050 bytes; as PCM it is 8000
    // samples of two bytes, so 16000. Opus has no fixed size and gets a lower bound instead.
    struct Case
    {
        int kind;
        int bitrate;
        int rate;
        int bytes; // expected encoded size, 0 when it varies
    } cases[] = {
        {VoiceMessage::kAmr, 0, 8000, 50 * 21},
        {VoiceMessage::kPcm, 0, 8000, 16000},
        {VoiceMessage::kOpus, 16000, 16000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The handlers add to the counters, so what the previous kind left must go or finished
        // would read 2.
        Run("events.finished = 0 events.count = nil events.bytes = nil");
        const std::string length = RecordAndStop(8000, c.kind, c.bitrate, c.rate);
        // The same message arrives twice, as the return value of StopRecording and as the
        // handler's arguments. The length must agree in both and with the count passed beside the
        // bytes.
        EXPECT_EQ(Eval("return events.finished .. ' ' .. tostring(events.count) .. ' ' .. "
                       "tostring(events.bytes:get_Length() == events.count)"),
                  "1 " + length + " true");
        // At 16000 Hz the second of Opus is 50 packets, so more than 150 bytes means more than
        // three bytes a packet on average.
        if (c.bytes != 0)
            EXPECT_EQ(length, std::to_string(c.bytes));
        else
            EXPECT_GT(std::stoi(length), 50 * 3);

        // The mixing done while recording was captured too, so playback starts at this offset and
        // not at the beginning of the buffer.
        const size_t before = Kit().Captured().size();
        // A started playback answers 1 for this one-second message. Clips of a few samples answer
        // 0 and failures -1, as the tests further down show.
        EXPECT_EQ(Eval(FormatString("return voice:PlayVoice(events.bytes, %d, %d)", c.rate, c.kind)), "1");
        EXPECT_EQ(Eval("return tostring(voice:IsPlaying())"), "true");
        // The extra 100 frames carry the mixer past the end of the clip, so that IsPlaying can
        // turn false and the silent tail can be measured.
        Kit().Mix(8000 + 100);
        EXPECT_EQ(Eval("return tostring(voice:IsPlaying())"), "false");
        std::vector<float> played(Kit().Captured().begin() + static_cast<long>(before), Kit().Captured().end());
        ASSERT_EQ(played.size(), 8100u);
        // The message comes back with the recording's loudness (codecs are lossy, the
        // denoiser keeps a steady voice); after it the output is silent.
        const double in = Rms(m_Signal, 2000, 4000);
        // Samples 2000 to 5999 run from one peak of the envelope to the next, so the window covers
        // one full syllable period and leaves out the quiet start and end.
        const double out = Rms(played, 2000, 4000);
        EXPECT_GT(out, in * 0.4);
        EXPECT_LT(out, in * 1.6);
        // Exactly zero is expected: the sum of squares is zero just when the samples in the tail
        // are zero.
        EXPECT_EQ(Rms(played, 8000, 100), 0.0);
    }
    EXPECT_EQ(Eval("return events.cancelled"), "0");
}

// The recording clip is held by its instance ID only: an unload of unused assets during the
// recording leaves it loaded, and the message is the whole recording.
TEST_F(VoiceMessageTest, AnUnloadWhileRecordingKeepsTheRecordingClip)
{
    ASSERT_EQ(Eval("return tostring(voice:StartRecording('', false, 2, 8000))"), "true");
    const int32_t clip = m_Voice->micClip;
    ASSERT_NE(clip, 0);
    // Half of the recording lies before the unload and half after it. 4000 + 4000 samples of two
    // bytes give the 16000 expected below, so a loss on either side would show.
    Kit().Mix(4000);
    CollectUnusedAssets(true);
    EXPECT_NE(FindObjectByInstanceId(clip), nullptr);
    Kit().Mix(4000);
    EXPECT_EQ(Eval("local m = voice:StopRecording(nil, 0, 3, 0) return m and m:get_Length() or 'nil'"), "16000");
    // Stopping also resets the ID to 0, the value for no clip.
    EXPECT_EQ(m_Voice->micClip, 0);
}

TEST_F(VoiceMessageTest, StopWithoutStartCancelEmptyAndUnknownKind)
{
    // Stopping while idle gives nil, calls no handler and logs a message.
    EXPECT_EQ(Eval("return tostring(voice:StopRecording('', 0, 1, 0))"), "nil");
    EXPECT_EQ(Eval("return events.finished + events.cancelled"), "0");
    EXPECT_NE(TestConsoleText().find("not recording"), std::string::npos);

    // The second argument -1 cancels. StopRecording is the first operand, so the counters are read
    // after it ran: nil, then cancelled 1, finished 0 and no handler arguments make "nil100".
    EXPECT_EQ(Eval("voice:StartRecording('', false, 1, 8000) "
                   "return tostring(voice:StopRecording('', -1, 1, 0)) .. events.cancelled .. events.finished .. "
                   "events.cancelArgs"),
              "nil100");
    // A cancel must release the microphone as well, or the next start would find it in use.
    EXPECT_FALSE(Microphone::IsRecording(0));

    // Stopped right after the start: nothing was recorded.
    EXPECT_EQ(Eval("voice:StartRecording('', false, 1, 8000) "
                   "return tostring(voice:StopRecording('', 0, 1, 0)) .. events.finished .. tostring(events.bytes) "
                   ".. events.count"),
              "nil1nil0");

    // Here 800 samples were recorded, but kind 4 is unknown. The outcome is the same as for an
    // empty recording: the finished handler runs with nil bytes and a count of 0, its second call
    // in this test.
    EXPECT_EQ(RecordAndStop(800, 4), "nil");
    EXPECT_EQ(Eval("return events.finished .. tostring(events.bytes) .. events.count"), "2nil0");
    EXPECT_EQ(m_Voice->micClip, 0);
}

TEST_F(VoiceMessageTest, FailedStartStaysRecordingUntilStopped)
{
    // The audio system is started again without a microphone file, so the recording has no driver
    // to start.
    GetAudioManager().Shutdown();
    AudioKit::SystemSettings settings; // no record source: no driver
    GetAudioManager().Init(settings);
    EXPECT_EQ(Eval("return tostring(voice:StartRecording('', false, 1, 8000))"), "false");
    EXPECT_TRUE(m_Voice->recording);
    // The flag was set although the first start failed, so this call finds a recording in progress
    // and answers true. StopRecording then clears the flag and reports a finished recording
    // without data.
    EXPECT_EQ(Eval("return tostring(voice:StartRecording('', false, 1, 8000))"), "true");
    EXPECT_EQ(Eval("return tostring(voice:StopRecording('', 0, 1, 0)) .. events.finished"), "nil1");
    EXPECT_FALSE(m_Voice->recording);
}

TEST_F(VoiceMessageTest, InputLevelWindows)
{
    EXPECT_EQ(Eval("return voice:GetInputLevel('')"), "0") << "not recording";
    // A ramp as the microphone shows which window is read: sample i holds i / 10000.
    AudioKit::WavData ramp;
    ramp.rate = 8000;
    ramp.channels = 1;
    for (int i = 0; i < 8000; ++i)
        ramp.samples.push_back(static_cast<float>(i) / 10000.0f);
    const std::string rampPath = Data("ramp.wav");
    ASSERT_TRUE(AudioKit::WriteWavFile(rampPath, ramp));
    // At position 50 the last sample read is number 48, so the level is 99 * 0.0048 = 0.4752; at
    // position 1000 it is number 998, giving 9.8802. Position 1 has no earlier sample to read and
    // gives 0. An end index two samples away would shift the level by 0.0198, more than the
    // tolerance.
    struct Case
    {
        uint32_t position;
        float level; // 99 x the last sample of the window, one before the position
    } cases[] = {{1, 0.0f}, {50, 99.0f * 48 / 10000}, {1000, 99.0f * 998 / 10000}};
    for (const Case& c : cases)
    {
        AudioKit::SystemSettings settings;
        settings.outputRate = 8000;
        settings.recordSource = rampPath;
        // Initialising again for a case makes the microphone start over from the beginning of the
        // ramp, so the mixed frame count is the position.
        GetAudioManager().Init(settings);
        ASSERT_EQ(Eval("return tostring(voice:StartRecording('', true, 1, 8000))"), "true");
        Kit().Mix(c.position);
        ASSERT_EQ(Microphone::GetPosition(0), c.position);
        EXPECT_NEAR(m_Voice->GetInputLevel(nullptr), c.level, 1e-2) << c.position;
        // The cancel ends the recording so that the next case can start its own. Three cases leave
        // three cancel events, which the last check counts.
        ASSERT_EQ(Eval("return tostring(voice:StopRecording('', -1, 1, 0))"), "nil");
    }
    EXPECT_EQ(Eval("return events.cancelled"), "3");
}

TEST_F(VoiceMessageTest, PlaybackLevelsFromLua)
{
    // Two PCM samples: 0.1 and 0.4, then -0.9 as a third.
    auto pcm = [](std::initializer_list<float> values)
    {
        std::string text = "string.char(";
        bool first = true;
        for (float v : values)
        {
            // Builds 16-bit little-endian samples as Lua byte values: 0.1 becomes 3276, bytes 204
            // and 12; -0.9 becomes -29490, which masks to 36046, bytes 206 and 140.
            const int s = static_cast<int>(v * 32767.0f);
            const unsigned u = static_cast<unsigned>(s) & 0xFFFF;
            text += FormatString("%s%u, %u", first ? "" : ", ", u & 0xFF, u >> 8);
            first = false;
        }
        return text + ")";
    };
    const size_t before = Kit().Captured().size();
    EXPECT_EQ(Eval("return voice:PlayVoice(" + pcm({0.1f, 0.4f, -0.9f}) + ", 8000, 3)"), "0");
    // One mixed frame for each of the three samples.
    Kit().Mix(3);
    std::vector<float> plain(Kit().Captured().begin() + static_cast<long>(before), Kit().Captured().end());
    ASSERT_EQ(plain.size(), 3u);
    // Without a VoicePlaybackLevels function the samples come out unchanged: 0.1 stays 0.1,
    // although the gain member starts at 1.25.
    EXPECT_NEAR(plain[0], 0.1f, 1e-3);
    EXPECT_NEAR(plain[1], 0.4f, 1e-3);
    EXPECT_NEAR(plain[2], -0.9f, 1e-3);

    // PlayVoice picks up this global by name. Its three results are the gain, the maximum and the
    // minimum.
    ASSERT_TRUE(Run("function VoicePlaybackLevels() return 2, 0.5, -0.5 end"));
    const int top = lua_gettop(L());
    EXPECT_EQ(Eval("return voice:PlayVoice(" + pcm({0.1f, 0.4f, -0.9f}) + ", 8000, 3)"), "0");
    // The call into Lua for the levels must leave nothing on the stack.
    EXPECT_EQ(lua_gettop(L()), top);
    Kit().Mix(3);
    std::vector<float> levelled(Kit().Captured().end() - 3, Kit().Captured().end());
    // The gain comes first and the limits second: 0.1 * 2 = 0.2 fits, 0.4 * 2 = 0.8 is cut to 0.5
    // and -0.9 * 2 = -1.8 is cut to -0.5.
    EXPECT_NEAR(levelled[0], 0.2f, 1e-3);
    EXPECT_NEAR(levelled[1], 0.5f, 1e-3);
    EXPECT_NEAR(levelled[2], -0.5f, 1e-3);
    // The levels returned by the function stay in the members after the playback.
    EXPECT_EQ(Eval("return voice.gain .. ' ' .. voice.maximum .. ' ' .. voice.minimum"), "2 0.5 -0.5");

    // Four bytes of kind 3 are a two-sample clip.
    EXPECT_EQ(Eval("return voice:PlayVoice('abcd', 8000, 3)"), "0");
    auto* source = dynamic_cast<AudioSource*>(FindObjectByInstanceId(m_Voice->source));
    EXPECT_EQ(source->GetClip()->GetSampleCount(), 2u);
}

TEST_F(VoiceMessageTest, PlayVoiceFailures)
{
    // In the Opus case the leading byte 5 announces five bytes and two follow, so decoding fails.
    // Rate 0 is different: the bytes decode, no clip can be made, an error is logged and the
    // result is still 0 and not -1.
    struct Case
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"voice:PlayVoice(nil, 8000, 3)", "-1"},
        {"voice:PlayVoice('abcd', 8000, 4)", "-1"},
        {"voice:PlayVoice(string.char(5, 1, 2), 16000, 2)", "-1"}, // a cut Opus packet
        {"voice:PlayVoice('abcd', 0, 3)", "0"},                    // no clip at rate 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
    EXPECT_NE(TestConsoleText().find("cannot decode kind 4"), std::string::npos) << TestConsoleText();
    EXPECT_NE(TestConsoleText().find("Frequency in created clip must be greater than 0"), std::string::npos);
    // StopVoice is called here with nothing playing and must be harmless.
    EXPECT_EQ(Eval("voice:StopVoice() return tostring(voice:IsPlaying())"), "false");
}

TEST_F(VoiceMessageTest, EventTableRules)
{
    // pcall turns the error into a value, so the text can be compared in full; tostring(ok) puts
    // "false" in front of it.
    std::string error = Eval("local ok, e = pcall(function() voice:SetEventTable(5) end) return tostring(ok) .. e");
    // The member's own fixed message, without a traceback.
    EXPECT_EQ(error, "falseVoiceMessage.SetEventTable: the argument must be a table");
    // A table without handlers is logged and skipped; a throwing handler is silent.
    ASSERT_TRUE(Run("voice:SetEventTable({ OnRecordCancelled = function() error('boom') end })"));
    // Both paths below, the throwing handler and the missing one, must bring the Lua stack back to
    // this height.
    const int top = lua_gettop(L());
    EXPECT_EQ(Eval("voice:StartRecording('', false, 1, 8000) return tostring(voice:StopRecording('', -1, 1, 0))"),
              "nil");
    // The handler's error is swallowed: StopRecording still returns nil and nothing of it reaches
    // the console.
    EXPECT_EQ(TestConsoleText().find("boom"), std::string::npos);
    EXPECT_EQ(Eval("voice:StartRecording('', false, 1, 8000) return tostring(voice:StopRecording('', 0, 1, 0))"),
              "nil");
    EXPECT_NE(TestConsoleText().find("the event table has no OnRecordFinished"), std::string::npos) << TestConsoleText();
    EXPECT_EQ(lua_gettop(L()), top);
    // The table is held as a number, a reference into the Lua registry. -2 is Lua's LUA_NOREF, the
    // value for holding nothing, and ClearEventTable returns to it.
    const int32_t held = m_Voice->eventTable;
    EXPECT_NE(held, -2);
    m_Voice->ClearEventTable();
    EXPECT_EQ(m_Voice->eventTable, -2);
}

TEST_F(VoiceMessageTest, FileHelpersStayInsideTheAllowedFolders)
{
    // The folder sub does not exist yet, so a successful write shows that WriteBytes creates
    // missing parent folders.
    const std::string file = Data("sub/msg.amr");
    EXPECT_EQ(Eval("return tostring(VoiceMessage.WriteBytes('hello', '" + file + "'))"), "true");
    EXPECT_EQ(Eval("return VoiceMessage.ReadBytes('" + file + "'):get_Length()"), "5");
    // WriteBytes takes a byte array handle as well as a Lua string, so the result of ReadBytes can
    // be passed straight on.
    EXPECT_EQ(Eval("return VoiceMessage.WriteBytes(VoiceMessage.ReadBytes('" + file + "'), '" + Data("copy") +
                   "') and 'ok'"),
              "ok");
    const std::string outside = (m_Dir / "outside.bin").string();
    // The second path climbs out of data and names the same file as the first, so one check for
    // outside.bin covers both. The others are relative, empty and an absolute path elsewhere.
    const std::string refused[] = {
        outside,
        Data("../outside.bin"),
        "relative/msg.amr",
        "",
        "/etc/passwd",
    };
    for (const std::string& path : refused)
    {
        // The four helpers report a refusal in their usual way, false or nil, and raise no Lua
        // error.
        EXPECT_EQ(Eval("return tostring(VoiceMessage.WriteBytes('x', '" + path + "'))"), "false") << path;
        EXPECT_EQ(Eval("return tostring(VoiceMessage.ReadBytes('" + path + "'))"), "nil") << path;
        EXPECT_EQ(Eval("return tostring(VoiceMessage.EncodeAmrFile('" + path + "', 0))"), "nil") << path;
        EXPECT_EQ(Eval("return tostring(VoiceMessage.DeleteFiles('" + path + "'))"), "false") << path;
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_NE(TestConsoleText().find("refused path"), std::string::npos);
    // A link inside the folder that points out of it is refused as well.
    fs::create_directory_symlink(m_Dir, Data("escape"));
    // The text of this path lies inside data; it leaves the folder once the link is followed.
    // Comparing path strings alone would let it through.
    EXPECT_EQ(Eval("return tostring(VoiceMessage.WriteBytes('x', '" + Data("escape/outside.bin") + "'))"), "false");
    EXPECT_FALSE(fs::exists(outside));

    // Null bytes reach the caller as an error.
    std::string error = Eval("local ok, e = pcall(VoiceMessage.WriteBytes, nil, '" + file + "') return tostring(ok)");
    // Unlike a refused path, which answers false, nil in place of the bytes raises an error that
    // pcall catches.
    EXPECT_EQ(error, "false");
    EXPECT_EQ(Eval("return tostring(VoiceMessage.ReadBytes('" + Data("missing") + "'))"), "nil");

    EXPECT_EQ(Eval("return tostring(VoiceMessage.DeleteFiles('" + Data("nofolder") + "'))"), "false");
    EXPECT_EQ(Eval("return tostring(VoiceMessage.DeleteFiles('" + Data("sub") + "'))"), "true");
    // DeleteFiles empties the folder but leaves the folder itself in place.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(Data("sub")));
}

TEST_F(VoiceMessageTest, EncodeFilesSkipTheHeader)
{
    auto write = [this](const std::string& name, size_t bytes)
    {
        std::ofstream out(Data(name), std::ios::binary);
        out << std::string(bytes, '\0');
        return Data(name);
    };
    // 44 bytes are a header and no samples, so there is nothing to encode and the result is nil.
    const std::string header = write("header.wav", 44);
    const std::string frame = write("frame.wav", 364);
    EXPECT_EQ(Eval("return tostring(VoiceMessage.EncodeAmrFile('" + header + "', 1))"), "nil");
    // 320 bytes after the header: 160 samples, one AMR frame of mode 5.
    EXPECT_EQ(Eval("return VoiceMessage.EncodeAmrFile('" + frame + "', 1):get_Length()"), "21");
    // With 0 the same file gives two frames of 21 bytes: all 364 bytes are 182 samples, more than
    // the 160 that one frame holds.
    EXPECT_EQ(Eval("return VoiceMessage.EncodeAmrFile('" + frame + "', 0):get_Length()"), "42");
    EXPECT_EQ(Eval("return tostring(VoiceMessage.EncodeAmrFile('" + Data("missing.wav") + "', 1))"), "nil");
    const std::string opus = Eval("return VoiceMessage.EncodeOpusFile('" + m_Wav + "', 1, 16000):get_Length()");
    EXPECT_GT(std::stoi(opus), 25); // 8000 samples: 25 packets, each with its length byte
}

// ffmpeg's own AMR decoder reads a recorded message behind the storage header.
TEST_F(VoiceMessageTest, FfmpegDecodesARecordedAmrMessage)
{
    // A missing ffmpeg fails the test; it is not skipped.
    ASSERT_EQ(std::system("ffmpeg -version > /dev/null 2>&1"), 0)
        << "ffmpeg is needed for this test (apt-get install ffmpeg)";
    ASSERT_EQ(RecordAndStop(8000, VoiceMessage::kAmr), "1050");
    const std::string amr = Data("message.amr");
    // Lua turns the escaped \n into a newline, so the file begins with the six bytes of the AMR
    // storage header.
    ASSERT_EQ(Eval("return tostring(VoiceMessage.WriteBytes('#!AMR\\n' .. '', '" + amr + "'))"), "true");
    // The header, then the frames of the message.
    std::vector<uint8_t> header = FileBytes(amr);
    // The bytes are taken from the Lua table without a copy. Popping the stack does not release
    // them, because events.bytes still refers to the handle while it is written out below.
    lua_getglobal(L(), "events");
    lua_getfield(L(), -1, "bytes");
    auto* handle = static_cast<Game::ByteArrayHandle*>(Game::LuaMarshal::ReadValue(L(), -1));
    lua_pop(L(), 2);
    ASSERT_NE(handle, nullptr);
    {
        std::ofstream out(amr, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(handle->bytes->Items()), handle->get_Length());
    }
    // The vector was read before the frames were appended, so it holds the header alone.
    ASSERT_EQ(header.size(), 6u);
    const std::string wav = Data("decoded.wav");
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + amr + "' '" + wav + "'").c_str()), 0);
    AudioKit::WavData decoded;
    ASSERT_TRUE(AudioKit::ReadWavFile(wav, decoded));
    // 50 frames of 160 samples decode to 8000 samples, so no frame was lost or added.
    EXPECT_EQ(decoded.rate, 8000);
    EXPECT_EQ(decoded.samples.size(), 8000u);
    const double in = Rms(m_Signal, 2000, 4000);
    EXPECT_GT(Rms(decoded.samples, 2000, 4000), in * 0.4);
}
} // namespace VoiceTests

namespace VoiceTests
{
// The demo's spoken sentence (made with espeak-ng and ffmpeg) recorded as the microphone,
// sent as Opus and played back.
TEST_F(VoiceMessageTest, TheDemoRecordingRoundTrips)
{
    // A relative path, so the test has to run from the directory that contains data.
    const std::string spoken = "data/demo/voice/microphone.wav";
    AudioKit::WavData wav;
    std::string error;
    ASSERT_TRUE(AudioKit::ReadWavFile(spoken, wav, &error)) << error;
    ASSERT_EQ(wav.rate, 8000);
    ASSERT_EQ(wav.channels, 1);
    AudioKit::SystemSettings settings;
    // The output runs at 16000 Hz here, so the 16000 frames mixed below are one second, both while
    // recording and while playing.
    settings.outputRate = 16000;
    settings.outputChannels = 1;
    settings.output = AudioKit::OutputKind::Memory;
    settings.recordSource = spoken;
    GetAudioManager().Init(settings);
    // Recorded at 16 kHz for Opus: the 8 kHz file is resampled by the record driver.
    const std::string length = RecordAndStop(16000, VoiceMessage::kOpus, 24000, 16000);
    ASSERT_NE(length, "nil");
    EXPECT_EQ(Eval("return events.count"), length);
    const size_t before = Kit().Captured().size();
    EXPECT_EQ(Eval("return voice:PlayVoice(events.bytes, 16000, 2)"), "1");
    Kit().Mix(16000);
    std::vector<float> played(Kit().Captured().begin() + static_cast<long>(before), Kit().Captured().end());
    // 8000 samples at 8000 Hz and 16000 samples at 16000 Hz both cover the first second. The root
    // mean square is an average, so the two can be compared despite the different rates.
    const double in = Rms(wav.samples, 0, 8000);
    EXPECT_GT(Rms(played, 0, 16000), in * 0.4);
    EXPECT_LT(Rms(played, 0, 16000), in * 1.6);
}
} // namespace VoiceTests
