-- The case runner of the game library scripts: each case runs protected; a failed
-- expectation or an error is recorded in Failures, which the test reads back.
Failures = {}
local current = "?"

local function fail(text)
  Failures[#Failures + 1] = current .. ": " .. text
end

local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end

function expect(cond, label)
  if not cond then fail(label or "expectation failed") end
end

function expect_eq(actual, expected, label)
  if actual ~= expected then
    fail((label or "value") .. ": got " .. show(actual) .. ", expected " .. show(expected))
  end
end

function expect_near(actual, expected, tolerance, label)
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    fail((label or "value") .. ": got " .. show(actual) .. ", expected about " .. show(expected))
  end
end

-- fn must raise an error whose text contains the plain text `part`.
function expect_error(fn, part, label)
  local ok, err = pcall(fn)
  if ok then
    fail((label or "call") .. ": no error raised")
  elseif part and not string.find(tostring(err), part, 1, true) then
    fail((label or "call") .. ": error " .. show(tostring(err)) .. " lacks " .. show(part))
  end
end

function run_cases(cases)
  for _, case in ipairs(cases) do
    current = case[1]
    local ok, err = pcall(case[2])
    if not ok then fail("raised " .. tostring(err)) end
  end
  current = "?"
end

-- Runs the same check over a table of rows.
function each(rows, check)
  for i, row in ipairs(rows) do
    local saved = current
    current = saved .. " [" .. i .. "]"
    local ok, err = pcall(check, row)
    if not ok then fail("raised " .. tostring(err)) end
    current = saved
  end
end

function read_file(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local text = f:read("*a")
  f:close()
  return text
end

function write_file(path, text)
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end
