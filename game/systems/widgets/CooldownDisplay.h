#pragma once
// CooldownDisplay: shows a cooldown of the game clock as a radial fill of the sprite on
// its object, greys a tint widget while it runs, and calls its finished callback (a Lua
// function) on its first refresh and whenever a running cooldown ends; in countdown style
// it then hides its object.
#include <cstdint>

#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UISprite;
struct UIWidget;
} // namespace XUI

namespace Game
{
class GameClock;

struct CooldownDisplay : MovraEngine::MovraBehaviour
{
    static constexpr int32_t kNoRef = -2;

    XUI::UISprite* sprite;
    bool countdownStyle;
    bool wasRunning;
    bool hasRun;
    // Registry reference of the Lua finished callback (kNoRef: none).
    int32_t onFinishedRef;
    int32_t cooldownId;
    XUI::UIWidget* tintWidget;

    void Construct();
    void Awake();
    void Start();
    void Update();
    void OnDestroy();
    void Refresh();
    // Takes over the reference; the earlier one is released. kNoRef clears.
    void SetFinishedRef(int32_t reference);

    int32_t get_cooldownId() { return cooldownId; }
    void set_cooldownId(int32_t value) { cooldownId = value; }
    bool get_countdownStyle() { return countdownStyle; }
    void set_countdownStyle(bool value) { countdownStyle = value; }
    XUI::UIWidget* get_tintWidget() { return tintWidget; }
    void set_tintWidget(XUI::UIWidget* value) { tintWidget = value; }

    // The clock the displays read (FrameServices' by default; tests may set another).
    static GameClock* clockOverride;
};

void LinkCooldownDisplay();
} // namespace Game
