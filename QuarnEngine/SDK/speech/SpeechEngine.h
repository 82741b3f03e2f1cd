#pragma once
// The scripts' dictation: the Lua module "speech" (init, fini, start, stop, cancel, tick,
// fileType), the platform-neutral engine SpeechEngine that holds the script's handler table
// and raises its events, and IFly_CloudASRSpeechEngine over the dictation service's shared
// recogniser (platform/services/SpeechRecognizer) with its delegate IFly_SpeechDelegate.
// Lua and every engine call run on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "platform/services/SpeechRecognizer.h"

class SpeechEngine
{
public:
    enum State
    {
        kIdle = 0,
        kCancelled = 1,
        kListening = 2,
    };

    // Makes the cloud engine whatever the type (state 0, no recogniser, no delegate).
    static SpeechEngine* Create(int type, lua_State* L, int ref);
    // Releases the handler table's reference.
    virtual ~SpeechEngine();
    virtual void Init(int sampleRate, int timeout, const std::string& config) = 0;
    virtual void Fini() = 0;
    // "ok", or null when the recogniser refuses.
    virtual const char* Start() = 0;
    virtual void Stop() = 0;
    virtual void Cancel() = 0;
    virtual int FileType() = 0;

    int Ref() const { return m_Ref; }
    int ListenState() const { return m_State; }

    // The events, each dropped when the engine is no longer live.
    void NotifyInit(bool ok);
    void NotifyStop(double value);
    void NotifyVolume(const std::string& text, int level);
    void NotifyText(const std::string& text, const std::string& result);
    void NotifyError(int code, const std::string& text, const std::string& description);

    static bool IsLive(const SpeechEngine* engine);
    // The state is being closed: its reference went with it, and nothing is delivered.
    void OrphanIfOn(lua_State* L);
    // Releases the handler table's reference through a state of its universe (fini's).
    void ReleaseHandlers(lua_State* L);

protected:
    // The reference lives in the registry of L's universe; the events go to the host's main state.
    SpeechEngine(lua_State* L, int ref);
    const void* m_Registry;
    int32_t m_Ref = -2;
    int32_t m_State = kIdle;

private:
    // The host's main state when it shares the handlers' registry, else null.
    lua_State* HostState() const;
    // Pushes the handler on the host's main state; false (stack as it was) when there is none.
    bool PushHandler(const char* name, lua_State*& L, int& top);
    friend int SpeechEngineLiveSetChange(SpeechEngine* engine, bool add);
};

class IFly_SpeechDelegate;

class IFly_CloudASRSpeechEngine : public SpeechEngine
{
public:
    IFly_CloudASRSpeechEngine(lua_State* L, int ref) : SpeechEngine(L, ref) {}
    ~IFly_CloudASRSpeechEngine() override;
    void Init(int sampleRate, int timeout, const std::string& config) override;
    // Detaches its delegate from the shared recogniser, which outlives the engine.
    void Fini() override;
    const char* Start() override;
    void Stop() override;
    void Cancel() override;
    int FileType() override { return 0; }

private:
    SpeechRecognizer* m_Recognizer = nullptr;
    std::unique_ptr<IFly_SpeechDelegate> m_Delegate;
};

class IFly_SpeechDelegate : public SpeechRecognizerDelegate
{
public:
    explicit IFly_SpeechDelegate(SpeechEngine* engine) : speechEngine(engine) {}
    void onInit(bool ok);
    void onBeginOfSpeech() override;
    void onEndOfSpeech() override;
    void onCancel() override;
    void onVolumeChanged(int volume) override;
    void onResults(const std::vector<std::vector<std::string>>& results, bool last) override;
    void onError(int code, const std::string& description) override;

    SpeechEngine* speechEngine;
};

// The level onVolume reports: volume / 30 x 100 in single precision, toward zero, in 0..100.
int SpeechVolumeLevel(int volume);
// The recognised text of one result: the "w" of every "cw" item of every "ws" item; false
// when the text is not such JSON.
bool SpeechResultText(const std::string& json, std::string& text);

extern "C" int luaopen_speech_module(lua_State* L);
