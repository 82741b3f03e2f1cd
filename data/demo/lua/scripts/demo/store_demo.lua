-- Reminders and purchases: a reminder two seconds ahead in local time through the notification
-- library (it fires as "notification: Demo reminder"), and, when the account SDK has a server,
-- a payment for "demo.gems.10" once the player is logged in; its stages reach the SDK demo's
-- log ("sdk: onDelivery flag 0 ..." when the server confirmed the receipt).
local M = {}

function M.ScheduleReminder()
  if NotifyLib == nil then
    error("store demo: the notification library NotifyLib is missing")
  end
  local at = os.date("*t", os.time() + 2)
  local request = string.format(
    '{"content":"Demo reminder","date":"%04d%02d%02d","hour":"%02d","min":"%02d","sec":"%02d"}',
    at.year, at.month, at.day, at.hour, at.min, at.sec)
  printlog("store demo: reminder " .. NotifyLib.Schedule(request))
end

function M.Pay()
  printlog("store demo: paying for demo.gems.10")
  GateSDK.action("pay", {
    productId = "demo.gems.10",
    productCash = "10",
    orderId = "demo-order-1",
    serverId = "1",
    callbackUrl = "",
    currency = "",
  })
end

function M.Start()
  M.ScheduleReminder()
  local found, sdk = pcall(require, "demo.sdk_demo")
  if found and type(sdk) == "table" and sdk.WhenLoggedIn ~= nil then
    sdk.WhenLoggedIn(M.Pay)
  end
end

return M
