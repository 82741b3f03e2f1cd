-- The data demo: the item table and the sequence tables loaded from the data files, the
-- server clock synchronised and a three-second countdown run on it, the device report's
-- line count, a reminder scheduled with the notification library, and a 64-bit sum held
-- exactly in bytes (Lua numbers are doubles).
local M = {}

local kCountdown = 9001
local kCountdownSeconds = 3
local counting = false

-- The script's part of the device report.
function DeviceReportExtra()
  return "script: demo\n"
end

local function count(list)
  return list ~= nil and #list or 0
end

function M.Start()
  if ConfigTable == nil or SequenceTables == nil then
    printlog("demo: no data tables in this host")
    return
  end
  -- A host without the data files (a test's data folder) says so and goes on.
  local ok, err = pcall(function()
    local items = ConfigTable.New()
    items:Init()
    printlog(string.format("demo: table %d records %d groups", items:RecordCount(), count(items:get_Groups())))
    local tables = SequenceTables.New()
    if tables:LoadAll() then
      printlog(string.format("demo: sequences %d steps %d placements %d groups %d", tables:SequenceCount(),
        tables:StepCount(), tables:PlacementCount(), tables:GroupCount()))
    end
  end)
  if not ok then
    printlog("demo: data tables not loaded: " .. tostring(err))
  end

  TimeUtil.Synchronise(1000, 0)
  printlog("demo: server now " .. TimeUtil.ServerNow())
  TimeUtil.SetCountdown(kCountdown, kCountdownSeconds, kCountdownSeconds)
  counting = true

  local report = DeviceInfo.Describe()
  local lines = select(2, string.gsub(report, "\n", "\n"))
  printlog(string.format("demo: device report %d lines", lines))

  TaskBridge.Init()

  local reminder = '{"content":"The demo reminds you","date":1,"hour":9,"min":30}'
  printlog("demo: notify " .. NotifyLib.Schedule(reminder))

  local high = LongBytes.FromParts(1, 0)
  local low = LongBytes.FromParts(0, -1)
  printlog("demo: 64-bit " .. LongBytes.ToText(LongBytes.Or(high, low)))
end

function M.Update(dt)
  if not counting then
    return
  end
  local remaining, total = TimeUtil.GetCountdown(kCountdown)
  if remaining ~= nil and remaining <= 0 then
    counting = false
    printlog(string.format("demo: countdown done %d", total))
  end
end

return M
