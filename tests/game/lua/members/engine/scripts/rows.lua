-- Rows of the engine member groups: each row runs protected like a case, then the registry's
-- references must be as many as before plus the row's `keeps` (callbacks a component holds).
function run_rows(rows)
  for _, row in ipairs(rows) do
    local before = Test.Refs()
    run_cases({{row[1], row[2]}})
    local after = Test.Refs()
    if after ~= before + (row.keeps or 0) then
      Failures[#Failures + 1] = row[1] .. ": references " .. before .. " -> " .. after
    end
  end
end
