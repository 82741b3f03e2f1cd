-- The account SDK demo: with --sdk-server the scripts set the SDK up through "GateSDK" and, once
-- it is ready, log in automatically; every result the SDK sends is logged (tokens by their
-- length only, never their text).
local M = {}

local function describe(name, fields)
  local parts = { "sdk: " .. name }
  -- The flag and the user first, the other fields by name.
  for _, key in ipairs({ "flag", "userId" }) do
    if fields[key] ~= nil then
      parts[#parts + 1] = key .. " " .. fields[key]
    end
  end
  local keys = {}
  for key in pairs(fields) do
    if key ~= "flag" and key ~= "userId" then
      keys[#keys + 1] = key
    end
  end
  table.sort(keys)
  for _, key in ipairs(keys) do
    local value = fields[key]
    if key == "token" then
      value = "(" .. #value .. " bytes)"
    end
    parts[#parts + 1] = key .. " " .. value
  end
  return table.concat(parts, " ")
end

-- Called once the player has logged in (other demos pay then).
local whenLoggedIn = {}

function M.WhenLoggedIn(action)
  whenLoggedIn[#whenLoggedIn + 1] = action
end

local handlers = {
  onAction = function(name, fields)
    printlog(describe(name, fields))
    if name == "onInit" and fields.flag == "0" then
      GateSDK.action("autoLogin")
    elseif name == "onLogin" and fields.flag == "0" then
      for _, action in ipairs(whenLoggedIn) do
        action()
      end
    end
  end,
}

function M.Start()
  local found, server = pcall(require, "SdkServer")
  if not found or type(server) ~= "table" or GateSDK == nil or GateSDK.init == nil then
    printlog("sdk demo: no SDK server")
    return
  end
  printlog("sdk demo: SDK server " .. tostring(server.address))
  GateSDK.init(handlers)
  printlog("sdk demo: channel " .. GateSDK.action("getChannelId") .. " " ..
    GateSDK.action("getInitParamByName", { key = "channelName" }))
  GateSDK.action("setParma", { channelIdenfy = "demo", evaluation = "false" })
end

return M
