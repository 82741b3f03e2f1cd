-- The binding classes as the running game has them: every class with its three tables (the
-- class table, the inheritance table and the instance metatable naming it), the launch
-- configuration read through GameFiles, and a spring panel that glides the GameMain object
-- (which draws nothing) by a few centimetres and back within one call, telling two Lua
-- functions (its onProgress and onFinished delegates) of each step.
local M = {}

local function boundClasses()
  local names = {}
  for name, meta in pairs(_G) do
    if type(name) == "string" and type(meta) == "table" and rawget(meta, "__typename") == name
        and type(rawget(_G, name .. "Class")) == "table" and type(rawget(_G, name .. "Base")) == "table" then
      names[#names + 1] = name
    end
  end
  table.sort(names)
  return names
end

local function near(a, b)
  return math.abs(a.x - b.x) < 1e-4 and math.abs(a.y - b.y) < 1e-4 and math.abs(a.z - b.z) < 1e-4
end

local function springDemo()
  local object = GameObject.Find("GameMain")
  if object == nil then
    printlog("spring panel: no GameMain object")
    return
  end
  local transform = object:get_transform()
  local home = transform:get_localPosition()
  local away = { x = home.x + 0.05, y = home.y, z = home.z }
  -- Within a tenth of a unit the spring snaps onto its target in one step, whatever the frame time.
  local spring = SpringPanel.StartOn(object, away, 13)
  local started = spring ~= nil and spring:get_enabled() and near(spring:get_target(), away)
  -- The callbacks run with the spring as the current one; a restart keeps onProgress (and
  -- tells it the new target at once) but clears onFinished.
  local states, finished, currentInside = {}, 0, true
  local function isCurrent()
    local current = SpringPanel.get_current()
    return current ~= nil and GameLib.IsSameObject(current, spring)
  end
  spring.onProgress = function(state, position)
    states[#states + 1] = tostring(state)
    currentInside = currentInside and isCurrent()
  end
  spring.onFinished = function()
    finished = finished + 1
    currentInside = currentInside and isCurrent()
  end
  spring:AdvanceTowardsPosition()
  local moved = near(transform:get_localPosition(), away) and not spring:get_enabled()
  SpringPanel.StartOn(object, home, spring:get_strength())
  local cleared = spring.onFinished == nil and spring.onProgress ~= nil
  spring:AdvanceTowardsPosition()
  local back = near(transform:get_localPosition(), home) and not spring:get_enabled()
  spring.onProgress = nil
  printlog(string.format("spring panel: started %s, moved %s, back %s, current %s", tostring(started),
    tostring(moved), tostring(back), tostring(SpringPanel.get_current())))
  printlog(string.format("spring panel: progress %s, finished %d, onFinished cleared by a restart %s, "
    .. "current during the calls %s", table.concat(states, " "), finished, tostring(cleared),
    tostring(currentInside)))
end

function M.Start()
  local names = boundClasses()
  printlog(string.format("bindings: %d classes: %s", #names, table.concat(names, " ")))
  if GameFiles ~= nil then
    local launch = GameFiles.ReadText("launch.json")
    printlog(string.format("game files: launch.json read %s, root set %s", tostring(launch ~= nil and
      string.find(launch, "{", 1, true) ~= nil), tostring(GameFiles.GetRoot() ~= nil)))
    printlog("game files: a name outside the folders reads " .. tostring(GameFiles.ReadText("../config/launch.json")))
  end
  if SpringPanel ~= nil then
    local ok, err = pcall(springDemo)
    if not ok then
      printlog("spring panel: failed: " .. tostring(err))
    end
  end
end

return M
