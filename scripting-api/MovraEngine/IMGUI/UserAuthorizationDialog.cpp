// The consent dialog: a window centred on the screen, laid out automatically, whose three
// buttons answer the pending camera or microphone request.
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;

namespace
{
// The name "DrawWindow" and its single parameter matter beyond registration: OnGUI finds the
// method by exactly that string and argument count. Changing either here means changing the lookup
// there.
ClassDef<UserAuthorizationDialog, MovraBehaviour> s_UserAuthorizationDialog(
    kEngineImageName, "MovraEngine", "UserAuthorizationDialog", [](ClassBuilder<UserAuthorizationDialog>& c) {
    c.Field("windowRect", &UserAuthorizationDialog::windowRect, tressel::kFieldPrivate);
    c.Field("warningIcon", &UserAuthorizationDialog::warningIcon, tressel::kFieldPrivate);
    c.Field("dialogSkin", &UserAuthorizationDialog::dialogSkin, tressel::kFieldPrivate);
    c.Constructor<&UserAuthorizationDialog::Construct>();
    c.Method<&UserAuthorizationDialog::Start>("Start", kPrivateMethod);
    c.Method<&UserAuthorizationDialog::OnGUI>("OnGUI", kPrivateMethod);
    c.Method<&UserAuthorizationDialog::DrawWindow>("DrawWindow", kPrivateMethod);
    c.Method<&UserAuthorizationDialog::OnDestroy>("OnDestroy", kPrivateMethod);
});

const char kTitle[] = "Camera and microphone";
const char kCameraMessage[] = "The game asks to use the camera.";
const char kMicrophoneMessage[] = "The game asks to use the microphone.";
const char kBothMessage[] = "The game asks to use the camera\nand the microphone.";
const char kTooSmall[] = "The screen is too small for the consent dialog: the request is denied.";
const char kIconName[] = "GameSkin/warning.png";

constexpr Color kText(0.9f, 0.9f, 0.9f, 1.0f);
constexpr Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Keeps nothing between calls, so the lookup by name is repeated for each background that
// PrepareSkin sets.
Texture2D* BuiltinTexture(const char* name)
{
    MovraEngine::Object* found = Resources::GetBuiltinResource(TypeOfClass<Texture2D>(), tressel::NewString(name));
    return AsInstance<Texture2D>(found);
}

// Takes left, right, top, bottom, in that order: the window border of 8, 8, 18, 8 has its 18 at
// the top.
void SetOffset(RectOffset* offset, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
}

void SetState(GUIStyleState* state, const char* background, Color text)
{
    // A null name leaves the state's present background in place rather than clearing it; the
    // label style is set this way.
    if (background != nullptr)
        state->set_background(BuiltinTexture(background));
    state->set_textColor(text);
}

// A typed null for the options argument of the layout calls, used wherever no options are given.
tressel::ArrayOf<tressel::Object*>* NoOptions() { return nullptr; }
} // namespace

// Maps the request mode to its text: 1 is the camera, 2 the microphone and 3 both. For other
// values it returns null, which DrawWindow takes as the sign to stop.
tressel::String* UserAuthorizationDialog::Message(int32_t mode)
{
    switch (mode)
    {
    case 1: return tressel::NewString(kCameraMessage);
    case 2: return tressel::NewString(kMicrophoneMessage);
    case 3: return tressel::NewString(kBothMessage);
    default: return nullptr;
    }
}

void UserAuthorizationDialog::Construct()
{
    // The base part is constructed first, then the fields are cleared. The icon and the window's
    // place wait for Start, and the skin for the first OnGUI.
    MovraBehaviour::Construct();
    windowRect = Rect();
    warningIcon = nullptr;
    dialogSkin = nullptr;
}

void UserAuthorizationDialog::Start()
{
    warningIcon = BuiltinTexture(kIconName);
    const int32_t width = Screen::get_width();
    const int32_t height = Screen::get_height();
    // It is enough for one dimension to be short. The request is then answered here as denied,
    // without waiting for a button.
    if (width < kWidth || height < kHeight)
    {
        Debug::LogError(tressel::NewString(kTooSmall));
        Application::ReplyToUserAuthorizationRequest(false, false);
    }
    // Both halves are integer divisions, so the window starts on a whole pixel: a screen 801 wide
    // puts the left edge at 400 - kWidth / 2. The screen size is read only here; later changes to
    // windowRect come from what GUI::Window returns.
    windowRect = Rect(static_cast<float>(width / 2 - kWidth / 2), static_cast<float>(height / 2 - kHeight / 2),
                      static_cast<float>(kWidth), static_cast<float>(kHeight));
}

void UserAuthorizationDialog::OnDestroy()
{
    // The dialog owns the skin that PrepareSkin created, so it has to destroy it. Clearing the
    // pointer afterwards keeps a destroyed skin from being used again.
    if (MovraEngine::Object::op_Implicit(dialogSkin))
        MovraEngine::Object::Destroy(dialogSkin);
    dialogSkin = nullptr;
}

// Hands OnGUI the dialog's own skin with the box, button, label and window styles filled in. The
// skin is created on the first call and reused from then on.
GUISkin* UserAuthorizationDialog::PrepareSkin()
{
    // One skin for the dialog's life: a new skin every pass would leak an engine object per pass,
    // since nothing destroys them, piling up while the user thinks. Its styles are set again each pass.
    if (!MovraEngine::Object::op_Implicit(dialogSkin))
    {
        // The instance is created by class name and comes back as the base type, so its class is
        // checked before the static_cast, which would not notice a wrong one.
        ScriptableObject* made = ScriptableObject::CreateInstance(tressel::NewString("GUISkin"));
        if (made != nullptr && !tressel::IsInstanceOf(made, tressel::ClassOf<GUISkin>()))
            tressel::RaiseInvalidCast(tressel::ObjectClass(made), tressel::ClassOf<GUISkin>());
        dialogSkin = static_cast<GUISkin*>(made);
        if (dialogSkin == nullptr)
            tressel::RaiseNullReferenceEmpty();
        // An empty slot 1 means that the style cache has not been built yet. It has to exist
        // before the GetSlot calls below, whose results are used straight away.
        if (dialogSkin->GetSlot(1) == nullptr)
            dialogSkin->BuildStyleCache();
    }
    GUISkin* skin = dialogSkin;

    GUIStyle* box = skin->GetSlot(1);
    SetState(box->get_normal(), "GameSkin/box.png", kText);
    SetOffset(box->get_padding(), 6, 6, 4, 4);
    SetOffset(box->get_border(), 6, 6, 6, 6);
    SetOffset(box->get_margin(), 4, 4, 4, 4);

    GUIStyle* button = skin->GetSlot(2);
    SetState(button->get_normal(), "GameSkin/button.png", kText);
    SetState(button->get_hover(), "GameSkin/button hover.png", kWhite);
    SetState(button->get_active(), "GameSkin/button active.png", kText);
    SetOffset(button->get_border(), 6, 6, 6, 6);
    SetOffset(button->get_padding(), 8, 8, 4, 4);
    SetOffset(button->get_margin(), 4, 4, 4, 4);

    GUIStyle* label = skin->GetSlot(4);
    SetState(label->get_normal(), nullptr, kText);
    SetOffset(label->get_padding(), 6, 6, 4, 4);
    SetOffset(label->get_margin(), 4, 4, 4, 4);
    label->set_alignment(0);

    GUIStyle* window = skin->GetSlot(7);
    SetState(window->get_normal(), "GameSkin/window.png", kWhite);
    SetOffset(window->get_border(), 8, 8, 18, 8);
    SetOffset(window->get_padding(), 8, 8, 20, 5);
    window->set_alignment(1);
    // The offset moves the content up by 18, the same figure as the top border set above, so the
    // two belong together.
    window->set_contentOffset(Vector2(0.0f, -18.0f));
    return skin;
}

void UserAuthorizationDialog::OnGUI()
{
    // The current skin is saved and put back at the end, so GUI code that runs after this dialog
    // does not inherit its look.
    GUISkin* keep = GUI::get_skin();
    // PrepareSkin runs before set_skin is entered, so if it raises, the current skin has not been
    // replaced.
    GUI::set_skin(PrepareSkin());
    const tressel::Method* method =
        tressel::FindMethod(tressel::ClassOf<UserAuthorizationDialog>(), "DrawWindow", 1).method;
    // The delegate is bound to this instance, which lets DrawWindow reach the icon. A new one is
    // made on every call.
    auto* function = static_cast<GUI::WindowFunction*>(
        tressel::CreateDelegate(tressel::ClassOf<GUI::WindowFunction>(), this, method));
    // The returned rectangle is stored and passed in again on the next call, so a change of
    // position made by the window call persists.
    windowRect = GUI::Window(0, windowRect, function, tressel::NewString(kTitle));
    GUI::set_skin(keep);
}

// Lays out two rows: a box with the icon beside the message, then the buttons. Each Begin call
// needs its End in reverse order, so a new group must be closed within the same row. The window id
// is not used and has no name.
void UserAuthorizationDialog::DrawWindow(int32_t)
{
    // Read on every call instead of being kept in a field, so the message follows the request's
    // current mode.
    const int32_t mode = Application::GetUserAuthorizationRequestMode_Internal();
    GUILayout::FillSpace();
    GUI::set_backgroundColor(Color(0.9f, 0.9f, 0.9f, 0.7f));
    GUILayout::BeginHorizontal(GUIStyle::op_Implicit(tressel::NewString("box")), NoOptions());
    GUILayout::FillSpace();
    GUILayout::BeginVertical(NoOptions());
    GUILayout::FillSpace();
    GUILayout::Label(static_cast<Texture*>(warningIcon), NoOptions());
    GUILayout::FillSpace();
    GUILayout::EndVertical();
    GUILayout::FillSpace();
    GUILayout::BeginVertical(NoOptions());
    GUILayout::FillSpace();
    tressel::String* message = Message(mode);
    // Another mode leaves the window half built: nothing asks for it.
    if (message == nullptr)
        return;
    GUILayout::Label(message, NoOptions());
    GUILayout::FillSpace();
    GUILayout::EndVertical();
    GUILayout::FillSpace();
    GUILayout::EndHorizontal();
    GUILayout::FillSpace();
    // Ends the translucent tint set for the box, so that the buttons are drawn with an untinted
    // background.
    GUI::set_backgroundColor(kWhite);
    GUILayout::BeginHorizontal(NoOptions());
    // A reply does not return from the method: the remaining controls and the EndHorizontal still
    // run, which keeps the layout groups balanced in the pass where a button is pressed.
    if (GUILayout::Button(tressel::NewString("Deny"), NoOptions()))
        Application::ReplyToUserAuthorizationRequest(false, false);
    GUILayout::FillSpace();
    // The first argument grants the request and the second separates "Always allow" from "Allow",
    // which passes true and false. Deny passes false for both.
    if (GUILayout::Button(tressel::NewString("Always allow"), NoOptions()))
        Application::ReplyToUserAuthorizationRequest(true, true);
    GUILayout::Space(5.0f);
    if (GUILayout::Button(tressel::NewString("Allow"), NoOptions()))
        Application::ReplyToUserAuthorizationRequest(true, false);
    GUILayout::EndHorizontal();
    GUILayout::FillSpace();
}

namespace detail
{
// Empty on purpose: referring to it from elsewhere brings this object file, and so the static
// class registration above, into a statically linked program.
void LinkIMGUIDialog() {}
} // namespace detail
} // namespace MovraEngine
