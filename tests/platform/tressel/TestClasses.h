#pragma once
// Managed classes of the test image "TresselTests.dll", and a fixture that starts the
// run time and captures the console.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace tests
{
struct Vector2
{
    float x;
    float y;
    float LengthSquared() const { return x * x + y * y; }
    void Scale(float factor)
    {
        x *= factor;
        y *= factor;
    }
};

enum class Mood : int32_t
{
    Calm = 0,
    Angry = 1,
};

struct TestMarkerAttribute : tressel::Attribute
{
};

// An attribute with a text argument; the test image's attribute table puts one on the first
// parameter of Animal::AddLegs(System.Int32).
struct TestTextAttribute : tressel::Attribute
{
    tressel::String* text;
    void Construct(tressel::String* value) { text = value; }
};
// How often the test image's attribute table ran.
int TestAttributeTableRuns();

struct IPet : tressel::Object
{
};

struct Animal : tressel::Object
{
    tressel::String* name;
    int32_t legs;
    Vector2 position;
    Mood mood;
    Animal* friendAnimal;

    static inline int32_t s_Created = 0;
    static inline Animal* s_Favourite = nullptr;

    void Construct()
    {
        legs = 4;
        ++s_Created;
    }
    tressel::String* Speak() { return tressel::NewString("..."); }
    int32_t AddLegs(int32_t count)
    {
        legs += count;
        return legs;
    }
    int32_t AddLegsTwice(int32_t first, int32_t second) { return AddLegs(first) + AddLegs(second); }
    void Fail(tressel::String* message);
    int32_t ReadItem(tressel::ArrayOf<int32_t>* items, int32_t index)
    {
        // Compiled managed code checks the reference before it dereferences it.
        if (items == nullptr)
            tressel::RaiseNullReferenceEmpty();
        return (*items)[index];
    }
    void Rename(tressel::String* newName) { name = newName; }
    void Divide(int32_t value, int32_t& half) { half = value / 2; }
    Vector2 Move(Vector2 delta)
    {
        position.x += delta.x;
        position.y += delta.y;
        return position;
    }
    static int32_t Sum(int32_t a, int32_t b) { return a + b; }
    static int32_t Generic(int32_t a) { return a; }
};

struct Dog : Animal
{
    tressel::String* Speak() { return tressel::NewString("Woof"); }
    tressel::String* Pet() { return tressel::NewString("happy"); }
};

struct AbstractShape : tressel::Object
{
};

// Owns a native record, freed by Dispose or by its finalizer, whichever comes first.
struct NativeRecord
{
    int32_t value;
};

struct Holder : tressel::Object
{
    NativeRecord* record;

    static inline int32_t s_Finalized = 0;
    static inline int32_t s_RecordsFreed = 0;

    static void FreeRecord(NativeRecord* record)
    {
        ++s_RecordsFreed;
        delete record;
    }
    void Dispose() { tressel::ReleaseRecordField(record, &FreeRecord); }
    void Finalize()
    {
        ++s_Finalized;
        Dispose();
    }
};

struct Callback : tressel::MulticastDelegate
{
};
struct OtherCallback : tressel::MulticastDelegate
{
};

// Records calls of the delegate targets in order.
struct Recorder : tressel::Object
{
    int32_t id;
    static inline std::vector<int32_t> s_Calls;

    int32_t Hit(int32_t value)
    {
        s_Calls.push_back(id * 100 + value);
        return id;
    }
    int32_t Boom(int32_t value);
    static int32_t StaticHit(int32_t value)
    {
        s_Calls.push_back(-value);
        return -1;
    }
};

// Its constructor always raises.
struct Grumpy : tressel::Object
{
    void Construct() { tressel::RaiseException("System", "InvalidOperationException", "not today"); }
};

// A class of the test image that is named like the core library's list.
struct FakeList : tressel::Object
{
    int32_t unused;
    tressel::ArrayOf<int32_t>* items;
};

constexpr const char* kTestImage = "TresselTests.dll";

// Starts the run time once, opens the test image and captures console lines.
class TresselTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Captured console text that contains `part`.
    bool ConsoleContains(const std::string& part);
    std::vector<std::string> ConsoleLines();
    void ClearConsole();
};

// A thread that runs the tasks it is given, one at a time, each to completion.
class Worker
{
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    void Run(std::function<void()> task);

private:
    void Loop();

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::function<void()> m_Task;
    bool m_HasTask = false;
    bool m_Stop = false;
    std::thread m_Thread;
};

// Runs `task` on a fresh thread attached to the run time (then detached), so no
// managed pointer it touches stays on the calling thread's stack.
void RunAttached(const std::function<void()>& task);

// The managed exception's class full name and message.
std::string ExceptionClassName(tressel::Object* exception);
std::string ExceptionMessage(tressel::Object* exception);
} // namespace tests
