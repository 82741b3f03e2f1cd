// The clip's stored form against bytes a Python struct program writes: read, written back,
// and the streamed form whose bytes stay in the streaming resource image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "platform/audiokit/AudioKit.h"
#include "tests/TestTempDir.h"

namespace AudioClipTransferTests
{
// Returns the bytes whose hex digits the program writes to standard output. The shell receives the
// program in single quotes, so fixtures use double quotes throughout. A failed start gives an
// empty result and a recorded failure; the size check in the round-trip test then stops it.
MemoryStreamBytes PythonStruct(const std::string& program)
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

// Writes the clip through its virtual transfer with no flags, the same path ReadClip() takes in
// the other direction, so the two can be compared byte for byte.
MemoryStreamBytes WriteClip(AudioClip& clip)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    clip.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

void ReadClip(AudioClip& clip, const MemoryStreamBytes& bytes, ResourceImage* streaming = nullptr)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    // The streaming image belongs in the third slot. Without one all three are null, and the
    // clip's bytes have to be in the record itself.
    ResourceImage* images[3] = {nullptr, nullptr, streaming};
    transfer.GetReader().SetResourceImages(images);
    clip.VirtualRead(transfer);
    transfer.GetReader().End();
}

// Keeps the audio manager running around each test, with output going to memory. Tests destroy
// their clip in the body, before TearDown() shuts the manager down.
class AudioClipTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::SystemSettings settings;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    void TearDown() override { GetAudioManager().Shutdown(); }
};

// Name "c", m_Format 2, m_Type 20, 3D off, hardware off, m_Stream 1, then five data bytes.
TEST_F(AudioClipTransferTest, StoredFormRoundTrips)
{
    const MemoryStreamBytes stored = PythonStruct(
        "import struct,sys;"
        "b=struct.pack(\"<i\",1)+b\"c\\0\\0\\0\"+struct.pack(\"<ii\",2,20)+bytes([0,0,0,0])"
        "+struct.pack(\"<ii\",1,5)+bytes([1,2,3,4,5,0,0,0]);"
        "sys.stdout.write(b.hex())");
    // Name 4 + 1 + 3 padding, format and type 8, two flags padded to 4, stream mode and length 8,
    // data 5 + 3 padding: 36 bytes.
    ASSERT_EQ(stored.size(), 36u);
    // Created under another name and with other settings, so the values checked below must come
    // from the record.
    AudioClip* clip = AudioClip::Create("x", 1, 1, 1000, false, false);
    ReadClip(*clip, stored);
    EXPECT_STREQ(clip->GetName(), "c");
    EXPECT_EQ(clip->GetFormat(), 2);
    EXPECT_EQ(clip->GetType(), 20);
    EXPECT_FALSE(clip->Is3D());
    EXPECT_EQ(clip->GetStream(), 1);
    EXPECT_EQ(clip->GetAudioDataSize(), 5u);
    EXPECT_EQ(WriteClip(*clip), stored);
    DestroyObjectNoChecks(clip);
}

// m_Stream 2 read with a streaming image: size and offset locate the bytes in it, and the
// clip streams them from that file.
TEST_F(AudioClipTransferTest, StreamedClipsReadTheirRangeFromTheImage)
{
    AudioKit::WavData wav;
    wav.rate = 8000;
    wav.channels = 1;
    wav.samples.assign(800, 0.5f);
    // The process id keeps test processes running side by side from overwriting each other's
    // files.
    const std::string wavPath =
        (TestProcessTempDir() / ("clip_transfer_" + std::to_string(getpid()) + ".wav")).string();
    ASSERT_TRUE(AudioKit::WriteWavFile(wavPath, wav));
    std::ifstream in(wavPath, std::ios::binary);
    const std::string wavBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string imagePath = wavPath + ".resS";
    {
        // The block closes the stream, so all bytes are in the file before the image is opened.
        // The 64 zero bytes in front make the stored offset matter: a read from the start would
        // find no WAV header.
        std::ofstream out(imagePath, std::ios::binary);
        out << std::string(64, '\0') << wavBytes;
    }
    ResourceImage image;
    ASSERT_TRUE(image.Construct(imagePath, true));

    const MemoryStreamBytes stored = PythonStruct(
        "import struct,sys;"
        "b=struct.pack(\"<i\",1)+b\"s\\0\\0\\0\"+struct.pack(\"<ii\",0,20)+bytes([0,0,0,0])"
        "+struct.pack(\"<iII\",2," + std::to_string(wavBytes.size()) + ",64);"
        "sys.stdout.write(b.hex())");
    AudioClip* clip = AudioClip::Create("x", 1, 1, 1000, false, false);
    ReadClip(*clip, stored, &image);
    // The audio stayed in the image, so the clip holds no bytes of its own.
    EXPECT_EQ(clip->GetAudioDataSize(), 0u);
    // Has to run before the checks below: the rate of 8000 and the 800 samples are not in the
    // record and can only come from the WAV data in the image.
    clip->OnAfterLoad(0);
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetFrequency(), 8000);
    EXPECT_EQ(clip->GetSampleCount(), 800u);
    EXPECT_TRUE(clip->CalculateMode() & AudioKit::kCreateStream);
    // The clip streams from the image file, so it is destroyed before the files are removed.
    DestroyObjectNoChecks(clip);
    std::remove(wavPath.c_str());
    std::remove(imagePath.c_str());
}
} // namespace AudioClipTransferTests
