-- The play-through level's game (entry "play"): after the boot flow hands over, the demo
-- account logs in through the account SDK; a tap on the field then lets the Hero enter it with
-- the orbit camera behind it, the next tap walks it to the task giver, and a third walks it back
-- over the three items, each taken by its trigger with a burst of sparks and a chime. Waiting
-- for a tap between the steps keeps each step's picture the same however long the servers
-- take to answer. Every step logs
-- one line that scripts/play-through.sh looks for; a step that cannot run logs
-- "play-through: failed STEP: why".
local M = {}

local account = "demo" -- the account scripts/play-through.sh registers with the SDK's server
local heroSpeed = 4 -- metres a second
local arriveRadius = 1.5 -- a walk that ends this near the giver has reached it
-- The orbit camera: 9 m from the Hero's head, behind it (-z), 35 degrees above it.
local cameraDistance, cameraYaw, cameraPitch = 9, math.pi / 2, -0.6
local itemCount = 3

local state = {taken = 0, atGiver = false, loggedIn = false}

local function pos(x, y, z) return {x = x, y = y, z = z} end
local function point(p) return string.format("%.2f %.2f %.2f", p.x, p.y, p.z) end

local function fail(step, why)
  printlog(string.format("play-through: failed %s: %s", step, why))
end

local function hud(text)
  if state.label ~= nil then
    state.label:set_text(text)
  end
end

local function chime()
  local sound = GameLib.PlaySound("models/chime", "ui", 128)
  if sound == nil then
    return false
  end
  sound:set_Volume(0.3)
  sound:Play(0, false, nil)
  return true
end

local function distance2(a, b)
  local dx, dz = a.x - b.x, a.z - b.z
  return math.sqrt(dx * dx + dz * dz)
end

local function walkHero(target)
  GameLib.MoveToWithFlag(state.hero.object, target, heroSpeed, false, function(status)
    local x, y, z = GameLib.GetObjectPosition(state.hero.object)
    local at = pos(x, y, z)
    if status ~= 1 then
      printlog("play: walk stopped at " .. point(at))
      return
    end
    local gx, gy, gz = GameLib.GetObjectPosition(state.giver)
    if not state.atGiver and distance2(at, pos(gx, gy, gz)) <= arriveRadius then
      state.atGiver = true
      printlog("walk: arrived at the giver, " .. point(at))
      hud("Reached the giver")
      if not chime() then
        fail("walk", "no chime to greet the giver")
      end
    else
      printlog("play: walk ended at " .. point(at))
    end
  end)
end

-- Each item's trigger takes it once, when the Hero's body enters: the item goes, its sparks
-- burst and a chime plays.
local function watchItem(index, sparksHolder)
  local item = GameObject.Find("Item" .. index)
  local sparks = GameObject.FindChild(sparksHolder, "ItemSparks" .. index)
  if item == nil or sparks == nil then
    return false
  end
  local relay = GameObject.AddComponent(item, "Game.ContactForwarder")
  ContactForwarder.SetCallback(relay, function(other, code)
    if code ~= 1 or Object.get_name(other) ~= "HeroBody" or not GameObject.get_activeSelf(item) then
      return
    end
    GameObject.SetActive(item, false)
    GameObject.SetActive(sparks, true)
    state.taken = state.taken + 1
    local played = chime()
    printlog(string.format("items: took item %d (%d/%d)%s", index, state.taken, itemCount,
      played and "" or ", no chime"))
    hud(string.format("Items %d/%d", state.taken, itemCount))
    if state.taken == itemCount then
      printlog(string.format("items: %d/%d", state.taken, itemCount))
    end
  end)
  return true
end

local function enterWorld()
  local heroObject, giver = GameObject.Find("Hero"), GameObject.Find("Giver")
  local camera, sparks = GameObject.Find("Play Camera"), GameObject.Find("PlaySparks")
  if heroObject == nil or giver == nil or camera == nil or sparks == nil then
    fail("world", string.format("the level lacks its Hero (%s), giver (%s), camera (%s) or sparks (%s)",
      tostring(heroObject ~= nil), tostring(giver ~= nil), tostring(camera ~= nil), tostring(sparks ~= nil)))
    return
  end
  state.hero = {name = "Hero", object = heroObject}
  state.giver = giver
  GameLib.AttachLuaBehaviour(state.hero, heroObject, true)
  if not movemap.LoadReachableMap("maps/play.fpmb") then
    fail("world", "the walk map maps/play.fpmb did not load")
    return
  end
  for index = 1, itemCount do
    if not watchItem(index, sparks) then
      fail("world", "item " .. index .. " is missing")
      return
    end
  end
  function OnGroundTap(p)
    printlog("play: ground tap " .. point(p))
    walkHero(p)
  end
  local x, y, z = GameLib.GetObjectPosition(heroObject)
  printlog("world: entered, the Hero at " .. point(pos(x, y, z)))
  hud("Account " .. account .. ": walk to the giver")
end

-- The account's login, calling done() once the SDK's server accepted it. For now the scripts
-- ask the SDK to log the stored account in (the account the run registered); the SDK's own
-- login screen, filled by the input script, takes this one function's place once it is built.
local function login(done)
  local found, server = pcall(require, "SdkServer")
  if not found or type(server) ~= "table" or GateSDK == nil or GateSDK.init == nil then
    fail("login", "no account SDK server (--sdk-server)")
    return
  end
  GateSDK.init({
    onAction = function(name, fields)
      if name == "onInit" then
        if fields.flag == "0" then
          GateSDK.action("autoLogin")
        else
          fail("login", "the SDK did not start (flag " .. tostring(fields.flag) .. ")")
        end
      elseif name == "onLogin" then
        if fields.flag == "0" and fields.userId ~= nil and fields.userId ~= "" then
          printlog(string.format("login: account %s (user %s) at %.2f s", account, fields.userId, Time.get_time()))
          done()
        else
          fail("login", "the server refused the login: " .. tostring(fields.msg))
        end
      end
    end,
  })
  GateSDK.action("setParma", {channelIdenfy = "demo", evaluation = "false"})
end

function M.Start()
  -- Chimes overlap: an item taken while the last one still rings plays its own.
  GameLib.SetSoundGroupMaxCount("ui", 4)
  local label = GameObject.Find("PlayHudLabel")
  state.label = label and GameObject.GetComponent(label, "UILabel")
  hud("Logging in")
  -- Taps on the field pick through the view camera; it follows the Hero once it enters.
  local camera = GameObject.Find("Play Camera")
  if camera ~= nil then
    EntityLib.CameraSetViewCamera(camera)
    EntityLib.CameraSetSpherical(cameraDistance, cameraYaw, cameraPitch)
  end
  -- A tap on the field enters it once the account is logged in; until then taps do nothing.
  function OnGroundTap(p)
    if state.loggedIn and state.hero == nil then
      enterWorld()
    else
      -- The input's taps come at fixed frames: this run is off its schedule from here.
      fail("world", string.format("the tap to enter came at %.2f s, before the login finished", Time.get_time()))
    end
  end
  login(function()
    state.loggedIn = true
    hud("Logged in: account " .. account .. ". Tap the field to enter")
  end)
end

return M
