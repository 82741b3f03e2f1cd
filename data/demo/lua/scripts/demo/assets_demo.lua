-- The asset loader demo: sets the bundle queue's per-frame time budget, then loads three
-- bundles of the "models" package through GameLib.LoadAsset and logs each asset's name
-- when it arrives; each arrived asset goes through the game's object cache once (put, the
-- counts the profiler shows, take). It also loads a material bundle whose shader and texture
-- come from two bundles its header names, and logs the shader the material arrived with.
-- Once all four are back it unloads the unused assets and logs the engine memory that gave
-- back: what the scripts and the scene still use stays loaded, so every tour's pictures are the
-- same with the unload as without.
local M = {}

local names = {"models/demo_plain", "models/demo_dep", "models/demo_cached"}
local kMaterial = "models/demo_tint"

local function describe(asset)
  if asset == nil then
    return "nil"
  end
  local ok, name = pcall(function() return asset.name end)
  if ok and name ~= nil then
    return tostring(name)
  end
  return tostring(asset)
end

local function throughCache(name, asset)
  if asset == nil then
    return
  end
  local ok, err = pcall(GameLib.PutCachedObject, "demo", asset)
  if not ok then
    printlog("cache demo: " .. name .. " not cached: " .. tostring(err))
    return
  end
  printlog(string.format("cache demo: put %s, cached=%d (profiler: cached=%d, handles=%d)", name,
    GameLib.CountCachedObjects(), GameLib.GetCachedObjectCount(), GameLib.GetHandleCount()))
  local back = GameLib.TakeCachedObject("demo")
  printlog(string.format("cache demo: took %s back (same object: %s), cached=%d", name,
    tostring(back ~= nil and GameLib.IsSameObject(back, asset)), GameLib.CountCachedObjects()))
end

-- The material and the shader the loader set into it (the bundle's own material names none).
local function describeMaterial(material)
  if material == nil then
    return "nil"
  end
  local ok, text = pcall(function()
    local shader = material:get_shader()
    return material:get_name() .. " with shader " .. tostring(shader and shader:get_name())
  end)
  return ok and text or ("not a material: " .. tostring(text))
end

local function unloadUnused()
  collectgarbage("collect")
  local before = Profiler.GetTotalAllocatedMemory()
  GameLib.UnloadUnusedAssets(function()
    printlog(string.format("assets demo: unused assets unloaded, %d bytes freed",
      before - Profiler.GetTotalAllocatedMemory()))
  end)
end

function M.Start()
  -- A host without the asset loader (a bare GameMain in tests) answers with an error.
  if not pcall(GameLib.SetBundleQueueTimeBudget, 0.005) then
    printlog("assets demo: no asset loader in this host")
    return
  end
  printlog("assets demo: bundle queue time budget 0.005 s")
  local arrived = 0
  local function arrive()
    arrived = arrived + 1
    if arrived == #names + 1 then
      unloadUnused()
    end
  end
  for _, name in ipairs(names) do
    GameLib.LoadAsset(name, function(asset)
      printlog("assets demo: loaded " .. name .. " -> " .. describe(asset))
      throughCache(name, asset)
      arrive()
    end)
  end
  GameLib.LoadAsset(kMaterial, function(material)
    printlog("assets demo: loaded " .. kMaterial .. " -> " .. describeMaterial(material))
    arrive()
  end)
end

return M
