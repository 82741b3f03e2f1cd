/*
 * Drives timers, view animations and advance hooks from one clock, with AdvanceViewTimers as the
 * step that moves them forward. While a block is open, the view setters call noteChange, which
 * keeps a view's values from before its first change; commit compares these with the present
 * values and turns the differences into runs. Later advances write the interpolated values, and a
 * group's completion is called once its last run has ended. The state is shared and has no lock,
 * so calls belong on one thread. Views are held as plain pointers, so a view has to call forget
 * when it is destroyed.
 */
#include "platform/uikit/UIViewAnimation.h"

#include <algorithm>
#include <vector>

#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIView.h"

namespace
{
std::function<double()>& Clock()
{
    static std::function<double()> s_clock;
    return s_clock;
}

std::vector<std::shared_ptr<NSTimer>>& Timers()
{
    static auto* s_timers = new std::vector<std::shared_ptr<NSTimer>>();
    return *s_timers;
}

struct Values
{
    CGRect frame;
    double alpha = 1.0;
    UIColor background;
};

// Which of the values a run moves: the others stay free for direct changes meanwhile.
struct Moved
{
    bool frame = true;
    bool alpha = true;
    bool background = true;
};

Values ValuesOf(const UIView& view)
{
    return Values{view.frame(), view.alpha(), view.backgroundColor()};
}

// Shared by the runs of one commit. remaining counts those still in progress, and the completion
// is due when it reaches 0. One run cut short turns finished false for good.
struct Group
{
    std::function<void(bool)> completion;
    size_t remaining = 0;
    bool finished = true;
};

struct Run
{
    UIView* view = nullptr;
    Values from;
    Values to;
    double start = 0.0;
    double seconds = 0.0;
    Moved moved;
    std::shared_ptr<Group> group;
};

// The open block. before holds a view at most once, and 0.2 seconds applies unless setDuration is
// called.
struct Recording
{
    std::string name;
    double seconds = 0.2;
    std::function<void(bool)> completion;
    std::vector<std::pair<UIView*, Values>> before;
};

struct AnimationState
{
    std::vector<Run> running;
    // Groups with nothing to animate: their completion runs at the next advance.
    std::vector<std::shared_ptr<Group>> settled;
    std::unique_ptr<Recording> recording;
    // True while Apply writes through the view setters, so that noteChange does not take the
    // animation's own writes for changes made by an open block.
    bool applying = false;
    std::string lastName;
};

// Allocated once and not deleted, so a view destroyed during static destruction can still call
// forget.
AnimationState& Animations()
{
    static auto* s_state = new AnimationState();
    return *s_state;
}

double Mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Expects t already eased. Passing the same values as from and to puts the view exactly there.
void Apply(UIView& view, const Values& from, const Values& to, double t, const Moved& moved = Moved())
{
    AnimationState& state = Animations();
    state.applying = true;
    if (moved.frame)
        view.setFrame(CGRectMake(Mix(from.frame.origin.x, to.frame.origin.x, t),
                                 Mix(from.frame.origin.y, to.frame.origin.y, t),
                                 Mix(from.frame.size.width, to.frame.size.width, t),
                                 Mix(from.frame.size.height, to.frame.size.height, t)));
    if (moved.alpha)
        view.setAlpha(Mix(from.alpha, to.alpha, t));
    if (moved.background)
        view.setBackgroundColor(UIColor{static_cast<float>(Mix(from.background.r, to.background.r, t)),
                                        static_cast<float>(Mix(from.background.g, to.background.g, t)),
                                        static_cast<float>(Mix(from.background.b, to.background.b, t)),
                                        static_cast<float>(Mix(from.background.a, to.background.a, t))});
    state.applying = false;
}

// Exact comparison is enough: a value the block did not touch reads back as the same number.
bool SameFrame(const CGRect& f, const CGRect& g)
{
    return f.origin.x == g.origin.x && f.origin.y == g.origin.y && f.size.width == g.size.width &&
           f.size.height == g.size.height;
}

bool SameColour(const UIColor& a, const UIColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A run that leaves the list: its group learns how it ended.
void EndRun(const Run& run, bool finished, std::vector<std::shared_ptr<Group>>& done)
{
    if (!finished)
        run.group->finished = false;
    // If one of two runs is cut short, it clears finished and lowers remaining to 1; when the
    // other plays out, remaining reaches 0 and the completion gets false.
    if (--run.group->remaining == 0)
        done.push_back(run.group);
}

void RunCompletions(std::vector<std::shared_ptr<Group>>& done)
{
    // Completions may start animations or close views: they run after the walk.
    for (const std::shared_ptr<Group>& group : done)
        if (group->completion)
        {
            // Moved out of the group, so it cannot be called a second time.
            auto completion = std::move(group->completion);
            completion(group->finished);
        }
}

}

double ViewClockNow()
{
    if (Clock())
        return Clock()();
    return static_cast<double>(RunLoop::Main().NowNanoseconds()) * 1e-9;
}

// An empty function brings back the run loop's clock. Fire dates and run starts already stored are
// not converted, so a clock with another zero point shifts them.
void SetViewClock(std::function<double()> seconds)
{
    Clock() = std::move(seconds);
}

namespace
{
std::vector<std::function<void()>>& AdvanceHooks()
{
    static auto* s_hooks = new std::vector<std::function<void()>>();
    return *s_hooks;
}
} // namespace

void OnViewClockAdvance(std::function<void()> hook)
{
    if (hook)
        AdvanceHooks().push_back(std::move(hook));
}

void AdvanceViewTimers()
{
    // Read once, so timers and animation steps of this advance are measured against the same
    // moment.
    const double now = ViewClockNow();
    // Timers scheduled by a block wait for a later advance.
    std::vector<std::shared_ptr<NSTimer>> due;
    for (const std::shared_ptr<NSTimer>& timer : Timers())
        if (timer->m_Valid && timer->m_FireDate <= now)
            due.push_back(timer);
    for (const std::shared_ptr<NSTimer>& timer : due)
    {
        // The block of an earlier timer in this pass may have invalidated this one.
        if (!timer->m_Valid)
            continue;
        // The next date is set before the block runs. With interval 0.5, due at 1.0 and now 2.2,
        // the date steps through 1.5 and 2.0 to 2.5, and the timer fires once.
        if (timer->m_Repeats)
        {
            // A late tick fires once, not once per missed interval.
            while (timer->m_FireDate <= now)
                timer->m_FireDate += timer->m_Interval;
        }
        timer->fire();
    }
    std::vector<std::shared_ptr<NSTimer>>& timers = Timers();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return !t->isValid(); }),
                 timers.end());

    AnimationState& state = Animations();
    std::vector<std::shared_ptr<Group>> done;
    // Taken out whole, so groups that the completions below settle go into an empty list and wait
    // for the next advance.
    done.swap(state.settled);
    std::vector<Run> running;
    running.swap(state.running);
    for (Run& run : running)
    {
        // The clamp stops a late advance at the end values and holds the start values if the clock
        // reads earlier than the start. With the easing below, t = 0.25 gives 0.0625 * 2.5 =
        // 0.15625, and t = 0.5 gives 0.5.
        const double t = run.seconds <= 0.0 ? 1.0 : std::clamp((now - run.start) / run.seconds, 0.0, 1.0);
        // Ease in and out, as the views' default curve.
        Apply(*run.view, run.from, run.to, t * t * (3.0 - 2.0 * t), run.moved);
        if (t >= 1.0)
            EndRun(run, true, done);
        else
            state.running.push_back(std::move(run));
    }
    RunCompletions(done);
    // A hook may add another: walk by index.
    for (size_t i = 0; i < AdvanceHooks().size(); ++i)
    {
        // Copied, because a hook that adds another may make the vector move its storage during the
        // call.
        const std::function<void()> hook = AdvanceHooks()[i];
        hook();
    }
}

// The first call comes one interval from now, not at once. The list shares ownership, so the timer
// keeps running even if the caller drops the result.
std::shared_ptr<NSTimer> NSTimer::scheduledTimer(double interval, bool repeats, std::function<void(NSTimer&)> block)
{
    std::shared_ptr<NSTimer> timer(new NSTimer());
    // A repeating timer of no interval would fire forever within one advance.
    timer->m_Interval = interval > 0.0001 ? interval : 0.0001;
    timer->m_Repeats = repeats;
    timer->m_FireDate = ViewClockNow() + timer->m_Interval;
    timer->m_Block = std::move(block);
    Timers().push_back(timer);
    return timer;
}

// Only marks the timer and drops its block; the list entry goes at the end of the timer pass in an
// advance.
void NSTimer::invalidate()
{
    m_Valid = false;
    m_Block = nullptr;
}

void NSTimer::fire()
{
    if (!m_Valid)
        return;
    // The block may invalidate the timer and so free itself: keep both alive.
    std::shared_ptr<NSTimer> self = shared_from_this();
    std::function<void(NSTimer&)> block = m_Block;
    // A one-shot timer becomes invalid before its block runs, so calling fire again from the block
    // does nothing.
    if (!m_Repeats)
        invalidate();
    if (block)
        block(*this);
}

size_t NSTimer::ScheduledCount()
{
    return static_cast<size_t>(
        std::count_if(Timers().begin(), Timers().end(), [](const auto& t) { return t->isValid(); }));
}

void NSTimer::InvalidateAll()
{
    for (const std::shared_ptr<NSTimer>& timer : Timers())
        timer->invalidate();
    Timers().clear();
}

namespace UIViewAnimation
{
void begin(const std::string& name)
{
    AnimationState& state = Animations();
    // Nested blocks join the outer one, as on the phone.
    if (state.recording)
        return;
    state.recording = std::make_unique<Recording>();
    state.recording->name = name;
    state.lastName = name;
}

void setDuration(double seconds)
{
    if (Recording* recording = Animations().recording.get())
        recording->seconds = seconds;
}

void setCompletion(std::function<void(bool finished)> completion)
{
    if (Recording* recording = Animations().recording.get())
        recording->completion = std::move(completion);
}

// The setters have already stored the new values, so the present state is the target, and each
// view is put back to its start. Alpha changed from 1 to 0 gives a run from 1 to 0, and the view
// reads 1 again until an advance.
void commit()
{
    AnimationState& state = Animations();
    if (!state.recording)
        return;
    // Closes the block before any completion below runs, so that a completion can begin a new one.
    std::unique_ptr<Recording> recording = std::move(state.recording);
    auto group = std::make_shared<Group>();
    group->completion = std::move(recording->completion);
    std::vector<std::shared_ptr<Group>> replaced;
    const double now = ViewClockNow();
    for (const auto& [view, from] : recording->before)
    {
        const Values to = ValuesOf(*view);
        Moved moved;
        moved.frame = !SameFrame(from.frame, to.frame);
        moved.alpha = from.alpha != to.alpha;
        moved.background = !SameColour(from.background, to.background);
        if ((!moved.frame && !moved.alpha && !moved.background) || recording->seconds <= 0.0)
            continue;
        // A view animated again starts from where it is now; the older run ends unfinished.
        for (auto it = state.running.begin(); it != state.running.end();)
            if (it->view == view)
            {
                // What the older run moved jumps to its target; the new run then sets back the
                // values it moves itself. If the older run moved the frame and the new one only
                // alpha, the frame stays at its target.
                Apply(*view, it->to, it->to, 1.0, it->moved);
                EndRun(*it, false, replaced);
                it = state.running.erase(it);
            }
            else
                ++it;
        Apply(*view, from, from, 0.0, moved);
        Run run;
        run.moved = moved;
        run.view = view;
        run.from = from;
        run.to = to;
        run.start = now;
        run.seconds = recording->seconds;
        run.group = group;
        ++group->remaining;
        state.running.push_back(std::move(run));
    }
    // With nothing to animate the completion is still called, with true, but at the next advance
    // and not inside commit.
    if (group->remaining == 0)
        state.settled.push_back(group);
    RunCompletions(replaced);
}

// Only the outermost call opens and commits a block. Within an open one the changes join it, and
// the seconds and completion passed here are not used.
void animate(double seconds, const std::function<void()>& changes, std::function<void(bool finished)> completion)
{
    const bool outer = !isRecording();
    begin(std::string());
    if (outer)
    {
        setDuration(seconds);
        setCompletion(std::move(completion));
    }
    if (changes)
        changes();
    if (outer)
        commit();
}

bool isRecording()
{
    return Animations().recording != nullptr;
}

size_t runningCount()
{
    return Animations().running.size();
}

const std::string& lastName()
{
    return Animations().lastName;
}

// Puts the running views at their end values at once. No completion is called, neither for these
// runs nor for the settled groups.
void finishAll()
{
    AnimationState& state = Animations();
    std::vector<Run> running;
    running.swap(state.running);
    for (Run& run : running)
        Apply(*run.view, run.to, run.to, 1.0, run.moved);
    state.settled.clear();
}

// Only a view's first change in a block counts: moving x from 0 to 10 and then to 20 keeps 0 as
// the start.
void noteChange(UIView& view)
{
    AnimationState& state = Animations();
    if (state.applying || !state.recording)
        return;
    for (const auto& entry : state.recording->before)
        if (entry.first == &view)
            return;
    state.recording->before.emplace_back(&view, ValuesOf(view));
}

// Removes the view from the open block as well as from the runs, since commit and the next advance
// would otherwise follow a pointer to a destroyed view.
void forget(const UIView& view)
{
    AnimationState& state = Animations();
    if (state.recording)
    {
        auto& before = state.recording->before;
        before.erase(std::remove_if(before.begin(), before.end(), [&](const auto& e) { return e.first == &view; }),
                     before.end());
    }
    std::vector<std::shared_ptr<Group>> dropped;
    for (auto it = state.running.begin(); it != state.running.end();)
        if (it->view == &view)
        {
            EndRun(*it, false, dropped);
            it = state.running.erase(it);
        }
        else
            ++it;
    // A destructor is no place for completions: they run at the next advance.
    for (const std::shared_ptr<Group>& group : dropped)
        state.settled.push_back(group);
}
}
