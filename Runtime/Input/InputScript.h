#pragma once
// A scripted input file: one event per line, "FRAME KIND ARGS", applied before that
// frame's input step through the same paths a player's fingers, keys, controllers and
// sensors take. '#' starts a comment. The whole file is checked when it is loaded.
//
//   touch began|moved|ended|cancelled ID X Y [TAPS]   (main-view points)
//   touch drop ID                                     (gone without an end)
//   key down|up NAME                                  (a key name, spaces allowed)
//   pad J axis A V | pad J button B down|up | pad J pause   (J 1..11; SDL names or indices)
//   accel X Y Z | gyro X Y Z | attitude X Y Z W
//   location LAT LON ALT HACC VACC | heading MAGNETIC TRUE X Y Z | orientation O
//   type TEXT | delete [N] | return | cancel         (the focused native text field, else a web page's
//                                                     editable element, else the on-screen keyboard)
//   page NAME JSON                                    (a message of the shown web page's script)
#include <map>
#include <memory>
#include <string>
#include <vector>

struct UITouch;
class VirtualGamepad;

class InputScript
{
public:
    InputScript();
    ~InputScript();

    // False with "input line N: reason" in the error text.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);
    // Applies the lines of one frame (frames count from 1).
    void ApplyFrame(unsigned frame);
    size_t GetEventCount() const { return m_Events.size(); }
    // The frame of the last line (lines come in frame order); 0 without lines.
    unsigned GetLastEventFrame() const { return m_Events.empty() ? 0 : m_Events.back().frame; }

    struct Event
    {
        unsigned frame = 0;
        int line = 0;
        std::string kind;
        std::string word;
        std::string text;
        int id = 0;
        int index = 0;
        std::vector<double> numbers;
    };

private:
    bool ParseLine(const std::string& line, int number, std::string& error);
    void ApplyTouch(const Event& event);
    void ApplyPad(const Event& event);
    void ApplyEvent(const Event& event);
    VirtualGamepad* Gamepad(int joystick);

    std::vector<Event> m_Events;
    size_t m_Next = 0;
    unsigned m_LastFrame = 0;
    std::map<int, UITouch*> m_LiveTouches;
    std::vector<std::unique_ptr<UITouch>> m_AllTouches;
    std::map<int, std::unique_ptr<VirtualGamepad>> m_Gamepads;
    std::vector<int> m_PauseReleases;
    std::map<int, bool> m_ParseTouchDown;
};
