// The builder's audio clips: generated tones and modules and tool-written bytes stored whole,
// bad lines refused with their line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DemoDataBuilderFixture.h"

namespace
{
// Builds sound clips from a description and searches the written asset file for their bytes. One
// test places a sound file in the fixture's folder, runs Build() and reads the result with
// Written(); the other gives one bad clip line at a time and checks status and message.
class DemoDataAudioTest : public DemoDataBuilderFixture
{
protected:
    // Reads in binary and returns an empty string if the file cannot be opened.
    std::string Written(const std::string& file)
    {
        std::ifstream in(m_Folder + "/Data/" + file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};
} // namespace

TEST_F(DemoDataAudioTest, ClipsStoreTheirBytesWhole)
{
    // The length is given because of the zero byte: taken as a C string, the text would stop after
    // OggS.
    const std::string ogg("OggS\x00\x02 not really", 16);
    std::ofstream(m_Folder + "/chime.ogg", std::ios::binary) << ogg;
    std::string output;
    ASSERT_EQ(Build("file sharedassets0.assets\nAudioClip name=beep tone=440,0.5\n"
                         "AudioClip name=tune module=square\nAudioClip name=chime record=chime.ogg stream=1 type=14\n",
                         output),
              0)
        << output;
    const std::string data = Written("sharedassets0.assets");
    // The tone: a 16-bit mono WAV of half a second at 44.1 kHz.
    const std::string header("RIFF\x68\xAC\x00\x00WAVEfmt ", 16);
    // The size field follows from the tone: 0.5 s at 44100 samples of 2 bytes is 44100 bytes, plus
    // 36 of header is 44136, or AC68 in hexadecimal, stored low byte first.
    EXPECT_NE(data.find(header), std::string::npos);
    EXPECT_NE(data.find("M.K."), std::string::npos);
    // The search goes by length, so the bytes after the zero count too.
    EXPECT_NE(data.find(ogg), std::string::npos);
}

TEST_F(DemoDataAudioTest, BadClipLinesAreRefusedWithTheirLine)
{
    // The two tone cases share a message: one has a frequency of 0, the other lacks the seconds.
    // The stream case names a valid module, so only the value 3 is wrong.
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"AudioClip name=a\n", "line 2: AudioClip needs record=, tone= or module="},
        {"AudioClip name=a tone=0,1\n", "line 2: tone needs <Hz>,<seconds>"},
        {"AudioClip name=a tone=440\n", "line 2: tone needs <Hz>,<seconds>"},
        {"AudioClip name=a module=saw\n", "line 2: module must be square"},
        {"AudioClip name=a module=square stream=3\n", "line 2: stream must be 0, 1 or 2"},
        {"AudioClip name=a record=missing.ogg\n", "line 2: cannot read the sound"},
        {"AudioClip name=a module=square loud=1\n", "line 2: unknown AudioClip field loud"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_EQ(Build(std::string("file a\n") + c.line, output), 1) << c.line << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos) << c.line << output;
    }
}
