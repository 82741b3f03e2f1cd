-- The binder's value types and lists: vectors and rectangles as tables, colours, rotations
-- and bounds boxed under their class's name, the toolkit's static lists as arrays.
local function texture_widget(name)
  local o = Test.Object(name)
  Test.Widget(o, 1)
  return o, o:GetComponent("UITexture")
end

run_rows({
  {"colours: built by New, read through their getters, named and mixed", function()
    local c = Color.New(1, 0.5, 0.25, 0.75)
    expect_eq(c.r, 1, "r")
    expect_eq(c.g, 0.5, "g")
    expect_eq(c.b, 0.25, "b")
    expect_eq(c.a, 0.75, "a")
    expect_eq(Color.New(0.1, 0.2, 0.3).a, 1, "three numbers: opaque")
    expect_eq(Color.white.g, 1, "the named white")
    expect_near(Color.Lerp(Color.black, Color.white, 0.5).r, 0.5, 1e-6, "halfway")
    expect_eq(Color.Lerp(Color.black, Color.white, 7).b, 1, "t clamped")
    expect_eq(Color.op_Equality(Color.New(0, 0, 0, 1), Color.black), true, "equality")
    local c32 = Color.ToColor32(Color.New(1, 0, 0, 1))
    expect_eq(c32.r, 255, "a byte colour from a float one")
    expect_eq(Color32.New(300, -4, 7, 255).g, 0, "bytes clamped")
    expect_near(Color32.ToColor(Color32.New(255, 0, 51, 255)).b, 0.2, 1e-6, "and back")
  end},
  {"a value type argument of another kind is the invalid-object error", function()
    expect_error(function() Color.Lerp({r = 1}, Color.white, 1) end, "invalid object", "a table")
    expect_error(function() Color.Lerp(Quaternion.identity, Color.white, 1) end, "invalid object", "a rotation")
    expect_error(function() Color.Lerp(nil, Color.white, 1) end, "invalid object", "nil")
  end},
  {"a boxed colour is a copy: changing a widget keeps the value read before", function()
    local _, w = texture_widget("tinted")
    w.color = Color.New(0.2, 0.4, 0.6, 1)
    local before = w.color
    expect_near(before.g, 0.4, 1e-6, "set and read back")
    w.color = Color.red
    expect_near(before.g, 0.4, 1e-6, "the earlier value unchanged")
    expect_eq(w.color.g, 0, "the widget's new colour")
  end},
  {"vectors cross as tables: sizes, regions and borders", function()
    local _, w = texture_widget("sized")
    w:SetDimensions(120, 40)
    local size = w.localSize
    expect_eq(type(size), "table", "a table")
    expect_eq(size.x, 120, "width")
    expect_eq(size.y, 40, "height")
    w.drawRegion = Vector4(0.25, 0, 1, 0.5)
    expect_eq(w.drawRegion.x, 0.25, "region x")
    expect_eq(w.drawRegion.w, 0.5, "region w")
    local d = w.drawingDimensions
    expect_eq(d.z - d.x, 90, "the drawn width follows the region")
    local b = w:CalculateBounds(nil)
    expect_near(b.size.x, 120, 1e-4, "bounds from corners, boxed")
  end},
  {"rotations: Euler, a transform's rotation and its angles", function()
    local o = Test.Object("turned")
    local q = Quaternion.Euler(0, 90, 0)
    expect_near(q.y, math.sqrt(0.5), 1e-6, "y")
    expect_near(q.w, math.sqrt(0.5), 1e-6, "w")
    expect_near(Quaternion.Euler(Vector3(0, 90, 0)).y, q.y, 1e-6, "from a vector")
    o.transform.rotation = q
    expect_near(o.transform.eulerAngles.y, 90, 1e-3, "the transform turned")
    expect_near(Quaternion.Angle(o.transform.rotation, Quaternion.identity), 90, 1e-3, "90 degrees from identity")
    local v = Quaternion.RotateVector(q, Vector3(1, 0, 0))
    expect_near(v.z, -1, 1e-6, "x turned onto -z")
    o.transform:SetEulerAngles(Vector3(0, 0, 45))
    expect_near(o.transform.eulerAngles.z, 45, 1e-3, "set from a vector")
    o.transform:SetEulerAngles(10, 0, 0)
    expect_near(o.transform.eulerAngles.x, 10, 1e-3, "set from numbers")
  end},
  {"tweens of positions, scales and colours take and give their values", function()
    local o = Test.Object("moving")
    local tp = TweenPosition.StartOn(o, 1, Vector3(1, 2, 3))
    expect_eq(tp.to.y, 2, "the target")
    tp.from = Vector3(4, 5, 6)
    expect_eq(tp.from.z, 6, "from set")
    tp.value = Vector3(7, 8, 9)
    expect_eq(o.transform.localPosition.x, 7, "the value moves the object")
    local ts = TweenScale.StartOn(o, 1, Vector3(2, 2, 2))
    expect_eq(ts.to.x, 2, "scale target")
    local _, w = texture_widget("fading")
    local tc = TweenColor.StartOn(w.cachedGameObject, 1, Color.New(0, 1, 0, 1))
    expect_eq(tc.to.g, 1, "colour target")
    tc.value = Color.New(0.5, 0.5, 0.5, 1)
    expect_near(w.color.r, 0.5, 1e-6, "the value tints the widget")
    local tr = TweenRotation.StartOn(o, 1, Quaternion.Euler(0, 0, 30))
    expect_near(tr.to.z, 30, 1e-3, "rotation target in angles")
  end},
  {"every tween starts from Lua; its value is also reachable under the member's older name", function()
    local o = Test.Object("viewed")
    o:AddComponent("Camera")
    local speaker = Test.Object("speaker")
    speaker:AddComponent("AudioSource")
    local _, w = texture_widget("resized")
    local numbers = {
      {"fov", TweenFieldOfView.StartOn(o, 1, 30), 50},
      {"orthoSize", TweenOrthographicSize.StartOn(o, 1, 3), 7},
      {"width", TweenWidth.StartOn(w, 1, 80), 60},
      {"height", TweenHeight.StartOn(w, 1, 80), 70},
      {"volume", TweenVolume.StartOn(speaker, 1, 0.5), 0.25},
    }
    for _, n in ipairs(numbers) do
      local name, tween, value = n[1], n[2], n[3]
      tween[name] = value
      expect_near(tween.value, value, 1e-5, name .. " written under the older name")
      tween.value = value * 2
      expect_near(tween[name], value * 2, 1e-5, name .. " read under the older name")
    end
    local moved = Test.Object("moved")
    local tp = TweenPosition.StartOn(moved, 1, Vector3(1, 2, 3))
    tp.position = Vector3(4, 5, 6)
    expect_eq(tp.value.y, 5, "position under its older name")
    expect_eq(tp.position.z, 6, "and read back")
    local ts = TweenScale.StartOn(moved, 1, Vector3(2, 2, 2))
    ts.scale = Vector3(3, 4, 5)
    expect_eq(moved.transform.localScale.y, 4, "scale under its older name")
    expect_eq(ts.scale.z, 5, "and read back")
    local tr = TweenRotation.StartOn(moved, 1, Quaternion.Euler(0, 0, 30))
    tr.rotation = Quaternion.Euler(0, 0, 45)
    expect_near(moved.transform.eulerAngles.z, 45, 1e-3, "rotation under its older name")
    expect_near(Quaternion.Angle(tr.rotation, tr.value), 0, 1e-3, "and read back")
  end},
  {"a transform blend starts from Lua with or without a start transform", function()
    local first, last = Test.Object("first"), Test.Object("last")
    first.transform.position = Vector3(2, 0, 0)
    last.transform.position = Vector3(10, 0, 0)
    local free = Test.Object("free")
    local tt = TweenTransform.StartOn(free, 1, last.transform)
    expect_eq(tt.from, nil, "no start transform")
    tt:Sample(0.5, false)
    expect_near(free.transform.position.x, 5, 1e-4, "from where the object was")
    local held = Test.Object("held")
    local between = TweenTransform.StartOn(held, 1, first.transform, last.transform)
    expect_eq(between.from.position.x, 2, "the start transform")
    between:Sample(0.5, false)
    expect_near(held.transform.position.x, 6, 1e-4, "between the two transforms")
    local at_once = TweenTransform.StartOn(Test.Object("at once"), 0, last.transform)
    expect_eq(at_once.enabled, false, "no duration: applied and stopped")
    expect_near(at_once.transform.position.x, 10, 1e-4, "at the end at once")
  end},
  {"labels: colours boxed, the effect distance and printed size as vectors", function()
    local o = Test.Object("text")
    local label = o:AddComponent("UILabel")
    label.textColor = Color.New(1, 0, 0, 1)
    expect_eq(label.textColor.r, 1, "text colour")
    label.effectColor = Color.New(0, 0, 1, 0.5)
    expect_eq(label.effectColor.a, 0.5, "effect colour")
    label.effectDistance = Vector2(2, 3)
    expect_eq(label.effectDistance.y, 3, "effect distance")
    expect_eq(type(label.printedSize), "table", "printed size")
  end},
  {"static lists cross as arrays; an array sets a new list", function()
    local panel = Test.Panel(Test.Object("listed"))
    local panels = UIPanel.list
    expect_eq(type(panels), "table", "an array")
    local found = false
    for _, p in ipairs(panels) do found = found or p.cachedGameObject.name == panel.cachedGameObject.name end
    expect(found, "the new panel is listed")
    UIPanel.list = panels
    expect_eq(#UIPanel.list, #panels, "the same count after a round trip")
    expect(UIPanel.list ~= panels, "a new array each read")
    expect_error(function() UIPanel.list = 5 end, "invalid object", "a number is no list")
    expect_eq(type(UIDrawCall.activeList), "table", "draw calls")
  end},
  {"an atlas's sprite list: a class-library list as an array both ways", function()
    local atlas = Test.Object("atlas"):AddComponent("UIAtlas")
    expect_eq(#atlas.spriteList, 0, "empty")
    local a, b = UISpriteEntry.New(), UISpriteEntry.New()
    a.name = "alpha"
    b.name = "beta"
    atlas.spriteList = {a, b}
    local list = atlas.spriteList
    expect_eq(#list, 2, "two records")
    expect_eq(list[2].name, "beta", "in order")
    expect_eq(atlas:FindSprite("alpha").name, "alpha", "the atlas finds the new records")
    expect_error(function() atlas.spriteList = {a, 5} end, "invalid object", "an item of another kind")
    expect_eq(#atlas.spriteList, 2, "a refused array changes nothing")
  end},
  {"the event camera's class-wide list and positions", function()
    Test.Camera()
    local cameras = UICamera.list
    expect_eq(type(cameras), "table", "cameras as an array")
    expect(#cameras >= 1, "the test camera is listed")
    expect_eq(type(UICamera.lastPointerPosition), "table", "a vector table")
    expect_eq(UICamera.firstActive ~= nil, true, "the first active camera")
    expect_error(function() UICamera.lastHitPoint = Vector3(1, 2, 3) end, "no static property", "read-only")
  end},
})
