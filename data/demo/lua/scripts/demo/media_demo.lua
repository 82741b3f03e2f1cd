-- Dictation and screen recording, drawing nothing: a second after start-up (the voice demo's
-- half-second recording is over by then) dictation hears the demo's microphone recording,
-- its results in the demo's language from the data's speech results, and the screen is
-- recorded for two seconds into Documents/Recordings.
local M = {}

local engine = nil

local handlers = {
  onInit = function(ok) printlog("speech: onInit " .. tostring(ok)) end,
  onVolume = function(text, level) end,
  onText = function(text, result)
    if result ~= "" then
      printlog("speech: onText " .. result)
    end
  end,
  onStop = function(value)
    printlog(string.format("speech: onStop %d", value))
    speech.fini(engine)
    engine = nil
  end,
  onError = function(code, text, description)
    printlog(string.format("speech: onError %d %s", code, description))
    speech.fini(engine)
    engine = nil
  end,
}

function M.Start()
  if speech == nil or speech.init == nil or ReplayKit == nil or ReplayKit.startRecording == nil then
    error("media demo: the speech or ReplayKit module is missing")
  end
  engine = speech.init(1, handlers, 16000, 5000, "speech.pcm;movra-demo;6000")
  GameLib.AddTimer(1.0, false, function()
    if engine ~= nil and speech.start(engine) == "" then
      printlog("speech: the recogniser did not start")
    end
  end)
  printlog("replay: supported " .. tostring(ReplayKit.isSupportReplay()))
  ReplayKit.startRecording()
  GameLib.AddTimer(2.0, false, function() ReplayKit.stopRecording() end)
end

return M
