-- After registration GameLib holds every member of these groups, in the library's
-- order, and none of them is the guard that names itself as having no body.
local Groups = {
  "IsSameObject", "DebugTrace", "SetDefaultReadSync", "SetDefaultCreateImmediate", "SetBundleQueueTimeBudget", "SetBundleSizeSetting",
  "SetSimulatedLoadDelay", "GetSimulatedLoadDelay", "LoadAsset", "LoadAssetNow", "LogLoadedBundles", "UnloadAllAssets",
  "SetPackageReaderLowPriority", "MoveTo", "MoveToWithFlag", "MoveOnGround", "MoveTimed", "RetargetTimedMove",
  "StartTurn", "StartOrbit", "SetOrbitSpeed", "MoveFlat", "StopMotion", "AttachLuaBehaviour",
  "SetLightmaps", "GetServerTime", "GetTimeMillis", "GetTickCount", "GetStampPair", "SetServerClockOffset",
  "SetTimeZoneBias", "GetLocalDateTime", "DispatchBinaryMessage", "AddSleepRequest", "SetSleepRequest", "RemoveSleepRequest",
  "GetProtocolPayload", "SetMoveReportFlag", "ResetMoveReportTimer", "SnapToGround", "AddObjectTimer", "CancelObjectTimer",
  "ResetObjectTimer", "AddTimer", "AddLateTimer", "CancelTimer", "ResetTimer", "GetTimerReport",
  "SetGroundLayerMask", "GetGroundLayerMask", "Distance", "DistanceXZ", "LerpVector", "Angle",
  "SetShowFps", "SetShowDebugLabels", "ShowMemorySamples", "SetMessageStatistics", "AddDebugLabel", "GetScheduledTimerCount",
  "GetDataRoot", "ClearDebugLabels", "AddWatchRegion", "CaptureScreenToFile", "ClearWatchRegions", "CollectGarbage",
  "GetManagedMemory", "SetCooldown", "StartCooldown", "GetCooldown", "SetShakeParameters", "GetGroundHeight",
  "IsArcWalkable", "WalkLine", "SetPackageTiming", "GetPackageTimingReport", "SetLoadProfiling", "GetLoadProfileLog",
  "EnsureFolderOf", "DeleteFolder", "ReturnFalse", "NewGuid", "ReadDataVersionInfo", "GetCurrentVersionText",
  "IsOptionEOrDeviceFlag", "GetOptionD", "HasInstallMarker", "WriteInstallMarker", "IsDataVersionBehind", "IsSecondaryLayerActive",
  "GetSettingValue", "RequestRestart", "UnloadUnusedAssets", "IgnoreText", "DoNothing", "EnableProfileFrames",
  "DisableProfileFrames", "DestroySplash", "EnsureServiceObjectA", "EnsureServiceObjectB", "MakeDeviceNumber", "GetFreeDiskSpace",
  "Md5Hex", "EncodeBase64", "DecodeBase64", "ConvertGifToPng", "GetConfigValue", "CountLoadedTextures",
  "DumpHandlesByType", "DumpHandlesByKey", "GetHandleTableSize", "TrimDrawCallPool", "ReleaseHandle", "GetUsedHeapSize",
  "KillProcess", "ExitProcess", "CreateRecordFile", "CloseRecordWriter", "FlushRecordFile", "WriteRecordProtocol",
  "OpenRecordFile", "CloseRecordReader", "CloseNetSession", "ReadRecordProtocol", "DumpRecordFile", "GetKeptTextA",
  "GetKeptTextB", "GetClientText", "GetCombinedOption", "GetLocalVersion", "GetLocalPreviewText", "GetServerPreviewText",
  "ReadDataFile", "CreateFolder", "HasDataFolder", "SetProfilerCallbacks", "GetFirstTimerCount", "GetSecondTimerCount",
  "GetHandleCount", "GetCachedObjectCount", "GetReservedCountA", "GetReservedCountB", "StartLuaProfiler", "StopLuaProfiler",
  "SetLuaProfilerLocalMode", "GetLaunchConfigText", "BufferToBase64", "ProtectedCall", "SetProfilerSessionName", "GetLocalAddress",
  "GetConfigSection", "SendCustomEvent",
}
-- Members that end or restart the process, or wait on an asset, are not called here.
local NotCalled = { KillProcess = true, ExitProcess = true, SetProfilerCallbacks = true }

run_cases({
  {"all 204 entries are functions", function()
    local n = 0
    for _, v in pairs(GameLib) do if type(v) == "function" then n = n + 1 end end
    expect_eq(n, 204, "function fields")
  end},
  {"the groups' members are built", function()
    expect_eq(#Groups, 152, "members of the groups")
    for _, name in ipairs(Groups) do
      expect(type(GameLib[name]) == "function", name .. " is a function")
      if not NotCalled[name] then
        local ok, err = pcall(GameLib[name])
        if not ok then
          expect(not string.find(tostring(err), "has no body installed", 1, true), name .. " is built")
        end
      end
    end
  end},
})
