// The Lua module, its event delivery and the action dispatcher with its readers.
#include <gtest/gtest.h>

#include "tests/QuarnEngine/SDK/LBSSDK/LBSTestSupport.h"

using lbstest::LBSFixture;
using lbstest::Logged;

namespace
{
// The parentheses of the call keep the commas inside the braces from splitting the arguments of a
// test macro, so a parameter table can be written directly within EXPECT_EQ.
ParamMap P(std::initializer_list<std::pair<const std::string, std::string>> items)
{
    return ParamMap(items);
}

// Entries of the registry's array part in use: references taken and not released.
int RegistryReferences(lua_State* L)
{
    int count = 0;
    // A nil key starts the walk over the registry; lua_next then replaces the key with the next
    // one and pushes its value.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0)
    {
        // luaL_ref stores a value under an integer key, and a released slot holds a number that
        // links to the next free one. Slots with a number are therefore not counted. Lua itself
        // may keep entries under integer keys, so the result is useful as a difference from an
        // earlier count.
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) != LUA_TNUMBER)
            ++count;
        // Takes off the value and leaves the key, which lua_next needs to go on.
        lua_pop(L, 1);
    }
    return count;
}

// Adds a fresh Lua state with the module opened in it to the base fixture. Tests drive the module
// through Run and read results back as text through Global.
class LBSLua : public LBSFixture
{
protected:
    void SetUp() override
    {
        LBSFixture::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        luaopen_LBSSDK_module(L);
        // Clears whatever opening the libraries and the module left on the stack, so that the
        // tests begin at height 0.
        lua_settop(L, 0);
    }
    void TearDown() override
    {
        // Has to come before lua_close: the module keeps the handler and calls it from outside any
        // running chunk, so after the state is closed an event would go to freed memory.
        LBSSDK_ForgetState(L);
        lua_close(L);
        LBSFixture::TearDown();
    }
    // Runs the chunk; the error text, or "" when it ran.
    std::string Run(const char* chunk)
    {
        if (luaL_dostring(L, chunk) == 0)
            return std::string();
        // Copied into a string before the pop, because the pointer from lua_tostring is good just
        // while the value is on the stack.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        // A nil global reads "nil", while a table or a boolean has no string form and reads "?".
        // Chunks that want to check a boolean therefore pass it through tostring first.
        std::string value = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return value;
    }
    lua_State* L = nullptr;
};
}

TEST(LBSReaders, ReadTheirTextsAsTheTableSays)
{
    // The two reds are one colour written in two ways: 4294901760 is 4294967296 - 65536, so as 32
    // bits both it and -65536 are 0xFFFF0000. A reader that stopped at the largest signed value
    // would lose the alpha of such colours.
    const ParamMap p = P({{"red", "4294901760"},
                          {"redSigned", "-65536"},
                          {"black", "4278190080"},
                          {"spaced", "  +42abc"},
                          {"one", "1"},
                          {"yes", "true"},
                          {"True", "True"},
                          {"lat", "39.908722"},
                          {"junk", "x12"}});
    EXPECT_EQ(LBSSDKiOS::GetIntParam(p, "red"), static_cast<int32_t>(0xFFFF0000u));
    EXPECT_EQ(LBSSDKiOS::GetIntParam(p, "redSigned"), static_cast<int32_t>(0xFFFF0000u));
    EXPECT_EQ(static_cast<uint32_t>(LBSSDKiOS::GetIntParam(p, "black")), 0xFF000000u);
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is no digit.
    EXPECT_EQ(LBSSDKiOS::GetIntParam(p, "spaced"), 42);
    // Text without a number gives 0, just as a missing key does, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(LBSSDKiOS::GetIntParam(p, "junk"), 0);
    EXPECT_EQ(LBSSDKiOS::GetIntParam(p, "missing"), 0);
    // Just the exact text "true" counts as true; "1" and "True" are both false.
    EXPECT_FALSE(LBSSDKiOS::GetBoolParam(p, "one"));
    EXPECT_FALSE(LBSSDKiOS::GetBoolParam(p, "True"));
    EXPECT_TRUE(LBSSDKiOS::GetBoolParam(p, "yes"));
    EXPECT_FALSE(LBSSDKiOS::GetBoolParam(p, "missing"));
    // Coordinates keep double precision.
    EXPECT_DOUBLE_EQ(LBSSDKiOS::GetFloatParam(p, "lat"), 39.908722);
    EXPECT_EQ(LBSSDKiOS::GetFloatParam(p, "junk"), 0.0);
    EXPECT_EQ(LBSSDKiOS::FormatPair(1.5, -2.0), "1.500000@-2.000000");
    EXPECT_EQ(LBSSDKiOS::FormatReal(3.0), "3.000000");
    // Event fields: seven decimals.
    EXPECT_EQ(LBSSDKiOSDelegate::toString(39.908722), "39.9087220");
    EXPECT_EQ(LBSSDKiOSDelegate::toString(116.397128), "116.3971280");
    EXPECT_EQ(LBSSDKiOSDelegate::toString(0.5), "0.5000000");
}

TEST_F(LBSFixture, MapTypesAndTheirLogLine)
{
    EXPECT_EQ(LBSSDKiOS::GetMapType(P({{"t", "MAP_VIEW_GAODE"}}), "t"), 0u);
    EXPECT_EQ(LBSSDKiOS::GetMapType(P({{"t", "MAP_VIEW_SYSTEM"}}), "t"), 1u);
    // This check has to stand before the unknown names below, as the lines they log would make it
    // fail.
    EXPECT_FALSE(Logged("unknown mapview type"));
    EXPECT_EQ(LBSSDKiOS::GetMapType(P({{"t", "mapview"}}), "t"), 0u);
    EXPECT_TRUE(Logged("unknown mapview type: [mapview], using default."));
    // A missing key is treated like an empty name: it gives type 0, with nothing between the
    // brackets of the log line.
    EXPECT_EQ(LBSSDKiOS::GetMapType(P({}), "t"), 0u);
    EXPECT_TRUE(Logged("unknown mapview type: [], using default."));
}

// Before init the actions answer with fixed texts and do not fail, so scripts may call them at any
// time but must know these values.
TEST_F(LBSFixture, ResultsBeforeInitAreTheDefaults)
{
    LBSSDKiOS* sdk = LBSSDKiOS::GetInstance();
    // The defaults lie outside real results: 360 for a position, -1 for points and the zoom level.
    // The distance is the exception, since 0 could also be a real answer. The screen size needs no
    // map and is already the real one.
    const struct
    {
        const char* action;
        ParamMap params;
        const char* result;
    } cases[] = {
        {"getLatLng", {}, "360.000000@360.000000"},
        {"convertScreen2LatLng", {{"pointx", "1"}, {"pointy", "2"}}, "-1.000000@-1.000000"},
        {"convertLatLng2Screen", {{"positionLat", "100"}, {"positionLng", "1"}}, "-1.000000@-1.000000"},
        {"beInViewBoundByWindow", {{"pointx", "1"}, {"pointy", "1"}}, "false"},
        {"beInViewBoundByScreen", {{"pointx", "1"}, {"pointy", "1"}}, "false"},
        {"getMapCurrentZoomLevel", {}, "-1.000000"},
        {"getDistanceByLatLng", {}, "0.000000"},
        {"getScreenSize", {}, "1136.000000@640.000000"},
        {"addMapNavigateArrow", {}, ""},
        {"setDesignSize", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdk->DoAction(c.action, c.params), c.result) << c.action;
    // The dispatcher knows the arrow action as "addMapMavigateArrow". Any other spelling is an
    // unknown action, which gives an empty text and a log line. Scripts must use the name exactly
    // as the dispatcher has it.
    EXPECT_TRUE(Logged("action not found:addMapNavigateArrow"));
    // Unlike an unknown name, this action is recognised; it just does nothing and says so.
    EXPECT_TRUE(Logged("setDesignSize not implemented yet."));
    EXPECT_TRUE(Logged("LBSSDKiOS do action : getLatLng"));
    EXPECT_TRUE(Logged("getLatLng mapview is nil, returning default value."));
    EXPECT_TRUE(Logged("LBSManager is not inited yet."));
}

// Follows parameters as text from the dispatcher into the facade and the map, and reads them back
// from the overlays and renderers. The actions share one map, so the overlay indices and counts
// depend on the order of the calls.
TEST_F(LBSFixture, ActionsReachTheFacadeWithTheirParameters)
{
    LBSSDKiOS* sdk = LBSSDKiOS::GetInstance();
    sdk->DoAction("init", {{"mapViewType", "MAP_VIEW_SYSTEM"}});
    LBSManager* m = LBSManager::instance();
    ASSERT_TRUE(m->inited());
    ASSERT_NE(dynamic_cast<LBSMKMapView*>(m->mapView()), nullptr);
    EXPECT_EQ(sdk->DoAction("getScreenSize", {}), "1136.000000@640.000000");

    // Arrow points: "pointx" is the longitude, "pointy" the latitude; missing ones are 0.
    sdk->DoAction("addMapMavigateArrow", {{"pointNum", "2"}, {"pointx0", "116.39"}, {"pointy0", "39.90"},
                                          {"color", "4278190335"}, {"width", "4"}, {"zIndex", "0"}});
    auto* map = dynamic_cast<LBSMapViewBase*>(m->mapView());
    ASSERT_EQ(map->overlays().size(), 1u);
    const MapOverlay& arrow = *map->overlays()[0];
    // pointNum decides how many points there are. The second has no parameters and still appears,
    // at 0, 0.
    ASSERT_EQ(arrow.points.size(), 2u);
    EXPECT_DOUBLE_EQ(arrow.points[0].latitude, 39.90);
    EXPECT_DOUBLE_EQ(arrow.points[0].longitude, 116.39);
    EXPECT_EQ(arrow.points[1].latitude, 0.0);
    // 4278190335 is 0xFF0000FF, so the alpha byte of 255 becomes 1.0 in the arrow's fill colour.
    EXPECT_FLOAT_EQ(map->rendererFor(&arrow)->fillColor.a, 1.0f);

    // Circle colours are integers: unsigned opaque black keeps its alpha.
    sdk->DoAction("addMapCircle", {{"positionLat", "39.9"}, {"positionLng", "116.4"}, {"radius", "100"},
                                   {"fillColor", "4278190080"}, {"strokeColor", "-65536"}, {"zIndex", "5"}});
    // With one overlay present, a zIndex of 5 is held to the end of the list, so the circle is
    // found at index 1.
    ASSERT_EQ(map->overlays().size(), 2u);
    const MapOverlayRenderer* circle = map->rendererFor(map->overlays()[1].get());
    EXPECT_FLOAT_EQ(circle->fillColor.a, 1.0f);
    EXPECT_FLOAT_EQ(circle->fillColor.r, 0.0f);
    // -65536 is 0xFFFF0000: full alpha and full red, with no green or blue.
    EXPECT_FLOAT_EQ(circle->strokeColor.r, 1.0f);
    EXPECT_FLOAT_EQ(circle->strokeColor.g, 0.0f);

    // A latitude of 91 draws nothing.
    sdk->DoAction("addMapCircle", {{"positionLat", "91"}, {"positionLng", "1"}});
    // The check of the coordinate comes before the drawing, so the count of overlays stays at 2.
    EXPECT_EQ(map->overlays().size(), 2u);
    EXPECT_TRUE(Logged("invalid coordinate:latitude:91.000000, longitude:1.000000"));
    EXPECT_TRUE(Logged("coordinate invalid."));

    // "size" is an int: 14.5 passes 14.
    sdk->DoAction("addUILabel", {{"viewName", "l"}, {"text", "hi"}, {"size", "14.5"}, {"uiType", "GUI"}});
    EXPECT_TRUE(Logged("size:14.000000"));
    EXPECT_TRUE(Logged("strokeWidth:0.000000"));

    // Locating every 2.5 s; "1" is not true.
    sdk->DoAction("startLocation", {{"locationInterval", "2500"}});
    // The parameter is in milliseconds and the map's interval in seconds: 2500 / 1000 = 2.5.
    EXPECT_DOUBLE_EQ(map->updateInterval(), 2.5);
    EXPECT_TRUE(m->locationManager()->isUpdatingLocation());
    sdk->DoAction("flashTip", {{"message", "short"}, {"bShowLongTime", "1"}});
    ASSERT_NE(UIToast::Current(), nullptr);
    EXPECT_EQ(UIToast::Current()->text(), "short");
    sdk->DoAction("stopLocation", {});
    // -1 is the value that turns the map's location reports off, so stopping ends both the
    // location manager's updates and the reports.
    EXPECT_DOUBLE_EQ(map->updateInterval(), -1.0);
    EXPECT_FALSE(m->locationManager()->isUpdatingLocation());

    // Zoom on the system map: whole levels, 15.7 shows 15 and 31 shows 28.
    sdk->DoAction("moveCamera", {{"targetLat", "39.9"}, {"targetLng", "116.4"}, {"zoom", "15.7"}});
    // Results come back as text with six decimals, so the number is parsed again before it is
    // compared with a tolerance.
    EXPECT_NEAR(std::stod(sdk->DoAction("getMapCurrentZoomLevel", {})), 15.0, 1e-6);
    sdk->DoAction("moveCamera", {{"targetLat", "39.9"}, {"targetLng", "116.4"}, {"zoom", "31"}});
    EXPECT_NEAR(std::stod(sdk->DoAction("getMapCurrentZoomLevel", {})), 28.0, 1e-6);
    // The centre converts to the middle of the view and back.
    EXPECT_EQ(sdk->DoAction("convertLatLng2Screen", {{"positionLat", "39.9"}, {"positionLng", "116.4"}}),
              "568.000000@320.000000");
    EXPECT_EQ(sdk->DoAction("beInViewBoundByWindow", {{"pointx", "10"}, {"pointy", "10"}}), "true");
    // 1200 lies to the right of the 1136-point width, while 10, 10 in the check before is inside.
    EXPECT_EQ(sdk->DoAction("beInViewBoundByWindow", {{"pointx", "1200"}, {"pointy", "10"}}), "false");
}

TEST_F(LBSFixture, FacadeChecksAndPicksTheManagerByUIType)
{
    LBSManager* m = LBSManager::instance();
    // Before initialisation: NO, and one line naming the operation.
    EXPECT_FALSE(m->addUIView("a", "", 0, 0, 10, 10, "GUI"));
    EXPECT_TRUE(Logged("addUIView:parentName:posx:posy:width:height:uiType: line:"));
    // Emptied so that the check for silence below sees nothing but what the next call writes.
    lbstest::Lines().clear();
    // Switching the log off removes the line but not the refusal: the call still returns false.
    LBSUtil::setLBSLog(false);
    EXPECT_FALSE(m->addUIView("a", "", 0, 0, 10, 10, "GUI"));
    EXPECT_TRUE(lbstest::Lines().empty());

    ASSERT_TRUE(m->InitWithDelgate(new LBSSDKiOSDelegate(LBSSDK::GetInstance()), 0));
    LBSSDKiOSDelegate* sink = m->delegate();
    // A second initialisation is refused and keeps the first sink and map.
    LBSMapView* first = m->mapView();
    // The refusal does not depend on the type: asking for the other kind of map neither swaps the
    // view nor replaces the sink.
    EXPECT_FALSE(m->InitWithDelgate(new LBSSDKiOSDelegate(LBSSDK::GetInstance()), 1));
    EXPECT_EQ(m->delegate(), sink);
    EXPECT_EQ(m->mapView(), first);
    EXPECT_NE(dynamic_cast<LBSMAMapView*>(first), nullptr);

    // The exact name "MarkerView" leads to the map's own UI manager. Other names, among them
    // "Map", the lower-case "gui" and "GUI" itself, end at the facade's manager, so a misspelt
    // type goes there without an error.
    EXPECT_EQ(m->getUIManager("MarkerView"), first->getUiMgr());
    EXPECT_EQ(m->getUIManager("GUI"), m->uiManager());
    EXPECT_EQ(m->getUIManager("Map"), m->uiManager());
    EXPECT_EQ(m->getUIManager("gui"), m->uiManager());
    ASSERT_TRUE(m->addUIView("marker", "", 0, 0, 10, 10, "MarkerView"));
    ASSERT_TRUE(m->addUIView("gui", "", 0, 0, 10, 10, "GUI"));
    // "Map" empties the facade's manager and, in spite of the name, leaves the marker's view on
    // the map alone.
    EXPECT_TRUE(m->removeAllUI("Map"));
    EXPECT_EQ(m->uiManager()->viewCount(), 0u);
    EXPECT_EQ(first->getUiMgr()->viewCount(), 1u);
    EXPECT_TRUE(m->removeAllUI("MarkerView"));
    EXPECT_EQ(first->getUiMgr()->viewCount(), 0u);

    // Gestures by name; any other name changes nothing.
    m->setMapGestureEnabled("pinch", false);
    m->setMapGestureEnabled("scroll", false);
    EXPECT_FALSE(first->getSelfView()->scrollEnabled);
    // "pinch" is not a known gesture name, so zooming stays enabled although the call asked to
    // disable it.
    EXPECT_TRUE(first->getSelfView()->zoomEnabled);

    // The map starts hidden and shows with the dialog, presented over the window.
    EXPECT_FALSE(m->uiManager()->isShown());
    m->showMapDialog(true);
    EXPECT_TRUE(m->uiManager()->isShown());
    EXPECT_TRUE(first->getSelfView()->isShownInKeyWindow());
    m->showMapDialog(false);
    EXPECT_FALSE(first->getSelfView()->isShownInKeyWindow());
}

TEST_F(LBSFixture, WinRectByMapType)
{
    // Replaces the fixture's landscape window with a portrait one, to make a swap of the two sides
    // visible.
    window = std::make_unique<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->makeKeyAndVisible();
    LBSManager* m = LBSManager::instance();
    EXPECT_EQ(m->getWinRect().size.width, 375.0);
    EXPECT_EQ(m->getWinRect().size.height, 667.0);
    // A null delegate is accepted, and the initialisation still succeeds.
    ASSERT_TRUE(m->InitWithDelgate(nullptr, 1));
    // Before initialisation the rectangle matched the window, 375 x 667; with map type 1 the
    // longer side comes first.
    EXPECT_EQ(m->getWinRect().size.width, 667.0);
    EXPECT_EQ(m->getWinRect().size.height, 375.0);
}

// One state runs through all the steps: the events table, the handler in force and the reference
// count carry over, so a new step must go where its expectations fit the calls before it.
TEST_F(LBSLua, TheModuleCaseTable)
{
    // Before init: no values.
    ASSERT_EQ(Run("before = tostring(LBSSDK.action('getLatLng') == nil)"), "");
    EXPECT_EQ(Global("before"), "true");
    // Taken after the module is open and before the first handler, so that later counts show what
    // init itself keeps.
    const int base = RegistryReferences(L);
    // The handler turns each event into one line of text. The keys are sorted because pairs()
    // gives no fixed order, and the line is stored before the optional error, so an event counts
    // as received even when the handler then fails.
    ASSERT_EQ(Run("events = {}\n"
                  "handler = { onAction = function(name, fields)\n"
                  "  local keys = {}\n"
                  "  for k, v in pairs(fields) do keys[#keys + 1] = k .. '=' .. v end\n"
                  "  table.sort(keys)\n"
                  "  events[#events + 1] = name .. ' ' .. table.concat(keys, ',')\n"
                  "  if fail then error('handler fails') end\n"
                  "end }\n"
                  "LBSSDK.init(handler)\n"),
              "");
    // Init keeps exactly one reference, the one to the handler.
    EXPECT_EQ(RegistryReferences(L), base + 1);
    // "onInit" arrives inside the action.
    ASSERT_EQ(Run("result = LBSSDK.action('init', { mapViewType = 'MAP_VIEW_SYSTEM' }) \n"
                  "during = events[1]"),
              "");
    // The event has no fields, so the line ends right after the blank that separates name and
    // fields. The chunk read it just after the action returned, which shows that it was not
    // delivered later.
    EXPECT_EQ(Global("during"), "onInit ");
    EXPECT_EQ(Global("result"), "");
    // Without parameters or with a number: no parameters.
    ASSERT_EQ(Run("a = LBSSDK.action('getLatLng') b = LBSSDK.action('getLatLng', 5) c = LBSSDK.action(5)"), "");
    EXPECT_EQ(Global("a"), "360.000000@360.000000");
    EXPECT_EQ(Global("b"), "360.000000@360.000000");
    // The number 5 is accepted as the action name "5", which no action has, so the answer is
    // empty.
    EXPECT_EQ(Global("c"), "");
    EXPECT_TRUE(Logged("action not found:5"));

    // The first argument must be a string or a number. In the table, false and a nested table have
    // no string form and are reported as NULL, and the failing key is named in the message.
    const struct
    {
        const char* chunk;
        const char* error;
    } errors[] = {
        {"LBSSDK.action({})", "LBSSDK.action #1 must be string"},
        {"LBSSDK.action(nil)", "LBSSDK.action #1 must be string"},
        {"LBSSDK.action('x', { flag = false })", "LBSSDK.action #2 key and value must be string:key:flag,value:NULL."},
        {"LBSSDK.action('x', { t = {} })", "LBSSDK.action #2 key and value must be string:key:t,value:NULL."},
        // A number key is refused with the same message (not a broken walk).
        {"LBSSDK.action('x', { 'first' })", "LBSSDK.action #2 key and value must be string:key:1,value:first."},
    };
    for (const auto& e : errors)
    {
        // Compared after each failed call: once Run has popped the message, the error must have
        // left nothing else behind.
        const int top = lua_gettop(L);
        const std::string error = Run(e.chunk);
        EXPECT_NE(error.find(e.error), std::string::npos) << e.chunk << ": " << error;
        EXPECT_EQ(lua_gettop(L), top);
    }
    // Later calls still work, and numbers are taken in their string form.
    ASSERT_EQ(Run("d = LBSSDK.action('getScreenSize', { extra = 1.5 })"), "");
    EXPECT_EQ(Global("d"), "1136.000000@640.000000");

    // Events: a fix reaches the handler with seven decimals; the stack stays as it was, also
    // when the handler fails.
    ASSERT_EQ(Run("LBSSDK.action('startLocation', { locationInterval = 0 })"), "");
    // Measured while no chunk is running; the events below are started from C++ and must leave the
    // stack at this height.
    const int top = lua_gettop(L);
    Fix(39.908722, 116.397128);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(Run("last = events[#events]"), "");
    EXPECT_EQ(Global("last"), "onLocationChanged latitute=39.9087220,longitude=116.3971280");
    ASSERT_EQ(Run("fail = true"), "");
    // The handler raises an error on this fix, and the next fix must still reach it. The last
    // event seen is therefore the one with 3 and 4.
    Fix(1.0, 2.0);
    Fix(3.0, 4.0);
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(Run("count = #events last = events[#events]"), "");
    EXPECT_EQ(Global("last"), "onLocationChanged latitute=3.0000000,longitude=4.0000000");

    // A second init: the new handler hears the events and the first reference is released.
    ASSERT_EQ(Run("fail = false others = 0 LBSSDK.init({ onAction = function() others = others + 1 end })"), "");
    // The count is the same as after the first init: the new handler's reference was taken and the
    // old one given back. Without that release each init would hold on to one more table.
    EXPECT_EQ(RegistryReferences(L), base + 1);
    Fix(5.0, 6.0);
    EXPECT_EQ(Global("others"), "1");
    // A handler without "onAction", and one that is not a table: nothing, no error.
    ASSERT_EQ(Run("LBSSDK.init({})"), "");
    Fix(7.0, 8.0);
    ASSERT_EQ(Run("LBSSDK.init(42)"), "");
    Fix(9.0, 10.0);
    EXPECT_EQ(lua_gettop(L), top);
    // Still 1: the two fixes after the handler was replaced reached no script. The replaced
    // handler does not stay in force when the new value is unusable.
    EXPECT_EQ(Global("others"), "1");
    EXPECT_TRUE(Logged("callback onLocationChanged"));
}

TEST_F(LBSFixture, SinkWithoutServiceDropsTheEvent)
{
    // A sink may be made without a service. The event is then logged and goes no further.
    LBSSDKiOSDelegate sink(nullptr);
    sink.onInit();
    EXPECT_TRUE(Logged("callback onInit"));
    EXPECT_TRUE(Logged("m_LBSSdk is nil"));
}
