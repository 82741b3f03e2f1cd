-- The engine UI demo of the game library: a quad value on the selectables' panel and a value
-- on its slider (DemoEngineSelectables applies them as the panel's tint and the slider's
-- value), the "Press" button's position, the timed asset cache, the HUD's largest widget depth
-- around a shift, the centre message in two parts, a 3 s cooldown sweep on a HUD sprite, a
-- chat line through MarkupLib, and pinches on the HUD's event camera.
local M = {}

local kCooldownId = 9401
local kChatLine = "{ff8000}Movra{/} says hi to {00ccff}the square{/}"

local function number(v)
  return string.format("%.6g", v)
end

function OnCameraPinch(apart, change)
  printlog("demo: pinch " .. tostring(apart) .. " " .. number(change))
end

function M.Start()
  -- Hosts without the player's scene (the UI glue's classes come with it) have nothing to find.
  if GameObject == nil or GameLib.SetQuadValue == nil or UILuaEventRouter == nil then
    printlog("engine ui demo: no engine bindings in this host")
    return
  end
  local panel = GameObject.Find("SelectablesPanel")
  local slider = GameObject.Find("VolumeSlider")
  if panel == nil or slider == nil then
    printlog("engine ui demo: the selectables' strip is missing")
    return
  end
  GameLib.SetQuadValue(panel, 1, 0.75, 0.5)
  local a, b, c, d = GameLib.GetQuadValue(panel)
  printlog(string.format("demo: quad %s %s %s %s", number(a), number(b), number(c), number(d)))
  GameLib.AddValueBehaviourA(slider, 0.25)

  local press = GameObject.Find("PressButton")
  if press ~= nil then
    local x, y = GameLib.GetObjectPosition(press)
    printlog(string.format("demo: Press at %.1f, %.1f", x, y))
  end

  GameLib.SetCachedAssetKeepTime(60)
  GameLib.CacheAsset("demo: selectables panel", panel)
  printlog("demo: cached assets " .. GameLib.GetCachedAssetCount())

  local hud = GameObject.Find("HUDEvents")
  if hud ~= nil then
    local before = GameLib.GetMaxWidgetDepth(hud)
    GameLib.ShiftWidgetDepth(hud, 2)
    local shifted = GameLib.GetMaxWidgetDepth(hud)
    GameLib.ShiftWidgetDepth(hud, -2)
    printlog(string.format("demo: HUD depth %d, shifted %d, back %d", before, shifted, GameLib.GetMaxWidgetDepth(hud)))
  end

  -- Two parts make one message; the demo clears it again, the frame's middle belongs to others.
  GameLib.SetCenterMessage("Movra ", false)
  GameLib.SetCenterMessage("demo", true)
  GameLib.SetCenterMessage("", false)

  local coin = GameObject.Find("HUDCooldown")
  if coin ~= nil then
    GameLib.StartCooldown(kCooldownId, 3000)
    GameLib.AttachCooldownSpriteWithCallback(coin, kCooldownId, true, nil, function()
      printlog("demo: cooldown finished")
    end)
  end

  printlog("demo: chat " .. MarkupLib.ConvertFull(kChatLine))

  -- Only the first active event camera reads the touches: both the HUD's and the UI rig's
  -- report their pinches.
  local cameras = 0
  for _, name in ipairs({"Events Camera", "Game UI Camera"}) do
    local object = GameObject.Find(name)
    local events = object and GameObject.GetComponent(object, "UICamera")
    if events ~= nil then
      GameLib.SetPinchNotify(events, true)
      cameras = cameras + 1
    end
  end
  if cameras == 0 then
    printlog("engine ui demo: no event camera to pinch")
  end
end

return M
