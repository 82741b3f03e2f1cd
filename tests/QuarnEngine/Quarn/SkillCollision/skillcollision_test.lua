-- SkillCollision from Lua: shapes always cover their whole area (sweep 0, progress 1).
local SC = SkillCollision
local function v(x, y, z) return {x = x, y = y, z = z} end
local O, Z = v(0, 0, 0), v(0, 0, 1)

local shapes = {
    rect = SC.CreateShape(0, 2, 10, 0, O, Z),
    fan = SC.CreateShape(1, 5, 0, 60, O, Z),
    circle = SC.CreateShape(2, 5, 0, 0, v(10, 3, 10), Z),
    flat = SC.CreateShape(0, 2, 10, 0, O, v(0, 0, 0)),
    up = SC.CreateShape(0, 2, 10, 0, O, v(0, 1, 0)),
}
local s60, c60 = math.sin(math.rad(59)), math.cos(math.rad(59))
local s61, c61 = math.sin(math.rad(61)), math.cos(math.rad(61))
local cases = {
    {"rect inside", "rect", v(0, 0, 5), 0, true},
    {"rect x bound", "rect", v(-1, 0, 0), 0, true},
    {"rect x past", "rect", v(-1.01, 0, 5), 0, false},
    {"rect z far", "rect", v(0, 0, 10), 0, true},
    {"rect z past", "rect", v(0, 0, 10.01), 0, false},
    {"rect corner square", "rect", v(1.4, 0, 10.4), 0.5, true},
    {"fan 59 degrees", "fan", v(4 * s60, 0, 4 * c60), 0, true},
    {"fan 61 degrees", "fan", v(4 * s61, 0, 4 * c61), 0, false},
    {"fan -59 degrees", "fan", v(-4 * s60, 0, 4 * c60), 0, true},
    {"fan behind, disc over apex", "fan", v(0, 0, -0.9), 1, true},
    {"fan behind", "fan", v(0, 0, -2), 1, false},
    {"circle 6 away, r 1", "circle", v(16, 0, 10), 1, true},
    {"circle 6 away diagonal", "circle", v(10 - 6 / math.sqrt(2), 50, 10 - 6 / math.sqrt(2)), 1.0001, true},
    {"circle 6.01 away", "circle", v(10, 0, 16.01), 1, false},
    {"zero direction hits", "flat", v(0, 0, 5), 1, true},
    {"vertical direction hits far away", "up", v(-50, 0, 80), 0, true},
}
for _, c in ipairs(cases) do
    eq(shapes[c[2]]:IsCollided(c[3], c[4]), c[5], c[1])
end

local errors = {
    {"type 3", function() SC.CreateShape(3, 1, 1, 1, O, Z) end, "bad argument #1"},
    {"type not a number", function() SC.CreateShape("x", 1, 1, 1, O, Z) end, "bad argument #1"},
    {"value not a number", function() SC.CreateShape(0, "w", 1, 1, O, Z) end, "bad argument #2"},
    {"position not a table", function() SC.CreateShape(0, 1, 1, 1, 5, Z) end, "bad argument #5"},
    {"direction field missing", function() SC.CreateShape(0, 1, 1, 1, O, {x = 1, y = 0}) end, "bad argument #-1"},
    {"not a shape", function() shapes.rect.IsCollided({}, O, 1) end, "bad argument #1"},
    {"target radius", function() shapes.rect.IsCollided(shapes.rect, O, "r") end, "bad argument #3"},
    {"target table", function() shapes.rect.IsCollided(shapes.rect, 7, 1) end, "bad argument #2"},
    {"method call names the argument without self", function() shapes.rect:IsCollided(O, "r") end, "bad argument #2"},
}
for _, c in ipairs(errors) do
    raises(c[2], c[3], c[1])
end
eq(getmetatable(shapes.rect), debug.getregistry()["*SkillCollision.Shape"], "metatable")

-- Shapes are collected with their userdata.
for i = 1, 1000 do SC.CreateShape(i % 3, 1, 1, 30, O, Z) end
shapes = nil
collectgarbage("collect")
