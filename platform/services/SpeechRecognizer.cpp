/*
 * Plays a sound file as if it were the microphone and reports a recognition to a delegate.
 * startListening launches one worker thread, which loads the samples, posts volume reports and
 * then takes its results from PocketSphinx for English or from a scripted file for other
 * languages. Delegate calls travel through the main queue tagged with a generation number; a later
 * start or a cancel raises that number, and calls with an old one are dropped on delivery. A
 * recognition that is not cancelled ends with onError, where code 0 means it went well.
 */
#include "platform/services/SpeechRecognizer.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/uikit/RunLoop.h"

namespace
{
// Guards the three paths below, which the static setters write while a worker may be reading them.
std::mutex g_FilesLock;
std::string g_MicrophoneFile;
std::string g_ResultsFile;
std::string g_ModelFolder = "/usr/share/pocketsphinx/model/en-us";

constexpr int kRate = 16000;
constexpr size_t kChunk = kRate / 10;  // a tenth of a second per volume report

// Builds the value from the highest byte down, so the bytes 34 12 (hex) read as 0x1234 whatever
// the machine's own byte order.
uint32_t ReadLe(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

std::string Files(const std::string& which)
{
    std::lock_guard<std::mutex> lock(g_FilesLock);
    // Any name other than "mic" and "results" gives the model folder.
    return which == "mic" ? g_MicrophoneFile : which == "results" ? g_ResultsFile : g_ModelFolder;
}

// The loudness of a tenth of a second on the service's scale of 0 to 30.
int VolumeOf(const int16_t* samples, size_t count)
{
    if (count == 0)
        return 0;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    // The root mean square is taken as a share of full scale and multiplied by 120, so a quarter
    // of full scale (8192) already reaches 30, and 819 gives 3.
    const double rms = std::sqrt(sum / double(count)) / 32768.0;
    return std::clamp(static_cast<int>(std::lround(rms * 120.0)), 0, 30);
}

// A result as the service gives it: a dictionary whose keys are pieces of the JSON text.
std::vector<std::vector<std::string>> AsResults(const std::string& text)
{
    // The cut is made by byte count and may fall inside a UTF-8 character or a JSON token, so a
    // receiver has to join the pieces in order before parsing.
    const size_t half = text.size() / 2;
    return {{text.substr(0, half), text.substr(half)}};
}
} // namespace

SpeechRecognizer& SpeechRecognizer::sharedInstance()
{
    // Allocated once and not deleted, so its destructor, which would wait for the worker, does not
    // run at exit.
    static SpeechRecognizer* s_recognizer = new SpeechRecognizer();
    return *s_recognizer;
}

SpeechRecognizer::~SpeechRecognizer() { Join(); }

void SpeechRecognizer::setDelegate(SpeechRecognizerDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Delegate = delegate;
}

SpeechRecognizerDelegate* SpeechRecognizer::delegate() const
{
    // The lock covers only the read of the pointer, not its use afterwards. Queued calls ask for
    // the delegate when they are delivered, so they go to the one set at that moment.
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Delegate;
}

bool SpeechRecognizer::setParameter(const std::string& key, const std::string& value)
{
    if (key.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Parameters[key] = value;
    return true;
}

std::string SpeechRecognizer::parameter(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Parameters.find(key);
    return found != m_Parameters.end() ? found->second : std::string();
}

void SpeechRecognizer::SetMicrophoneFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_FilesLock);
    g_MicrophoneFile = path;
}

void SpeechRecognizer::SetResultsFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_FilesLock);
    g_ResultsFile = path;
}

void SpeechRecognizer::SetEnglishModelFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_FilesLock);
    g_ModelFolder = path;
}

void SpeechRecognizer::Join()
{
    // A thread cannot join itself, hence the id check. The call waits for the worker to finish but
    // does not ask it to stop.
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
        m_Thread.join();
}

bool SpeechRecognizer::startListening()
{
    if (m_Listening.load())
        return false;
    // After a cancel the old worker may still be running, and assigning to a std::thread that is
    // still joinable would end the program. The stop flag is cleared only after this wait, so the
    // old worker cannot miss its request.
    Join();
    std::string language = parameter("language");
    if (language.empty())
        language = "zh_cn";
    m_StopRequested = false;
    m_Listening = true;
    // The worker keeps this number and its own copy of the language; later setParameter calls do
    // not affect a recognition under way.
    const uint64_t generation = ++m_Generation;
    m_Thread = std::thread([this, generation, language] { Run(generation, language); });
    return true;
}

// Only ends the listening loop. What was heard so far is still recognised and reported, unlike
// with cancel.
void SpeechRecognizer::stopListening() { m_StopRequested = true; }

void SpeechRecognizer::cancel()
{
    if (!m_Listening.load())
        return;
    // Raising the generation first makes the worker's queued calls stale before onCancel is
    // posted. A new start before that post is delivered raises it again, and onCancel is dropped
    // too.
    const uint64_t generation = ++m_Generation;
    m_StopRequested = true;
    m_Listening = false;
    DispatchMainAsync([this, generation] {
        if (m_Generation.load() != generation)
            return;
        if (SpeechRecognizerDelegate* d = delegate())
            d->onCancel();
    });
}

bool SpeechRecognizer::ReadMicrophone(const std::string& path, std::vector<int16_t>& samples, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "no microphone file " + path;
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples.clear();
    // Anything without a RIFF/WAVE header is read as raw samples, so an empty file succeeds with
    // no samples, and an odd last byte is ignored.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        // Raw 16 kHz 16-bit mono samples.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            samples.push_back(static_cast<int16_t>(ReadLe(&bytes[i], 2)));
        return true;
    }
    int channels = 0, bits = 0, format = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t length = ReadLe(&bytes[at + 4], 4);
        const size_t body = at + 8;
        // The loop condition guarantees that body is within the file, so the subtraction cannot
        // wrap. Passing this check also means the data pointer and its size stay inside the
        // buffer.
        if (length > bytes.size() - body)
        {
            error = "a truncated WAV file";
            return false;
        }
        // The fields read here reach up to byte 15 of the chunk, hence the minimum length of 16.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && length >= 16)
        {
            format = static_cast<int>(ReadLe(&bytes[body], 2));
            channels = static_cast<int>(ReadLe(&bytes[body + 2], 2));
            rate = ReadLe(&bytes[body + 4], 4);
            bits = static_cast<int>(ReadLe(&bytes[body + 14], 2));
        }
        else if (std::memcmp(&bytes[at], "data", 4) == 0)
        {
            data = &bytes[body];
            dataSize = length;
        }
        // RIFF chunks are padded to an even length: one of 5 bytes is followed by a pad byte, so
        // the next header lies 14 bytes after this one.
        at = body + length + (length & 1);
    }
    // Besides refusing other formats, these ranges keep the frame size and the rate from being
    // zero in the divisions below.
    if (format != 1 || channels < 1 || channels > 8 || (bits != 8 && bits != 16) || rate < 1000 || rate > 192000 ||
        data == nullptr)
    {
        error = "not a PCM WAV file of 8 or 16 bits";
        return false;
    }
    const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
    const size_t frames = dataSize / frameBytes;
    std::vector<float> mono(frames);
    for (size_t f = 0; f < frames; ++f)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
        {
            const uint8_t* p = data + f * frameBytes + static_cast<size_t>(c) * static_cast<size_t>(bits / 8);
            // 8-bit WAV samples are unsigned around 128, so they are shifted and scaled to the
            // 16-bit range: 0 becomes -32768 and 255 becomes 32512.
            sum += bits == 8 ? (float(p[0]) - 128.0f) * 256.0f : float(static_cast<int16_t>(ReadLe(p, 2)));
        }
        mono[f] = sum / float(channels);
    }
    // To 16 kHz, linearly.
    const size_t out = frames * kRate / rate;
    samples.resize(out);
    for (size_t i = 0; i < out; ++i)
    {
        // Each output sample blends the two source frames around its position. From 8000 Hz,
        // output 1 lies at 0.5 and is the mean of frames 0 and 1; at the end, b stays on the last
        // frame. With no frames the loop does not run, so frames - 1 cannot wrap.
        const double at = double(i) * rate / kRate;
        const size_t a = std::min(frames - 1, static_cast<size_t>(at));
        const size_t b = std::min(frames - 1, a + 1);
        const double t = at - double(a);
        samples[i] = static_cast<int16_t>(std::clamp(mono[a] * (1.0 - t) + mono[b] * t, -32768.0, 32767.0));
    }
    return true;
}

std::string SpeechRecognizer::RecognizeEnglish(const std::vector<int16_t>& samples, std::string& error)
{
    const std::string model = Files("model");
    const std::string hmm = model + "/en-us";
    const std::string lm = model + "/en-us.lm.bin";
    const std::string dict = model + "/cmudict-en-us.dict";
    // The final nullptr ends the variable argument list. The model is loaded anew for each
    // recognition.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                                   dict.c_str(), "-logfn", "/dev/null", nullptr);
    if (config == nullptr)
    {
        error = "the English model at " + model + " cannot be read";
        return "";
    }
    ps_decoder_t* decoder = ps_init(config);
    if (decoder == nullptr)
    {
        cmd_ln_free_r(config);
        error = "the English recogniser did not start";
        return "";
    }
    std::string text;
    if (ps_start_utt(decoder) == 0)
    {
        // The last argument tells the decoder that this is the whole utterance, passed in one
        // call.
        ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
        ps_end_utt(decoder);
        int32 score = 0;
        // The hypothesis string belongs to the decoder, so it is copied before ps_free. Without
        // one the text stays empty and no error is set, so the caller must judge failure by the
        // error and not by empty text.
        if (const char* hypothesis = ps_get_hyp(decoder, &score))
            text = hypothesis;
    }
    ps_free(decoder);
    cmd_ln_free_r(config);
    return text;
}

void SpeechRecognizer::Run(uint64_t generation, std::string language)
{
    // Every call reaches the delegate on the main queue, unless a later start or a cancel
    // made this recognition old meanwhile.
    auto post = [this, generation](std::function<void(SpeechRecognizerDelegate&)> call, bool ends) {
        DispatchMainAsync([this, generation, call, ends] {
            if (m_Generation.load() != generation)
                return;
            // Cleared before the delegate is called, so that a delegate may start the next
            // recognition from inside its final call.
            if (ends)
                m_Listening = false;
            if (SpeechRecognizerDelegate* d = delegate())
                call(*d);
        });
    };
    std::vector<int16_t> samples;
    std::string error;
    if (!ReadMicrophone(Files("mic"), samples, error))
    {
        post([error](SpeechRecognizerDelegate& d) { d.onError(10114, "the microphone cannot be heard: " + error); }, true);
        return;
    }
    post([](SpeechRecognizerDelegate& d) { d.onBeginOfSpeech(); }, false);
    size_t heard = 0;
    // Reads in steps of 1600 samples without waiting in real time; 3500 samples give three
    // reports, the last for 300.
    while (heard < samples.size() && !m_StopRequested.load())
    {
        const size_t count = std::min(kChunk, samples.size() - heard);
        const int volume = VolumeOf(samples.data() + heard, count);
        post([volume](SpeechRecognizerDelegate& d) { d.onVolumeChanged(volume); }, false);
        heard += count;
    }
    // Calls posted from here on would be dropped anyway. Leaving now also spares the decoding and
    // takes no lines from the results file.
    if (m_Generation.load() != generation)
        return;
    post([](SpeechRecognizerDelegate& d) { d.onEndOfSpeech(); }, false);
    // After a stop, only the part already heard goes to the recogniser.
    samples.resize(heard);

    if (language == "en_us")
    {
        const std::string words = RecognizeEnglish(samples, error);
        if (!error.empty())
        {
            post([error](SpeechRecognizerDelegate& d) { d.onError(20005, error); }, true);
            return;
        }
        nlohmann::json result = {{"sn", 1}, {"ls", true}, {"ws", nlohmann::json::array()}};
        size_t start = 0;
        while (start < words.size())
        {
            size_t end = words.find(' ', start);
            if (end == std::string::npos)
                end = words.size();
            // "open door" gives two entries, "open " and "door ", whose trailing spaces keep the
            // words apart when they are joined. Empty pieces between double spaces are skipped,
            // and no words at all still gives a result with an empty "ws".
            if (end > start)
                result["ws"].push_back({{"cw", {{{"w", words.substr(start, end - start) + " "}}}}});
            start = end + 1;
        }
        const std::string text = result.dump();
        post([text](SpeechRecognizerDelegate& d) { d.onResults(AsResults(text), true); }, false);
        post([](SpeechRecognizerDelegate& d) { d.onError(0, ""); }, true);
        return;
    }

    // Another language: the next recognition's lines of the results file.
    const char* variable = std::getenv("MOVRA_SPEECH_RESULTS");
    // A non-empty environment variable takes precedence over SetResultsFile.
    const std::string path = variable != nullptr && *variable ? std::string(variable) : Files("results");
    std::ifstream in(path);
    if (!in)
    {
        post([path](SpeechRecognizerDelegate& d) { d.onError(20005, "no speech results at " + path); }, true);
        return;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    // A file shorter than where the last recognition stopped (it was replaced) starts over.
    size_t at = m_ResultLine < lines.size() ? m_ResultLine : 0;
    bool ended = false;
    // One recognition takes lines until one has "ls" true, one holds an error, or the file ends.
    // With three lines of which the second has "ls" true, the first run delivers two and the next
    // run delivers the third.
    while (at < lines.size() && !ended)
    {
        const std::string line = lines[at++];
        // With exceptions turned off, a line that is not JSON yields a value that is no object;
        // the line is still delivered as it stands, as a result that is not the last.
        const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.contains("error"))
        {
            const int code = parsed["error"].is_number_integer() ? parsed["error"].get<int>() : 20005;
            const std::string description =
                parsed.contains("desc") && parsed["desc"].is_string() ? parsed["desc"].get<std::string>() : "";
            post([code, description](SpeechRecognizerDelegate& d) { d.onError(code, description); }, true);
            // Stored after the post, yet the next recognition sees it, because startListening
            // joins this worker before launching another.
            m_ResultLine = at;
            return;
        }
        const bool last = parsed.is_object() && parsed.value("ls", false);
        post([line, last](SpeechRecognizerDelegate& d) { d.onResults(AsResults(line), last); }, false);
        ended = last;
    }
    // The position counts usable lines, without blanks and '#' lines, and returns to the first
    // once the file is used up.
    m_ResultLine = at < lines.size() ? at : 0;
    post([](SpeechRecognizerDelegate& d) { d.onError(0, ""); }, true);
}
