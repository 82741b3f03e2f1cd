#pragma once
// Timers and view animations on one clock. The player advances both once per display-link
// tick, paused or not (AdvanceViewTimers), and under --capture-framerate the clock counts
// frames, so a timer of 0.5 s fires after the same frames in every run. Main thread only.
//
// Animations are recorded: the frame, alpha and background colour a block sets are taken as
// the end values, the views go back to where they were and move there over the duration.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class UIView;

// Seconds of the views' clock: the main run loop's monotonic clock unless one is set (null
// puts the run loop's back). Tests set one, and the player under a capture rate counts frames.
double ViewClockNow();
void SetViewClock(std::function<double()> seconds);
// Fires the timers that are due and moves the animations to the clock's time.
void AdvanceViewTimers();
// Runs `hook` at the end of every advance from now on (another animator on the same clock).
void OnViewClockAdvance(std::function<void()> hook);

class NSTimer : public std::enable_shared_from_this<NSTimer>
{
public:
    // A timer that fires `interval` seconds from now (at least one tick later), then every
    // interval when it repeats, until invalidated. The schedule keeps it alive.
    static std::shared_ptr<NSTimer> scheduledTimer(double interval, bool repeats, std::function<void(NSTimer&)> block);
    void invalidate();
    bool isValid() const { return m_Valid; }
    double interval() const { return m_Interval; }
    double fireDate() const { return m_FireDate; }
    // Runs the block now; a timer that does not repeat is invalidated.
    void fire();
    // Valid timers on the schedule.
    static size_t ScheduledCount();
    // Drops every timer without firing it (tests).
    static void InvalidateAll();

private:
    NSTimer() = default;
    friend void AdvanceViewTimers();
    double m_Interval = 0.0;
    double m_FireDate = 0.0;
    bool m_Repeats = false;
    bool m_Valid = true;
    std::function<void(NSTimer&)> m_Block;
};

namespace UIViewAnimation
{
// Runs `changes` recording, then animates what it changed over `seconds`; the completion
// runs once all of it arrived (true) or was replaced by a later animation of the same view
// or dropped with its view (false). A duration of 0 or less sets the values at once and runs
// the completion at the next advance.
void animate(double seconds, const std::function<void()>& changes,
             std::function<void(bool finished)> completion = nullptr);
// The same in two calls: changes between begin and commit are recorded.
void begin(const std::string& name);
void setDuration(double seconds);
void setCompletion(std::function<void(bool finished)> completion);
void commit();
bool isRecording();
size_t runningCount();
// The names given to begin, in order (animate's are ""), for traces and tests.
const std::string& lastName();
// Ends every animation at its end values without completions (tests).
void finishAll();

// Called by the view's setters and destructor.
void noteChange(UIView& view);
void forget(const UIView& view);
}
