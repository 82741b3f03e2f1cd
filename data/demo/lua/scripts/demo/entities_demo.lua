-- The World level's entities, in the plot behind the 2D stage (13 < z < 19, |x| < 12): the
-- Hero (the player entity, the orbit camera's target) and a Guard that circles the plot's
-- centre in steps of a third of a lap, carries its nameplate text, reports entering and
-- leaving its area and logs every 2 s from its own timer.
local M = {}

local centre = {x = 0, y = 0, z = 16}
local guardSpeed = 1.5 -- metres a second along the circle
local step = 2 * math.pi / 3 -- each orbit command ends a third of a lap further on
local guardRadius = 2.5 -- the Guard stands on the centre's +x side in the scene
local timerSeconds = 2

local function pos(x, y, z) return {x = x, y = y, z = z} end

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

  local guard = {name = "Guard", object = guardObject, legs = 0, ticks = 0, angle = 0}
  function guard:OnClick()
    printlog("demo: click " .. self.name)
  end
  function guard:OnArea(id)
    printlog("demo: area " .. tostring(id))
  end
  M.guard = guard
  GameLib.AttachLuaBehaviour(guard, guardObject, false)
  EntityLib.SetNameplate(guardObject, "Guard", "Lv 3", 3, 0, pos(0, 2.2, 0))
  -- Area 3 is the plot's right half; leaving it reports -1.
  GameLib.AddWatchRegion(guardObject, 3, 0, 13, 12, 6)
  GameLib.AddObjectTimer(guardObject, timerSeconds, true, function()
    guard.ticks = guard.ticks + 1
    printlog(string.format("demo: guard timer %d at %.3f s (legs %d)", guard.ticks, Time.get_time(), guard.legs))
  end)
  circle(guard)
  printlog("demo: entities Hero and Guard")
end

return M
