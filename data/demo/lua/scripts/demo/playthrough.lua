-- The play-through level's game (entry "play"): after the boot flow hands over, the demo
-- account logs in through the account SDK and the game session logs in to the game server,
-- which sends the player's task data. A tap on the field then lets the Hero enter it with the
-- orbit camera behind it, the next tap walks it to the task giver, whose dialogue offers task
-- 1001 (its texts from the task pack); a tap on "Accept" asks the server, whose answer makes
-- the task the player's. The walk back over the three items, each taken by its trigger with a
-- burst of sparks and a chime, reaches the task's goal; back at the giver a tap on "Hand in"
-- asks the server to finish it, and the reward shows in the HUD. Waiting for a tap between the
-- steps keeps each step's picture the same however long the servers take to answer. Every step
-- logs one line that scripts/play-through.sh looks for; a step that cannot run logs
-- "play-through: failed STEP: why".
local M = {}

local account = "demo" -- the account scripts/play-through.sh registers with the SDK's server
local heroSpeed = 4 -- metres a second
local arriveRadius = 2 -- a walk that ends this near the giver has reached it
-- The orbit camera: 9 m from the Hero's head, behind it (-z), 35 degrees above it; until the
-- Hero enters, 16 m away and 52 degrees up, over the whole field.
local cameraDistance, cameraYaw, cameraPitch = 9, math.pi / 2, -0.6
local overviewDistance, overviewPitch = 16, -0.9
local itemCount = 3
-- The task of the giver (data/demo/tasks/play.tasks) and the item it asks for.
local taskId, itemTid = 1001, 7001
-- The game server's protocols for the scripts: the task data after the login, task notices.
local kTaskData, kTaskNotice = 60, 61
-- The task notices whose events end a step: the task delivered, the task finished.
local kNoticeDelivered, kNoticeCompleted = 21, 2
-- The dialogue's button in screen pixels from the top left (the HUD's PlayDialogButton).
local buttonLeft, buttonTop, buttonWidth, buttonHeight = 508, 78, 120, 28

local state = {taken = 0, atGiver = false, loggedIn = false, inventory = {}}

-- How long each wait on the game server may last, in seconds of game time (at the captured 30
-- frames a second, frames rather than the machine's speed): the login (beyond the session's own
-- connect and login limits), the task data after it and the answers to the accept and the
-- hand-in, which the server gives within a frame or two and the input file leaves three
-- seconds for. A run that sets M.deadlines before M.Start waits as long as it says.
M.deadlines = {login = 30, taskData = 3, accept = 3, handIn = 3}
-- The waits running: name -> {due, step, what}.
local waits = {}

local function pos(x, y, z) return {x = x, y = y, z = z} end
local function point(p) return string.format("%.2f %.2f %.2f", p.x, p.y, p.z) end

local function fail(step, why)
  printlog(string.format("play-through: failed %s: %s", step, why))
end

-- Starts a wait on the server that fails its step with a line naming what was awaited when
-- the deadline passes first.
local function await(name, step, what)
  local seconds = M.deadlines[name]
  waits[name] = {due = Time.get_time() + seconds, step = step,
    what = string.format("%s within %g s", what, seconds)}
end

local function arrived(name)
  waits[name] = nil
end

local function checkWaits()
  local now = Time.get_time()
  for _, name in ipairs({"login", "taskData", "accept", "handIn"}) do
    local wait = waits[name]
    if wait ~= nil and now >= wait.due then
      waits[name] = nil
      fail(wait.step, "no answer: " .. wait.what)
    end
  end
end

local function hud(text)
  if state.label ~= nil then
    state.label:set_text(text)
  end
end

local function labelOf(parent, name)
  local object = GameObject.FindChild(parent, name)
  return object and GameObject.GetComponent(object, "UILabel")
end

-- The giver's dialogue: the talk's first window and its first option as the button.
local function openDialogue(talk, action)
  local window = talk and talk.windows and talk.windows[1]
  local option = window and window.options and window.options[1]
  if window == nil or option == nil or state.dialogue == nil then
    return false
  end
  state.dialogue.text:set_text(window.talk_text)
  state.dialogue.button:set_text("[ " .. option.text .. " ]")
  GameObject.SetActive(state.dialogue.object, true)
  state.dialogue.action = action
  printlog(string.format("play: the giver says \"%s\" [%s]", window.talk_text, option.text))
  return true
end

local function closeDialogue()
  if state.dialogue ~= nil then
    GameObject.SetActive(state.dialogue.object, false)
    state.dialogue.action = nil
  end
end

local function chime()
  local sound = GameLib.PlaySound("models/chime", "ui", 128)
  if sound == nil then
    return false
  end
  sound:set_Volume(0.3)
  sound:Play(0, false, nil)
  return true
end

local function distance2(a, b)
  local dx, dz = a.x - b.x, a.z - b.z
  return math.sqrt(dx * dx + dz * dz)
end

local function walkHero(target)
  GameLib.MoveToWithFlag(state.hero.object, target, heroSpeed, false, function(status)
    require("demo.play_hero").Walking(false) -- play_hero: the Hero stands
    local x, y, z = GameLib.GetObjectPosition(state.hero.object)
    local at = pos(x, y, z)
    if status ~= 1 then
      printlog("play: walk stopped at " .. point(at))
      return
    end
    local gx, gy, gz = GameLib.GetObjectPosition(state.giver)
    if distance2(at, pos(gx, gy, gz)) <= arriveRadius then
      if not state.atGiver then
        state.atGiver = true
        printlog("walk: arrived at the giver, " .. point(at))
        hud("Reached the giver")
        if not chime() then
          fail("walk", "no chime to greet the giver")
        end
      else
        printlog("play: back at the giver, " .. point(at))
      end
      M.AtGiver()
    else
      printlog("play: walk ended at " .. point(at))
    end
  end)
  require("demo.play_hero").Walking(true, target) -- play_hero: after the call, which ends a replaced walk
end

-- Each item's trigger takes it once, when the Hero's body enters: the item goes, its sparks
-- burst and a chime plays.
local function watchItem(index, sparksHolder)
  local item = GameObject.Find("Item" .. index)
  local sparks = GameObject.FindChild(sparksHolder, "ItemSparks" .. index)
  if item == nil or sparks == nil then
    return false
  end
  local relay = GameObject.AddComponent(item, "Game.ContactForwarder")
  ContactForwarder.SetCallback(relay, function(other, code)
    if code ~= 1 or Object.get_name(other) ~= "HeroBody" or not GameObject.get_activeSelf(item) then
      return
    end
    GameObject.SetActive(item, false)
    GameObject.SetActive(sparks, true)
    state.taken = state.taken + 1
    local played = chime()
    printlog(string.format("items: took item %d (%d/%d)%s", index, state.taken, itemCount,
      played and "" or ", no chime"))
    state.inventory[itemTid] = state.taken
    hud(string.format("Items %d/%d", state.taken, itemCount))
    if state.taken == itemCount then
      printlog(string.format("items: %d/%d", state.taken, itemCount))
    end
    M.CheckGoal()
  end)
  return true
end

local function enterWorld()
  local heroObject, giver = GameObject.Find("Hero"), GameObject.Find("Giver")
  local camera, sparks = GameObject.Find("Play Camera"), GameObject.Find("PlaySparks")
  if heroObject == nil or giver == nil or camera == nil or sparks == nil then
    fail("world", string.format("the level lacks its Hero (%s), giver (%s), camera (%s) or sparks (%s)",
      tostring(heroObject ~= nil), tostring(giver ~= nil), tostring(camera ~= nil), tostring(sparks ~= nil)))
    return
  end
  state.hero = {name = "Hero", object = heroObject}
  state.giver = giver
  EntityLib.CameraSetSpherical(cameraDistance, cameraYaw, cameraPitch)
  GameLib.AttachLuaBehaviour(state.hero, heroObject, true)
  require("demo.play_hero").Setup(heroObject) -- play_hero: the animated Hero on the ground layer
  if not movemap.LoadReachableMap("maps/play.fpmb") then
    fail("world", "the walk map maps/play.fpmb did not load")
    return
  end
  for index = 1, itemCount do
    if not watchItem(index, sparks) then
      fail("world", "item " .. index .. " is missing")
      return
    end
  end
  function OnGroundTap(p)
    if state.dialogue ~= nil and state.dialogue.action ~= nil then
      printlog("play: ground tap " .. point(p) .. " under the dialogue, ignored")
      return
    end
    if state.buttonFrame ~= nil and Time.get_frameCount() - state.buttonFrame <= 10 then
      state.buttonFrame = nil
      return
    end
    printlog("play: ground tap " .. point(p))
    walkHero(p)
  end
  local x, y, z = GameLib.GetObjectPosition(heroObject)
  printlog("world: entered, the Hero at " .. point(pos(x, y, z)))
  hud("Account " .. account .. ": walk to the giver")
end

-- The account's login, calling done() once the SDK's server accepted it. A returning player
-- logs in on the SDK's own login screen, which the input script answers: the stored account
-- picked from the screen's list and its login button tapped, a login by the stored token (the
-- run's password is never typed). The facade's "logout" opens that screen at once, where a
-- first "login" would log the stored account in without showing it.
local function login(done)
  local found, server = pcall(require, "SdkServer")
  if not found or type(server) ~= "table" or GateSDK == nil or GateSDK.init == nil then
    fail("login", "no account SDK server (--sdk-server)")
    return
  end
  GateSDK.init({
    onAction = function(name, fields)
      if name == "onInit" then
        if fields.flag == "0" then
          printlog(string.format("login: the SDK's login screen at %.2f s", Time.get_time()))
          GateSDK.action("logout")
        else
          fail("login", "the SDK did not start (flag " .. tostring(fields.flag) .. ")")
        end
      elseif name == "onLogin" then
        if fields.flag == "0" and fields.userId ~= nil and fields.userId ~= "" then
          printlog(string.format("login: account %s (user %s) at %.2f s", account, fields.userId, Time.get_time()))
          done()
        else
          fail("login", "the server refused the login: " .. tostring(fields.msg))
        end
      end
    end,
  })
  GateSDK.action("setParma", {channelIdenfy = "demo", evaluation = "false"})
end

-- The task system's questions about the player: a level 10 hero of the demo world at peace
-- (war phase 2, where no task needs a phase flag), whose only belongings are the items taken
-- on the field.
local function installTaskInterface()
  local function none() return 0 end
  local function no() return false end
  local function yes() return true end
  local function held(id) return state.inventory[id] or 0 end
  LuaTaskInterface = {
    GetPlayerLevel = function() return 10 end, GetPlayerVipLevel = none,
    GetVIPLevelValue = function() return false, 0 end, GetGoldNum = none, GetCanTakeAwayTradeMoney = none,
    GetItemCount = held, GetCanTakeAwayItemCount = held, GetItemPackByItemID = none,
    GetTaskExpFactorByLevel = function() return -1 end, IsActivityEnable = yes, IsActivityOpen = yes,
    GetHejiuStateTid = none, IsInFightState = no, GetFactionId = none, IsInFaction = no, GetFactionLev = none,
    GetFactionRole = none, GetFactionType = none, GetPlayerId = function() return "\1\0\0\0\0\0\0\0" end,
    GetBackpackEmptySlot = function() return 30 end, GetPlayerOccupation = none, GetPlayerOccupationLev = none,
    GetPos = function()
      local x, y, z = 0, 0, 0
      if state.hero ~= nil then
        x, y, z = GameLib.GetObjectPosition(state.hero.object)
      end
      return x, y, z, 1, 0
    end,
    GetReputation = none, GetCorpsReputation = none, CanDeliverItem = yes, GetPlayerNation = function() return 1 end,
    GetCurrentSceneNation = function() return 1 end, GetNationWarPhase = function() return 2 end, IsAllianceNation = no,
    GetBuffStateLevel = none, GetBuffStateData = no, IsInNationEscort = no, CheckScriptContentPrerequisite = none,
    -- Every notice without a handler of its own (the completion among them): the demo's
    -- tasks carry no script content.
    OnServerNotifyByScriptContent = function() end,
  }
end

-- The task's goal: the items it asks for, as the task system counts them.
function M.CheckGoal()
  if not state.accepted or state.goalReached or task.TaskInterface_HasTask(taskId) ~= true then
    return
  end
  local have = LuaTaskInterface.GetItemCount(itemTid)
  hud(string.format("Task %d: items %d/%d", taskId, have, itemCount))
  if task.TaskInterface_CanFinishTask(taskId) then
    state.goalReached = true
    printlog(string.format("task: goal %d %d/%d", taskId, have, itemCount))
    hud(string.format("Task %d: items %d/%d. Back to the giver", taskId, have, itemCount))
  end
end

function M.AtGiver()
  if not state.tasksReady then
    fail("task", "the server's task data has not arrived")
    return
  end
  local view = task.Task_GetTaskView(taskId)
  if view == nil then
    fail("task", "task " .. taskId .. " is not in the task pack")
    return
  end
  if not state.accepted then
    local code = task.TaskInterface_CanDeliverTask(taskId)
    if code ~= 0 then
      fail("task", string.format("task %d cannot be accepted here: deliver check %d", taskId, code))
      return
    end
    if not openDialogue(view.acceptTalk, function()
      printlog("play: accepting task " .. taskId)
      state.acceptAsked = true
      await("accept", "task", string.format("the server's delivery of task %d after the accept", taskId))
      task.TaskInterface_ManualDeliverTask(taskId)
    end) then
      fail("task", "the giver has no talk to offer the task")
    end
  elseif state.goalReached and not state.handedIn then
    if not openDialogue(view.awardTalk, function()
      printlog("play: handing in task " .. taskId)
      state.award = task.Task_GetTaskDynamicView(taskId).award
      state.handInAsked = true
      await("handIn", "task", string.format("the server's completion of task %d after the hand-in", taskId))
      task.TaskInterface_ManualGetAward(taskId)
    end) then
      fail("task", "the giver has no talk to take the task back")
    end
  end
end

-- A touch on the dialogue's button runs its action once.
function OnFirstTouchDown(p)
  local dialogue = state.dialogue
  if dialogue == nil or dialogue.action == nil then
    return
  end
  -- Touches count from the bottom left; the button's place from the top left.
  local x, y = p.x, Screen.get_height() - p.y
  printlog(string.format("play: touch at %.0f %.0f", x, y))
  if x >= buttonLeft and x <= buttonLeft + buttonWidth and y >= buttonTop and y <= buttonTop + buttonHeight then
    local action = dialogue.action
    -- The touch's end reaches the field too: that tap is the button's, not a walk.
    state.buttonFrame = Time.get_frameCount()
    closeDialogue()
    action()
  end
end

-- The task events of the task system.
function OnTaskUpdate() end
function OnStorageUpdate() end
function OnTaskErrorMessage(id, a, b)
  fail("task", string.format("the server reports error %d, %d for task %d", a, b, id))
end
-- A notice is announced only as the task system took it: a delivery the player asked for that
-- made the task active, a completion of the task the player took and handed in that left the
-- active list with a recorded success.
function OnTaskSimpleNotify(id, reason)
  if id ~= taskId then
    return
  end
  if reason == kNoticeDelivered and not state.accepted then
    if not state.acceptAsked then
      printlog(string.format("play: a delivery of task %d that was not asked for; not announced", taskId))
    elseif task.TaskInterface_HasTask(taskId) then
      arrived("accept")
      state.accepted = true
      printlog(string.format("play: the server delivered task %d at %.2f s", taskId, Time.get_time()))
      printlog(string.format("task: accepted %d", taskId))
      M.CheckGoal()
    end
  elseif reason == kNoticeCompleted and not state.handedIn then
    if not state.handInAsked then
      if state.heldBeforeNotice and not task.TaskInterface_HasTask(taskId) then
        -- The server ended the task on its own: the giver no longer takes it back.
        state.accepted, state.goalReached = false, false
        printlog(string.format("play: the server completed task %d, which was not handed in; it is no longer active",
          taskId))
      else
        printlog(string.format("play: a completion of task %d that was not handed in; not announced", taskId))
      end
      return
    end
    if task.TaskInterface_HasTask(taskId) then
      -- The task system refused the notice (its log says why); the hand-in still waits.
      printlog(string.format("play: a completion of task %d that the task system did not take", taskId))
      return
    end
    arrived("handIn")
    local recorded, success = task.TaskInterface_GetTaskFinishState(taskId)
    if not recorded or not success then
      fail("task", "the server did not finish task " .. taskId .. " with success")
      return
    end
    state.handedIn = true
    local award = state.award or {exp = 0, bindMoney = 0}
    printlog(string.format("play: the server finished task %d at %.2f s; reward %d experience, %d coins", taskId,
      Time.get_time(), award.exp, award.bindMoney))
    printlog(string.format("task: handed in %d", taskId))
    hud(string.format("Task done. Reward: %d exp, %d coins", award.exp, award.bindMoney))
    chime()
  end
end

-- The server's task data: the player's active and finished tasks as of the login.
local function takeTaskData(protocol)
  arrived("taskData")
  state.taskDataSeen = true
  local bytes = protocol:get_payload():ToArray()
  local ok, result = pcall(TaskBridge.InitFromServer, BinaryReader.New(bytes))
  if not ok then
    fail("task", "the server's task data was refused: " .. tostring(result))
    return
  end
  if not result then
    fail("task", "the server's task data was refused by the task system (its line says why)")
    return
  end
  state.tasksReady = true
  printlog(string.format("task: data from the server, %d active", #task.Task_GetActiveTaskList()))
end

local function takeTaskNotice(protocol)
  -- Whether the notice took the task away is told by what the list held before it.
  state.heldBeforeNotice = task.TaskInterface_HasTask(taskId) == true
  local ok, why = pcall(TaskBridge.OnServerNotify, BinaryReader.New(protocol:get_payload():ToArray()))
  if not ok then
    fail("task", "a task notice from the server was refused: " .. tostring(why))
  end
end

-- The game session: the player's --server beside the level, logged in as the demo account;
-- ticked and fetched every frame.
local function connectGame(done)
  if NetSession == nil or NetSession.LevelServer == nil then
    fail("net", "the game session's bindings (NetSession.LevelServer) are missing")
    return
  end
  local server = NetSession.LevelServer()
  if server == nil then
    fail("net", "no game server (--server beside the level, its token in MOVRA_DEMO_TOKEN)")
    return
  end
  local session = NetSession.Instance()
  session:AddLuaHandledType(kTaskData)
  session:AddLuaHandledType(kTaskNotice)
  function NetSessionChallenge(value, info)
    return true
  end
  function NetSessionNotify(value)
    if state.netEnded then
      return
    end
    state.netEnded = true
    -- The end of the connection ends every wait on it; its line says why.
    waits = {}
    local why = session:GetEndReason()
    fail("net", (value == 2 and "cannot connect: " or "") .. (why ~= "" and why or "the connection was lost"))
  end
  session:Connect(server.host, server.port, account, server.token, nil)
  printlog(string.format("net: connecting to %s:%d", server.host, server.port))
  await("login", "net", "the login to the game server")
  GameLib.AddTimer(0, true, function()
    session:Tick(0)
    local fetched = session:Fetch()
    for i = 1, #fetched, 2 do
      local kind, protocol = fetched[i], fetched[i + 1]
      if kind == 1 then
        session:AnswerServerProtocol(protocol:get_payload())
      elseif kind == 2 then
        session:AnswerKeyExchange(protocol:get_payload())
      elseif kind == kTaskData then
        takeTaskData(protocol)
      elseif kind == kTaskNotice then
        takeTaskNotice(protocol)
      end
    end
    if not state.netLoggedIn and session:IsLoggedIn() then
      state.netLoggedIn = true
      arrived("login")
      printlog(string.format("net: logged in as %s at %.2f s", account, Time.get_time()))
      if not state.taskDataSeen then
        await("taskData", "task", "the server's task data after the login")
      end
      done()
    end
    checkWaits()
    if state.tasksReady then
      task.task_Tick(Time.get_deltaTime())
    end
  end)
end

function M.Start()
  -- Chimes overlap: an item taken while the last one still rings plays its own.
  GameLib.SetSoundGroupMaxCount("ui", 4)
  local label = GameObject.Find("PlayHudLabel")
  state.label = label and GameObject.GetComponent(label, "UILabel")
  local holder = GameObject.Find("PlayDialogHolder")
  local dialogue = holder and GameObject.FindChild(holder, "PlayDialog")
  local text = dialogue and labelOf(dialogue, "PlayDialogText")
  local button = dialogue and labelOf(dialogue, "PlayDialogButton")
  if text ~= nil and button ~= nil then
    state.dialogue = {object = dialogue, text = text, button = button}
  else
    fail("world", "the level lacks the giver's dialogue (PlayDialog with its text and button labels)")
  end
  hud("Logging in")
  -- Taps on the field pick through the view camera; it follows the Hero once it enters.
  local camera = GameObject.Find("Play Camera")
  if camera ~= nil then
    EntityLib.CameraSetViewCamera(camera)
    EntityLib.CameraSetSpherical(overviewDistance, cameraYaw, overviewPitch)
  end
  -- A tap on the field enters it once the account is logged in; until then taps do nothing.
  function OnGroundTap(p)
    if state.loggedIn and state.hero == nil then
      enterWorld()
    else
      -- The input's taps come at fixed frames: this run is off its schedule from here.
      fail("world", string.format("the tap to enter came at %.2f s, before the login finished", Time.get_time()))
    end
  end
  installTaskInterface()
  if task == nil or task.task_Load == nil or TaskBridge == nil then
    fail("task", "the task system's module or its bridge (task.task_Load, TaskBridge) is missing")
  else
    -- The task system's clock and its notifications to the server go through the game session.
    TaskBridge.Init()
    if not task.task_Load() then
      fail("task", "the task pack data/tasks.data did not load")
    end
  end
  login(function()
    hud("Logged in as " .. account .. ": joining the game server")
    connectGame(function()
      state.loggedIn = true
      hud("Logged in as " .. account .. ": tap the field to enter")
    end)
  end)
end

return M
