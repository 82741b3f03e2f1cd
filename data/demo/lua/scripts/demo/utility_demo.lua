-- The "utility" module's platform services: a clipboard round trip, and the date in UTC
-- after settz, with the process's own zone put back afterwards.
local M = {}

function M.Start()
  if utility == nil or utility.setClipboard == nil then
    printlog("utility: the module is not there")
    return
  end
  utility.setClipboard("movra clipboard 12")
  printlog("utility: clipboard round trip " .. tostring(utility.getClipboard() == "movra clipboard 12"))
  local saved = os.getenv("TZ")
  utility.settz("UTC")
  printlog("utility: UTC offset " .. os.date("%z"))
  utility.settz(saved)
  printlog("utility: zone restored " .. tostring(os.getenv("TZ") == saved))
end

return M
