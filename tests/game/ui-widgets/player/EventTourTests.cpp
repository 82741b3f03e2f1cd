// The tour of the HUD's event corner in the real player: the scripted touches of
// data/demo/input/ui-tour.txt tap, long-press, double-tap and drag the button and the handle,
// then focus the text input field, type "hello" on the on-screen keyboard and return; DemoUI's
// listeners, event hook and the field's submit callback log what arrived, in order; the
// button's click sound reaches the audio output. The tour's one shared run is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoTour.h"

namespace
{
// The lines of the text that report the tour's events.
std::vector<std::string> TourLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (const char* prefix : {"DemoUI: event", "DemoUI: click", "DemoUI: double click", "DemoUI: pressed",
                                   "DemoUI: released", "DemoUI: drag", "DemoUI: submit"})
            if (line.rfind(prefix, 0) == 0)
            {
                lines.push_back(line);
                break;
            }
    }
    return lines;
}

// Whether a 16-bit PCM WAV holds, in some 50 ms window, a clear tone at `frequency`: most of the
// window's energy at that frequency (a Goertzel filter), well above silence.
bool HasTone(const std::string& path, double frequency)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF")
        return false;
    auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
                                       static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    size_t at = 12;
    unsigned channels = 0, rate = 0, bits = 0;
    while (at + 8 <= bytes.size())
    {
        const std::string id(bytes.data() + at, 4);
        const size_t size = u32(at + 4);
        if (id == "fmt " && size >= 16 && at + 24 <= bytes.size())
        {
            channels = u16(at + 10);
            rate = u32(at + 12);
            bits = u16(at + 22);
        }
        else if (id == "data" && channels > 0 && bits == 16)
        {
            const size_t frames = std::min(size, bytes.size() - at - 8) / (2 * channels);
            const size_t window = rate / 20;
            const double coefficient = 2.0 * std::cos(2.0 * 3.14159265358979 * frequency / rate);
            for (size_t start = 0; start + window <= frames; start += window / 2)
            {
                double s1 = 0.0, s2 = 0.0, energy = 0.0;
                for (size_t i = start; i < start + window; ++i)
                {
                    const double x = static_cast<int16_t>(u16(at + 8 + i * 2 * channels)) / 32768.0;
                    energy += x * x;
                    const double s0 = x + coefficient * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                const double tone = (s1 * s1 + s2 * s2 - coefficient * s1 * s2) * 2.0 / window;
                if (energy > 1.0 && tone > 0.5 * energy)
                    return true;
            }
            return false;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}
} // namespace

TEST(DemoEventTour, TheTourLogsEveryEventOfTheButtonAndTheHandleInOrder)
{
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    const std::string log = DemoTour::Log("ui-tour");
    // The button plays its click when tapped; the mixer wrote what it played to this file.
    const std::string sound = DemoTour::Audio("ui-tour");
    EXPECT_TRUE(HasTone(sound, 880.0)) << "the button's 880 Hz click is not in " << sound;
    const std::vector<std::string> expected =
        TourLines(MOVRA_SOURCE_DIR "/tests/game/ui-widgets/player/ui_tour_expected.txt");
    ASSERT_FALSE(expected.empty());
    // The corner's part of the tour ends as the field loses its selection; the other corners'
    // parts follow.
    std::vector<std::string> lines = TourLines(log);
    const auto end = std::find(lines.begin(), lines.end(), "DemoUI: event OnSelect EventInput false");
    if (end != lines.end())
        lines.erase(end + 1, lines.end());
    EXPECT_EQ(lines, expected);
}
