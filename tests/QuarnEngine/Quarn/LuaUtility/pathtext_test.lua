-- datapath, datatext, skilltext and skillexpr over the files written by the test.
local P = datapath
eq(P.load_data_path("data/paths.dat"), true, "path load")
local paths = {
    {10, "models/a.mox"}, {20, "models/b.mox"}, {30, string.rep("p", 255)}, {11, ""},
}
for _, c in ipairs(paths) do
    eq(P.GetPathByID(c[1]), c[2], "path " .. c[1])
end
eq(P.load_data_path("data/empty_paths.dat"), true, "count 0")
eq(P.GetPathByID(10), "", "empty table lookup")
eq(P.load_data_path("data/dup_id.dat"), false, "duplicate identifier")
eq(P.GetPathByID(2), "y", "entries before the duplicate remain")
eq(P.load_data_path("data/dup_path.dat"), false, "duplicate path")
P.release_data_path()
eq(P.GetPathByID(10), "", "after release")

eq(P.lua_LoadDataPath("data/paths.dat"), true, "list load")
eq(P.lua_GetIdNum(), 3, "list count")
local seen = {}
for i = 0, P.lua_GetIdNum() - 1 do
    local p = P.lua_GetPathByID(i)
    ok(not seen[p], "listed once: " .. p)
    seen[p] = true
end
ok(seen["models/a.mox"] and seen["models/b.mox"] and seen[string.rep("p", 255)], "every path listed")
eq(P.lua_GetPathByID(3), "", "index past the list")
eq(P.lua_GetPathByID(-1), "", "negative index")
eq(select("#", P.lua_LoadDataPath("data/missing.dat")), 0, "failed list load answers nothing")
eq(P.lua_GetIdNum(), 3, "list kept after a failed load")
P.lua_ReleaseDataPath()

local T, ST = datatext, skilltext
eq(T.load_data_text("data/texts.dat"), true, "text load")
local texts = {
    {1, "hello"}, {2, "\195\169t\195\169"}, {3, "\240\159\152\128!"}, {4, ""}, {99, ""},
}
for _, c in ipairs(texts) do
    eq(T.GetTextByID(c[1]), c[2], "text " .. c[1])
end
eq(ST.load_skill_text("data/skilltexts.dat"), true, "skill text load")
eq(ST.GetSkillTextByID(1), "skill", "skill text")
eq(T.GetTextByID(1), "hello", "datatext unchanged by skilltext")
eq(ST.load_skill_text("data/missing.dat"), false, "missing skill text")
eq(ST.GetSkillTextByID(1), "", "skill text gone after a failed load")
ST.release_skill_text()
T.release_data_text()
eq(T.GetTextByID(1), "", "released text")

local E = skillexpr
eq(E.load("data/expr.dat"), true, "expression load")
local long = {}
for i = 0, 2999 do long[#long + 1] = (i % 50 == 0) and "y" or "x" end
long = table.concat(long)
local exprs = {
    {1, "1+2*3"}, {2, ""}, {3, long}, {5, long}, {6, "ab"}, {7, "n"}, {8, ""}, {9, ""},
}
for _, c in ipairs(exprs) do
    eq(E.get_by_id(c[1]), c[2], "expression " .. c[1])
end
-- Stored at full length: taken as is, even when the bytes are a zlib stream.
eq(#E.get_by_id(4) > 0 and E.get_by_id(4) ~= "zz", true, "zlib-looking text kept raw")
eq(E.load("data/expr_empty.dat"), true, "count 0")
eq(E.get_by_id(1), "", "empty lookup")
eq(E.load("data/expr_dup.dat"), false, "duplicate identifier")
eq(E.get_by_id(1), "a", "entry before the duplicate remains")
E.release()
eq(E.get_by_id(1), "", "released")
