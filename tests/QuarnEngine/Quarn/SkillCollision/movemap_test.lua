-- movemap over the map saved by the test: 2 bytes per row, 4 rows; walkable cells
-- (8, 2) (the origin), (0, 0) and (15, 3).
local M = movemap
eq(M.LoadReachableMap("map.fpmb"), true, "load")
local points = {
    {"origin", 0, 0, true},
    {"inside the origin cell", 0.99, 0.5, true},
    {"cell left of the origin", -0.5, 0, false},
    {"corner cell", -8, -2, true},
    {"left of the corner", -8.01, -2, false},
    {"below the corner", -8, -2.01, false},
    {"padded column 15", 7, 1, true},
    {"column 16", 8, 0, false},
    {"row 4", 0, 2, false},
    {"far away", 1e9, 1e9, false},
    {"nan", 0/0, 0, false},
    {"non-numbers count 0", "a", "b", true},
}
for _, c in ipairs(points) do
    eq(M.GetPixel(c[2], c[3]), c[4], c[1])
end
M.ReleaseReachableMap()
eq(M.GetPixel(-100, -100), true, "no map: everything reachable")
eq(M.LoadReachableMap("old.fpmb"), true, "layout without magic")
eq(M.GetPixel(5, 1), true, "old layout bits")
eq(M.LoadReachableMap("v7.fpmb"), true, "version 7")
eq(M.LoadReachableMap("missing.fpmb"), false, "missing file")
eq(M.GetPixel(-100, -100), true, "failed load leaves no map")
eq(M.LoadReachableMap({}), false, "not a string")
