-- The map demo: the scripts' map service ("LBSSDK") is set up with the system map and asks for
-- every location update. Only the map tour (data/demo/input/map-tour.txt) gives one: at the
-- first, the map dialog opens there with a panel (a label and a button), a marker made of a
-- native view a little north-east and a circle around the player; every event is logged.
local M = {}

-- 2 x 2 PNG images as base64: the button's two states and the marker's face.
local kButtonImage = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR42mPQ6w7/D8IMMAYARbAIPWnseHwAAAAASUVORK5CYII="
local kButtonPressed = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR42mOQS7H5D8IMMAYAObAG9f9blZEAAAAASUVORK5CYII="
local kMarkerImage = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR42mN4ViHyH4QZYAwAWCgJxZKRcyYAAAAASUVORK5CYII="

local shown = false

local function showMap(lat, lng)
  LBSSDK.action("showMapDialog", { bShow = "true" })
  LBSSDK.action("moveCamera", { targetLat = lat, targetLng = lng, zoom = 15, durationMs = 0 })
  -- The panel: a container holding a label and a button (the container itself passes taps on).
  LBSSDK.action("addUIView", { viewName = "panel", parentName = "", posx = 20, posy = 20, width = 240,
    height = 110, uiType = "GUI" })
  LBSSDK.action("addUILabel", { viewName = "title", parentName = "panel", posx = 10, posy = 8, text = "Map demo",
    font = "DejaVu Sans", size = 20, colorARGB = 4280295456, strokeWidth = 0, strokeARGB = 4294967295,
    uiType = "GUI" })
  LBSSDK.action("addUIButton", { viewName = "locate", parentName = "panel", imgStr_Normal = kButtonImage,
    imgStr_Press = kButtonPressed, imgStr_Disable = kButtonImage, posx = 20, posy = 50, width = 120, height = 44,
    uiType = "GUI" })
  -- The marker: a native view of the marker overlay, placed on the map.
  LBSSDK.action("addUIView", { viewName = "pin", parentName = "", posx = 0, posy = 0, width = 36, height = 36,
    uiType = "MarkerView" })
  LBSSDK.action("addUIImage", { viewName = "pinFace", parentName = "pin", imgStr = kMarkerImage, posx = 0, posy = 0,
    width = 36, height = 36, uiType = "MarkerView" })
  LBSSDK.action("setCircleImage", { viewName = "pinFace", uiType = "MarkerView" })
  LBSSDK.action("addMapMarker", { viewName = "pin", alpha = 1, title = "Gate", positionLat = lat + 0.002,
    positionLng = lng + 0.003, bMyLocation = "false" })
  -- A 300 m circle around the player: unsigned ARGB colours (the stroke's alpha is 0xFF).
  LBSSDK.action("addMapCircle", { positionLat = lat, positionLng = lng, radius = 300, width = 3,
    fillColor = 1076787420, strokeColor = 4280181960, zIndex = 0 })
  printlog("map: dialog shown, zoom " .. LBSSDK.action("getMapCurrentZoomLevel"))
end

local handler = {
  onAction = function(name, fields)
    if name == "onInit" then
      printlog("map: onInit")
    elseif name == "onLocationChanged" then
      printlog("map: location " .. fields.latitute .. " " .. fields.longitude)
      if not shown then
        shown = true
        showMap(tonumber(fields.latitute), tonumber(fields.longitude))
      end
    elseif name == "onClickView" then
      printlog(string.format("map: onClickView %s %s %s %s %s", fields.viewName, fields.viewType,
        fields.actionType, fields.action_rawX, fields.action_rawY))
    end
  end,
}

function M.Start()
  if LBSSDK == nil or LBSSDK.init == nil then
    return
  end
  LBSSDK.init(handler)
  LBSSDK.action("init", { mapViewType = "MAP_VIEW_SYSTEM" })
  LBSSDK.action("startLocation", { locationInterval = 0 })
end

return M
