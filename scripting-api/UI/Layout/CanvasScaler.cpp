/*
 * Works out two numbers, a scale factor and a reference pixels-per-unit value, and pushes them to
 * the canvas on the same object. OnEnable fetches the canvas and runs the handler at once, and
 * Update runs it again, so property setters merely store a value that the next run picks up.
 * Handle chooses one specialised handler by render mode and scale mode, and each of those ends in
 * SetScaleFactor and SetReferencePixelsPerUnit. These two remember the last value sent and skip
 * the canvas call when nothing changed. OnDisable uses them to put neutral values back. The static
 * definitions at the top register the class with the managed runtime.
 */
#include "scripting-api/UI/Layout/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
// Compared with the plain integer from Canvas::get_renderMode, so it must stay in step with the
// canvas's own numbering.
constexpr int32_t kWorldSpaceRenderMode = 2;

// Statics in one source file are initialised from top to bottom, so these enum definitions come
// before the class whose fields use them.
ClassDef<ScaleMode> s_ScaleMode(kUIImageName, kUINamespace, "CanvasScaler/ScaleMode");
ClassDef<ScreenMatchMode> s_ScreenMatchMode(kUIImageName, kUINamespace, "CanvasScaler/ScreenMatchMode");
ClassDef<PhysicalUnit> s_PhysicalUnit(kUIImageName, kUINamespace, "CanvasScaler/Unit");

// Takes the builder by reference so that a whole Field(...).Attribute(...) chain can be wrapped in
// one call.
void Tip(tressel::FieldBuilder& field, const char* text) { MovraEngine::DeclareFieldTooltip(field.Get(), text); }

// The strings are the names the managed side sees, and several differ from the C++ members, such
// as m_UiScaleMode for scaleMode. Renaming a member is therefore harmless to that side, while
// changing a string is not.
ClassDef<CanvasScaler, UIComponentBase> s_CanvasScaler(kUIImageName, kUINamespace, "CanvasScaler",
                                                       [](ClassBuilder<CanvasScaler>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Layout/Canvas Scaler", 101);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::Canvas>());
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    // Runtime state: the canvas found on enable and the values last sent to it. It is kept out of
    // serialization because it describes the live canvas, not the settings.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    Tip(c.Field("m_UiScaleMode", &CanvasScaler::scaleMode, kPrivate).Attribute<SerializeField>(),
        "Determines how UI elements in the Canvas are scaled.");
    Tip(c.Field("m_ReferencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit, kPrivate)
            .Attribute<SerializeField>(),
        "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.");
    Tip(c.Field("m_ScaleFactor", &CanvasScaler::scaleFactor, kPrivate).Attribute<SerializeField>(),
        "Scales all UI elements in the Canvas by this factor.");
    Tip(c.Field("m_ReferenceResolution", &CanvasScaler::referenceResolution, kPrivate).Attribute<SerializeField>(),
        "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, "
        "and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.");
    Tip(c.Field("m_ScreenMatchMode", &CanvasScaler::screenMatchMode, kPrivate).Attribute<SerializeField>(),
        "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the "
        "reference resolution.");
    Tip(c.Field("m_MatchWidthOrHeight", &CanvasScaler::matchWidthOrHeight, kPrivate).Attribute<SerializeField>(),
        "Determines if the scaling is using the width or height as reference, or a mix in between.");
    Tip(c.Field("m_PhysicalUnit", &CanvasScaler::physicalUnit, kPrivate).Attribute<SerializeField>(),
        "The physical unit to specify positions and sizes in.");
    Tip(c.Field("m_FallbackScreenDPI", &CanvasScaler::fallbackScreenDPI, kPrivate).Attribute<SerializeField>(),
        "The DPI to assume if the screen DPI is not known.");
    Tip(c.Field("m_DefaultSpriteDPI", &CanvasScaler::defaultSpriteDPI, kPrivate).Attribute<SerializeField>(),
        "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference "
        "Pixels Per Unit' setting.");
    Tip(c.Field("m_DynamicPixelsPerUnit", &CanvasScaler::dynamicPixelsPerUnit, kPrivate).Attribute<SerializeField>(),
        "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
    c.Field("m_Canvas", &CanvasScaler::cachedCanvas, kState);
    c.Field("m_PrevScaleFactor", &CanvasScaler::lastScaleFactor, kState);
    c.Field("m_PrevReferencePixelsPerUnit", &CanvasScaler::lastReferencePixelsPerUnit, kState);
    c.Constructor<&CanvasScaler::Construct>();
    c.Method<&CanvasScaler::get_scaleMode>("get_scaleMode");
    c.Method<&CanvasScaler::set_scaleMode>("set_scaleMode");
    c.Method<&CanvasScaler::get_referencePixelsPerUnit>("get_referencePixelsPerUnit");
    c.Method<&CanvasScaler::set_referencePixelsPerUnit>("set_referencePixelsPerUnit");
    c.Method<&CanvasScaler::get_scaleFactor>("get_scaleFactor");
    c.Method<&CanvasScaler::set_scaleFactor>("set_scaleFactor");
    c.Method<&CanvasScaler::get_referenceResolution>("get_referenceResolution");
    c.Method<&CanvasScaler::set_referenceResolution>("set_referenceResolution");
    c.Method<&CanvasScaler::get_screenMatchMode>("get_screenMatchMode");
    c.Method<&CanvasScaler::set_screenMatchMode>("set_screenMatchMode");
    c.Method<&CanvasScaler::get_matchWidthOrHeight>("get_matchWidthOrHeight");
    c.Method<&CanvasScaler::set_matchWidthOrHeight>("set_matchWidthOrHeight");
    c.Method<&CanvasScaler::get_physicalUnit>("get_physicalUnit");
    c.Method<&CanvasScaler::set_physicalUnit>("set_physicalUnit");
    c.Method<&CanvasScaler::get_fallbackScreenDPI>("get_fallbackScreenDPI");
    c.Method<&CanvasScaler::set_fallbackScreenDPI>("set_fallbackScreenDPI");
    c.Method<&CanvasScaler::get_defaultSpriteDPI>("get_defaultSpriteDPI");
    c.Method<&CanvasScaler::set_defaultSpriteDPI>("set_defaultSpriteDPI");
    c.Method<&CanvasScaler::get_dynamicPixelsPerUnit>("get_dynamicPixelsPerUnit");
    c.Method<&CanvasScaler::set_dynamicPixelsPerUnit>("set_dynamicPixelsPerUnit");
    c.Method<&CanvasScaler::SetScaleFactor>("SetScaleFactor", kPrivateMethod);
    c.Method<&CanvasScaler::SetReferencePixelsPerUnit>("SetReferencePixelsPerUnit", kPrivateMethod);
    // These five handler names are looked up again as text by ScalerSlot, so a name changed here
    // must be changed in CallHandle or Handle too.
    c.Virtual<&CanvasScaler::Handle>("Handle");
    c.Virtual<&CanvasScaler::HandleWorldCanvas>("HandleWorldCanvas");
    c.Virtual<&CanvasScaler::HandleFixedPixelSize>("HandleFixedPixelSize");
    c.Virtual<&CanvasScaler::HandleScreenSize>("HandleScreenSize");
    c.Virtual<&CanvasScaler::HandleFixedPhysicalSize>("HandleFixedPhysicalSize");
    c.Virtual<&CanvasScaler::OnEnable>("OnEnable");
    c.Virtual<&CanvasScaler::OnDisable>("OnDisable");
    c.Method<&CanvasScaler::Update>("Update");
});

// Finds the slot by its registered name on CanvasScaler itself. CallVirtual then applies that slot
// to the actual object, which lets a subclass's override run.
tressel::Method* ScalerSlot(const char* name)
{
    return Reflection::BaseVirtual(tressel::ClassOf<CanvasScaler>(), name, 0);
}
} // namespace

void CanvasScaler::Construct()
{
    scaleMode = ScaleMode::FixedPixelSize;
    referencePixelsPerUnit = 100.0f;
    scaleFactor = 1.0f;
    referenceResolution = Vector2(800.0f, 600.0f);
    screenMatchMode = ScreenMatchMode::BlendWidthHeight;
    matchWidthOrHeight = 0.0f;
    physicalUnit = PhysicalUnit::Points;
    fallbackScreenDPI = 96.0f;
    defaultSpriteDPI = 96.0f;
    dynamicPixelsPerUnit = 1.0f;
    // The remembered values start at the same 1 and 100 that OnDisable restores. They stand for a
    // canvas that no scaler has changed, so a first result equal to them causes no canvas call.
    lastScaleFactor = 1.0f;
    lastReferencePixelsPerUnit = 100.0f;
    UIComponentBase::Construct();
}

// Needs a live cachedCanvas, since the pointer is used without a test; Handle and OnDisable check
// it before they get here. The exact float comparison is enough because the same inputs give the
// same result on every run.
void CanvasScaler::SetScaleFactor(float value)
{
    if (value == lastScaleFactor)
        return;
    cachedCanvas->set_scaleFactor(value);
    lastScaleFactor = value;
}

void CanvasScaler::SetReferencePixelsPerUnit(float value)
{
    if (value == lastReferencePixelsPerUnit)
        return;
    cachedCanvas->set_referencePixelsPerUnit(value);
    // Must be updated together with the canvas. If it lagged behind, a later change back to the
    // old value would be taken for no change and skipped.
    lastReferencePixelsPerUnit = value;
}

void CanvasScaler::CallHandle()
{
    // Looked up on the first call and then kept, so running this every frame costs no search by
    // name.
    static tressel::Method* const slot = ScalerSlot("Handle");
    Reflection::CallVirtual<void>(this, slot);
}

// Does nothing without a live canvas or when the canvas is nested, as only a root canvas is scaled
// here.
void CanvasScaler::Handle()
{
    if (!MovraEngine::Object::op_Implicit(cachedCanvas) || !cachedCanvas->get_isRootCanvas())
        return;
    static tressel::Method* const world = ScalerSlot("HandleWorldCanvas");
    static tressel::Method* const fixedPixels = ScalerSlot("HandleFixedPixelSize");
    static tressel::Method* const screen = ScalerSlot("HandleScreenSize");
    static tressel::Method* const physical = ScalerSlot("HandleFixedPhysicalSize");
    // Tested before the scale mode, so a world-space canvas ignores scaleMode, scaleFactor and the
    // reference resolution altogether.
    if (cachedCanvas->get_renderMode() == kWorldSpaceRenderMode)
    {
        Reflection::CallVirtual<void>(this, world);
        return;
    }
    switch (scaleMode)
    {
    case ScaleMode::FixedPixelSize: Reflection::CallVirtual<void>(this, fixedPixels); break;
    case ScaleMode::ScreenSizeScaled: Reflection::CallVirtual<void>(this, screen); break;
    case ScaleMode::FixedPhysicalSize: Reflection::CallVirtual<void>(this, physical); break;
    default: break;
    }
}

// The dynamic pixels per unit takes the place of the scale factor here.
void CanvasScaler::HandleWorldCanvas()
{
    SetScaleFactor(dynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(referencePixelsPerUnit);
}

void CanvasScaler::HandleFixedPixelSize()
{
    SetScaleFactor(scaleFactor);
    SetReferencePixelsPerUnit(referencePixelsPerUnit);
}

// Compares the screen with the reference resolution on each axis and reduces the two ratios to one
// factor. For a 1600x600 screen and an 800x600 reference the ratios are 2 and 1.
void CanvasScaler::HandleScreenSize()
{
    const float w = static_cast<float>(Screen::get_width());
    const float h = static_cast<float>(Screen::get_height());
    float factor = 0.0f;
    switch (screenMatchMode)
    {
    case ScreenMatchMode::BlendWidthHeight:
    {
        // The blend is done on logarithms so that doubling and halving cancel out. With ratios 2
        // and 0.5 and a match of 0.5, a is 1, b is -1 and the factor is 2^0 = 1, where a plain
        // average would give 1.25.
        const float a = std::log2(w / referenceResolution.x);
        const float b = std::log2(h / referenceResolution.y);
        // The setter stores any value, so it is limited here; 0 follows the width alone and 1 the
        // height alone.
        const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        factor = std::pow(2.0f, a + (b - a) * t);
        break;
    }
    case ScreenMatchMode::Expand:
        // The smaller ratio keeps the whole reference area on screen: 1600x600 against 800x600
        // gives 1, leaving extra room in width.
        factor = std::min(w / referenceResolution.x, h / referenceResolution.y);
        break;
    case ScreenMatchMode::Shrink:
        // The larger ratio lets the reference area overflow on one axis: the same screen gives 2,
        // which leaves only 300 of the 600 reference units in height.
        factor = std::max(w / referenceResolution.x, h / referenceResolution.y);
        break;
    default:
        break;
    }
    SetScaleFactor(factor);
    SetReferencePixelsPerUnit(referencePixelsPerUnit);
}

// Converts the chosen physical unit into pixels through the screen's DPI. At 96 DPI with points,
// one unit becomes 96 / 72 = 1.33 pixels.
void CanvasScaler::HandleFixedPhysicalSize()
{
    const float reported = Screen::get_dpi();
    // A reported DPI of 0 means that it is unknown, and would otherwise give a scale factor of 0.
    const float dpi = reported == 0.0f ? fallbackScreenDPI : reported;
    float unitsPerInch = 1.0f;
    switch (physicalUnit)
    {
    case PhysicalUnit::Centimeters: unitsPerInch = 2.54f; break;
    case PhysicalUnit::Millimeters: unitsPerInch = 25.4f; break;
    case PhysicalUnit::Inches: unitsPerInch = 1.0f; break;
    case PhysicalUnit::Points: unitsPerInch = 72.0f; break;
    case PhysicalUnit::Picas: unitsPerInch = 6.0f; break;
    default: break;
    }
    SetScaleFactor(dpi / unitsPerInch);
    // Rescales the sprite density to the same unit. With the defaults this is 100 * 72 / 96 = 75,
    // so a sprite 96 pixels wide with a setting of 100 covers 72 points, which is one inch.
    SetReferencePixelsPerUnit(referencePixelsPerUnit * unitsPerInch / defaultSpriteDPI);
}

void CanvasScaler::OnEnable()
{
    UIComponentBase::OnEnable();
    // Fetched anew on every enable, and before the handler runs, because Handle returns early
    // without a canvas.
    cachedCanvas = GetComponent<Canvas>();
    CallHandle();
}

void CanvasScaler::OnDisable()
{
    // A canvas destroyed before its scaler must not be reset: the calls would reach a dead object.
    if (MovraEngine::Object::op_Implicit(cachedCanvas))
    {
        // Going through the setters also resets the remembered values. After a factor of 2 is
        // reset to 1, the next enable sees 2 as a change and sends it again.
        SetScaleFactor(1.0f);
        SetReferencePixelsPerUnit(100.0f);
    }
    UIComponentBase::OnDisable();
}

namespace detail
{
// The empty body is enough: a call from another source file makes the linker keep this object
// file, and with it the static definitions that register the class.
void LinkCanvasScaler() {}
} // namespace detail
} // namespace MovraEngine::UI
