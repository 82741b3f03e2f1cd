#pragma once
// NativeUpdateBridge: the managed end of the native update service, the script behaviour
// "Game.NativeUpdateBridge" ("Game.dll") on a game object of its own. The service's events
// arrive as small XML texts that the engine's message delivery hands, by the object's name and
// the handler's name, to the handlers; each parses its message and hands the values to its
// callback. The coroutines below register the callbacks, start a request and wait for the events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/systems/boot/flow/BootFlow.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Game::Boot
{
struct NativeUpdateBridge : MovraEngine::MovraBehaviour
{
    typedef std::function<void(int64_t, const std::string&, int64_t, int32_t, const std::string&, int32_t)>
        CheckResultHandler;
    typedef std::function<void(int64_t done, int64_t total)> ProgressHandler;
    typedef std::function<void(int32_t kind, int32_t code, const std::string& message)> StateHandler;
    typedef std::function<void(const std::string& item, int64_t done, int64_t total)> ItemProgressHandler;
    typedef std::function<void(const std::string& item, int32_t kind, int32_t code, const std::string& message)>
        ItemStateHandler;

    static constexpr const char* kObjectName = "NativeUpdateBridge";
    // The handlers' names as the service addresses them.
    static constexpr const char* kCheckResultMethod = "OnCheckResultMessage";
    static constexpr const char* kProgressMethod = "OnProgressMessage";
    static constexpr const char* kStateMethod = "OnStateMessage";
    static constexpr const char* kItemProgressMethod = "OnItemProgressMessage";
    static constexpr const char* kItemStateMethod = "OnItemStateMessage";

    // Creates the bridge's game object with the bridge on it the first time; later calls do
    // nothing, also once that object has been destroyed.
    static void EnsureInstance();
    static NativeUpdateBridge& GetInstance();
    static bool Created();
    static void RequestCheck();
    static void RequestUpdate();
    static void RequestConfirmedUpdate();

    // The message handlers, called by name with the XML text. Each throws std::runtime_error
    // for a null text or a message that does not parse or lacks a child; nothing is invoked then.
    void OnCheckResultMessage(tressel::String* xml);
    void OnProgressMessage(tressel::String* xml);
    void OnStateMessage(tressel::String* xml);
    void OnItemProgressMessage(tressel::String* xml);
    void OnItemStateMessage(tressel::String* xml);
    void ClearCallbacks();

    static std::string FormatByteSize(int64_t bytes);
    static std::string FormatTransferText(int64_t done, int64_t total);

    // Native closures are kept out of the collected object; the process has one bridge.
    static inline CheckResultHandler onCheckResult;
    static inline ProgressHandler onProgress;
    static inline StateHandler onState;
    static inline ItemProgressHandler onItemProgress;
    static inline ItemStateHandler onItemState;

    // The requests as the service receives them (the stand-in on this platform records them).
    typedef void (*RequestSink)(const std::string& request);
    static void SetRequestSink(RequestSink sink);
    static RequestSink GetRequestSink();
    static void ResetForTests();

    struct CheckResult
    {
        bool received = false;
        int64_t value1 = 0;
        std::string value2;
        int64_t value3 = 0;
        int32_t value4 = 0;
        std::string value5;
        int32_t value6 = 0;
    };
    std::unique_ptr<BootRoutine> WaitForCheckResult(std::shared_ptr<CheckResult> result, float timeout);
    std::unique_ptr<BootRoutine> CheckAndUpdate(ServerEntry entry, ViewRef view,
                                                std::shared_ptr<GenericHolder<StepResult>> result);
    std::unique_ptr<BootRoutine> ShowUpdateProgress(ViewRef view);
    std::unique_ptr<BootRoutine> StartUpdateAndShowProgress(ServerEntry entry, ViewRef view,
                                                            std::shared_ptr<GenericHolder<StepResult>> result);
    static std::unique_ptr<BootRoutine> RunCheckedUpdate(ServerEntry entry, ViewRef view,
                                                         std::shared_ptr<GenericHolder<StepResult>> result);
    static std::unique_ptr<BootRoutine> RunDirectUpdate(ServerEntry entry, ViewRef view,
                                                        std::shared_ptr<GenericHolder<StepResult>> result);

    // Without a state event for this long, the progress flows give up.
    static constexpr float kStateTimeout = 10.0f;
};
} // namespace Game::Boot
