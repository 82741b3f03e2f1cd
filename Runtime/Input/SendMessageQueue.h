#pragma once
// The script message queue: messages addressed by path to game objects (object path, method,
// one argument that is nothing, a number, a text or an array of further values to any depth),
// appended from any thread and delivered to scripts on the main thread once per frame by the
// player loop's SendMessage step. Every record owns its buffers: copies are always deep.
#include <cstdint>
#include <vector>

#include "Runtime/Concurrency/Mutex.h"

namespace Movra { class GameObject; }

// An owned, zero-terminated text; no buffer for the empty text.
class ScriptMessageString
{
public:
    ScriptMessageString() = default;
    explicit ScriptMessageString(const char* text);
    ScriptMessageString(const char* bytes, uint32_t length);
    ScriptMessageString(const ScriptMessageString& source) { Copy(source); }
    ScriptMessageString& operator=(const ScriptMessageString& source)
    {
        Assign(source);
        return *this;
    }
    ~ScriptMessageString() { delete[] m_Chars; }

    void Assign(const ScriptMessageString& source);
    uint32_t GetLength() const { return m_Length; }
    const char* GetChars() const { return m_Chars; }
    // The text, "" without a buffer.
    const char* c_str() const { return m_Chars != nullptr ? m_Chars : ""; }

private:
    void Copy(const ScriptMessageString& source);

    uint32_t m_Length = 0;
    char* m_Chars = nullptr;
};

struct ScriptMessageValue;

// The elements of an array value; no block for zero elements.
class ScriptMessageValueArray
{
public:
    ScriptMessageValueArray() = default;
    explicit ScriptMessageValueArray(int32_t count);
    ScriptMessageValueArray(const ScriptMessageValueArray& source) { Copy(source); }
    ScriptMessageValueArray& operator=(const ScriptMessageValueArray& source)
    {
        Assign(source);
        return *this;
    }
    ~ScriptMessageValueArray() { Destroy(); }

    void Assign(const ScriptMessageValueArray& source);
    void Destroy();
    int32_t GetCount() const { return m_Count; }
    ScriptMessageValue* GetElements() const { return m_Elements; }
    ScriptMessageValue& operator[](int32_t index) const;

private:
    void Copy(const ScriptMessageValueArray& source);

    int32_t m_Count = 0;
    ScriptMessageValue* m_Elements = nullptr;
};

struct ScriptMessageValue
{
    enum Type
    {
        kNone = 1,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    // Members are declared in destruction's reverse: the elements go before the text.
    int32_t type = kNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    ScriptMessageString text;
    ScriptMessageValueArray elements;
};

inline ScriptMessageValue& ScriptMessageValueArray::operator[](int32_t index) const
{
    return m_Elements[index];
}

struct ScriptMessage
{
    // Destroyed argument first, then method, then path: the reverse of this order.
    ScriptMessageString objectPath;
    ScriptMessageString method;
    ScriptMessageValue argument;
};

class ScriptMessageQueue
{
public:
    // Appends a deep copy; any thread.
    void Append(const ScriptMessage& message);
    size_t GetPendingCount();
    // Delivers in list order holding the (recursive) lock for the whole pass, so a receiver's
    // own appends arrive in the same pass; another thread's append waits for the pass to end,
    // and a receiver must not wait for such a thread.
    void Deliver();

private:
    Mutex m_Mutex;
    std::vector<ScriptMessage> m_Messages;
};

// The process-wide queue, created on the first call.
ScriptMessageQueue& GetScriptMessageQueue();
void CreateScriptMessageQueue();
// Whether the queue exists yet.
bool HasScriptMessageQueue();
// The player loop's delivery step.
void SendMessage(ScriptMessageQueue& queue);

// Sends one message to a found game object's scripts; answers false when no active
// receiver took it. Installed by the scripting module; without it nothing receives.
typedef bool (*SendMessageToGameObjectFn)(Movra::GameObject& target, const char* methodName,
                                          const ScriptMessage& message);
void SetSendMessageToGameObject(SendMessageToGameObjectFn send);
