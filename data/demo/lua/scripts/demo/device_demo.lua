-- The device services of the demo, one section each: the battery and the network kind from
-- "TKUtil", a click through GameLib's sound members (heard in MOVRA_AUDIO_OUTPUT), and a
-- 200 x 100 capture of the screen's corner as a PNG file under the data folder.
local M = {}

-- Battery and network ------------------------------------------------------------------

local function startDevice()
  if TKUtil == nil or TKUtil.init == nil then
    printlog("device demo: TKUtil is not there")
    return
  end
  TKUtil.init({
    onBattery = function(level, reserved, state)
      printlog(string.format("device demo: battery %d state %d", level, state))
    end,
  })
  TKUtil.getBattery()
  printlog("device demo: network " .. tostring(TKUtil.getNetworkState()))
  printlog("device demo: quick action '" .. TKUtil.getQuickAction() .. "' (force touch " ..
    tostring(TKUtil.isSupport3DTouch()) .. ")")
  TKUtil.setQuickActionCallback(function(scene)
    printlog("device demo: quick action " .. scene)
  end)
end

-- Click --------------------------------------------------------------------------------

local function click()
  local sound = GameLib.PlaySound("models/chime", "device", 128)
  if sound == nil then
    printlog("device demo: click refused")
    return
  end
  sound:set_Volume(0.25)
  sound:Play(0, false, nil)
  printlog("device demo: click")
end

-- Capture ------------------------------------------------------------------------------

-- The PNG's size from its header (bytes 17 to 24, big-endian).
local function pngSize(file)
  local f = io.open(file, "rb")
  if f == nil then
    return "unreadable"
  end
  local header = f:read(24) or ""
  f:close()
  if #header < 24 or header:sub(2, 4) ~= "PNG" then
    return "not a PNG"
  end
  local function be32(at)
    local a, b, c, d = header:byte(at, at + 3)
    return ((a * 256 + b) * 256 + c) * 256 + d
  end
  return be32(17) .. "x" .. be32(21)
end

local function capture()
  local path = GameLib.GetDataRoot() .. "/device_capture.png"
  GameLib.CaptureScreenRect(0, 0, 200, 100, 0, path, function(ok, file)
    printlog("device demo: capture " .. tostring(ok) .. " " .. (string.match(file, "[^/]+$") or "") .. " " ..
      (ok and pngSize(file) or ""))
  end)
end

-- Reminder and payment -------------------------------------------------------------------

-- A reminder 2 s ahead and, with an SDK server, a payment once logged in (demo/store_demo.lua).
local function remindAndPay()
  require("demo.store_demo").Start()
end

function M.Start()
  startDevice()
  click()
  capture()
  remindAndPay()
end

return M
