/*
 * Replays input from a text script with one event a line, each led by its frame number. Parse
 * checks the whole text first and builds a list ordered by frame, so ApplyFrame needs only a
 * cursor that moves forward, and the apply methods use the stored numbers without checking them
 * again. Touches then go to the main view, keys to the input manager, pad events to virtual
 * controllers, sensor values to the simulated sources, and text to whatever is being edited. A
 * script has to be loaded or parsed before ApplyFrame has anything to play.
 */
#include "Runtime/Input/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "base/Logging.h"
#include "platform/sensors/GameControllers.h"
#include "platform/sensors/MotionManager.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIWebView.h"

namespace
{
// Script time is worked out from the frame number and not read from a clock, so equal frames give
// equal timestamps on every run: frame 90 is 1.5 seconds.
const double kFrameSeconds = 1.0 / 60.0;
// The press in ApplyPad and the release in ApplyFrame must use the same button, or a pause would
// leave it held.
const int kStartButton = 6;

// Accepts a word only if strtod uses all of it: "1.5" passes, "1.5x" stops early and fails. The
// value may be overwritten even when the result is false.
bool ParseNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    value = strtod(word.c_str(), &end);
    // strtod also reads "inf" and "nan"; the finite test keeps them out of positions and sensor
    // values.
    return errno == 0 && end == word.c_str() + word.size() && std::isfinite(value);
}

// Reads a decimal integer within the inclusive range. The value is written only on success, so
// callers can set a default first and keep it.
bool ParseInteger(const std::string& word, long minimum, long maximum, int& value)
{
    // Refuses forms strtol would take, such as "+5". Misplaced signs like "5-3" get past this test
    // but fail below, where strtol stops before the end of the word.
    if (word.empty() || word.find_first_not_of("0123456789-") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = strtol(word.c_str(), &end, 10);
    if (errno != 0 || end != word.c_str() + word.size() || parsed < minimum || parsed > maximum)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// The text after the first `count` words of a line, without the spaces before it.
std::string RestAfterWords(const std::string& line, int count)
{
    // Needed for text that may hold spaces: for "12 key down left shift" and a count of 3 the
    // result is "left shift". Spacing inside the rest is kept, which joining the split words would
    // lose.
    size_t position = 0;
    for (int i = 0; i < count; ++i)
    {
        position = line.find_first_not_of(" \t", position);
        position = line.find_first_of(" \t", position);
        if (position == std::string::npos)
            return "";
    }
    position = line.find_first_not_of(" \t", position);
    if (position == std::string::npos)
        return "";
    std::string rest = line.substr(position);
    // The carriage return is cut too, so a file with CRLF line ends does not add one to a key name
    // or typed text.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    return rest;
}

std::string Fail(int line, const std::string& reason)
{
    return "input line " + std::to_string(line) + ": " + reason;
}
}

InputScript::InputScript() = default;
InputScript::~InputScript() = default;

bool InputScript::Load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read input file " + path;
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    return Parse(content.str(), error);
}

bool InputScript::Parse(const std::string& text, std::string& error)
{
    // Starts from a clean list and cursor, so parsing again replaces the earlier events instead of
    // adding to them.
    m_Events.clear();
    m_Next = 0;
    m_LastFrame = 0;
    m_ParseTouchDown.clear();
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    unsigned previousFrame = 1;
    while (std::getline(stream, line))
    {
        // Blank and comment lines count as well, so the number in an error matches the line in an
        // editor.
        ++number;
        // The cut comes before any other parsing, so typed text, key names and page messages
        // cannot contain this character.
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        if (SplitWords(line).empty())
            continue;
        if (!ParseLine(line, number, error))
            return false;
        // Equal frames are allowed and keep their order in the text; a lower one is refused,
        // because ApplyFrame stops at the first event that lies ahead and would play an earlier
        // frame's event late.
        if (m_Events.back().frame < previousFrame)
        {
            error = Fail(number, "frame " + std::to_string(m_Events.back().frame) + " comes after frame " +
                                     std::to_string(previousFrame));
            return false;
        }
        previousFrame = m_Events.back().frame;
    }
    return true;
}

// Checks one line and appends exactly one event on success; Parse relies on that when it reads the
// last event's frame. The line must hold at least one word, which Parse ensures by skipping blank
// ones.
bool InputScript::ParseLine(const std::string& line, int number, std::string& error)
{
    const std::vector<std::string> words = SplitWords(line);
    Event event;
    event.line = number;
    int frame = 0;
    if (!ParseInteger(words[0], 1, 0x7FFFFFFF, frame))
    {
        error = Fail(number, "bad frame number \"" + words[0] + "\"");
        return false;
    }
    event.frame = static_cast<unsigned>(frame);
    if (words.size() < 2)
    {
        error = Fail(number, "missing event kind");
        return false;
    }
    event.kind = words[1];
    // Reads exactly the given number of values up to the end of the line. This fixes the length of
    // event.numbers, which ApplyEvent indexes without a check.
    auto numbers = [&](size_t first, size_t count) -> bool {
        if (words.size() != first + count)
        {
            error = Fail(number, "\"" + event.kind + "\" takes " + std::to_string(count) + " numbers");
            return false;
        }
        for (size_t i = first; i < words.size(); ++i)
        {
            double value = 0.0;
            if (!ParseNumber(words[i], value))
            {
                error = Fail(number, "bad number \"" + words[i] + "\"");
                return false;
            }
            event.numbers.push_back(value);
        }
        return true;
    };

    if (event.kind == "touch")
    {
        if (words.size() < 4)
        {
            error = Fail(number, "touch needs a phase and an id");
            return false;
        }
        event.word = words[2];
        if (!ParseInteger(words[3], 0, 0x7FFFFFFF, event.id))
        {
            error = Fail(number, "bad touch id \"" + words[3] + "\"");
            return false;
        }
        // Follows each id through the script, so that a sequence which makes no sense, such as a
        // move before its began, is reported with its line number and not found during play.
        const bool down = m_ParseTouchDown[event.id];
        if (event.word == "drop")
        {
            if (words.size() != 4)
            {
                error = Fail(number, "touch drop takes only an id");
                return false;
            }
            if (!down)
            {
                error = Fail(number, "touch " + words[3] + " is not down");
                return false;
            }
            // The id is free again, so a later line may begin a new touch with it.
            m_ParseTouchDown[event.id] = false;
        }
        else if (event.word == "began" || event.word == "moved" || event.word == "ended" || event.word == "cancelled")
        {
            if (words.size() != 6 && words.size() != 7)
            {
                error = Fail(number, "touch " + event.word + " takes an id, x, y and an optional tap count");
                return false;
            }
            for (size_t i = 4; i < 6; ++i)
            {
                double value = 0.0;
                if (!ParseNumber(words[i], value))
                {
                    error = Fail(number, "bad number \"" + words[i] + "\"");
                    return false;
                }
                event.numbers.push_back(value);
            }
            // Without a tap count a new touch taps once and a known one keeps its count.
            event.index = event.word == "began" ? 1 : -1;
            // A given count replaces the default; -1 remains as the mark for "leave the count
            // alone", which ApplyTouch tests.
            if (words.size() == 7 && !ParseInteger(words[6], 0, 1000, event.index))
            {
                error = Fail(number, "bad tap count \"" + words[6] + "\"");
                return false;
            }
            if (event.word == "began" && down)
            {
                error = Fail(number, "touch " + words[3] + " is already down");
                return false;
            }
            if (event.word != "began" && !down)
            {
                error = Fail(number, "touch " + words[3] + " is not down");
                return false;
            }
            // Began and moved leave the touch down; ended and cancelled release the id for reuse.
            m_ParseTouchDown[event.id] = event.word == "began" || event.word == "moved";
        }
        else
        {
            error = Fail(number, "unknown touch phase \"" + event.word + "\"");
            return false;
        }
    }
    else if (event.kind == "key")
    {
        if (words.size() < 4 || (words[2] != "down" && words[2] != "up"))
        {
            error = Fail(number, "key takes down or up and a key name");
            return false;
        }
        event.word = words[2];
        // A key name may consist of several words, so it is taken from the line and not from
        // words[3].
        event.text = RestAfterWords(line, 3);
        event.index = InputManager::KeyCodeForName(event.text);
        if (event.index == 0)
        {
            error = Fail(number, "unknown key name \"" + event.text + "\"");
            return false;
        }
    }
    else if (event.kind == "pad")
    {
        if (words.size() < 4 || !ParseInteger(words[2], 1, kJoystickRowCount - 1, event.id))
        {
            error = Fail(number, "pad takes a joystick number 1 to 11");
            return false;
        }
        event.word = words[3];
        if (event.word == "axis")
        {
            // A wrong word count becomes -1 here, and the test below checks the index first, so
            // words[5] is read only when it exists.
            event.index = words.size() == 6 ? VirtualGamepad::AxisFromName(words[4]) : -1;
            double value = 0.0;
            if (event.index < 0 || !ParseNumber(words[5], value) || value < -1.0 || value > 1.0)
            {
                error = Fail(number, "pad axis takes an axis name and a value from -1 to 1");
                return false;
            }
            event.numbers.push_back(value);
        }
        else if (event.word == "button")
        {
            // Same guard as for the axis: -1 for a wrong word count stops the condition before
            // words[5] is read.
            event.index = words.size() == 6 ? VirtualGamepad::ButtonFromName(words[4]) : -1;
            if (event.index < 0 || (words[5] != "down" && words[5] != "up"))
            {
                error = Fail(number, "pad button takes a button name and down or up");
                return false;
            }
            event.text = words[5];
        }
        else if (event.word != "pause" || words.size() != 4)
        {
            error = Fail(number, "pad takes axis, button or pause");
            return false;
        }
    }
    else if (event.kind == "accel" || event.kind == "gyro")
    {
        if (!numbers(2, 3))
            return false;
    }
    else if (event.kind == "attitude")
    {
        if (!numbers(2, 4))
            return false;
    }
    else if (event.kind == "location" || event.kind == "heading")
    {
        if (!numbers(2, 5))
            return false;
    }
    else if (event.kind == "orientation")
    {
        // The range is checked here because ApplyEvent casts the number straight to a device
        // orientation.
        if (words.size() != 3 || !ParseInteger(words[2], 0, 6, event.index))
        {
            error = Fail(number, "orientation takes a device orientation 0 to 6");
            return false;
        }
    }
    else if (event.kind == "type")
    {
        // Skips the frame and the kind, so "30 type hello  world" types "hello  world" with both
        // spaces.
        event.text = RestAfterWords(line, 2);
        if (event.text.empty())
        {
            error = Fail(number, "type needs text");
            return false;
        }
    }
    else if (event.kind == "delete")
    {
        // Backspaces: one, or the count given.
        event.index = 1;
        // With only two words the count stays 1, since ParseInteger is not called.
        if (words.size() > 3 || (words.size() == 3 && !ParseInteger(words[2], 1, 1000, event.index)))
        {
            error = Fail(number, "delete takes an optional count 1 to 1000");
            return false;
        }
    }
    else if (event.kind == "page")
    {
        // A message of a web page's script: the name, then the JSON it carries.
        event.text = words.size() >= 4 ? RestAfterWords(line, 3) : std::string();
        // For "12 page ready {"a": 1}" the name is "ready" and the text is the JSON with its
        // spaces; a line without JSON is refused.
        if (event.text.empty())
        {
            error = Fail(number, "page takes a message name and its JSON");
            return false;
        }
        event.word = words[2];
    }
    else if (event.kind == "return" || event.kind == "cancel")
    {
        if (words.size() != 2)
        {
            error = Fail(number, "\"" + event.kind + "\" takes nothing");
            return false;
        }
    }
    else
    {
        error = Fail(number, "unknown event kind \"" + event.kind + "\"");
        return false;
    }
    // Added only after every check, so a refused line leaves no half-filled event behind.
    m_Events.push_back(event);
    return true;
}

// Plays all events due up to and including this frame. If frames were skipped, the missed events
// are caught up in order: with calls for 5 and then 8, events of frames 6 and 7 run in the second
// call. Calling again with the same frame repeats no event.
void InputScript::ApplyFrame(unsigned frame)
{
    // A pause press is a start button held for one poll.
    for (int joystick : m_PauseReleases)
        if (VirtualGamepad* pad = Gamepad(joystick))
            pad->SetButton(kStartButton, false);
    m_PauseReleases.clear();
    // Set before the events run, because their timestamps come from it; an event caught up late
    // carries the time of the frame that plays it.
    m_LastFrame = frame;
    while (m_Next < m_Events.size() && m_Events[m_Next].frame <= frame)
        ApplyEvent(m_Events[m_Next++]);
}

// Creates controllers on first use and returns null for one that could not be attached. Asking for
// joystick 3 first makes 1 and 2, so the third to appear really is number 3.
VirtualGamepad* InputScript::Gamepad(int joystick)
{
    // The reference is held while the recursion adds lower slots, so the container must keep
    // references valid when it grows.
    std::unique_ptr<VirtualGamepad>& slot = m_Gamepads[joystick];
    if (!slot)
    {
        // Joysticks are numbered in the order the controllers appear.
        for (int j = 1; j < joystick; ++j)
            Gamepad(j);
        // The slot is filled before attaching, so after a failure later calls find it taken: the
        // attempt is not repeated and the error is logged once.
        slot = std::make_unique<VirtualGamepad>();
        std::string error;
        if (!slot->Attach(true, "Movra Virtual Gamepad", error))
            ErrorString("Input file: no virtual game controller: " + error);
    }
    return slot->IsAttached() ? slot.get() : nullptr;
}

// Updates the touch object first and calls the view afterwards, so the view sees the new position,
// phase and time. Nothing happens without a main view.
void InputScript::ApplyTouch(const Event& event)
{
    MovraView* view = GetMainMovraView();
    if (view == nullptr)
        return;
    // The touch vanishes without a callback: the view gets neither ended nor cancelled, as if the
    // end had been lost.
    if (event.word == "drop")
    {
        m_LiveTouches.erase(event.id);
        return;
    }
    UITouch* touch = nullptr;
    if (event.word == "began")
    {
        // m_AllTouches owns the objects and m_LiveTouches only points to them, so a touch object
        // outlives its end and pointers still held to it remain valid.
        m_AllTouches.push_back(std::make_unique<UITouch>());
        touch = m_AllTouches.back().get();
        touch->view = view;
        touch->location.x = event.numbers[0];
        touch->location.y = event.numbers[1];
        // A new touch has not moved yet, so both positions are equal and the first delta is zero.
        touch->previousLocation = touch->location;
        m_LiveTouches[event.id] = touch;
    }
    else
    {
        touch = m_LiveTouches[event.id];
        if (touch == nullptr)
            return;
        // Saved before the new position is written: a move from x 10 to x 15 then shows a change
        // of 5.
        touch->previousLocation = touch->location;
        touch->location.x = event.numbers[0];
        touch->location.y = event.numbers[1];
    }
    if (event.index >= 0)
        touch->tapCount = event.index;
    touch->timestamp = m_LastFrame * kFrameSeconds;
    // Lists every live touch, with the changed one among them, even when it is ending.
    std::vector<UITouch*> all;
    for (const auto& entry : m_LiveTouches)
        all.push_back(entry.second);
    const std::vector<UITouch*> changed = {touch};
    if (event.word == "began")
    {
        touch->phase = UITouchPhaseBegan;
        view->touchesBegan(changed, all);
    }
    else if (event.word == "moved")
    {
        touch->phase = UITouchPhaseMoved;
        view->touchesMoved(changed, all);
    }
    else
    {
        touch->phase = event.word == "ended" ? UITouchPhaseEnded : UITouchPhaseCancelled;
        if (event.word == "ended")
            view->touchesEnded(changed, all);
        else
            view->touchesCancelled(changed, all);
        // Removed only after the callback, since the list given to the view still had to include
        // it; the next touch event no longer does.
        m_LiveTouches.erase(event.id);
    }
}

// Does nothing if the controller could not be attached. The parser admits only axis, button and
// pause, so the last branch is the pause.
void InputScript::ApplyPad(const Event& event)
{
    VirtualGamepad* pad = Gamepad(event.id);
    if (pad == nullptr)
        return;
    if (event.word == "axis")
        pad->SetAxis(event.index, static_cast<float>(event.numbers[0]));
    else if (event.word == "button")
        pad->SetButton(event.index, event.text == "down");
    else
    {
        pad->SetButton(kStartButton, true);
        // Noted for release at the start of the next ApplyFrame: a pause played in frame 10 is let
        // go in frame 11, before that frame's own events.
        m_PauseReleases.push_back(event.id);
    }
}

// Sends one parsed event to its receiver. Kinds and value counts were checked in ParseLine, so
// there is no branch for an unknown kind.
void InputScript::ApplyEvent(const Event& event)
{
    const double now = m_LastFrame * kFrameSeconds;
    // Filled by the parser with three values for accel and gyro, four for attitude and five for
    // location and heading, in the order of the line.
    const std::vector<double>& n = event.numbers;
    if (event.kind == "touch")
        ApplyTouch(event);
    else if (event.kind == "key")
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetKeyState(event.index, event.word == "down");
    }
    else if (event.kind == "pad")
        ApplyPad(event);
    else if (event.kind == "accel")
        SimulatedMotionDevice::Get().PostAcceleration(n[0], n[1], n[2], now);
    else if (event.kind == "gyro")
        SimulatedMotionDevice::Get().SetGyro(n[0], n[1], n[2]);
    else if (event.kind == "attitude")
    {
        CMQuaternion attitude;
        attitude.x = n[0];
        attitude.y = n[1];
        attitude.z = n[2];
        attitude.w = n[3];
        SimulatedMotionDevice::Get().SetAttitude(attitude);
    }
    else if (event.kind == "location")
        LocationServiceDelegate::didUpdateToLocation(now, n[0], n[1], n[2], n[3], n[4]);
    else if (event.kind == "heading")
        LocationServiceDelegate::didUpdateHeading(n[0], n[1], n[2], n[3], n[4], now);
    else if (event.kind == "orientation")
        UIDevice::currentDevice().SetOrientation(static_cast<UIDeviceOrientation>(event.index));
    else if (event.kind == "type")
    {
        // A focused native text field takes the text first, then a page's editable element,
        // then the engine's keyboard.
        if (UITextField* field = UITextField::focused())
            field->insertText(event.text);
        else if (UIWebView* web = UIWebView::editingView())
            web->insertText(event.text);
        else if (KeyboardDelegate::Exists())
            KeyboardDelegate::Instance().typeText(event.text);
    }
    else if (event.kind == "delete")
    {
        // The target is looked up again for each backspace, so if one of them changes the focus,
        // the rest go to the new target. The order of targets is the same as for typed text.
        for (int i = 0; i < event.index; ++i)
        {
            if (UITextField* field = UITextField::focused())
                field->deleteBackward();
            else if (UIWebView* web = UIWebView::editingView())
                web->deleteBackward();
            else if (KeyboardDelegate::Exists())
                KeyboardDelegate::Instance().typeBackspace();
        }
    }
    else if (event.kind == "return")
    {
        if (UITextField* field = UITextField::focused())
            field->returnKey();
        else if (UIWebView* web = UIWebView::editingView())
            web->returnKey();
        else if (KeyboardDelegate::Exists())
        {
            KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
            // A multiline keyboard finishes through textInputDone, a single-line one through its
            // return handler.
            if (keyboard.multiline())
                keyboard.textInputDone();
            else
                keyboard.textFieldShouldReturn();
        }
    }
    else if (event.kind == "page")
    {
        // A message that no page accepts is only logged, and the script carries on with its next
        // event.
        if (!UIWebView::SendPageMessage(event.word, event.text))
            ConsolePrintf("input: no web page takes the message %s\n", event.word.c_str());
    }
    else if (event.kind == "cancel")
    {
        // Goes to the engine's keyboard alone; focused native fields and web pages are not asked.
        if (KeyboardDelegate::Exists())
            KeyboardDelegate::Instance().textInputCancel();
    }
}
