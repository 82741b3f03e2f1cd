-- The play-through's Hero as an animated figure: its Animator blends the idle into the stride
-- while the game walks it (Speed 1 walking, 0 standing), it turns to face where it walks, and
-- its walks stand on the ground layer (the terrain's collider), not on height 0.
-- Setup(heroObject) once when the Hero enters; Walking(true, target) right after a walk starts,
-- Walking(false) when it ends.
local M = {}

local groundLayer = 8 -- the scenes' "Ground" layer (mainData's TagManager)
local turnRate = 720 -- degrees a second: the Hero faces its way within a few frames

local hero = {object = nil, animator = nil}

local function setSpeed(value)
  if hero.animator == nil then
    return
  end
  local ok, why = pcall(function() hero.animator:SetFloat("Speed", value) end)
  if not ok then
    printlog("play: the Hero's Animator took no speed: " .. tostring(why))
    hero.animator = nil
  end
end

-- True when the Hero has its Animator (without one it still walks, unanimated).
function M.Setup(heroObject)
  hero.object = heroObject
  hero.animator = nil
  local found, animator = pcall(GameObject.GetComponent, heroObject, "Animator")
  if found and animator ~= nil then
    hero.animator = animator
  else
    printlog("play: the Hero has no Animator; it walks unanimated")
  end
  -- Until set, the walks' ground probes hit nothing and every step stands on height 0.
  if not pcall(GameLib.SetGroundLayerMask, 2 ^ groundLayer) then
    printlog("play: no ground layer for the Hero's walks")
  end
  setSpeed(0)
  return hero.animator ~= nil
end

function M.Walking(moving, target)
  if hero.object == nil then
    return
  end
  setSpeed(moving and 1 or 0)
  if not moving or type(target) ~= "table" then
    return
  end
  local found, x, _, z = pcall(GameLib.GetObjectPosition, hero.object)
  if not found or type(x) ~= "number" or type(z) ~= "number" then
    return
  end
  local dx, dz = target.x - x, target.z - z
  if dx * dx + dz * dz > 1e-4 then
    pcall(GameLib.MoveFlat, hero.object, {x = dx, y = 0, z = dz}, turnRate)
  end
end

return M
