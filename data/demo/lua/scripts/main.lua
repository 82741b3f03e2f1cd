-- The demo game's main module: the start-up globals the client calls, and the frame
-- globals it calls with the frame's delta time once the start-up has finished.
local Ticker = require "demo.ticker"

printlog("demo: main module loaded")

function StartupReady()
  printlog("demo: StartupReady polled")
  return true
end

function OnAppStart(entry1, entry2, entry3, number)
  local params = require "LaunchParams"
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

function OnStartupComplete()
  printlog("demo: OnStartupComplete")
  if Localization then
    printlog(string.format("demo: Localization.Get(\"Greeting\") = %s [%s]", Localization.Get("Greeting"),
      Localization.get_language()))
  end
  require("demo.assets_demo").Start()
  require("demo.voice_demo").Start()
end

function OnUpdate(dt)
  Ticker.Update(dt)
end

function OnLateUpdate(dt)
  Ticker.LateUpdate(dt)
end

function OnAppPause(paused)
  printlog("demo: OnAppPause " .. tostring(paused))
end
