-- The UI demo: Lua event routers on the HUD's event corner and on its list corner log what the
-- event camera delivers there ("demo ui: <event> <sender>"; the event corner's tick runs every
-- 30 frames); a recycling scroll list of 1,000 items whose cells show "Item N", a fixed grid
-- of six icons, and a listener list on the volume slider.
local Ticker = require "demo.ticker"

local M = {}

local kCorner = "HUDEvents"
local kListCorner = "HUDLists"
local kListPath = "HUDListFrame/HUDListView/HUDItemList"
local kVolume = "HUDVolume"
local kItems = 1000
local kIcons = 6
local kRowHeight = 20
local kTickInterval = 30
local kTicksLogged = 3

local function say(text)
  printlog("demo ui: " .. text)
end

local handlers = {}

-- The object variant of the click: the sender arrives as the object itself.
function handlers.OnClickObject(self, sender)
  local cell, index = nil, nil
  if UIList_GetItem ~= nil then
    cell, index = UIList_GetItem(sender)
  end
  if cell ~= nil then
    say("click item " .. index .. " " .. GameObject.GetComponent(cell, "UILabel"):get_text())
  else
    say("click " .. GameObject.get_name(sender))
  end
end

function handlers.OnDoubleClick(self, name)
  say("double click " .. name)
end

function handlers.OnPress(self, name, down)
  say((down and "press " or "release ") .. name)
end

function handlers.OnLongPress(self, name, on)
  say("long press " .. name .. " " .. tostring(on))
end

function handlers.OnDragStart(self, name)
  self.dragged = 0
  say("drag start " .. name)
end

function handlers.OnDrag(self, name, x, y)
  self.dragged = (self.dragged or 0) + y
end

-- A drag on the list moves it on by the rows the finger travelled.
function handlers.OnDragEnd(self, name)
  say("drag end " .. name)
  if self.list ~= nil and name == "ListCell" then
    local rows = math.floor((self.dragged or 0) / kRowHeight + 0.5)
    local first = UIList_GetFirstVisibleIndex(self.list)
    say(string.format("list dragged %d rows from item %d", rows, first))
    UIList_ScrollToIndex(self.list, math.max(1, first + rows))
  end
end

function handlers.OnTick(self, name)
  self.ticks = self.ticks + 1
  if self.ticks <= kTicksLogged then
    say("tick " .. name .. " " .. self.ticks)
  end
end

local function bindRouter(object, state)
  local router = GameObject.AddComponent(object, "UILuaEventRouter")
  if router == nil then
    printlog("demo ui: no router could be added to " .. GameObject.get_name(object))
    return nil
  end
  router:SetLuaTable(handlers, state)
  say("router on " .. GameObject.get_name(object))
  return router
end

local function startLists(corner)
  local listObject = GameObject.FindChild(corner, kListPath)
  local list = listObject and GameObject.GetComponent(listObject, "UIScrollList")
  if list == nil then
    printlog("demo ui: no scroll list in " .. kListCorner)
    return
  end
  -- The template's collider, before the list clones it.
  UIWidgetTools.AddWidgetCollider(GameObject.FindChild(listObject, "ListCell"))
  bindRouter(corner, { ticks = 0, list = list })
  UIList_SetItemFunction(list, function(cell, index)
    GameObject.GetComponent(cell, "UILabel"):set_text("Item " .. index)
    say("show Item " .. index)
  end)
  UIList_SetItemCount(list, kItems)
  local grid = GameObject.GetComponent(GameObject.FindChild(corner, "HUDIconGrid"), "UIFixedList")
  grid:SetCount(kIcons)
  say(string.format("list of %d items from item %d, grid of %d icons", kItems, UIList_GetFirstVisibleIndex(list),
    grid:GetCount()))
end

function M.Start()
  if GameObject == nil or UILuaEventRouter == nil then
    printlog("demo ui: no UI glue in this host")
    return
  end
  local corner = GameObject.Find(kCorner)
  if corner == nil then
    printlog("demo ui: no " .. kCorner .. " in this scene")
    return
  end
  local router = bindRouter(corner, { ticks = 0 })
  if router ~= nil then
    router:set_tickInterval(kTickInterval)
  end
  local lists = GameObject.Find(kListCorner)
  if lists ~= nil and UIList_SetItemCount ~= nil then
    startLists(lists)
  end
  local volume = GameObject.Find(kVolume)
  if volume ~= nil then
    UILuaEventListener.AddListener(volume, "OnProgressChange", function(object, bar, value)
      say(string.format("volume %s %.2f", GameObject.get_name(object), value))
    end)
  end
end

return M
