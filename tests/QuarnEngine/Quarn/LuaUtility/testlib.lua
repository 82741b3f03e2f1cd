-- Helpers of the Lua test scripts: checks that name the case, byte strings and errors.

function bytes(...)
    local t = {...}
    return string.char(unpack(t))
end

function hex(s)
    if type(s) ~= "string" then
        return tostring(s)
    end
    return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end)):gsub(" $", "")
end

local function show(v)
    if type(v) == "string" then
        return string.format("%q [%s]", v, hex(v))
    end
    return tostring(v)
end

function eq(got, want, what)
    if got ~= want then
        error(string.format("%s: got %s, want %s", what or "value", show(got), show(want)), 2)
    end
end

function near(got, want, eps, what)
    if type(got) ~= "number" or math.abs(got - want) > eps then
        error(string.format("%s: got %s, want %s", what or "value", tostring(got), tostring(want)), 2)
    end
end

function ok(cond, what)
    if not cond then
        error((what or "condition") .. " does not hold", 2)
    end
end

-- Runs fn; it must raise an error whose text contains the plain text want.
function raises(fn, want, what)
    local good, err = pcall(fn)
    if good then
        error(string.format("%s: no error raised (want %q)", what or "call", want), 2)
    end
    if not string.find(tostring(err), want, 1, true) then
        error(string.format("%s: error %q does not contain %q", what or "call", tostring(err), want), 2)
    end
end

-- Collects what a pb encoder hands its write function.
function collector()
    local parts = {}
    local function write(s) parts[#parts + 1] = s end
    local function get() return table.concat(parts) end
    return write, get
end
