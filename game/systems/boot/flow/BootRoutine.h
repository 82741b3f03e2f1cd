#pragma once
// The boot flow's coroutines: enumerator objects stepped once per frame by the start-up
// routine. A step either waits one frame (waitSeconds 0) or asks for an engine wait of
// waitSeconds; nested coroutines are run to their end, their yields passed on.
#include <cfloat>
#include <memory>
#include <stdexcept>

#include "game/app/services/ServiceFrame.h"

namespace Game::Boot
{
// The engine wait that never ends: the flow stops here for good.
inline constexpr float kWaitForever = FLT_MAX;

class BootRoutine : public Routine
{
public:
    // -2 created, 0 started, 1.. resume points, -1 ended.
    int state = -2;

    // The last yielded wait (0: next frame).
    float Current() const { return waitSeconds; }
    // The first time the object itself (answered as null: the caller keeps stepping it), later
    // a fresh copy built from the pristine arguments.
    std::unique_ptr<BootRoutine> GetEnumerator()
    {
        if (state == -2)
        {
            state = 0;
            return nullptr;
        }
        return Clone();
    }
    bool MoveNext() final
    {
        if (state == -1)
            return false;
        if (state == -2)
            state = 0;
        waitSeconds = 0.0f;
        try
        {
            if (Step())
                return true;
        }
        catch (...)
        {
            Dispose();
            throw;
        }
        Dispose();
        return false;
    }
    void Dispose()
    {
        state = -1;
        if (m_Inner)
        {
            if (auto* inner = dynamic_cast<BootRoutine*>(m_Inner.get()))
                inner->Dispose();
            m_Inner.reset();
        }
    }
    [[noreturn]] void Reset() { throw std::logic_error("Reset is not supported by the boot coroutines"); }

protected:
    // The body, resumed at `state`; true when it yielded.
    virtual bool Step() = 0;
    virtual std::unique_ptr<BootRoutine> Clone() const = 0;

    // Starts running a nested coroutine.
    void Run(std::unique_ptr<Routine> inner) { m_Inner = std::move(inner); }
    // One step of the nested coroutine: true when it yielded (its wait passed on), false
    // once it ended (it is disposed then). An error disposes it and propagates.
    bool StepInner()
    {
        if (!m_Inner)
            return false;
        if (m_Inner->MoveNext())
        {
            waitSeconds = m_Inner->waitSeconds;
            return true;
        }
        if (auto* inner = dynamic_cast<BootRoutine*>(m_Inner.get()))
            inner->Dispose();
        m_Inner.reset();
        return false;
    }
    bool Yield(float seconds = 0.0f)
    {
        waitSeconds = seconds;
        return true;
    }

private:
    std::unique_ptr<Routine> m_Inner;
};
} // namespace Game::Boot
