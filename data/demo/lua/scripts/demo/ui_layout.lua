-- The layout demo (ui/hud-layout.txt): fills the item strip with its eight item buttons,
-- scrolls it to its end (where keeping it inside its view moves nothing), sizes the medal
-- table to five medals in two columns, watches the endless list of the scroll corner with a
-- clip notifier that logs each item entering and leaving its view, refits the bottom bar once
-- its guide has its width, and logs each page the pager centres ("demo layout: <text>").
local M = {}

local kGems = 8
local kMedals = 5
local kMedalColumns = 2
local kBarFitFrame = 3

local strip, medals, bar, centring
local frames = 0
local centred = nil

local function say(text)
  printlog("demo layout: " .. text)
end

local function component(path, class)
  local object = GameObject.Find(path)
  return object and GameObject.GetComponent(object, class)
end

local function fillStrip()
  local stripObject = GameObject.Find("LayoutStrip")
  strip = stripObject and GameObject.GetComponent(stripObject, "UIBetterGrid")
  if strip == nil then
    say("no item strip")
    return
  end
  for i = 1, kGems do
    local gem = GameObject.FindChild(stripObject, "LayoutGem" .. i)
    strip:AddItem(GameObject.GetComponent(gem, "Transform"), false)
  end
  strip:Reposition()
  strip:ScrollToEnd()
  say(string.format("strip of %d items, last at %d", strip:GetItemCount(),
    strip:IndexOfItem(GameObject.GetComponent(GameObject.FindChild(stripObject, "LayoutGem" .. kGems), "Transform"))))
  -- Scrolled to its end the strip still covers its view, so keeping it inside moves nothing.
  local view = component("LayoutStripView", "UIPanel")
  if view ~= nil then
    local moved = view:ConstrainTarget(GameObject.GetComponent(stripObject, "Transform"), true)
    say("strip kept inside its view, moved " .. tostring(moved))
  end
end

local function fillTable()
  medals = component("LayoutMedals", "UIItemTable")
  if medals == nil then
    say("no medal table")
    return
  end
  medals:set_columns(kMedalColumns)
  medals:set_count(kMedals)
  medals:Reposition()
  local items = medals:get_items()
  say(string.format("table of %d medals in %d columns, last %s", #items, medals:get_columns(),
    GameObject.get_name(items[#items])))
end

local function watchList()
  local list = GameObject.Find("ListItems")
  local view = component("HUDScrollList", "UIPanel")
  if list == nil or view == nil then
    say("no endless list to watch")
    return
  end
  local notifier = GameObject.AddComponent(list, "UIClipVisibilityNotifier")
  notifier:set_area(view)
  notifier:set_toggleObjects(false)
  notifier:set_luaFunction(function(item, entered)
    say(GameObject.get_name(item) .. (entered and " entered the list's view" or " left the list's view"))
  end)
  say("notifier on the endless list")
end

function M.Start()
  if GameObject == nil or UIBetterGrid == nil then
    printlog("demo layout: no layout components in this host")
    return
  end
  fillStrip()
  fillTable()
  watchList()
  bar = component("LayoutBottomBar", "UIStretchToContainer")
  centring = component("LayoutPages", "UICenterScrollViewOnChild")
end

function M.Update(dt)
  frames = frames + 1
  if frames == kBarFitFrame and bar ~= nil then
    bar:Fit()
    say("bottom bar fitted")
  end
  if centring ~= nil then
    local object = centring:get_centeredObject()
    local name = object and GameObject.get_name(object)
    if name ~= centred then
      centred = name
      say("pager centred on " .. tostring(name))
    end
  end
end

return M
