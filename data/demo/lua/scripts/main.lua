-- The demo game's main module: the start-up globals the client calls, and the frame
-- globals it calls with the frame's delta time once the start-up has finished.
-- Every demo module returns its table: one that returns nothing (require then gives true) is
-- named here, instead of failing later with "attempt to index a boolean value".
local function need(name)
  local loaded = require(name)
  if type(loaded) ~= "table" then
    error(string.format("the module %s returned %s instead of its table", name, tostring(loaded)), 2)
  end
  return loaded
end

local Ticker = need "demo.ticker"

printlog("demo: main module loaded")

function StartupReady()
  printlog("demo: StartupReady polled")
  return true
end

-- The level GameMain starts in, from its first entry text: "world" in the World level, where
-- only that level's demos run; anything else is the first scene's.
local inWorld = false
-- The play-through level's entry: only demo/playthrough.lua runs there.
local inPlay = false

function OnAppStart(entry1, entry2, entry3, number)
  inWorld = entry1 == "world"
  inPlay = entry1 == "play"
  local params = need "LaunchParams"
  printlog(string.format("demo: OnAppStart %s %d (skipPatch=%s, objects=%d)", tostring(entry1), number or 0,
    tostring(params.skipPatch), LogLib.ObjectCount()))
end

function OnStartOption(flag)
  printlog("demo: OnStartOption " .. tostring(flag))
end

function GetLuaProtocols()
  return {}
end

function GetResidentBundles()
  return {}
end

-- The markup handlers of chat texts: an emote tag becomes a symbol, a link shows its body
-- in brackets, and a click acts only on link ids of the demo's own list (link texts come
-- from other players: they are data, never code).
local chatLinkIds = { item = true }
local emotes = { ["1"] = "(^_^)", ["2"] = "(T_T)" }
local markupHandlers = {
  OnTag = function(self, text, name, arg1, arg2, flag)
    if name == "em" and emotes[arg1] then
      return emotes[arg1], nil, true
    end
    return nil, nil, false
  end,
  OnLink = function(self, id, label, body)
    return "[" .. body .. "]"
  end,
  OnLinkClick = function(self, object, linkText)
    local id, label = string.match(linkText or "", "^(%a[%w_]*)|(%d+)$")
    if id ~= nil and chatLinkIds[id] then
      printlog("chat link: " .. id .. " " .. label)
    end
  end,
}

function OnStartupComplete()
  printlog("demo: OnStartupComplete")
  if inPlay then
    need("demo.playthrough").Start()
    return
  end
  if inWorld then
    -- The boot flow's answer (true until a server list names a build this client reaches).
    if BootFlow then
      printlog("demo: NeedsUpdateCheck " .. tostring(BootFlow.NeedsUpdateCheck()))
    end
    need("demo.entities_demo").Start()
    need("demo.sound_demo").Start()
    need("demo.effects_demo").Start()
    return
  end
  if MarkupText then
    MarkupText.SetHandlers(markupHandlers, {})
  end
  if Localization then
    printlog(string.format("demo: Localization.Get(\"Greeting\") = %s [%s]", Localization.Get("Greeting"),
      Localization.get_language()))
  end
  need("demo.assets_demo").Start()
  need("demo.voice_demo").Start()
  need("demo.media_demo").Start()
  need("demo.services_demo").Start()
  need("demo.utility_demo").Start()
  need("demo.bindings_demo").Start()
  need("demo.device_demo").Start()
  need("demo.data_demo").Start()
  need("demo.chat_demo").Start()
  need("demo.ui_demo").Start()
  need("demo.hud_world_demo").Start()
  need("demo.ui_layout").Start()
  need("demo.engine_ui_demo").Start()
  need("demo.sdk_demo").Start()
  need("demo.map_demo").Start()
  -- The frame rate in the game's GUI overlay, at the top of the screen (a build without the
  -- application's GameLib members has no overlay).
  pcall(GameLib.SetShowFps, true)
end

function OnUpdate(dt)
  if inWorld or inPlay then
    return
  end
  Ticker.Update(dt)
  need("demo.services_demo").Update(dt)
  need("demo.data_demo").Update(dt)
  need("demo.ui_layout").Update(dt)
end

function OnLateUpdate(dt)
  if inWorld or inPlay then
    return
  end
  Ticker.LateUpdate(dt)
end

function OnAppPause(paused)
  printlog("demo: OnAppPause " .. tostring(paused))
end

-- A tapped link of the HUD's rich text: the kit hands over the link's target text (the
-- notice's links are data, never code).
function OnRichTextLink(target, objectName)
  printlog("notice link: " .. tostring(target))
end

-- The touch joystick's report: true at its press and every tenth of a second while held,
-- false at the release.
function OnTouchJoystick(down)
  printlog("stick " .. tostring(down))
end

-- The XUI draw calls ask here for a replacement of a shader the device cannot run: the
-- asset name of one, or nil to keep the unsupported shader.
function XUIShaderFallback(name)
  printlog("demo: XUIShaderFallback " .. tostring(name))
  return nil
end
