#pragma once
// The cloud dictation service's recogniser, stood in for. It hears the microphone for real:
// the microphone is the audio file the host names (the file microphone of the audio kit, a
// WAV file or raw 16 kHz 16-bit mono samples), and its loudness is reported while it is
// heard. English ("language" "en_us") is recognised by PocketSphinx with its US English
// model; other languages take their results, one recognition after another, from a file of
// JSON lines in the service's result form ({"ws":[{"cw":[{"w":"..."}]}], "ls": true} ends a
// recognition; {"error": code, "desc": "..."} ends one with that error): MOVRA_SPEECH_RESULTS,
// else the results file the host names. Recognitions run on a thread of their own; every
// delegate call is made on the main queue.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SpeechRecognizerDelegate
{
public:
    virtual ~SpeechRecognizerDelegate() = default;
    virtual void onBeginOfSpeech() {}
    virtual void onEndOfSpeech() {}
    virtual void onCancel() {}
    // 0..30.
    virtual void onVolumeChanged(int volume) = 0;
    // The results: each a dictionary whose keys are pieces of one JSON text (only the first
    // is read); last marks the recognition's final results.
    virtual void onResults(const std::vector<std::vector<std::string>>& results, bool last) = 0;
    // Code 0: the recognition ended without an error.
    virtual void onError(int code, const std::string& description) = 0;
};

class SpeechRecognizer
{
public:
    // The shared recogniser.
    static SpeechRecognizer& sharedInstance();

    void setDelegate(SpeechRecognizerDelegate* delegate);
    SpeechRecognizerDelegate* delegate() const;
    bool setParameter(const std::string& key, const std::string& value);
    std::string parameter(const std::string& key) const;

    // False while a recognition runs or when nothing can be heard.
    bool startListening();
    // Ends the hearing: what was heard is recognised and reported.
    void stopListening();
    // Ends the recognition: no results and no end follow, only onCancel.
    void cancel();
    bool isListening() const { return m_Listening.load(); }

    // The host's microphone file and default results file.
    static void SetMicrophoneFile(const std::string& path);
    static void SetResultsFile(const std::string& path);
    // The PocketSphinx model folder (default: the packaged US English model).
    static void SetEnglishModelFolder(const std::string& path);
    // Waits for a running recognition's thread (tests, shutdown); its queued calls stay queued.
    void Join();

    // PocketSphinx over 16 kHz mono samples: the words it hears, or empty with the reason.
    static std::string RecognizeEnglish(const std::vector<int16_t>& samples, std::string& error);
    // Reads a WAV file (any rate, 8 or 16 bits, mono or stereo) or raw 16 kHz samples as
    // 16 kHz mono; false with the reason.
    static bool ReadMicrophone(const std::string& path, std::vector<int16_t>& samples, std::string& error);

private:
    SpeechRecognizer() = default;
    ~SpeechRecognizer();
    void Run(uint64_t generation, std::string language);

    mutable std::mutex m_Lock;
    SpeechRecognizerDelegate* m_Delegate = nullptr;
    std::map<std::string, std::string> m_Parameters;
    std::thread m_Thread;
    std::atomic<bool> m_Listening{false};
    std::atomic<bool> m_StopRequested{false};
    // Raised by cancel and by every new start: calls of older recognitions are dropped.
    std::atomic<uint64_t> m_Generation{0};
    size_t m_ResultLine = 0;  // the next line of the results file
};
