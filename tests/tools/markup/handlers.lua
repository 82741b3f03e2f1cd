-- Handlers for the movra-markup check: emotes become symbols, links their body in brackets.
MarkupText.SetHandlers({
  OnTag = function(self, text, name, arg1)
    if name == "em" then return "(^_^)", nil, true end
    return nil, nil, false
  end,
  OnLink = function(self, id, label, body) return "[" .. body .. "]" end,
}, {})
