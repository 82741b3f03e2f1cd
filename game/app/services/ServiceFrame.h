#pragma once
// The hidden behaviours of the game's services and their coroutines. Each service that the
// engine would carry on a hidden game object registers here under that object's name; the
// start behaviour ticks them once per frame (their update phase, then the coroutine phase).
// Coroutines wait on game time (the host's Time), so tests drive them with the host clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Game
{
// One engine coroutine: MoveNext runs one step; false when it ended. A step may ask to
// sleep (WaitForSeconds) by setting waitSeconds; otherwise it resumes next frame.
class Routine
{
public:
    virtual ~Routine() = default;
    virtual bool MoveNext() = 0;
    float waitSeconds = 0.0f;
};

// A routine made of one step function, called until it returns false.
class LambdaRoutine : public Routine
{
public:
    explicit LambdaRoutine(std::function<bool(LambdaRoutine&)> step) : m_Step(std::move(step)) {}
    bool MoveNext() override { return m_Step(*this); }

private:
    std::function<bool(LambdaRoutine&)> m_Step;
};

namespace ServiceFrame
{
// Hidden behaviours: an owner id per object, with an update called every frame (may be empty).
int32_t CreateObject(const std::string& name, std::function<void()> update);
void DestroyObject(int32_t owner); // stops its coroutines too
bool Exists(int32_t owner);
bool ExistsNamed(const std::string& name);

// Starts a coroutine on the owner; its first step runs at once. Null routines are ignored.
void StartCoroutine(int32_t owner, std::unique_ptr<Routine> routine);
int32_t CoroutineCount(int32_t owner);

// One frame: every update, then the coroutines that are due (a routine started during the
// frame runs its next step in the next frame).
void Tick();
// The thread that runs the frames: the first caller of MarkMainThread (the start) or of Tick.
void MarkMainThread();
bool IsMainThread();

// Drops every object and coroutine (tests, restart).
void ResetForTests();
} // namespace ServiceFrame
} // namespace Game
