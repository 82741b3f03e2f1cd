-- Counts the frames Lua sees and logs each frame's delta.
local Ticker = {frames = 0, elapsed = 0}

function Ticker.Update(dt)
  Ticker.frames = Ticker.frames + 1
  Ticker.elapsed = Ticker.elapsed + dt
  printlog(string.format("demo: OnUpdate frame %d dt %.4f", Ticker.frames, dt))
end

function Ticker.LateUpdate(dt)
  printlog(string.format("demo: OnLateUpdate frame %d dt %.4f", Ticker.frames, dt))
end

return Ticker
