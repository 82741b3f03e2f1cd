-- The voice message demo: records half a second from the microphone (in the player a
-- recording in the data folder stands in for it), encodes it as AMR-NB, and plays the
-- message back, logging each step.
local M = {}

local kAmr = 1
local kRate = 8000

local function finished(bytes, count)
  printlog(string.format("voice demo: recorded a message of %d bytes", count))
  local voice = VoiceMessage.get_instance()
  if bytes == nil then
    return
  end
  local seconds = voice:PlayVoice(bytes, kRate, kAmr)
  printlog(string.format("voice demo: playing %.2f s, playing=%s", seconds, tostring(voice:IsPlaying())))
  GameLib.AddTimer(seconds + 0.25, false, function()
    printlog("voice demo: playback done, playing=" .. tostring(voice:IsPlaying()))
  end)
end

function M.Start()
  local voice = VoiceMessage and VoiceMessage.get_instance()
  if voice == nil then
    printlog("voice demo: no VoiceMessage in this scene")
    return
  end
  voice:SetEventTable({
    OnRecordFinished = finished,
    OnRecordCancelled = function() printlog("voice demo: recording cancelled") end,
  })
  if not voice:StartRecording("", false, 2, kRate) then
    printlog("voice demo: the microphone did not start")
    return
  end
  printlog("voice demo: recording")
  GameLib.AddTimer(0.5, false, function()
    printlog(string.format("voice demo: input level %d", voice:GetInputLevel("")))
    voice:StopRecording("", 0, kAmr, 0)
  end)
end

return M
