-- The chat demo: the lines of the demo's chat (the same lines as text/chat.txt) have their
-- named tags processed and go through MarkupText.ConvertToRichText into label markup;
-- SimplifyMarkup's plain text is logged. The handler table that main.lua registers
-- decides what tags and links become.
local M = {}

local lines = {
  "{ff8800}Guild notice:{/} raid at nine, bring potions {em1}",
  "Trade: [@item|1001|Sunblade] for sale, ask \\{price} in whisper",
  "{wave Ann Bob} see you in {00ccff}the harbour{/}",
}

-- Label markup of every line, for the chat label.
M.richLines = {}

function M.Lines()
  return lines
end

-- Called by the demo's markup script with a homing pick-up and the Player: the pick-up
-- flies to the Player and the function logs whether its lifetime ran out first.
function DemoStartPickup(mover, target)
  HomingMover.Start(mover, { x = 0, y = 1, z = 0 }, target, 3, 4, 0.2, function(object, lifetimeRanOut)
    printlog("pickup ended " .. tostring(lifetimeRanOut))
  end)
end

function M.Start()
  if MarkupText == nil then
    printlog("chat demo: no MarkupText in this host")
    return
  end
  for i, line in ipairs(lines) do
    M.richLines[i] = MarkupText.ConvertToRichText(MarkupText.ProcessTags(line))
    printlog(string.format("chat demo: line %d rich %s", i, M.richLines[i]))
    printlog(string.format("chat demo: line %d plain %s", i, MarkupText.SimplifyMarkup(line)))
  end
end

return M
