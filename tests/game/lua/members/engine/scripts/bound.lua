-- Members of the bound engine and game classes that the scripts reach besides the game library:
-- engine facades and meshes through their classes' own members, the orbit camera's view camera
-- and spherical placement, the nameplate follower's statics, the root broadcast's parameter form,
-- the widgets' and panels' anchoring, pivot, depth and clipping members.
run_rows({
  {"a mesh takes and gives back its vertices, triangles and bounds", function()
    local mesh = Mesh.New()
    mesh:set_vertices({{x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 2, z = 0}})
    mesh:set_triangles({0, 1, 2})
    expect_eq(mesh:get_vertexCount(), 3, "vertex count")
    local vertices = mesh:get_vertices()
    expect_eq(#vertices, 3, "vertices")
    expect_eq(vertices[3].y, 2, "third vertex")
    expect_eq(table.concat(mesh:get_triangles(), ","), "0,1,2", "triangles")
    expect_eq(mesh:GetTriangles(0)[2], 1, "triangles of the sub-mesh")
    mesh:RecalculateBounds()
    local bounds = mesh:get_bounds()
    expect_eq(getmetatable(bounds).__typename, "Bounds", "bounds boxed")
    expect_near(bounds:get_size().y, 2, 1e-5, "bounds height")
    expect_error(function() mesh:set_vertices(5) end, "invalid object", "a number for the vertices")
    expect_error(function() MeshClass.get_vertexCount(GameObject.New("no mesh")) end, "invalid object",
                 "a receiver of another class")
    mesh:Clear()
    expect_eq(mesh:get_vertexCount(), 0, "cleared")
  end},
  {"the screen, render and quality facades answer through their own members", function()
    -- Without a screen manager the timeout reads as the default; setting it must still reach it.
    Screen.set_sleepTimeout(-1)
    expect_eq(type(Screen.get_sleepTimeout()), "number", "sleep timeout")
    Screen.set_sleepTimeout(-2)
    expect_eq(type(Screen.get_width()), "number", "width")
    RenderSettings.set_fogDensity(0.25)
    expect_near(RenderSettings.get_fogDensity(), 0.25, 1e-6, "fog density")
    local fog = RenderSettings.get_fog()
    RenderSettings.set_fog(not fog)
    expect_eq(RenderSettings.get_fog(), not fog, "fog switched")
    RenderSettings.set_fog(fog)
    local level = QualitySettings.GetQualityLevel()
    expect_eq(type(level), "number", "quality level")
    expect_eq(type(QualitySettings.get_names()), "table", "quality names")
    QualitySettings.SetQualityLevel(level)
    expect_eq(QualitySettings.GetQualityLevel(), level, "level kept")
  end},
  {"static batching combines the children of a root", function()
    local root = GameObject.New("batch root")
    StaticBatchingUtility.Combine(root)
    StaticBatchingUtility.Combine({}, root)
    expect_error(function() StaticBatchingUtility.Combine({5}, root) end, "invalid object", "a number among the objects")
  end},
  {"the orbit camera's view camera and spherical placement", function()
    local rig = GameObject.New("Rig")
    local view = GameObject.New("View")
    view:get_transform():set_parent(rig:get_transform())
    local camera = view:AddComponent("Camera")
    Test.Object("Hero")
    OrbitCamera.set_ViewCamera(camera)
    expect(GameLib.IsSameObject(OrbitCamera.get_ViewCamera(), camera), "view camera kept")
    OrbitCamera.SetSpherical(4, 0.5, 0.3)
    local distance, yaw, pitch = OrbitCamera.GetSpherical()
    expect_near(distance, 4, 1e-4, "distance")
    expect_near(yaw, 0.5, 1e-4, "yaw")
    expect_near(pitch, 0.3, 1e-4, "pitch")
    local max = OrbitCamera.get_MaxDistance()
    OrbitCamera.set_MaxDistance(100)
    expect_eq(OrbitCamera.get_MaxDistance(), 100, "zoom limit")
    OrbitCamera.set_MaxDistance(max)
    expect_error(function() OrbitCamera.set_ViewCamera(Octets.New()) end, "invalid object", "not an engine object")
    OrbitCamera.set_ViewCamera(nil)
    expect_eq(OrbitCamera.get_ViewCamera(), nil, "cleared")
    OrbitCamera.set_Target(nil)
  end},
  {"the nameplate follower's static fields", function()
    local go = GameObject.New("plates camera")
    local camera = go:AddComponent("Camera")
    NameplateFollower.set_WorldCamera(camera)
    expect(GameLib.IsSameObject(NameplateFollower.get_WorldCamera(), camera), "world camera")
    NameplateFollower.set_UiParent(go:get_transform())
    expect(GameLib.IsSameObject(NameplateFollower.get_UiParent(), go:get_transform()), "UI parent")
    NameplateFollower.set_HeadOffset({x = 0, y = 2.5, z = 0})
    expect_eq(NameplateFollower.get_HeadOffset().y, 2.5, "head offset")
    local scale = NameplateFollower.get_WorldScale()
    NameplateFollower.set_WorldScale(80)
    expect_eq(NameplateFollower.get_WorldScale(), 80, "world scale")
    NameplateFollower.set_WorldScale(scale)
    expect_eq(type(NameplateFollower.get_LastFrame()), "number", "last frame")
    expect_error(function() NameplateFollower.set_UiCamera(go) end, "invalid object", "a game object for a camera")
    NameplateFollower.set_WorldCamera(nil)
    NameplateFollower.set_UiParent(nil)
    NameplateFollower.set_HeadOffset({x = 0, y = 0, z = 0})
    expect_eq(NameplateFollower.get_WorldCamera(), nil, "cleared")
  end},
  {"the root broadcast takes its parameter", function()
    local before = Test.ConsoleCount("UIRoot.Broadcast: the parameter is null")
    UIRoot.Broadcast("OnNothing")
    expect_eq(Test.ConsoleCount("UIRoot.Broadcast: the parameter is null"), before, "no parameter form")
    UIRoot.Broadcast("OnNothing", nil)
    expect_eq(Test.ConsoleCount("UIRoot.Broadcast: the parameter is null"), before + 1, "a null parameter")
    XUITools.Broadcast("OnNothing", 3)
  end},
  {"a widget's anchors, pivot, depth and settings", function()
    local parent = Test.Object("anchor parent")
    local o = Test.Object("anchored", parent)
    Test.Widget(o, 2)
    local widget = o:GetComponent("UITexture")
    local anchor = widget:get_leftAnchor()
    expect_eq(getmetatable(anchor).__typename, "SideAnchor", "the anchor is a bound class")
    anchor:Set(parent:get_transform(), 0.5, 10)
    expect_eq(anchor:get_relative(), 0.5, "relative")
    expect_eq(anchor:get_absolute(), 10, "absolute")
    expect(GameLib.IsSameObject(anchor:get_target(), parent:get_transform()), "target")
    expect(widget:HasAnchorTargets(), "anchored")
    widget:set_pivot(0)
    local fraction = widget:get_pivotFraction()
    expect_eq(fraction.x .. " " .. fraction.y, "0 1", "top-left pivot")
    widget:set_depth(7)
    expect_eq(widget:get_depth(), 7, "depth")
    expect_eq(type(widget:get_raycastDepth()), "number", "raycast depth")
    widget:set_hideWhenOutside(true)
    expect(widget:get_hideWhenOutside(), "hide when outside")
    widget:set_aspectMode(1)
    expect_eq(widget:get_aspectMode(), 1, "aspect mode")
    expect_error(function() UIWidgetClass.get_pivotFraction(parent) end, "invalid object", "a game object")
    expect_error(function() UIAnchoredRectClass.get_alpha(nil) end, "", "a nil receiver")
  end},
  {"a panel's clipping members", function()
    local panel = Test.Panel(Test.Object("clipping panel"))
    panel:set_clipMode(3)
    expect_eq(panel:get_clipMode(), 3, "soft clip")
    expect_eq(panel:get_clipping(), 3, "the older name reads the same")
    panel:set_clipRegionOffset({x = 4, y = 5})
    expect_eq(panel:get_clipRegionOffset().y, 5, "clip offset")
    panel:set_clipEdgeSoftness({x = 2, y = 3})
    expect_eq(panel:get_clipEdgeSoftness().x, 2, "softness")
    expect_eq(type(panel:get_usesOrthoCamera()), "boolean", "ortho camera")
    panel:RefreshNow()
    expect_error(function() UIPanelClass.IsVisible(nil, nil) end, "", "a nil receiver")
  end},
  {"an animator whose class has no code here refuses its members instead of reaching past them", function()
    -- This program registers no Animator code: the component is a placeholder on a plain behaviour.
    local animator = GameObject.New("placeholder animator"):AddComponent("Animator")
    local calls = {
      {"SetFloat", function() AnimatorClass.SetFloat(animator, "speed", 2) end},
      {"GetFloat", function() return AnimatorClass.GetFloat(animator, "speed") end},
      {"SetInteger", function() AnimatorClass.SetInteger(animator, "count", 3) end},
      {"GetInteger", function() return AnimatorClass.GetInteger(animator, "count") end},
      {"SetBool", function() AnimatorClass.SetBool(animator, "on", true) end},
      {"GetBool", function() return AnimatorClass.GetBool(animator, "on") end},
      {"SetTrigger", function() AnimatorClass.SetTrigger(animator, "jump") end},
      {"ResetTrigger", function() AnimatorClass.ResetTrigger(animator, "jump") end},
      {"Play", function() AnimatorClass.Play(animator, "Idle", 0, 0) end},
      {"Update", function() AnimatorClass.Update(animator, 0.1) end},
    }
    for _, call in ipairs(calls) do
      expect_error(call[2], "NullReferenceException", call[1])
    end
    expect_error(function() AnimatorClass.GetFloat(GameObject.New("not an animator"), "speed") end, "invalid object",
                 "a receiver of another class")
  end},
})
