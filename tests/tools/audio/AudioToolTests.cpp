#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audiokit/AudioKit.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ToolTemp(const std::string& name)
{
    return (TestProcessTempDir() / ("audio_tool_" + std::to_string(getpid()) + "_" + name)).string();
}

// The tool's standard output and exit code.
std::string RunAudioTool(const std::string& arguments, int* status)
{
    const std::string command = std::string(MOVRA_AUDIO_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int code = pipe ? pclose(pipe) : -1;
    *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

// Two seconds: 440 Hz on the left; the right is silent, then 1000 Hz. (16-bit samples are
// scaled by 32767, so an amplitude of 0.5 reads back a hair under it.)
std::string WriteProbeFixture()
{
    AudioKit::WavData wav;
    wav.rate = 8000;
    wav.channels = 2;
    for (int i = 0; i < 16000; ++i)
    {
        wav.samples.push_back(0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / 8000.0)));
        wav.samples.push_back(i < 8000 ? 0.0f : 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 8000.0)));
    }
    const std::string path = ToolTemp("probe.wav");
    EXPECT_TRUE(AudioKit::WriteWavFile(path, wav));
    return path;
}
} // namespace

TEST(AudioTool, ProbeFindsEachChannelsToneAndLevel)
{
    const std::string path = WriteProbeFixture();
    int status = 0;
    const std::string out = RunAudioTool("probe '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("rate 8000 channels 2 frames 16000 window 8000"), std::string::npos) << out;
    EXPECT_NE(out.find("0.000 s  ch0 rms 0.3535 peak 440.0 Hz  ch1 rms 0.0000 peak 0.0 Hz"), std::string::npos)
        << out;
    EXPECT_NE(out.find("1.000 s  ch0 rms 0.3535 peak 440.0 Hz  ch1 rms 0.1768 peak 1000.0 Hz"), std::string::npos)
        << out;
    std::remove(path.c_str());
}

TEST(AudioTool, InfoOfEachFormatAndErrors)
{
    const std::string wav = WriteProbeFixture();
    const std::string ogg = ToolTemp("info.ogg");
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -i '" + wav + "' -c:a libvorbis '" + ogg + "'").c_str()),
              0);
    int status = 0;
    std::string out = RunAudioTool("info '" + wav + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "type wav\nformat pcmfloat\nchannels 2\nrate 8000\nframes 16000\nlength 2.000 s\n");
    out = RunAudioTool("info '" + ogg + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("type oggvorbis\nformat pcmfloat\nchannels 2\nrate 8000\n"), std::string::npos) << out;

    out = RunAudioTool("info '" + wav + ".missing'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot open"), std::string::npos);
    out = RunAudioTool("probe '" + ogg + "'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("not a RIFF WAVE file"), std::string::npos);
    RunAudioTool("probe '" + wav + "' 0", &status);
    EXPECT_EQ(status, 2);
    RunAudioTool("frobnicate x", &status);
    EXPECT_EQ(status, 2);
    std::remove(wav.c_str());
    std::remove(ogg.c_str());
}
