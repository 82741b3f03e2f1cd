-- The World level's scene effects, on the right of the entities' plot (13 < z < 19,
-- |x| < 12): the corner (orbit) camera's sun-aware bloom with moods A and B blended half
-- and half, the trigger gate that reports the effect chain's drone to Lua, the ribbon round
-- a post and a sequence whose steps are logged.
local M = {}

local function log(text) printlog("effects: " .. text) end

-- Two moods: A soft and wide, B brighter with a lower threshold; the camera gets their mix.
local function startBloom()
  local camera = GameObject.Find("Orbit Camera")
  local sun = GameObject.Find("WorldSun")
  local shader = Shader.Find("Hidden/SunBloom")
  if camera == nil or sun == nil or shader == nil then
    log("no corner camera, sun or bloom shader")
    return
  end
  -- Added while the camera is off, so that it is enabled with its shader set; the tint filter
  -- first, so the bloom works on the tinted picture.
  GameObject.SetActive(camera, false)
  if GameObject.AddComponent(camera, "Demo.DemoTintFilter") == nil then
    log("no tint filter")
  end
  local bloom = GameObject.AddComponent(camera, "Game.KezBloom")
  KezBloom.set_shader(bloom, shader)
  KezBloom.set_sun(bloom, GameObject.get_transform(sun))
  local a, b = KezBloom.get_settingsA(bloom), KezBloom.get_settingsB(bloom)
  KezBloomSettings.set_baseIntensity(a, 0.4)
  KezBloomSettings.set_baseThreshold(a, 0.9)
  KezBloomSettings.set_sunIntensity(a, 0.8)
  KezBloomSettings.set_sunThreshold(a, 0.95)
  KezBloomSettings.set_spread(a, 3)
  KezBloomSettings.set_baseIntensity(b, 0.8)
  KezBloomSettings.set_baseThreshold(b, 0.8)
  KezBloomSettings.set_sunIntensity(b, 1.6)
  KezBloomSettings.set_sunThreshold(b, 0.9)
  KezBloomSettings.set_spread(b, 5)
  KezBloom.BlendSettings(bloom, 0.5, false)
  GameObject.SetActive(camera, true)
  local s = KezBloom.get_settings(bloom)
  log(string.format("corner bloom moods A and B at 0.5: intensity %.2f threshold %.2f spread %.1f",
    KezBloomSettings.get_baseIntensity(s), KezBloomSettings.get_baseThreshold(s), KezBloomSettings.get_spread(s)))
end

local function startContacts()
  local gate = GameObject.Find("DroneGate")
  if gate == nil then
    log("no drone gate")
    return
  end
  local relay = GameObject.AddComponent(gate, "Game.ContactForwarder")
  ContactForwarder.SetCallback(relay, function(other, code)
    printlog(string.format("contact %s %s %d", code == 1 and "enter" or "exit", Object.get_name(other), code))
  end)
  -- The chain holds its drone until the relay listens.
  local chainObject = GameObject.Find("EffectsChain")
  local chain = chainObject and (GameObject.GetComponent(chainObject, "EffectChain") or GameObject.GetComponent(chainObject, "Game.EffectChain"))
  if chain ~= nil then
    EffectChain.set_halted(chain, false)
    log("the drone flies")
  end
end

-- Eight points round the post, a band from 1 below to 2 above each.
local function startRibbon()
  local ring = GameObject.Find("RibbonRing")
  if ring == nil then
    log("no ribbon")
    return
  end
  local points = {}
  for i = 0, 7 do
    local angle = i * math.pi / 4
    points[#points + 1] = {x = 6 + 0.6 * math.cos(angle), y = 1, z = 17.6 + 0.6 * math.sin(angle)}
  end
  GameLib.SetPathPoints(ring, points)
  log("ribbon rings the post with 8 points")
end

-- The sequence's reports: each node's step is logged, and the shake and scale nodes get
-- their targets from the scripts.
local function installSequence()
  function OnSeqStart(root, name)
    printlog("seq start " .. name)
  end
  function OnSeqNodeEnter(t, typeName, seqName, node)
    printlog(string.format("seq enter %s %s", typeName, seqName))
    if typeName == "LuaShakeNode" and t.text then
      local cube = GameObject.Find(t.text)
      if cube ~= nil then
        local transform = GameObject.get_transform(cube)
        -- The shake's random offsets add up and leave the cube off its spot: keep the spot.
        t.shaken, t.home = transform, Transform.get_position(transform)
        LuaShakeNode.Configure(node, transform, 0.12, 0.08, 0.12, t.countdown)
      end
    elseif typeName == "LuaCountdownNode" or typeName == "LuaDelayNode" then
      printlog(string.format("seq %s counts %.1f s", typeName, t.countdown))
    elseif typeName == "LuaTimedNode" then
      local box = GameObject.Find(t.text)
      if box ~= nil then
        LuaTimedNode.ScaleTo(box, t.value, 1)
      end
    end
  end
  function OnSeqNodeFinish(t, typeName, seqName, node)
    printlog(string.format("seq finish %s %s", typeName, seqName))
    if t.shaken ~= nil then
      Transform.set_position(t.shaken, t.home)
      printlog(string.format("seq %s put %s back at %.2f %.2f %.2f", typeName, t.text, t.home.x, t.home.y, t.home.z))
    end
  end
  function OnSeqComplete(name, root)
    printlog("seq complete " .. name)
  end
end

-- The sequence waits, inactive, until its reports have somewhere to go.
local function startSequence()
  local holder = GameObject.Find("DemoSeqHolder")
  local root = holder and GameObject.FindChild(holder, "DemoSeq")
  if root == nil then
    log("no sequence")
    return
  end
  GameObject.SetActive(root, true)
end

function M.Start()
  installSequence()
  startSequence()
  startBloom()
  startContacts()
  startRibbon()
end

return M
