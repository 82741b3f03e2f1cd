-- MarkupLib beside GameLib: the eight members over the chat-markup transforms.
run_rows({
  {"the eight members are there", function()
    for _, name in ipairs({"ConvertText", "ParseToObject", "ConvertWithObject", "ConvertFull", "SetHandlers",
                           "StripHexTags", "RemoveTagsNamed", "SimplifyMarkup"}) do
      expect_eq(type(MarkupLib[name]), "function", name)
    end
  end},
  {"conversions of a plain text keep it", function()
    expect_eq(MarkupLib.ConvertText("hello"), "hello", "ConvertText")
    expect_eq(MarkupLib.ConvertFull("hello"), "hello", "ConvertFull")
    expect_eq(MarkupLib.StripHexTags("[ff0000]red[-]"), MarkupText.StripHexTags("[ff0000]red[-]"), "as the transform")
    expect_eq(MarkupLib.SimplifyMarkup("plain"), "plain", "SimplifyMarkup")
  end},
  {"an unregistered object behaves as one argument", function()
    expect_eq(MarkupLib.ConvertWithObject("text", io.stdout), MarkupLib.ConvertWithObject("text"), "no error")
  end},
  {"the handlers and their context must both be tables", function()
    expect_error(function() MarkupLib.SetHandlers(1, {}) end, "argument 1 must be a table", "handlers")
    expect_error(function() MarkupLib.SetHandlers({}, nil) end, "argument 2 must be a context table", "context")
    for _, args in ipairs({{1, {}}, {{}, "context"}}) do
      local ok, message = pcall(MarkupLib.SetHandlers, args[1], args[2])
      expect_eq(ok, false, "refused")
      expect_eq(string.find(tostring(message), "stack traceback:", 1, true) ~= nil, true, "with a traceback")
    end
  end},
  {"a rejected text comes back the same with nil", function()
    local bad = string.rep("[", 3) .. "#"
    local text, object = MarkupLib.ParseToObject(bad)
    expect_eq(text, MarkupText.ProcessTagsCollect(bad), "as the transform")
    expect_eq(object, nil, "no object")
  end},
})
