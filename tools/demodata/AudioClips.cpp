// Audio clips:
//   AudioClip name=N record=<file>       encoded bytes a tool wrote (Ogg, MP3, ...), relative to
//                                        the folder that holds the output Data folder
//   AudioClip name=N tone=<Hz>,<seconds> a mono 16-bit 44.1 kHz WAV of a sine tone, made here
//   AudioClip name=N module=square       a four-channel tracker module of a square-wave tune
//   [stream=0|1|2] [type=<code>] [3D=0|1] the load mode, the sound type (0: detected) and
//                                        whether it is positional (default 0: 2D)
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "tools/demodata/SquareModule.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Writes the low `bytes` bytes of v, lowest first, whatever the byte order of the host: 44100
// (0xAC44) over four bytes becomes 44 AC 00 00.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Leaves out the terminating zero, so a chunk name takes exactly its own characters in the header.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (const char* c = tag; *c != 0; ++c)
        out.push_back(static_cast<uint8_t>(*c));
}

// Builds the whole file in memory: a 44-byte header, then two bytes per frame. One second gives
// 44100 frames and 88244 bytes. ApplyAudioClipField caps the length at 60 s, which keeps the
// 32-bit sizes far from overflowing.
std::vector<uint8_t> ToneWav(double frequency, double seconds)
{
    const uint32_t rate = 44100;
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<uint8_t> wav;
    wav.reserve(44 + static_cast<size_t>(frames) * 2);
    PutTag(wav, "RIFF");
    // The RIFF size counts what follows this field: the remaining 36 header bytes plus the
    // samples.
    PutLe(wav, 36 + frames * 2, 4);
    PutTag(wav, "WAVEfmt ");
    PutLe(wav, 16, 4);
    // Format 1 is plain PCM; the next 1 is the channel count.
    PutLe(wav, 1, 2);
    PutLe(wav, 1, 2);
    PutLe(wav, rate, 4);
    // Bytes per second, 88200 here, then bytes per frame and bits per sample. The three must agree
    // with the 16-bit mono samples written below.
    PutLe(wav, rate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    PutTag(wav, "data");
    PutLe(wav, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Short fades at both ends keep the tone from clicking.
        const double fade = std::min(1.0, std::min(i, frames - i) / 441.0);
        // Half amplitude puts the peak near 16384. The fade spans 441 frames, 10 ms at this rate.
        const double v = 0.5 * fade * std::sin(2.0 * M_PI * frequency * i / rate);
        // Going through int16_t keeps the two's complement bits of negative samples, so -1 is
        // stored as FF FF.
        PutLe(wav, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))), 2);
    }
    return wav;
}

// Collects the fields of one line, which arrive one call at a time, until FinishAudioClip hands
// them over together.
struct PendingAudioClip
{
    std::vector<uint8_t> bytes;
    int stream = 0;
    int type = 0;
    bool is3D = false;
};

// Keyed by object address, so an entry must not outlive its object; FinishAudioClip removes it on
// success and on failure.
std::map<Object*, PendingAudioClip>& Pending()
{
    static std::map<Object*, PendingAudioClip> pending;
    return pending;
}

// Handles one key per call. record=, tone= and module= all fill the same bytes, so the last one
// applied wins.
FieldResult ApplyAudioClipField(ObjectLine& line, const std::string& key, const std::string& value)
{
    PendingAudioClip& clip = Pending()[&line.object];
    if (key == "record")
    {
        const std::string path = RecordPath(line.builder, value);
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return Refuse(line.lineNumber, "cannot read the sound " + path);
        clip.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    else if (key == "tone")
    {
        const size_t comma = value.find(',');
        const double frequency = std::atof(value.substr(0, comma).c_str());
        const double seconds = comma == std::string::npos ? 0.0 : std::atof(value.substr(comma + 1).c_str());
        // atof yields 0 for text that is no number, and a missing comma leaves seconds at 0, so
        // both are refused here. The negated form also refuses NaN.
        if (!(frequency > 0.0 && frequency < 22050.0) || !(seconds > 0.0 && seconds <= 60.0))
            return Refuse(line.lineNumber, "tone needs <Hz>,<seconds> (a frequency under 22050 Hz, up to 60 s)");
        clip.bytes = ToneWav(frequency, seconds);
    }
    else if (key == "module")
    {
        if (value != "square")
            return Refuse(line.lineNumber, "module must be square");
        clip.bytes = SquareModule();
    }
    else if (key == "stream")
    {
        if (value != "0" && value != "1" && value != "2")
            return Refuse(line.lineNumber, "stream must be 0, 1 or 2");
        clip.stream = std::atoi(value.c_str());
    }
    else if (key == "type")
        clip.type = std::atoi(value.c_str());
    else if (key == "3D")
        clip.is3D = value == "1";
    else
        return Refuse(line.lineNumber, "unknown AudioClip field " + key);
    return FieldResult::kApplied;
}

bool FinishAudioClip(ObjectLine& line)
{
    auto found = Pending().find(&line.object);
    // A line with only settings such as stream=1 has an entry but no bytes, and an empty record
    // file ends here too.
    if (found == Pending().end() || found->second.bytes.empty())
    {
        Pending().erase(&line.object);
        return Fail(line.lineNumber, "AudioClip needs record=, tone= or module=");
    }
    // Moved out before the erase, which destroys the map's copy.
    PendingAudioClip clip = std::move(found->second);
    Pending().erase(found);
    static_cast<AudioClip&>(line.object).SetStoredData(std::move(clip.bytes), clip.stream, clip.type, clip.is3D);
    return true;
}

[[maybe_unused]] const bool s_AudioClipsRegistered = RegisterObjectKind<AudioClip>(ApplyAudioClipField, FinishAudioClip);
} // namespace
} // namespace demodata
