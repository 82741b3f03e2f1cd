/*
 * Checks how raw key, mouse and joystick state becomes the keys, buttons and axes that game code
 * queries, and how the axis list is named, defaulted and stored. A typical test sets raw state on
 * the shared input object, calls BeginFrame with a frame length so that edges and smoothed axes
 * are worked out, queries the result and calls EndFrame. Queries go either to the manager itself
 * or through InputImpl, which adds the errors raised for bad codes and names. The storage tests
 * pass bytes from Write to Read and compare the object that comes out.
 */
#include <cmath>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Input/InputTestSupport.h"

using namespace InputTestSupport;

namespace
{
class InputManagerTest : public InputTest
{
};

MemoryStreamBytes Write(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    // The writer is finished before the bytes are returned, so that nothing is left behind in the
    // cached writer.
    transfer.GetWriter().Finish();
    return bytes;
}

void Read(Object& object, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // Trips when reading wants more bytes than were written, which is how a mismatch between the
    // write and read layouts would show. It is asked before End closes the reader.
    EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
    transfer.GetReader().End();
}

// Returns the message of the InputQueryError that the call raises, or "" if it returns normally,
// so comparing with a non-empty text also proves that it threw. Other exception types pass through
// and fail the test.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const InputQueryError& error)
    {
        return error.message;
    }
    return "";
}
}

TEST_F(InputManagerTest, KeyNameTable)
{
    // The rows take the ends of the code ranges. Joystick buttons follow 330 + 20 * joystick +
    // button, with joystick 0 for the unnumbered names: joystick 11 button 19 is 330 + 220 + 19 =
    // 569, the highest code here.
    const struct
    {
        int code;
        const char* name;
    } cases[] = {{8, "backspace"},  {13, "return"},     {32, "space"},           {34, "\""},
                 {48, "0"},         {64, "@"},          {92, "\\"},              {97, "a"},
                 {127, "delete"},   {160, "world 0"},   {255, "world 95"},       {256, "[0]"},
                 {270, "[+]"},      {280, "page up"},   {282, "f1"},             {296, "f15"},
                 {305, "right ctrl"}, {322, "undo"},    {323, "mouse 0"},        {329, "mouse 6"},
                 {330, "joystick button 0"}, {349, "joystick button 19"}, {350, "joystick 1 button 0"},
                 {569, "joystick 11 button 19"},
                 // Unnamed codes are written as "".
                 {0, ""}, {37, ""}, {65, ""}, {90, ""}, {123, ""}, {159, ""}, {297, ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(InputManager::KeyNameForCode(c.code), c.name) << c.code;
        // Unnamed codes share the name "", which maps back to 0, so they cannot make the round
        // trip.
        if (c.name[0] != '\0')
        {
            EXPECT_EQ(InputManager::KeyCodeForName(c.name), c.code) << c.name;
        }
    }
    // Names are case-sensitive: "space" is 32, but "Space" is unknown and gives 0.
    EXPECT_EQ(InputManager::KeyCodeForName("Space"), 0);
    EXPECT_EQ(InputManager::KeyCodeForName(""), 0);
}

TEST_F(InputManagerTest, DefaultAxesInOrder)
{
    ASSERT_EQ(input->m_Axes.size(), 18u);
    const char* const names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y",
                                 "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump",
                                 "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(input->m_Axes[i].m_Name, names[i]);
    // The entries are picked by index because names repeat: "Jump" is at 5 and 14, "Horizontal" at
    // 0 and 9. Reordering the defaults would break these checks even with the same set of axes.
    const InputAxis& jump = input->m_Axes[5];
    EXPECT_EQ(jump.positiveButton, 32);
    EXPECT_EQ(jump.gravity, 1000.0f);
    EXPECT_TRUE(input->m_Axes[10].invert);
    EXPECT_FLOAT_EQ(input->m_Axes[9].dead, 0.19f);
    EXPECT_EQ(input->m_Axes[8].axis, 2);
}

TEST_F(InputManagerTest, KeyEdgesWithinAndAcrossFrames)
{
    struct Step
    {
        const char* events;  // d = down, u = up, applied in order before the frame
        bool held, down, up;
    };
    // A tap that begins and ends between two frames must not be lost: "du" reads as held, down and
    // up in one frame and as nothing in the next. At the end, the second "u" gives no edge because
    // the key is already up.
    const Step steps[] = {{"du", true, true, true},  // pressed and released between two frames
                          {"", false, false, false},
                          {"d", true, true, false},
                          {"", true, false, false},
                          {"d", true, false, false},  // a repeated down changes nothing
                          {"u", false, false, true},
                          {"u", false, false, false}};
    const int space = Key("space");
    for (const Step& step : steps)
    {
        for (const char* e = step.events; *e; ++e)
            input->SetKeyState(space, *e == 'd');
        // The events are applied before the frame begins, and the answers then stay fixed until
        // EndFrame.
        BeginFrame(1.0 / 60);
        EXPECT_EQ(InputImpl::GetKeyInt(space), step.held) << step.events;
        EXPECT_EQ(InputImpl::GetKeyDownInt(space), step.down) << step.events;
        EXPECT_EQ(InputImpl::GetKeyUpInt(space), step.up) << step.events;
        EXPECT_EQ(InputImpl::GetKeyString("space"), step.held);
        EndFrame();
    }
}

TEST_F(InputManagerTest, KeyQueryRefusals)
{
    // Code 0 is accepted and answers false, while -1 and 570, one past the last joystick button,
    // raise an error.
    EXPECT_FALSE(InputImpl::GetKeyInt(0));
    EXPECT_EQ(Raised([] { InputImpl::GetKeyInt(570); }), "Invalid KeyCode enum.");
    EXPECT_EQ(Raised([] { InputImpl::GetKeyDownInt(-1); }), "Invalid KeyCode enum.");
    EXPECT_EQ(Raised([] { InputImpl::GetKeyUpString("Space"); }), "Input Key named: Space is unknown");
    // Mouse buttons whose code falls outside the key set answer false.
    input->SetKeyState(kMouseButtonKeyCode, true);
    EXPECT_TRUE(InputImpl::GetMouseButton(0));
    EXPECT_TRUE(InputImpl::GetMouseButtonDown(0));
    // Button numbers are offsets from code 323: -324 gives -1 and 247 gives 570, just outside
    // either end. Adding 323 to 2147483647 does not fit an int, and that case must answer false
    // too. The lowest int is written as a subtraction because its digits alone do not fit an int.
    for (int button : {-324, -1000000, 247, 1000000, 2147483647, -2147483647 - 1})
    {
        EXPECT_FALSE(InputImpl::GetMouseButton(button)) << button;
        EXPECT_FALSE(InputImpl::GetMouseButtonDown(button)) << button;
        EXPECT_FALSE(InputImpl::GetMouseButtonUp(button)) << button;
    }
}

TEST_F(InputManagerTest, HorizontalRisesAndFallsWithFrameTimes)
{
    const int right = Key("right");
    // The axis moves 3 units per second in both directions. It gains 0.3 in 0.1 s, reaches 1.0
    // after a further 1/30 s from 0.9 and stays there. After the release 0.2 s takes it from 0.7
    // to 0.1, and the last 0.1 s stops at 0 rather than running on to -0.2.
    const struct
    {
        bool held;
        double seconds;
        float expected;
    } steps[] = {{true, 0.1, 0.3f}, {true, 0.1, 0.6f}, {true, 0.1, 0.9f}, {true, 1.0 / 30, 1.0f},
                 {true, 0.5, 1.0f}, {false, 0.1, 0.7f}, {false, 0.2, 0.1f}, {false, 0.1, 0.0f}};
    for (const auto& step : steps)
    {
        input->SetKeyState(right, step.held);
        BeginFrame(step.seconds);
        EXPECT_NEAR(InputImpl::GetAxis(*input, "Horizontal"), step.expected, 1e-4) << step.seconds;
        // The raw value skips the smoothing and jumps between 0 and 1 with the key.
        EXPECT_EQ(InputImpl::GetAxisRaw(*input, "Horizontal"), step.held ? 1.0f : 0.0f);
        EndFrame();
    }
}

TEST_F(InputManagerTest, SnapAndBothDirections)
{
    const int right = Key("right"), left = Key("left");
    input->SetKeyState(right, true);
    BeginFrame(0.1);
    EndFrame();
    ASSERT_GT(input->GetAxis("Horizontal"), 0.0f);
    input->SetKeyState(right, false);
    input->SetKeyState(left, true);
    BeginFrame(0.1);
    // In the frame where the direction flips, the axis reads exactly 0 instead of carrying on from
    // the old side; the new direction shows from the next frame, as -0.3.
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_TRUE(input->GetButton("Horizontal"));
    EndFrame();
    BeginFrame(0.1);
    EXPECT_NEAR(input->GetAxis("Horizontal"), -0.3f, 1e-4);
    EndFrame();
    // With both keys held the raw value cancels to 0, but the smoothed one stays at -0.3: it
    // neither moves on nor falls back.
    input->SetKeyState(right, true);
    BeginFrame(0.1);
    EXPECT_NEAR(input->GetAxis("Horizontal"), -0.3f, 1e-4);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);
    EndFrame();
    // Axis names are case-sensitive too. "Horizontal" stands at -0.3 here, so the 0 shows that the
    // lower-case name matched nothing.
    EXPECT_EQ(input->GetAxis("horizontal"), 0.0f);
}

TEST_F(InputManagerTest, JoystickMergeAndInvertedVertical)
{
    // Joystick 0 reads as the merge of the others: the value with the larger magnitude wins with
    // its sign, so 0.3 and -0.7 give -0.7, and two 0.5 are not added. The axis then removes the
    // dead zone and rescales: (0.7 - 0.19) / 0.81 is about 0.63. A value of 0.1 lies inside the
    // dead zone and gives 0, and 2.0 is limited to 1 on the axis but not in the merged position.
    const struct
    {
        float joystick1, joystick2;
        float merged;
        float horizontal;
    } cases[] = {{0.3f, -0.7f, -0.7f, -(0.7f - 0.19f) / 0.81f}, {0.5f, 0.5f, 0.5f, (0.5f - 0.19f) / 0.81f},
                 {0.1f, 0.0f, 0.1f, 0.0f}, {2.0f, 0.0f, 2.0f, 1.0f}};
    for (const auto& c : cases)
    {
        input->SetJoystickPosition(1, 0, c.joystick1);
        input->SetJoystickPosition(2, 0, c.joystick2);
        BeginFrame(1.0 / 60);
        EXPECT_FLOAT_EQ(input->GetJoystickPosition(0, 0), c.merged);
        EXPECT_NEAR(input->GetAxis("Horizontal"), c.horizontal, 1e-5);
        EndFrame();
    }
    input->SetJoystickPosition(2, 0, 0.0f);
    input->SetJoystickPosition(1, 0, 0.0f);
    input->SetJoystickPosition(1, 1, 0.5f);
    BeginFrame(1.0 / 60);
    // (0.5 - 0.19) / 0.81 is about 0.383, and the joystick's vertical axis is inverted, hence the
    // minus sign.
    EXPECT_NEAR(input->GetAxis("Vertical"), -0.383f, 1e-3);
    EndFrame();
    input->SetJoystickPosition(1, 1, 0.1f);
    BeginFrame(1.0 / 60);
    EXPECT_EQ(input->GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(input->GetJoystickPosition(12, 0), 0.0f);
    EXPECT_EQ(input->GetJoystickPosition(0, 20), 0.0f);
    input->SetJoystickPosition(-1, 0, 1.0f);
}

TEST_F(InputManagerTest, DeadZoneAtOrAboveOneIsClampedBelowOne)
{
    input->m_Axes.clear();
    InputAxis axis("Stick");
    axis.ConfigureJoystick(0);
    // The rescaling divides by 1 - dead. With a dead zone of 1 and the stick at 1.0 that would be
    // 0 / 0, so the results must be finite and stay within -1 to 1.
    for (float dead : {1.0f, 1.5f})
    {
        axis.dead = dead;
        // The list holds a copy of axis, so it has to be set again after dead changes.
        input->m_Axes = {axis};
        for (float value : {0.5f, 0.9995f, -0.9995f, 1.0f})
        {
            input->SetJoystickPosition(1, 0, value);
            BeginFrame(1.0 / 60);
            const float result = input->GetAxis("Stick");
            EXPECT_TRUE(std::isfinite(result)) << dead << " " << value;
            EXPECT_LE(std::fabs(result), 1.0f);
            EndFrame();
        }
    }
}

TEST_F(InputManagerTest, MouseAxisAndButtonsByName)
{
    input->m_MouseDelta[0] = 12.0f;
    BeginFrame(1.0 / 60);
    // The 12 units of movement are scaled by 0.1 to 1.2, with no smoothing, so the raw value is
    // the same; unlike the joystick axis, the result may exceed 1.
    EXPECT_NEAR(input->GetAxis("Mouse X"), 1.2f, 1e-5);
    EXPECT_NEAR(input->GetAxisRaw("Mouse X"), 1.2f, 1e-5);
    EndFrame();
    // EndFrame clears the movement, so it is not counted again in the next frame.
    EXPECT_EQ(input->m_MouseDelta[0], 0.0f);

    input->SetKeyState(Key("a"), true);
    BeginFrame(1.0 / 60);
    EXPECT_TRUE(input->GetButtonDown("Horizontal"));
    EXPECT_TRUE(input->AnyKeyDown());
    EndFrame();
    // The key is still held, but its press belongs to the previous frame, so the down answer turns
    // false while the held answer stays true.
    BeginFrame(1.0 / 60);
    EXPECT_FALSE(input->AnyKeyDown());
    EXPECT_TRUE(input->AnyKeyHeld());
    EndFrame();

    // Only key axes count for went-down; held counts on any axis of that name.
    input->m_Axes[6].positiveButton = Key("x");
    input->SetKeyState(Key("x"), true);
    BeginFrame(1.0 / 60);
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
    EXPECT_TRUE(input->GetButton("Mouse X"));
    EndFrame();
}

TEST_F(InputManagerTest, EatKeyPressAndClearAll)
{
    EXPECT_TRUE(InputImpl::get_eatKeyPressOnTextFieldFocus(*input));
    input->m_EatKeyPressOnTextFieldFocus = false;
    EXPECT_FALSE(InputImpl::get_eatKeyPressOnTextFieldFocus(*input));

    input->SetKeyState(Key("space"), true);
    input->SetJoystickPosition(3, 4, 0.5f);
    input->m_MousePosition[0] = 5.0f;
    // This call releases held keys and zeroes joystick positions but leaves the mouse position as
    // it was.
    input->CheckConsistency();
    EXPECT_FALSE(input->AnyKeyHeld());
    EXPECT_EQ(input->GetJoystickPosition(3, 4), 0.0f);
    EXPECT_EQ(input->m_MousePosition[0], 5.0f);
}

TEST_F(InputManagerTest, WriteReadAndTypeTree)
{
    input->m_Axes.resize(2);
    input->m_Axes[0] = InputAxis("Jump");
    // Buttons are stored by name, so 65 is written as "" and comes back as 0, while space makes
    // the round trip as 32.
    input->m_Axes[0].ConfigureButton(Key("space"), 65);  // 65 has no name
    input->m_Axes[0].descriptiveName = "up";
    input->m_Axes[1] = InputAxis("Jump");
    input->m_Axes[1].ConfigureJoystick(3);
    input->m_Axes[1].joyNum = 2;

    const MemoryStreamBytes bytes = Write(*input);
    InputManager* copy = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
    Read(*copy, bytes);
    ASSERT_EQ(copy->m_Axes.size(), 2u);
    EXPECT_EQ(copy->m_Axes[0].positiveButton, 32);
    EXPECT_EQ(copy->m_Axes[0].altPositiveButton, 0);
    EXPECT_EQ(copy->m_Axes[0].descriptiveName, "up");
    EXPECT_EQ(copy->m_Axes[1].type, InputAxis::kJoystickAxis);
    EXPECT_EQ(copy->m_Axes[1].axis, 3);
    EXPECT_EQ(copy->m_Axes[1].joyNum, 2);
    EXPECT_FLOAT_EQ(copy->m_Axes[1].dead, 0.19f);
    // The defaults replace the two axes that were read; they are not added to them.
    copy->SetDefaultValues();
    EXPECT_EQ(copy->m_Axes.size(), 18u);
    DestroyObjectNoChecks(copy);

    TypeTreeNode root;
    GenerateTypeTree(*input, root, 0);
    EXPECT_EQ(root.m_Type, "InputManager");
    EXPECT_EQ(root.m_Version, 2);
    const TypeTreeNode* axes = root.FindChildByPath("m_Axes");
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->m_Type, "vector");
    // The mask tests this one bit, so other flags on the node do not matter.
    EXPECT_EQ(axes->m_MetaFlag & 0x800u, 0x800u);
    const TypeTreeNode* data = root.FindChildByPath("m_Axes.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_Type, "InputAxis");
    EXPECT_EQ(data->m_Version, 3);
    const char* const children[] = {"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                                    "positiveButton", "altNegativeButton", "altPositiveButton", "gravity", "dead",
                                    "sensitivity", "snap", "invert", "type", "axis", "joyNum"};
    // This has to stop the test on a mismatch, because the loop below indexes the 15 expected
    // names with the number of children. The order is compared as well as the names.
    ASSERT_EQ(data->m_Children.size(), 15u);
    size_t i = 0;
    for (const TypeTreeNode& child : data->m_Children)
        EXPECT_EQ(child.m_Name, children[i++]);
    EXPECT_EQ(data->FindChildByPath("positiveButton")->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(data->FindChildByPath("snap")->m_Type, "bool");
}

TEST_F(InputManagerTest, StoredEmptyListAnswersNothing)
{
    input->m_Axes.clear();
    const MemoryStreamBytes bytes = Write(*input);
    // An empty list is stored as its length alone, so the 4 bytes show that nothing else of the
    // manager is in this stream.
    EXPECT_EQ(bytes.size(), 4u);
    // The list is filled again so that finding it empty after Read proves that the stored list
    // replaced it.
    input->MakeDefaultAxes();
    Read(*input, bytes);
    EXPECT_TRUE(input->m_Axes.empty());
    input->SetKeyState(Key("space"), true);
    BeginFrame(0.1);
    // Space is held, but without a "Jump" axis there is nothing to map it to; a missing axis
    // answers false or 0 here, not an error.
    EXPECT_FALSE(input->GetButton("Jump"));
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
}
