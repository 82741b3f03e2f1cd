#pragma once
// Messages addressed by name to game objects (object path, method, one optional
// argument), appended from any thread and delivered to scripts on the main thread
// once per frame by the player loop.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Movra { class GameObject; }

struct QueuedMessage
{
    enum ArgumentKind
    {
        kNone = 0,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    std::string objectName;
    std::string methodName;
    int32_t argumentKind = kNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringBytes;
    // Items of an array argument: pointer-sized values copied one by one into a managed array.
    std::vector<intptr_t> arrayItems;
};

class SendMessageQueue
{
public:
    void Append(QueuedMessage message);
    size_t GetPendingCount();
    // Takes the messages out under the lock and delivers them without it: a receiver that
    // appends, or waits for a thread that appends, neither deadlocks nor sees its own
    // message before the next frame.
    void Deliver();

private:
    std::recursive_mutex m_Mutex;
    std::vector<QueuedMessage> m_Messages;
};

SendMessageQueue& GetSendMessageQueue();
// The player loop's delivery step.
void SendMessage(SendMessageQueue& queue);

// Sends one message to a found game object's scripts; answers false when no active
// receiver took it. Installed by the scripting module; without it nothing receives.
typedef bool (*SendMessageToGameObjectFn)(Movra::GameObject& target, const char* methodName,
                                          const QueuedMessage& message);
void SetSendMessageToGameObject(SendMessageToGameObjectFn send);
