-- The World level's entities, in the plot behind the 2D stage (13 < z < 19, |x| < 12): the
-- Hero (the player entity, the orbit camera's target) and a Guard that circles a point right
-- of the plot's centre in steps of a third of a lap; both carry nameplates. The Guard reports
-- entering and leaving its area and logs every 2 s from its own timer. The corner camera circles the Hero; a tap
-- on the floor in its corner walks the Hero there along the walk map, a tap on the Guard
-- calls its click handler, and drags, pinches and keys turn and zoom the corner camera.
local M = {}

-- The Guard's circle keeps clear of the Hero's start on the plot's left: their nameplates do not
-- meet in World's view.
local centre = {x = 1.5, y = 0, z = 16}
local guardSpeed = 1.5 -- metres a second along the circle
local step = 2 * math.pi / 3 -- each orbit command ends a third of a lap further on
local guardRadius = 2 -- the Guard starts 150 degrees round from the centre's +x side
local timerSeconds = 2

local heroSpeed = 2.5 -- metres a second on a tapped walk; twice that on a double tap
-- The corner camera's start: 7 m from the Hero's head, on the plot's far side (+z), 40
-- degrees above it, looking back at the Hero and the Guard's circle.
local cameraDistance, cameraYaw, cameraPitch = 7, -math.pi / 2, -0.7

local function pos(x, y, z) return {x = x, y = y, z = z} end
local function point(p) return string.format("%.2f %.2f %.2f", p.x, p.y, p.z) end

-- Walks the Hero to a tapped point; the walk ends early where the walk map ends.
local function walkHero(target, speed)
  local hero = M.hero
  GameLib.MoveToWithFlag(hero.object, target, speed, false, function(status)
    local x, y, z = GameLib.GetObjectPosition(hero.object)
    printlog(string.format("demo: hero walk %s at %s", status == 1 and "arrived" or "stopped", point(pos(x, y, z))))
  end)
end

-- The gesture and tap globals the frame services call.
local function installInput()
  function OnGroundTap(p)
    printlog("demo: ground tap " .. point(p))
    walkHero(p, heroSpeed)
  end
  function OnGroundDoubleTap(p)
    printlog("demo: ground double tap " .. point(p))
    walkHero(p, 2 * heroSpeed)
  end
  function OnCameraGesture(zoomed, orbited, pitched)
    if orbited then printlog("demo: camera orbited") end
    if pitched then printlog("demo: camera pitched") end
    if zoomed then printlog("demo: camera zoomed") end
  end
end

-- The next leg's end on the guard's circle, a third of a lap further on.
local function nextStop(guard)
  guard.angle = guard.angle + step
  return pos(centre.x + guardRadius * math.cos(guard.angle), 0, centre.z + guardRadius * math.sin(guard.angle))
end

local function circle(guard)
  -- 1: the leg arrived; 0 (stopped or replaced) and 2 (gone) end the round.
  GameLib.StartOrbit(guard.object, nextStop(guard), centre, guardSpeed, function(status)
    if status == 1 then
      guard.legs = guard.legs + 1
      circle(guard)
    end
  end)
end

function M.Start()
  local heroObject = GameObject.Find("Hero")
  local guardObject = GameObject.Find("Guard")
  if heroObject == nil or guardObject == nil then
    printlog("demo: entities missing (Hero " .. tostring(heroObject ~= nil) .. ", Guard " ..
      tostring(guardObject ~= nil) .. ")")
    return
  end
  M.hero = {name = "Hero", object = heroObject}
  GameLib.AttachLuaBehaviour(M.hero, heroObject, true)

  local guard = {name = "Guard", object = guardObject, legs = 0, ticks = 0, angle = 5 * math.pi / 6}
  function guard:OnClick()
    printlog("demo: click " .. self.name)
  end
  function guard:OnArea(id)
    printlog("demo: area " .. tostring(id))
  end
  M.guard = guard
  GameLib.AttachLuaBehaviour(guard, guardObject, false)
  -- Plates over World's camera view, made under the plate root's panel, 2.7 m above the feet (clear of the 1.8 m body).
  local worldCamera, plateCamera = GameObject.Find("World Camera"), GameObject.Find("Plate Camera")
  local plates = GameObject.Find("Nameplates")
  if worldCamera ~= nil and plateCamera ~= nil and plates ~= nil then
    NameplateLib.SetCameras(worldCamera, plateCamera, plates)
    NameplateLib.SetHeadOffset(pos(0, 2.7, 0))
  end
  EntityLib.SetNameplate(guardObject, "Guard", "Lv 3", 3, 0)
  EntityLib.SetNameplate(heroObject, "Hero", "Lv 5", 5, 0)
  -- Area 3 is the plot right of x = 2, which the Guard's first leg enters; leaving it reports -1.
  GameLib.AddWatchRegion(guardObject, 3, 2, 13, 10, 6)
  GameLib.AddObjectTimer(guardObject, timerSeconds, true, function()
    guard.ticks = guard.ticks + 1
    printlog(string.format("demo: guard timer %d at %.3f s (legs %d)", guard.ticks, Time.get_time(), guard.legs))
  end)
  circle(guard)
  printlog("demo: entities Hero and Guard")

  printlog("demo: walk map " .. tostring(movemap.LoadReachableMap("maps/world.fpmb")))
  local orbitCamera = GameObject.Find("Orbit Camera")
  if orbitCamera ~= nil then
    EntityLib.CameraSetViewCamera(orbitCamera)
    -- The camera's own settings, set to the values the corner camera is tuned for.
    OrbitCamera.set_Target(heroObject)
    OrbitCamera.set_SnapAlways(true)
    OrbitCamera.set_Locked(false)
    OrbitCamera.set_DefaultDistance(5.15)
    OrbitCamera.set_DefaultHeight(1)
    OrbitCamera.set_FocusHeight(1.45)
    EntityLib.CameraSetSpherical(cameraDistance, cameraYaw, cameraPitch)
    local target = OrbitCamera.get_Target()
    printlog(string.format("demo: orbit camera target %s snap %s locked %s reset at %.2f m, %.2f m up, focus %.2f m",
      target and Object.get_name(target) or "none", tostring(OrbitCamera.get_SnapAlways()),
      tostring(OrbitCamera.get_Locked()), OrbitCamera.get_DefaultDistance(), OrbitCamera.get_DefaultHeight(),
      OrbitCamera.get_FocusHeight()))
  end
  installInput()
end

return M
