-- The HUD's name plate over the Player: its one-shot show function logs the first time the
-- plate appears; the plate may show only once the function is in place.
local M = {}

function M.Start()
  if UIWorldFollower == nil then
    error("hud world: the UIWorldFollower bindings are missing")
  end
  local plate = GameObject.Find("HUDPlayerPlate")
  local follower = plate and GameObject.GetComponent(plate, "UIWorldFollower")
  if follower == nil then
    printlog("hud world: the Player's name plate has no follower")
    return
  end
  UIWorldFollower.SetShowFunction(follower, function()
    printlog("hud shown Player")
  end)
  follower:set_allowShow(true)
end

return M
