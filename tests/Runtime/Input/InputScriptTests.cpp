/*
 * Drives the input system with small text scripts and checks the result, mostly as a per-frame
 * text trace. The fixture's Run parses a script, installs it and then, for each frame, lets the
 * shell step feed the events due, updates time and axes, describes the frame and ends it. Tests
 * then look for trace lines or query the keyboard, sensor and web view state left behind. The
 * shell's frame counter is not reset between runs, so script numbers are shifted on the way in and
 * trace numbers shifted back. The last test calls the parser directly, without running frames.
 */
#include <memory>
#include <sstream>
#include <string>

#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Input/InputScript.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIWebView.h"
#include "tests/Runtime/Input/InputTestSupport.h"

using namespace InputTestSupport;

namespace
{
class InputScriptTest : public InputTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it makes the managers and a 640 x 1136 screen. The view
        // below is 320 x 568, so traced touches are in doubled units with y counted from the
        // bottom: a scripted (160, 284) shows as (320, 568), and (10, 0) as (20, 1136).
        InputTest::SetUp();
        view = std::make_unique<MovraView>(CGRectMake(0, 0, 320, 568));
        SetMainMovraView(view.get());
        MovraLoadGameControllerFramework();
        SetGameControllerPoll(&MovraPollGameControllers);
    }
    void TearDown() override
    {
        // The shell is given a raw pointer, so it must let go of the script before the script is
        // destroyed. The main view is likewise unregistered while the fixture still owns it.
        SetInputScript(nullptr);
        script.reset();
        KeyboardDelegate::Destroy();
        SetMainMovraView(nullptr);
        InputTest::TearDown();
    }
    // The text with its frame numbers counted from the next input step.
    std::string Shift(const std::string& text)
    {
        // Must be read before the first step of the run, so that it equals the base Run subtracts
        // from the trace. With the counter at 40, "3 touch drop 1" becomes "43 touch drop 1".
        const unsigned base = GetShellInputFrame();
        std::istringstream in(text);
        std::string line, out;
        while (std::getline(in, line))
        {
            const size_t end = line.find(' ');
            // Lines that don't start with a digit, or have no space, pass through unchanged; the
            // digit check also keeps std::stoul from throwing on them.
            if (!line.empty() && line[0] >= '0' && line[0] <= '9' && end != std::string::npos)
                line = std::to_string(std::stoul(line.substr(0, end)) + base) + line.substr(end);
            out += line + "\n";
        }
        return out;
    }
    // Runs frames through the shell's input step and the loop's input half; the trace.
    std::string Run(const std::string& text, int frames)
    {
        // Lets a test call Run several times: the first step of each run is traced as frame 1,
        // wherever the counter stood.
        const unsigned base = GetShellInputFrame();
        script = std::make_unique<InputScript>();
        std::string error;
        EXPECT_TRUE(script->Parse(Shift(text), error)) << error;
        SetInputScript(script.get());
        std::string trace;
        for (int i = 0; i < frames; ++i)
        {
            ShellInputStep();
            BeginFrame(1.0 / 60);
            // Described before EndFrame, which clears the event queue the frame filled.
            trace += DescribeInputFrame(GetShellInputFrame() - base);
            EndFrame();
        }
        return trace;
    }
    static bool Has(const std::string& trace, const std::string& line)
    {
        // The added newline makes the match reach the end of the line, so "button 1" can't be
        // satisfied by "button 14".
        return trace.find(line + "\n") != std::string::npos;
    }

    std::unique_ptr<MovraView> view;
    std::unique_ptr<InputScript> script;
};
}

TEST_F(InputScriptTest, TouchesThroughTheInputStep)
{
    // The number after the phase is the script's own finger id; the trace numbers slots instead,
    // so finger 7 appears as touch 0. The optional last number is the tap count, 1 when left out.
    const std::string trace = Run("1 touch began 7 160 284\n"
                                  "1 touch ended 7 160 284\n"
                                  "3 touch began 1 10 0 2\n"
                                  "3 touch began 2 20 0\n"
                                  "4 touch ended 1 10 0\n"
                                  "6 touch began 3 30 0\n"
                                  "8 touch moved 2 40 0\n"
                                  "8 touch moved 3 60 0\n"
                                  "9 touch ended 2 40 0\n"
                                  "9 touch ended 3 60 0\n",
                                  10);
    // Began and ended between two frames: seen as began, then ended.
    EXPECT_TRUE(Has(trace, "frame 1: touch 0 began (320.0, 568.0) delta (0.0, 0.0) taps 1")) << trace;
    // The end is held back a frame, although the script gives both phases in frame 1. It is then
    // reported once, and slot 0 is free again for frame 3.
    EXPECT_TRUE(Has(trace, "frame 2: touch 0 ended (320.0, 568.0) delta (0.0, 0.0) taps 1")) << trace;
    EXPECT_EQ(trace.find("frame 3: touch 0 ended"), std::string::npos);
    // Stationary fingers keep their tap count; the new finger takes the lowest free slot.
    EXPECT_TRUE(Has(trace, "frame 3: touch 0 began (20.0, 1136.0) delta (0.0, 0.0) taps 2")) << trace;
    EXPECT_TRUE(Has(trace, "frame 4: touch 1 stationary (40.0, 1136.0) delta (0.0, 0.0) taps 1")) << trace;
    // Finger 3 gets slot 0, which finger 1 left after frame 4, while finger 2 stays in slot 1.
    EXPECT_TRUE(Has(trace, "frame 6: touch 0 began (60.0, 1136.0) delta (0.0, 0.0) taps 1")) << trace;
    // Finger 2 goes from x 20 to 40, which is 40 to 80 on the screen, hence the delta of 40.
    EXPECT_TRUE(Has(trace, "frame 8: touch 1 moved (80.0, 1136.0) delta (40.0, 0.0) taps 1")) << trace;
    // Two fingers lifted together: four mouse-ups in order (no move: the mean stayed).
    const std::string ups = "frame 9: touch 1 ended (80.0, 1136.0) delta (0.0, 0.0) taps 1\n"
                            "frame 9: mouse up button 0 at (100, 0)\n"
                            "frame 9: mouse up button 0 at (3.40282e+38, 3.40282e+38)\n"
                            "frame 9: mouse up button 1 at (100, 0)\n"
                            "frame 9: mouse up button 0 at (3.40282e+38, 3.40282e+38)\n";
    // Searched as one block, so the order counts and no other line may come between. The x of 100
    // is the mean of the two fingers at 80 and 120.
    EXPECT_NE(trace.find(ups), std::string::npos) << trace;
    EXPECT_TRUE(Has(trace, "frame 9: key up mouse 0"));
    EXPECT_TRUE(Has(trace, "frame 9: key up mouse 1"));
}

TEST_F(InputScriptTest, DroppedTouchIsStale)
{
    // Finger 1 goes away in frame 2 without an ended phase. The message is looked for in the
    // captured console output, and only finger 2 may still count as pressed.
    Run("1 touch began 1 10 10\n"
        "2 touch drop 1\n"
        "3 touch began 2 20 20\n",
        3);
    EXPECT_NE(Captured().find("Stale touch detected!"), std::string::npos);
    EXPECT_EQ(GetPressedTouchCount(), 1);
}

TEST_F(InputScriptTest, KeysPadsAndSensors)
{
    MovraStartMotionSensors(false, 60);
    // The screen orientation set here affects the acceleration read at the end: the scripted x of
    // 1 comes back as y. It is separate from the device orientation, which the script sets to 4.
    GetIPhoneScreenState().currentOrientation = 3;
    const std::string trace = Run("1 key down left ctrl\n"
                                  "1 pad 1 axis leftx 0.5\n"
                                  "1 pad 1 button a down\n"
                                  "2 key up left ctrl\n"
                                  "2 pad 1 pause\n"
                                  "2 accel 1 0 0.5\n"
                                  "3 orientation 4\n",
                                  3);
    EXPECT_TRUE(Has(trace, "frame 1: key down left ctrl")) << trace;
    EXPECT_TRUE(Has(trace, "frame 1: axis Fire1 1.000")) << trace;
    // One pad button is reported under two key names, one for joystick 1 and one without a
    // joystick number.
    EXPECT_TRUE(Has(trace, "frame 1: key down joystick 1 button 14")) << trace;
    EXPECT_TRUE(Has(trace, "frame 1: key down joystick button 14")) << trace;
    // The raw 0.5 is not passed straight through; the axis reports 0.383.
    EXPECT_TRUE(Has(trace, "frame 1: axis Horizontal 0.383")) << trace;
    EXPECT_TRUE(Has(trace, "frame 2: key up left ctrl")) << trace;
    EXPECT_TRUE(Has(trace, "frame 2: key down joystick 1 button 0")) << trace;
    // The script has no release for pause: the press of frame 2 ends by itself a frame later.
    EXPECT_TRUE(Has(trace, "frame 3: key up joystick 1 button 0")) << trace;
    float x, y, z;
    InputImpl::acceleration(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    EXPECT_EQ(InputImpl::get_deviceOrientation(), 4);
    // The fixture's TearDown doesn't stop the sensors, so the test does. The checks above are
    // non-fatal, so this line is reached even when one fails.
    MovraStopMotionSensors();
}

TEST_F(InputScriptTest, KeyboardFlows)
{
    // In the second case "Bobbyx" loses its x, grows to "Bobbyie" and loses two characters,
    // leaving "Bobby". Canceling gives back "Al", the text the keyboard was shown with, not the
    // typed "Bob".
    const struct
    {
        const char* lines;
        bool canceled;
        const char* text;
    } cases[] = {{"1 type Bob\n1 type by\n2 return\n", false, "Bobby"},
                 {"1 type Bobbyx\n1 delete\n1 type ie\n1 delete 2\n2 return\n", false, "Bobby"},
                 {"1 type Bob\n2 cancel\n", true, "Al"}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(MovraKeyboard_Show(0, false, false, false, false, "Al", ""));
        RunLoop::Main().RunOnce();
        // Empties the initial "Al", so that the typed text doesn't follow it.
        KeyboardDelegate::Instance().setText("");
        Run(c.lines, 2);
        EXPECT_TRUE(MovraKeyboard_IsDone());
        EXPECT_EQ(MovraKeyboard_WasCanceled(), c.canceled);
        std::string text;
        MovraKeyboard_GetText(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(InputScriptTest, PageLinesReachTheNewestWebViewThatTakesTheName)
{
    UIWebView older, newer;
    std::vector<std::string> heard;
    older.registerPageHandler("closeUsercenter", [&](const std::string& data, const std::string&,
                                                     UIWebView::PageReply reply) {
        heard.push_back("older " + data);
        reply("ok");
    });
    newer.registerPageHandler("updateTokenToClient", [&](const std::string& data, const std::string& origin,
                                                         UIWebView::PageReply reply) {
        heard.push_back("newer " + data + " from " + origin);
        reply("done");
    });
    // The reply list is static and shared by all web views, so it is cleared before the run and
    // again at the end to keep tests apart.
    UIWebView::ClearPageReplies();
    Run("1 page updateTokenToClient {\"openid\": \"7\", \"token\": \"t t\"}\n2 page closeUsercenter {}\n"
        "3 page nobody {}\n",
        4);
    // The JSON arrives as written, with its spaces, and the origin is empty. "closeUsercenter"
    // reaches the older view because the newer one has no handler for it; "nobody" has no handler
    // at all and leaves no reply.
    EXPECT_EQ(heard, (std::vector<std::string>{"newer {\"openid\": \"7\", \"token\": \"t t\"} from ", "older {}"}));
    EXPECT_EQ(UIWebView::PageReplies(), (std::vector<std::string>{"updateTokenToClient: done", "closeUsercenter: ok"}));
    UIWebView::ClearPageReplies();
}

TEST_F(InputScriptTest, BadLinesAreRefusedWithTheirNumber)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"# only a comment\n\nx touch began 1 0 0\n", "input line 3: bad frame number \"x\""},
        {"0 key down a\n", "input line 1: bad frame number \"0\""},
        {"2 key down a\n1 key up a\n", "input line 2: frame 1 comes after frame 2"},
        {"1 key down Space\n", "input line 1: unknown key name \"Space\""},
        {"1 touch began 1 nan 0\n", "input line 1: bad number \"nan\""},
        {"1 touch began 1 1e999 0\n", "input line 1: bad number \"1e999\""},
        {"1 touch moved 1 0 0\n", "input line 1: touch 1 is not down"},
        {"1 touch began 1 0 0\n1 touch began 1 0 0\n", "input line 2: touch 1 is already down"},
        {"1 touch hover 1 0 0\n", "input line 1: unknown touch phase \"hover\""},
        {"1 pad 12 pause\n", "input line 1: pad takes a joystick number 1 to 11"},
        {"1 pad 1 axis sideways 0.5\n", "input line 1: pad axis takes an axis name and a value from -1 to 1"},
        {"1 pad 1 axis leftx 2\n", "input line 1: pad axis takes an axis name and a value from -1 to 1"},
        {"1 pad 1 button z down\n", "input line 1: pad button takes a button name and down or up"},
        {"1 accel 1 2\n", "input line 1: \"accel\" takes 3 numbers"},
        {"1 orientation 7\n", "input line 1: orientation takes a device orientation 0 to 6"},
        {"1 type\n", "input line 1: type needs text"},
        {"1 delete 0\n", "input line 1: delete takes an optional count 1 to 1000"},
        {"1 delete 2 3\n", "input line 1: delete takes an optional count 1 to 1000"},
        {"1 jump\n", "input line 1: unknown event kind \"jump\""},
        {"1 page\n", "input line 1: page takes a message name and its JSON"},
        {"1 page closeUsercenter\n", "input line 1: page takes a message name and its JSON"},
    };
    for (const auto& c : cases)
    {
        // A new parser for each case, so that no finger held down or last frame number carries
        // over from the case before.
        InputScript bad;
        std::string error;
        EXPECT_FALSE(bad.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    InputScript good;
    std::string error;
    // Accepted edge cases: a key name with a space in it, a trailing comment, two events in one
    // frame, finger id 0, and fractional or negative coordinates.
    EXPECT_TRUE(good.Parse("1 key down page up # trailing comment\n1 touch began 0 1.5 -2 3\n", error)) << error;
    EXPECT_EQ(good.GetEventCount(), 2u);
    EXPECT_FALSE(good.Load("/nonexistent/input.txt", error));
}
