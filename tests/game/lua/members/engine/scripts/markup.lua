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
  {"a rejected text comes back the same with nil", function()
    local bad = string.rep("[", 3) .. "#"
    local text, object = MarkupLib.ParseToObject(bad)
    expect_eq(text, MarkupText.ProcessTagsCollect(bad), "as the transform")
    expect_eq(object, nil, "no object")
  end},
})
