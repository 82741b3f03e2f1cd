// Audio source and audio clip records with one damaged field, loaded from a level file: the
// value outside what the record allows is named in one line (file, object, field, value, what
// is used instead) and the load goes on; values the records allow load without a word.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "platform/audiokit/AudioKit.h"
#include "tests/Runtime/Serialize/DamagedRecordSupport.h"
#include "tests/TestTempDir.h"

namespace AudioDamagedRecordTests
{
using namespace DamagedRecordSupport;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Case
{
    const char* field; // dotted path in the type tree
    bool integer;      // an int32 field (else a float)
    float damaged;
    // After "<field> is " in the one line; empty: the value is allowed and nothing is said.
    const char* message;
    float loaded; // the field's value after the load
};

bool Same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0 || a == b;
}

template <class Value>
void SetField(Object& object, const char* field, float value)
{
    Value* memory = FieldOf<Value>(object, field);
    ASSERT_NE(memory, nullptr) << field;
    *memory = static_cast<Value>(value);
}

class AudioDamagedRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::SystemSettings settings;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    void TearDown() override { GetAudioManager().Shutdown(); }

    // A tenth of a second of 16-bit stereo WAV.
    std::vector<uint8_t> WavBytes()
    {
        AudioKit::WavData wav;
        wav.rate = 22050;
        wav.channels = 2;
        wav.samples.assign(2 * 2205, 0.25f);
        const std::string path = (m_Folder.Path() / "sound.wav").string();
        EXPECT_TRUE(AudioKit::WriteWavFile(path, wav));
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string LevelPath() const { return (m_Folder.Path() / "level2").string(); }

    TestTempDir m_Folder{"movra-audio-damaged"};
};

class AudioSourceDamagedTest : public AudioDamagedRecordTest, public ::testing::WithParamInterface<Case>
{
};

// The source is written at path identifier 3, after its game object and transform.
TEST_P(AudioSourceDamagedTest, OneLineNamesTheDamagedFieldAndTheLoadGoesOn)
{
    const Case& c = GetParam();
    GameObject* gameObject = CreateGameObject("Damaged", "Transform", nullptr);
    std::string error;
    Component* source = AddComponentToGameObject(*gameObject, AudioSource::kClassId, nullptr, &error);
    ASSERT_NE(source, nullptr) << error;
    if (c.integer)
        SetField<int32_t>(*source, c.field, c.damaged);
    else
        SetField<float>(*source, c.field, c.damaged);
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {gameObject, gameObject->GetComponentAtIndex(0), source}));
    DestroyObjectImmediately(gameObject);

    FileLoad load(LevelPath());
    auto* loaded = load.Loaded<AudioSource>(3);
    ASSERT_NE(loaded, nullptr) << load.Console();
    ASSERT_NE(load.Loaded<GameObject>(1), nullptr);
    if (c.message[0] == '\0')
    {
        EXPECT_EQ(load.DamagedLines(), 0) << load.Console();
    }
    else
    {
        EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
        const std::string line = DamagedLineStart("AudioSource", "Damaged", LevelPath(), c.field) + c.message;
        EXPECT_NE(load.Console().find(line), std::string::npos) << "expected: " << line << "\nconsole:\n"
                                                              << load.Console();
    }
    if (c.integer)
        EXPECT_EQ(*FieldOf<int32_t>(*loaded, c.field), static_cast<int32_t>(c.loaded));
    else
        EXPECT_TRUE(Same(*FieldOf<float>(*loaded, c.field), c.loaded)) << *FieldOf<float>(*loaded, c.field);
}

const Case kSourceCases[] = {
    {"m_Volume", false, kNaN, "nan, where it must lie between 0 and 1; 1 is used instead.", 1.0f},
    {"m_Volume", false, 4.0f, "4, where it must lie between 0 and 1; 1 is used instead.", 1.0f},
    {"m_Pitch", false, kInfinity, "inf, where it must lie between -3 and 3; 1 is used instead.", 1.0f},
    {"m_Pitch", false, -7.0f, "-7, where it must lie between -3 and 3; -3 is used instead.", -3.0f},
    {"Priority", true, 1000.0f, "1000, where it must lie between 0 and 255; 255 is used instead.", 255.0f},
    {"DopplerLevel", false, -1.0f, "-1, where it must lie between 0 and 5; 0 is used instead.", 0.0f},
    {"MinDistance", false, -2.0f, "-2, where it must be at least 0; 0 is used instead.", 0.0f},
    {"MinDistance", false, kNaN, "nan, where it must be a finite number; 1 is used instead.", 1.0f},
    {"MaxDistance", false, kInfinity, "inf, where it must be a finite number; 500 is used instead.", 500.0f},
    {"MaxDistance", false, -500.0f, "-500, where it must be at least 0; 1.000001 is used instead.", 1.000001f},
    {"Pan2D", false, 2.0f, "2, where it must lie between -1 and 1; 1 is used instead.", 1.0f},
    {"rolloffMode", true, 7.0f, "7, where it must lie between 0 and 2; 0 is used instead.", 0.0f},
    // Values the source allows; a maximum distance at the minimum is raised without a word, as
    // the setter stores it so.
    {"m_Volume", false, 0.0f, "", 0.0f},
    {"m_Pitch", false, -3.0f, "", -3.0f},
    {"Priority", true, 255.0f, "", 255.0f},
    {"rolloffMode", true, 2.0f, "", 2.0f},
    {"MaxDistance", false, 1.0f, "", 1.000001f},
};

INSTANTIATE_TEST_SUITE_P(Fields, AudioSourceDamagedTest, ::testing::ValuesIn(kSourceCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return CaseName(info.param.field, info.index);
                         });

TEST_F(AudioDamagedRecordTest, ACurveWithAKeyThatIsNotANumberGetsItsDefaultKeys)
{
    GameObject* gameObject = CreateGameObject("Damaged", "Transform", nullptr);
    std::string error;
    auto* source =
        dynamic_cast<AudioSource*>(AddComponentToGameObject(*gameObject, AudioSource::kClassId, nullptr, &error));
    ASSERT_NE(source, nullptr) << error;
    AnimationCurve& spread = source->GetSpreadCurve();
    spread.GetKeys().clear();
    spread.AddKey(AnimationCurve::Key(0.0f, 0.5f));
    spread.AddKey(AnimationCurve::Key(1.0f, kNaN));
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {gameObject, gameObject->GetComponentAtIndex(0), source}));
    DestroyObjectImmediately(gameObject);

    FileLoad load(LevelPath());
    auto* loaded = load.Loaded<AudioSource>(3);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
    EXPECT_NE(load.Console().find(DamagedLineStart("AudioSource", "Damaged", LevelPath(), "spreadCustomCurve") +
                                  "a curve of 2 keys, where it must have finite keys in ascending time; its "
                                  "default keys are used instead."),
              std::string::npos)
        << load.Console();
    ASSERT_EQ(loaded->GetSpreadCurve().GetKeyCount(), 1);
    EXPECT_EQ(loaded->GetSpreadCurve().GetKey(0).value, 0.0f);
}

struct ClipCase
{
    const char* field;
    int32_t damaged;
    const char* message; // after "<field> is "; empty: allowed
};

class AudioClipDamagedTest : public AudioDamagedRecordTest, public ::testing::WithParamInterface<ClipCase>
{
};

// The clip alone in its file, with the stored WAV; a damaged code is replaced by one that
// lets the kit read the bytes, so the clip still sounds.
TEST_P(AudioClipDamagedTest, OneLineNamesTheDamagedCodeAndTheClipStillSounds)
{
    const ClipCase& c = GetParam();
    AudioClip* clip = AudioClip::Create("Damaged", 1, 1, 1000, false, false);
    ASSERT_NE(clip, nullptr);
    clip->SetStoredData(WavBytes(), 0, 20, false);
    SetField<int32_t>(*clip, c.field, static_cast<float>(c.damaged));
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {clip}));
    DestroyObjectNoChecks(clip);

    FileLoad load(LevelPath());
    AudioClip* loaded = load.Loaded<AudioClip>(1);
    ASSERT_NE(loaded, nullptr) << load.Console();
    if (c.message[0] == '\0')
    {
        EXPECT_EQ(load.DamagedLines(), 0) << load.Console();
    }
    else
    {
        EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
        const std::string line = DamagedLineStart("AudioClip", "Damaged", LevelPath(), c.field) + c.message;
        EXPECT_NE(load.Console().find(line), std::string::npos) << "expected: " << line << "\nconsole:\n"
                                                              << load.Console();
    }
    EXPECT_EQ(loaded->GetSampleCount(), 2205u);
    EXPECT_EQ(loaded->GetChannels(), 2);
}

const ClipCase kClipCases[] = {
    {"m_Type", 99, "99, where it must be a sound type code of the audio kit; 0 is used instead."},
    {"m_Type", -20, "-20, where it must be a sound type code of the audio kit; 0 is used instead."},
    {"m_Format", 6, "6, where it must lie between 0 and 5; 0 is used instead."},
    {"m_Stream", 3, "3, where it must lie between 0 and 2; 0 is used instead."},
    {"m_Stream", -1, "-1, where it must lie between 0 and 2; 0 is used instead."},
    // Codes the clip allows.
    {"m_Type", 0, ""},
    {"m_Stream", 1, ""},
    {"m_Format", 2, ""},
};

INSTANTIATE_TEST_SUITE_P(Codes, AudioClipDamagedTest, ::testing::ValuesIn(kClipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& info) {
                             return CaseName(info.param.field, info.index);
                         });

// Sound bytes the kit cannot open (a WAV whose format chunk claims no channel) are named once;
// the clip loads without a sound.
TEST_F(AudioDamagedRecordTest, StoredBytesTheKitRefusesAreNamedOnce)
{
    std::vector<uint8_t> bytes = WavBytes();
    ASSERT_GT(bytes.size(), 24u);
    // RIFF header (12 bytes), "fmt " and its size (8), the format tag (2), then the channels.
    bytes[22] = 0;
    bytes[23] = 0;
    AudioClip* clip = AudioClip::Create("Damaged", 1, 1, 1000, false, false);
    clip->SetStoredData(bytes, 0, 20, false);
    ASSERT_TRUE(WriteObjectsFile(LevelPath(), {clip}));
    DestroyObjectNoChecks(clip);

    FileLoad load(LevelPath());
    AudioClip* loaded = load.Loaded<AudioClip>(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(load.DamagedLines(), 1) << load.Console();
    const std::string start = DamagedLineStart("AudioClip", "Damaged", LevelPath(), "m_AudioData") +
                              std::to_string(bytes.size()) +
                              " bytes, where it must hold a sound the audio kit can open";
    EXPECT_NE(load.Console().find(start), std::string::npos) << load.Console();
    EXPECT_NE(load.Console().find("; the clip has no sound."), std::string::npos) << load.Console();
    EXPECT_EQ(loaded->GetSampleCount(), 0u);
}
} // namespace AudioDamagedRecordTests
