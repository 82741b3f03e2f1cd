// The stored forms of the source (version 3) and the reverb zone (version 1) against bytes a
// Python struct program writes: read in, written back the same, and the values after reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"

namespace AudioSourceTransferTests
{
// Gets a record by running the program and turning its hex output into bytes. The programs write
// no newline, and a lone last digit would be ignored. The whole program is wrapped in single
// quotes for the shell, so the field expressions of the filter cases must avoid them too.
MemoryStreamBytes SourcePythonBytes(const std::string& program)
{
    const std::string command = "python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << "python3 is needed for the record fixtures";
    MemoryStreamBytes out;
    if (pipe == nullptr)
        return out;
    std::string hex;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
        hex.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << "python3 is needed for the record fixtures";
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Takes any Object, so the source, the zone and the filters share it; the virtual call picks the
// class's own stored form.
MemoryStreamBytes WriteSource(Object& source)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    source.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// Reads over the object's present values and nothing more. A test that wants values brought into
// range calls CheckConsistency() itself afterwards.
void ReadSource(Object& source, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(reader, 0, bytes.size());
    source.VirtualRead(transfer);
    transfer.GetReader().End();
}

// No game object, enabled; no clip; play on awake off; volume 0.5, pitch 1.25, loop on, mute
// off; priority 64, Doppler 2, distances 3 and 40, pan -0.5, linear roll-off; bypass effects
// only; a roll-off curve of 3 keys, a pan-level curve of 1 key, an empty spread curve.
TEST(AudioSourceTransferTest, StoredFormMatchesThePythonRecord)
{
    const MemoryStreamBytes stored = SourcePythonBytes(
        "import struct,sys;"
        "b=struct.pack(\"<ii\",0,0)+bytes([1,0,0,0])+struct.pack(\"<ii\",0,0)+bytes([0,0,0,0])"
        "+struct.pack(\"<ff\",0.5,1.25)+bytes([1,0,0,0])"
        "+struct.pack(\"<iffffi\",64,2.0,3.0,40.0,-0.5,1)+bytes([1,0,0,0])"
        "+struct.pack(\"<i\",3)+struct.pack(\"<12f\",0,1,0,0, 0.5,0.25,-1,-1, 1,0,0,0)+struct.pack(\"<ii\",2,2)"
        "+struct.pack(\"<i\",1)+struct.pack(\"<4f\",0,0.75,0,0)+struct.pack(\"<ii\",2,2)"
        "+struct.pack(\"<i\",0)+struct.pack(\"<ii\",2,2);"
        "sys.stdout.write(b.hex())");
    // The fields before the curves take 64 bytes. A curve takes 12 bytes plus 16 for each key, so
    // the three curves add 60, 28 and 12, which makes 164.
    ASSERT_EQ(stored.size(), 164u);
    auto* source = dynamic_cast<AudioSource*>(ProduceObject(AudioSource::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(source, nullptr);
    ReadSource(*source, stored);
    EXPECT_FALSE(source->GetPlayOnAwake());
    EXPECT_EQ(source->GetVolume(), 0.5f);
    EXPECT_EQ(source->GetPitch(), 1.25f);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_FALSE(source->GetMute());
    EXPECT_EQ(source->GetPriority(), 64);
    EXPECT_EQ(source->GetDopplerLevel(), 2.0f);
    EXPECT_EQ(source->GetMinDistance(), 3.0f);
    EXPECT_EQ(source->GetMaxDistance(), 40.0f);
    EXPECT_EQ(source->GetPan(), -0.5f);
    EXPECT_EQ(source->GetRolloffMode(), 1);
    EXPECT_TRUE(source->GetBypassEffects());
    EXPECT_FALSE(source->GetBypassListenerEffects());
    ASSERT_EQ(source->GetRolloffCurve().GetKeyCount(), 3);
    EXPECT_EQ(source->GetRolloffCurve().GetKey(1).value, 0.25f);
    EXPECT_EQ(source->GetRolloffCurve().GetKey(1).inSlope, -1.0f);
    // The record has no separate number for the pan level: 0.75 is the value of the single key in
    // its curve.
    EXPECT_EQ(source->GetPanLevel(), 0.75f);
    EXPECT_EQ(source->GetSpreadCurve().GetKeyCount(), 0);
    // Writing back also covers what has no check of its own, such as key times, wrap codes and
    // padding.
    EXPECT_EQ(WriteSource(*source), stored);

    // A truncated record leaves what could not be read as it was and crashes nothing.
    MemoryStreamBytes cut(stored.begin(), stored.begin() + 60);
    auto* other = dynamic_cast<AudioSource*>(ProduceObject(AudioSource::kClassId, 0, 40, kCreateObjectDefault));
    ReadSource(*other, cut);
    // The checks after this ask for rules rather than exact numbers: the maximum distance is not
    // below the minimum, and the pan-level curve keeps at least one key, which GetPanLevel()
    // depends on for its value.
    other->CheckConsistency();
    EXPECT_GE(other->GetMaxDistance(), other->GetMinDistance());
    EXPECT_GE(other->GetPanLevelCurve().GetKeyCount(), 1);
    DestroyObjectNoChecks(other);
    DestroyObjectNoChecks(source);
}
// No game object, enabled; distances 2 and 20, the user preset 27, then the property set.
TEST(AudioComponentTransferTest, ReverbZoneStoredFormMatchesThePythonRecord)
{
    const MemoryStreamBytes stored = SourcePythonBytes(
        "import struct,sys;"
        "b=struct.pack(\"<ii\",0,0)+bytes([1,0,0,0])"
        "+struct.pack(\"<ffiiiffififfffffi\",2.0,20.0,27,-500,-200,1.5,0.75,-800,0.01,-300,0.02,4000.0,0.0,90.0,"
        "80.0,300.0,-50);"
        "sys.stdout.write(b.hex())");
    // 12 bytes for the game object and the padded enabled flag, then 17 fields of 4 bytes: 12 + 68
    // = 80.
    ASSERT_EQ(stored.size(), 80u);
    auto* zone = dynamic_cast<AudioReverbZone*>(ProduceObject(AudioReverbZone::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(zone, nullptr);
    ReadSource(*zone, stored);
    // The stored numbers are nearly all different, so two fields read in the wrong order would
    // show up in these checks.
    EXPECT_EQ(zone->m_MinDistance, 2.0f);
    EXPECT_EQ(zone->m_MaxDistance, 20.0f);
    EXPECT_EQ(zone->m_ReverbPreset, AudioReverbZone::kUserPreset);
    EXPECT_EQ(zone->m_Room, -500);
    EXPECT_EQ(zone->m_RoomHF, -200);
    EXPECT_EQ(zone->m_DecayTime, 1.5f);
    EXPECT_EQ(zone->m_Reflections, -800);
    EXPECT_EQ(zone->m_Reverb, -300);
    EXPECT_EQ(zone->m_HFReference, 4000.0f);
    EXPECT_EQ(zone->m_Diffusion, 90.0f);
    EXPECT_EQ(zone->m_Density, 80.0f);
    EXPECT_EQ(zone->m_LFReference, 300.0f);
    EXPECT_EQ(zone->m_RoomLF, -50);
    // Fields not checked above, such as the stored 0.01 and 0.02, are covered by comparing the
    // whole record.
    EXPECT_EQ(WriteSource(*zone), stored);
    DestroyObjectNoChecks(zone);
}
// Each filter after the Behaviour part (no game object, enabled), its fields in stored order.
TEST(AudioComponentTransferTest, FilterStoredFormsMatchThePythonRecords)
{
    // One filter class with its record and its checks. The loop adds the common first part, so
    // fields holds only what the class itself stores, as a Python expression.
    struct Case
    {
        const char* name;
        int classId;
        const char* fields; // Python: the bytes after the Behaviour part
        std::function<void(Object&)> check;
    };
    const Case cases[] = {
        {"low-pass", AudioLowPassFilter::kClassId,
         "struct.pack(\"<ff\",1200.0,2.0)+struct.pack(\"<i4fii\",1,0,0.5,0,0,2,2)",
         [](Object& o) {
             // The cast is to a reference, so an object of the wrong class throws instead of
             // giving null. The curve follows the two floats in the usual form: count 1, one key
             // with value 0.5, two wrap codes.
             auto& f = dynamic_cast<AudioLowPassFilter&>(o);
             EXPECT_EQ(f.m_CutoffFrequency, 1200.0f);
             EXPECT_EQ(f.m_LowpassResonanceQ, 2.0f);
             // An ASSERT inside the lambda leaves only the lambda; the loop still goes on to the
             // write-back and destroys the filter.
             ASSERT_EQ(f.lowpassLevelCustomCurve.GetKeyCount(), 1);
             EXPECT_EQ(f.lowpassLevelCustomCurve.GetKey(0).value, 0.5f);
         }},
        {"high-pass", AudioHighPassFilter::kClassId, "struct.pack(\"<ff\",300.0,3.0)",
         [](Object& o) { EXPECT_EQ(dynamic_cast<AudioHighPassFilter&>(o).m_CutoffFrequency, 300.0f); }},
        {"echo: wet before dry", AudioEchoFilter::kClassId, "struct.pack(\"<Ifff\",250,0.25,0.75,0.125)",
         [](Object& o) {
             // Wet 0.75 and dry 0.125 differ on purpose, since the wet mix is stored first and
             // equal values would hide a swap.
             auto& f = dynamic_cast<AudioEchoFilter&>(o);
             EXPECT_EQ(f.m_Delay, 250u);
             EXPECT_EQ(f.m_WetMix, 0.75f);
             EXPECT_EQ(f.m_DryMix, 0.125f);
         }},
        {"distortion", AudioDistortionFilter::kClassId, "struct.pack(\"<f\",0.875)",
         [](Object& o) { EXPECT_EQ(dynamic_cast<AudioDistortionFilter&>(o).m_DistortionLevel, 0.875f); }},
        {"chorus", AudioChorusFilter::kClassId, "struct.pack(\"<7f\",0.25,0.5,0.5,0.5,20.0,1.5,0.5)",
         [](Object& o) {
             // Checks the first, fifth and last of the seven floats, which pins the order although
             // four of them are 0.5.
             auto& f = dynamic_cast<AudioChorusFilter&>(o);
             EXPECT_EQ(f.m_DryMix, 0.25f);
             EXPECT_EQ(f.m_Delay, 20.0f);
             EXPECT_EQ(f.m_Depth, 0.5f);
         }},
        {"reverb: reflections delay after the LF reference", AudioReverbFilter::kClassId,
         "struct.pack(\"<15fi\",-100,-200,-300,10,2.0,0.75,-1000,-500,0.05,90,80,4000,-50,300,0.125,27)",
         [](Object& o) {
             // Of the fifteen floats, 300 is the fourteenth and 0.125 the last; the preset follows
             // as an integer.
             auto& f = dynamic_cast<AudioReverbFilter&>(o);
             EXPECT_EQ(f.m_DryLevel, -100.0f);
             EXPECT_EQ(f.m_LFReference, 300.0f);
             EXPECT_EQ(f.m_ReflectionsDelay, 0.125f);
             EXPECT_EQ(f.m_ReverbPreset, 27);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The common part is 12 bytes: two zero integers for the absent game object, then the
        // enabled flag with three bytes of padding.
        const MemoryStreamBytes stored = SourcePythonBytes(std::string("import struct,sys;b=struct.pack(\"<ii\",0,0)+bytes([1,0,0,0])+") +
                                                           c.fields + ";sys.stdout.write(b.hex())");
        // No fixed size fits every filter, so this only stops the test when Python delivered
        // nothing.
        ASSERT_FALSE(stored.empty());
        Object* filter = ProduceObject(c.classId, 0, 40, kCreateObjectDefault);
        ASSERT_NE(filter, nullptr);
        ReadSource(*filter, stored);
        c.check(*filter);
        // Catches fields that a case's check leaves out, and any change in their stored order.
        EXPECT_EQ(WriteSource(*filter), stored);
        DestroyObjectNoChecks(filter);
    }
}

// A stored echo delay with the top bit set reads as a negative signed value: clamped to 10.
TEST(AudioComponentTransferTest, AnEchoDelayWithTheTopBitSetBecomesTen)
{
    // Packed with the unsigned code because 0x80000000 doesn't fit a signed one. Read as signed it
    // is -2147483648, below the lower limit of 10; read as unsigned it would be 2147483648, far
    // above it. A result of 10 therefore shows that the signed reading was used.
    const MemoryStreamBytes stored = SourcePythonBytes(
        "import struct,sys;b=struct.pack(\"<ii\",0,0)+bytes([1,0,0,0])+struct.pack(\"<Ifff\",0x80000000,0.5,1,1);"
        "sys.stdout.write(b.hex())");
    auto* echo = dynamic_cast<AudioEchoFilter*>(ProduceObject(AudioEchoFilter::kClassId, 0, 40, kCreateObjectDefault));
    ReadSource(*echo, stored);
    echo->CheckConsistency();
    EXPECT_EQ(echo->m_Delay, 10u);
    DestroyObjectNoChecks(echo);
}
} // namespace AudioSourceTransferTests
