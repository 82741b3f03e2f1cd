/*
 * Turns UIKit touches into a per-frame picture for scripts and a mouse simulated from it.
 * ProcessTouchEvent edits a live table whenever events arrive; UpdateTouchFrame then settles the
 * phases, copies the table into a snapshot, advances the frame number and drives the mouse.
 * Readers see only the snapshot, and a record counts as current when its frame stamp is one behind
 * the frame number. Sensor readings take a separate path: acceleration samples gather under a
 * mutex, while motion, location and heading keep just the latest values.
 */
#include "Runtime/Input/TouchInput.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <mutex>
#include <set>

#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "base/Logging.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIView.h"

namespace
{
// The slot index is the finger id, so records never move within the table; freed slots leave holes
// until they are reused.
TouchRecord g_Live[kMaxTouchCount];
int g_UsedCount = 0;
TouchRecord g_Snapshot[kMaxTouchCount];
int g_SnapshotCount = 0;
// Starts at 1 so that the stamp 0 of a reset record reads as older than the current frame.
uint32_t g_FrameNumber = 1;
std::set<const UIView*> g_IgnoredViews;
std::set<const UIView*> g_RedirectedViews;
void (*g_ControllerPoll)() = nullptr;

// Recursive because AddAccelerationSample calls ClearAccelerationSamples while it already holds
// the lock.
std::recursive_mutex g_SensorMutex;
std::vector<AccelerationSample> g_Samples;
float g_Acceleration[3] = {0.0f, 0.0f, 0.0f};
// A negative time means that no sample has arrived yet, which makes the first sample's deltaTime
// 0.
double g_LastSampleTime = -1.0;
uint32_t g_LastSampleFrame = 0;

// The attitude starts as the identity rotation (0, 0, 0, 1).
MotionReadings g_Motion = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1.0f}};
LastLocation g_LastLocation = {};
LastHeading g_LastHeading = {};

int g_PreviousPressedCount = 0;
float g_PreviousMean[2] = {0.0f, 0.0f};
bool g_PreviousButtonDown[2] = {false, false};

bool IsEndPhase(int phase)
{
    return phase == kTouchEnded || phase == kTouchCancelled;
}

void ScreenSize(float& width, float& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}

// Scales a point from view units to screen units and flips y, since UIKit counts down from the top
// and touch positions count up from the bottom. In a 400 x 800 view on an 800 x 1600 screen, (100,
// 200) becomes x = 800 * 0.25 = 200 and y = 1600 * (1 - 0.25) = 1200.
void ViewPointToScreen(const UIView* view, const CGPoint& point, float& x, float& y)
{
    float width = 0.0f, height = 0.0f;
    ScreenSize(width, height);
    const CGRect bounds = view != nullptr ? view->bounds() : CGRect();
    // A view without size has no mapping: its points count as screen units rather than divide
    // by zero.
    const double w = bounds.size.width > 0.0 ? bounds.size.width : 1.0;
    const double h = bounds.size.height > 0.0 ? bounds.size.height : 1.0;
    x = width * static_cast<float>(point.x / w);
    y = height * static_cast<float>(1.0 - point.y / h);
}

// Starts a new frame's worth of data in the record. The finger id, native touch and frame stamp
// are kept; the deltas must start at zero because ProcessTouchEvent adds to them.
void ResetRecord(TouchRecord& record, int phase)
{
    record.touch.deltaPosition[0] = record.touch.deltaPosition[1] = 0.0f;
    record.touch.deltaTime = 0.0f;
    record.touch.tapCount = 0;
    record.touch.phase = phase;
    record.pendingPhase = 0;
}

// Decides whether further events of the same native touch may go into this record. Once an end is
// stored or pending the record is closed, so a new touch that reuses the UITouch object gets
// another slot and the old end is still reported.
bool SlotIsOpenFor(const TouchRecord& record)
{
    if (record.frame < g_FrameNumber)
        return !IsEndPhase(record.pendingPhase);
    return !IsEndPhase(record.touch.phase) && !IsEndPhase(record.pendingPhase);
}

InputEvent MakeMouseEvent()
{
    InputManager& input = GetInputManager();
    float width = 0.0f, height = 0.0f;
    ScreenSize(width, height);
    InputEvent event;
    event.mousePosition[0] = input.m_MousePosition[0];
    // Touch positions count up from the bottom while the event counts down from the top: with a
    // height of 600, a mouse y of 100 becomes 500.
    event.mousePosition[1] = height - input.m_MousePosition[1];
    event.delta[0] = input.m_MouseDelta[0];
    event.delta[1] = input.m_MouseDelta[1];
    event.pressure = 1.0f;
    event.clickCount = 1;
    const int pressed = GetPressedTouchCount();
    for (int i = 0; i < pressed; ++i)
    {
        Touch touch;
        if (InputImpl::GetTouch(i, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
    }
    return event;
}

void PushMouseButtonEvent(int button, bool down)
{
    InputEvent event = MakeMouseEvent();
    event.button = button;
    event.type = down ? kInputMouseDown : kInputMouseUp;
    // The real release goes first, so it is received at the mouse's position before the second one
    // moves the pointer away.
    GetInputEventQueue().Push(event);
    if (!down)
    {
        // A mouse up far outside the screen so that nothing stays hovered.
        InputEvent away;
        away.type = kInputMouseUp;
        away.mousePosition[0] = FLT_MAX;
        away.mousePosition[1] = FLT_MAX;
        away.delta[0] = away.delta[1] = 0.0f;
        away.button = 0;
        away.pressure = 0.0f;
        away.clickCount = 0;
        GetInputEventQueue().Push(away);
    }
}

void PushMouseMoveEvents(const bool down[3])
{
    const InputManager& input = GetInputManager();
    const float dx = input.m_MouseDelta[0], dy = input.m_MouseDelta[1];
    const float sx = input.m_ScrollDelta[0], sy = input.m_ScrollDelta[1];
    // The squares of both movements are summed, so a combined length up to 0.001 counts as
    // standing still.
    if (dx * dx + dy * dy + sx * sx + sy * sy > 1e-6f)
    {
        InputEvent event = MakeMouseEvent();
        event.type = kInputMouseMove;
        event.button = 0;
        // A drag needs the button down in this frame and the one before. On the frame of the press
        // the movement is still a plain move, and the button event follows it below. With both
        // buttons held, button 1 wins.
        if (down[0] && g_PreviousButtonDown[0])
            event.type = kInputMouseDrag;
        if (down[1] && g_PreviousButtonDown[1])
        {
            event.type = kInputMouseDrag;
            event.button = 1;
        }
        GetInputEventQueue().Push(event);
    }
    for (int b = 0; b < 2; ++b)
    {
        if (down[b] != g_PreviousButtonDown[b])
        {
            PushMouseButtonEvent(b, down[b]);
            g_PreviousButtonDown[b] = down[b];
        }
    }
}

// Maps the number of pressed touches to mouse buttons: one touch holds button 0, two hold 0 and 1,
// three or more hold all three. The check for a manager here also covers the helpers below, which
// use it without asking.
void SimulateMouseWithTouches()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const int n = GetPressedTouchCount();
    bool down[3];
    for (int b = 0; b < 3; ++b)
    {
        down[b] = b < n;
        // The setting gates only the key states; the position and the queued events follow the
        // touches either way.
        if (input->m_SimulateMouseWithTouches)
        {
            // Only buttons that touches held in the previous step are released. Going from two
            // touches to one sets button 0 again, releases button 1 and leaves button 2 alone.
            if (b < n)
                input->SetKeyState(kMouseButtonKeyCode + b, true);
            else if (b < g_PreviousPressedCount)
                input->SetKeyState(kMouseButtonKeyCode + b, false);
        }
    }
    g_PreviousPressedCount = n;
    const int active = GetActiveTouchCount();
    if (active > 0)
    {
        // The pointer sits at the mean of all active touches, including those that ended in this
        // frame: touches at x = 100 and x = 300 put it at 200.
        float mean[2] = {0.0f, 0.0f};
        for (int i = 0; i < active; ++i)
        {
            Touch touch;
            if (InputImpl::GetTouch(i, touch))
            {
                mean[0] += touch.position[0];
                mean[1] += touch.position[1];
            }
        }
        mean[0] /= static_cast<float>(active);
        mean[1] /= static_cast<float>(active);
        input->m_MousePosition[0] = mean[0];
        input->m_MousePosition[1] = mean[1];
        input->m_MouseDelta[0] = mean[0] - g_PreviousMean[0];
        input->m_MouseDelta[1] = mean[1] - g_PreviousMean[1];
        input->m_ScrollDelta[0] = input->m_ScrollDelta[1] = 0.0f;
        g_PreviousMean[0] = mean[0];
        g_PreviousMean[1] = mean[1];
    }
    PushMouseMoveEvents(down);
}
}

void ResetTouches()
{
    g_UsedCount = 0;
    g_SnapshotCount = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchRecord& record = g_Live[i];
        memset(&record, 0, sizeof(record));
        record.touch.fingerId = i;
        record.nativeTouch = nullptr;
        record.frame = 0;
        // Zeroed memory would read as kTouchBegan, so an unused record is given an end phase
        // explicitly.
        record.touch.phase = kTouchCancelled;
        record.pendingPhase = 0;
    }
}

void InitializeTouchInput()
{
    g_FrameNumber = 1;
    ResetTouches();
    ClearAccelerationSamples();
    g_PreviousPressedCount = 0;
    g_PreviousMean[0] = g_PreviousMean[1] = 0.0f;
    g_PreviousButtonDown[0] = g_PreviousButtonDown[1] = false;
    // Installed last, so the handler finds the table already reset.
    MovraView::SetTouchHandler(&ProcessTouchEvent);
}

void ShutdownTouchInput()
{
    ResetTouches();
    ClearAccelerationSamples();
    UIDevice& device = UIDevice::currentDevice();
    // get_deviceOrientation starts these notifications on demand, so they are ended only if they
    // are running.
    if (device.isGeneratingDeviceOrientationNotifications())
        device.endGeneratingDeviceOrientationNotifications();
}

void SetViewTouchMode(const UIView* view, int mode)
{
    // Erasing from both sets first keeps a view in at most one of them; a mode other than 0 and 1
    // therefore restores normal handling. The sets hold bare addresses, so an entry must be
    // cleared before its view goes away, or a later view at that address would inherit the mode.
    g_IgnoredViews.erase(view);
    g_RedirectedViews.erase(view);
    if (mode == 0)
        g_IgnoredViews.insert(view);
    else if (mode == 1)
        g_RedirectedViews.insert(view);
}

void ClearViewTouchMode(const UIView* view)
{
    SetViewTouchMode(view, -1);
}

// Merges one UIKit event into the live table. It can run several times between two frame steps, so
// deltas add up and a phase is only replaced where scripts would not lose a transition.
void ProcessTouchEvent(const std::vector<UITouch*>& changed, const std::vector<UITouch*>& all)
{
    // Frees slots whose end belongs to an earlier frame. An end from the current frame stays,
    // because the snapshot has not picked it up yet.
    for (int i = 0; i < g_UsedCount; ++i)
    {
        TouchRecord& record = g_Live[i];
        if (record.frame < g_FrameNumber && (record.nativeTouch == nullptr || IsEndPhase(record.touch.phase)))
            record.nativeTouch = nullptr;
    }
    while (g_UsedCount > 0 && g_Live[g_UsedCount - 1].nativeTouch == nullptr)
        --g_UsedCount;

    for (UITouch* touch : changed)
    {
        if (touch == nullptr || g_IgnoredViews.count(touch->view) != 0)
            continue;
        TouchRecord* slot = nullptr;
        for (int i = 0; i < g_UsedCount && slot == nullptr; ++i)
            if (g_Live[i].nativeTouch == touch && SlotIsOpenFor(g_Live[i]))
                slot = &g_Live[i];
        if (slot == nullptr)
        {
            // The lowest free slot is taken, so finger ids are reused from 0 upwards. When all
            // slots are taken the touch is skipped for this event.
            for (int i = 0; i < kMaxTouchCount; ++i)
            {
                if (g_Live[i].nativeTouch == nullptr)
                {
                    slot = &g_Live[i];
                    slot->nativeTouch = touch;
                    g_UsedCount = std::max(g_UsedCount, i + 1);
                    break;
                }
            }
            if (slot == nullptr)
                continue;
        }

        const int p = touch->phase;
        if (p == kTouchBegan)
        {
            // Set before deltaTime is added up below, so a new touch does not count the time since
            // the slot's previous user.
            slot->timestamp = static_cast<float>(touch->timestamp);
            ResetRecord(*slot, p);
        }
        else if (slot->frame < g_FrameNumber)
            ResetRecord(*slot, p);
        else if (IsEndPhase(p))
        {
            // A tap can begin and end within one frame. The end is parked so that scripts see
            // Began in this frame and the end in the next; UpdateTouchFrame moves it over.
            if (slot->touch.phase == kTouchBegan)
                slot->pendingPhase = p;
            else
                slot->touch.phase = p;
        }
        else if (p == kTouchMoved && slot->touch.phase == kTouchStationary)
            slot->touch.phase = kTouchMoved;

        const UIView* measuring = touch->view;
        if (g_RedirectedViews.count(measuring) != 0 || measuring == nullptr)
            measuring = GetMainMovraView();
        const CGPoint location = touch->locationInView(measuring);
        const CGPoint previous = touch->previousLocationInView(measuring);
        float x = 0.0f, y = 0.0f, px = 0.0f, py = 0.0f;
        ViewPointToScreen(measuring, location, x, y);
        ViewPointToScreen(measuring, previous, px, py);
        slot->touch.position[0] = x;
        slot->touch.position[1] = y;
        slot->touch.rawPosition[0] = static_cast<float>(location.x);
        slot->touch.rawPosition[1] = static_cast<float>(location.y);
        // Adds up over the frame: two events that move x by 3 and by 4 leave a delta of 7.
        slot->touch.deltaPosition[0] += x - px;
        slot->touch.deltaPosition[1] += y - py;
        slot->touch.tapCount = touch->tapCount;
        slot->touch.deltaTime += static_cast<float>(std::max(0.0, touch->timestamp - static_cast<double>(slot->timestamp)));
        slot->frame = g_FrameNumber;
        slot->touch.deltaTime = std::max(0.0f, slot->touch.deltaTime);
        slot->timestamp = static_cast<float>(std::max(0.0, touch->timestamp));
    }

    for (int i = 0; i < g_UsedCount; ++i)
    {
        TouchRecord& record = g_Live[i];
        if (record.nativeTouch == nullptr || IsEndPhase(record.touch.phase) || IsEndPhase(record.pendingPhase))
            continue;
        // An open record that is absent from the event's full list will get no end event, so it is
        // cancelled here instead of staying pressed.
        if (std::find(all.begin(), all.end(), static_cast<const UITouch*>(record.nativeTouch)) == all.end())
        {
            record.touch.phase = kTouchCancelled;
            ErrorString("Stale touch detected!");
        }
    }
}

// Closes the frame: settles the phases, publishes the snapshot and then runs the steps that read
// it.
void UpdateTouchFrame()
{
    const uint32_t c = g_FrameNumber;
    // Delivers parked ends. This must come before the next loop, which would mark the same record
    // stationary and stamp it with this frame; the end would then never be delivered.
    for (int i = 0; i < g_UsedCount; ++i)
    {
        TouchRecord& record = g_Live[i];
        if (record.frame < c && record.nativeTouch != nullptr && !IsEndPhase(record.touch.phase) &&
            IsEndPhase(record.pendingPhase))
        {
            record.touch.phase = record.pendingPhase;
            record.pendingPhase = 0;
            record.touch.deltaPosition[0] = record.touch.deltaPosition[1] = 0.0f;
            record.frame = c;
        }
    }
    // A held finger sends no events, so a record without one in this frame becomes stationary and
    // is stamped as current, which keeps it in the active count.
    for (int i = 0; i < g_UsedCount; ++i)
    {
        TouchRecord& record = g_Live[i];
        if (record.frame < c && record.nativeTouch != nullptr && !IsEndPhase(record.touch.phase))
        {
            record.touch.phase = kTouchStationary;
            record.touch.deltaPosition[0] = record.touch.deltaPosition[1] = 0.0f;
            record.frame = c;
        }
    }
    memcpy(g_Snapshot, g_Live, sizeof(TouchRecord) * static_cast<size_t>(g_UsedCount));
    g_SnapshotCount = g_UsedCount;
    // Advanced before the mouse step because GetActiveTouchCount and GetTouch look for stamps one
    // behind this number.
    g_FrameNumber = c + 1;
    SimulateMouseWithTouches();
    if (g_ControllerPoll != nullptr)
        g_ControllerPoll();
}

uint32_t GetInputFrameNumber()
{
    return g_FrameNumber;
}

// Counts touches reported in the latest frame, including those that just ended. With two fingers
// held and a third lifted in that frame this gives 3, while GetPressedTouchCount gives 2.
int GetActiveTouchCount()
{
    int count = 0;
    for (int i = 0; i < g_SnapshotCount; ++i)
        if (g_Snapshot[i].frame + 1 == g_FrameNumber && g_Snapshot[i].nativeTouch != nullptr)
            ++count;
    return count;
}

int GetPressedTouchCount()
{
    int count = 0;
    for (int i = 0; i < g_SnapshotCount; ++i)
        if (g_Snapshot[i].nativeTouch != nullptr && !IsEndPhase(g_Snapshot[i].touch.phase))
            ++count;
    return count;
}

void SetGameControllerPoll(void (*poll)())
{
    g_ControllerPoll = poll;
}

bool HasGameControllerPoll()
{
    return g_ControllerPoll != nullptr;
}

void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    std::lock_guard<std::recursive_mutex> lock(g_SensorMutex);
    // The first sample of a new frame drops the previous frame's list. Until such a sample arrives
    // the old ones stay readable.
    if (g_LastSampleFrame != g_FrameNumber)
        ClearAccelerationSamples();
    const float dt = g_LastSampleTime > 0.0 ? static_cast<float>(timestamp - g_LastSampleTime) : 0.0f;
    // Beyond the limit a sample is left out of the list, but the latest acceleration and time
    // below still follow it.
    if (g_Samples.size() < kMaxAccelerationSamples)
        g_Samples.push_back({x, y, z, dt});
    g_Acceleration[0] = x;
    g_Acceleration[1] = y;
    g_Acceleration[2] = z;
    g_LastSampleTime = timestamp;
    g_LastSampleFrame = g_FrameNumber;
}

void ClearAccelerationSamples()
{
    std::lock_guard<std::recursive_mutex> lock(g_SensorMutex);
    g_Samples.clear();
    g_Acceleration[0] = g_Acceleration[1] = g_Acceleration[2] = 0.0f;
}

int GetAccelerationEventCount()
{
    std::lock_guard<std::recursive_mutex> lock(g_SensorMutex);
    return static_cast<int>(g_Samples.size());
}

void SetGyroRotationRate(float x, float y, float z)
{
    g_Motion.gyroRotationRate[0] = x;
    g_Motion.gyroRotationRate[1] = y;
    g_Motion.gyroRotationRate[2] = z;
}

void SetGravity(float x, float y, float z)
{
    g_Motion.gravity[0] = x;
    g_Motion.gravity[1] = y;
    g_Motion.gravity[2] = z;
}

void SetDeviceMotionRotationRate(float x, float y, float z)
{
    g_Motion.deviceMotionRotationRate[0] = x;
    g_Motion.deviceMotionRotationRate[1] = y;
    g_Motion.deviceMotionRotationRate[2] = z;
}

void SetUserAcceleration(float x, float y, float z)
{
    g_Motion.userAcceleration[0] = x;
    g_Motion.userAcceleration[1] = y;
    g_Motion.userAcceleration[2] = z;
}

void SetAttitude(float x, float y, float z, float w)
{
    g_Motion.attitude[0] = x;
    g_Motion.attitude[1] = y;
    g_Motion.attitude[2] = z;
    g_Motion.attitude[3] = w;
}

// Returns the live object, so a reference that is kept shows later updates too.
const MotionReadings& GetMotionReadings()
{
    return g_Motion;
}

void SetJoystickAxisValue(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(joystick, axis, value);
}

void SetKeyStateFromPlatform(int code, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(code, down);
}

void SetLastLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                     float verticalAccuracy)
{
    // The values fill the struct by position: the timestamp comes first here but last in the
    // heading.
    g_LastLocation = {timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy};
}

void SetLastHeading(float magneticHeading, float trueHeading, float x, float y, float z, double timestamp)
{
    g_LastHeading = {magneticHeading, trueHeading, x, y, z, timestamp};
}

const LastLocation& GetLastLocation()
{
    return g_LastLocation;
}

const LastHeading& GetLastHeading()
{
    return g_LastHeading;
}

namespace InputImpl
{
// The index counts only current touches, in slot order: with slots 0 and 2 active, index 1 gives
// slot 2. On false, out is left unchanged.
bool GetTouch(int index, Touch& out)
{
    if (index < 0)
        return false;
    int seen = 0;
    for (int i = 0; i < g_SnapshotCount; ++i)
    {
        const TouchRecord& record = g_Snapshot[i];
        if (record.frame + 1 != g_FrameNumber || record.nativeTouch == nullptr)
            continue;
        if (seen == index)
        {
            out = record.touch;
            return true;
        }
        ++seen;
    }
    return false;
}

Touch GetTouchChecked(int index)
{
    if (index < 0 || index >= GetActiveTouchCount())
        RaiseInputException("Index out of bounds.");
    Touch touch;
    if (!GetTouch(index, touch))
        RaiseInputException("Internal error.");
    return touch;
}

bool GetAccelerationEvent(int index, AccelerationSample& out)
{
    std::lock_guard<std::recursive_mutex> lock(g_SensorMutex);
    // The bounds are tested under the lock because a sample on another thread may have emptied the
    // list since the caller asked for the count.
    if (index < 0 || static_cast<size_t>(index) >= g_Samples.size())
        return false;
    out = g_Samples[static_cast<size_t>(index)];
    return true;
}

AccelerationSample GetAccelerationEventChecked(int index)
{
    AccelerationSample sample;
    if (!GetAccelerationEvent(index, sample))
        RaiseInputException("Index out of bounds.");
    return sample;
}

void acceleration(float& x, float& y, float& z)
{
    // Written on the accelerometer's thread: read whole under the sensor mutex.
    std::lock_guard<std::recursive_mutex> lock(g_SensorMutex);
    x = g_Acceleration[0];
    y = g_Acceleration[1];
    z = g_Acceleration[2];
}

int get_deviceOrientation()
{
    UIDevice& device = UIDevice::currentDevice();
    // UIKit reports an orientation only while these notifications run, so the first query starts
    // them and may still get the unknown value.
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();
    return device.orientation();
}

bool get_multiTouchEnabled()
{
    const MovraView* view = GetMainMovraView();
    return view != nullptr && view->isMultipleTouchEnabled();
}

void set_multiTouchEnabled(bool enabled)
{
    if (MovraView* view = GetMainMovraView())
        view->setMultipleTouchEnabled(enabled);
}
}
