// The action dispatcher: each action name runs one facade operation with its parameters read
// from the string map, and the getters answer as text.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "QuarnEngine/SDK/LBSSDK/LBSSDK.h"
#include "QuarnEngine/SDK/LBSSDK/iOS/LBSManager.h"

// The match is exact, so "True", "1" and " true" all count as false. A switch whose text is
// misspelt is therefore turned off, not left as it was.
bool LBSSDKiOS::GetBoolParam(const LBSParamMap& params, const char* key)
{
    return GetParam(params, key) == "true";
}

// Reads leading white space, one optional sign and then digits up to the first other character,
// and never fails: "12abc" gives 12, "14.6" gives 14, and text without leading digits gives 0.
// Colours must therefore come in decimal, since "0xFF00FF00" stops at the x and gives 0.
int32_t LBSSDKiOS::GetIntParam(const LBSParamMap& params, const char* key)
{
    const std::string text = GetParam(params, key);
    size_t i = 0;
    // The cast matters because isspace and isdigit are undefined for negative values, which a
    // plain char holds for bytes above 127 where char is signed.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    // Steps past the sign whichever it is, but only once: in "+-5" the minus is then no digit, the
    // loop below ends at once and the result is 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Unsigned arithmetic wraps: the low 32 bits of the decimal stay.
    uint32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    // Negating in unsigned arithmetic covers the lowest value too: "-2147483648" is read as
    // 2147483648, whose negation modulo 2^32 is the same bit pattern, while negating it as a
    // signed number would overflow.
    if (negative)
        value = 0u - value;
    // Keeps the bits and rereads them as signed: "4278190080", which is 0xFF000000, comes out as
    // -16777216 with its top byte intact.
    return static_cast<int32_t>(value);
}

// Text that does not start with a number gives 0.0, and trailing text is ignored, so a caller
// cannot tell a bad value from a real zero. The decimal separator atof accepts follows the C
// locale of the process.
double LBSSDKiOS::GetFloatParam(const LBSParamMap& params, const char* key)
{
    // Kept in double precision: narrowed to single precision, a coordinate is off by up to a metre.
    return std::atof(GetParam(params, key).c_str());
}

std::string LBSSDKiOS::GetStringParam(const LBSParamMap& params, const char* key)
{
    return GetParam(params, key);
}

// The braces fill the struct in member order, latitude first. Both are doubles, so swapped keys
// would compile and quietly put the place elsewhere.
CLLocationCoordinate2D LBSSDKiOS::GetCoordinateParam(const LBSParamMap& params, const char* latKey, const char* lngKey)
{
    return CLLocationCoordinate2D{GetFloatParam(params, latKey), GetFloatParam(params, lngKey)};
}

// Never fails: the two known names are matched exactly, and anything else, empty text included, is
// logged and treated as type 0.
unsigned long LBSSDKiOS::GetMapType(const LBSParamMap& params, const char* key)
{
    const std::string text = GetParam(params, key);
    if (text == "MAP_VIEW_GAODE")
        return 0;
    if (text == "MAP_VIEW_SYSTEM")
        return 1;
    LBSSystemLog("unknown mapview type: [%s], using default.", text.c_str());
    return 0;
}

std::string LBSSDKiOS::FormatPair(double a, double b)
{
    char buffer[128];
    snprintf(buffer, sizeof buffer, "%f@%f", a, b);
    return buffer;
}

// The single-number form with the same six decimals, so 12.5 is answered as "12.500000".
std::string LBSSDKiOS::FormatReal(double value)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Compares the name with each known action in turn, case-sensitively, and runs the first match.
// Only the getters return text; every other action ends in an empty string, as do an unknown name
// and a missing manager, so the caller learns of those two from the log alone.
std::string LBSSDKiOS::DoAction(const std::string& action, const LBSParamMap& p)
{
    LBSSystemLog("LBSSDKiOS do action : %s", action.c_str());
    LBSManager* m = LBSManager::instance();
    // Tested before any name is compared, so even the two log switches, which are static and need
    // no instance, do nothing without a manager.
    if (m == nullptr)
    {
        LBSSystemLog("LBSManager instance not found.");
        return std::string();
    }
    const std::string& a = action;
    if (a == "setUILog")
        LBSManager::setUILog(GetBoolParam(p, "bLog"));
    else if (a == "setLBSLog")
        LBSManager::setLBSLog(GetBoolParam(p, "bLog"));
    else if (a == "init")
    {
        const unsigned long type = GetMapType(p, "mapViewType");
        m->InitWithDelgate(new LBSSDKiOSDelegate(this), type);
    }
    else if (a == "showMapDialog")
        m->showMapDialog(GetBoolParam(p, "bShow"));
    else if (a == "setDesignSize")
        LBSSystemLog("%s not implemented yet.", a.c_str());
    else if (a == "addUIView")
    {
        const std::string name = GetStringParam(p, "viewName"), parent = GetStringParam(p, "parentName");
        const double x = GetFloatParam(p, "posx"), y = GetFloatParam(p, "posy");
        // A size whose text holds no number is passed on as 0; nothing here rejects it or puts a
        // default in its place.
        const double w = GetFloatParam(p, "width"), h = GetFloatParam(p, "height");
        m->addUIView(name, parent, x, y, w, h, GetStringParam(p, "uiType"));
    }
    else if (a == "addUIImage")
    {
        const std::string name = GetStringParam(p, "viewName"), parent = GetStringParam(p, "parentName");
        const std::string image = GetStringParam(p, "imgStr");
        const double x = GetFloatParam(p, "posx"), y = GetFloatParam(p, "posy");
        const double w = GetFloatParam(p, "width"), h = GetFloatParam(p, "height");
        m->addUIImage(name, parent, image, x, y, w, h, GetStringParam(p, "uiType"));
    }
    else if (a == "addUIButton")
    {
        const std::string name = GetStringParam(p, "viewName"), parent = GetStringParam(p, "parentName");
        const std::string normal = GetStringParam(p, "imgStr_Normal"), press = GetStringParam(p, "imgStr_Press");
        const std::string disable = GetStringParam(p, "imgStr_Disable");
        const double x = GetFloatParam(p, "posx"), y = GetFloatParam(p, "posy");
        const double w = GetFloatParam(p, "width"), h = GetFloatParam(p, "height");
        m->addUIButton(name, parent, normal, press, disable, x, y, w, h, GetStringParam(p, "uiType"));
    }
    else if (a == "addUILabel")
    {
        const std::string name = GetStringParam(p, "viewName"), parent = GetStringParam(p, "parentName");
        const double x = GetFloatParam(p, "posx"), y = GetFloatParam(p, "posy");
        const std::string text = GetStringParam(p, "text"), font = GetStringParam(p, "font");
        // Whole numbers read by GetIntParam, so an opaque red must arrive as "4294901760"
        // (0xFFFF0000) and is passed on as -65536, the same 32 bits.
        const int32_t size = GetIntParam(p, "size"), argb = GetIntParam(p, "colorARGB");
        const int32_t stroke = GetIntParam(p, "strokeWidth"), strokeArgb = GetIntParam(p, "strokeARGB");
        m->addUILabel(name, parent, x, y, text, font, size, argb, stroke, strokeArgb, GetStringParam(p, "uiType"));
    }
    else if (a == "setUIImage")
        m->setUIImage(GetStringParam(p, "viewName"), GetStringParam(p, "imgStr"), GetStringParam(p, "uiType"));
    else if (a == "setLabelText")
        m->setLabelText(GetStringParam(p, "viewName"), GetStringParam(p, "text"), GetStringParam(p, "uiType"));
    else if (a == "setCircleImage")
        m->setCircleImage(GetStringParam(p, "viewName"), GetStringParam(p, "uiType"));
    else if (a == "removeUI")
        m->removeUI(GetStringParam(p, "viewName"), GetStringParam(p, "uiType"));
    else if (a == "removeAllUI")
        m->removeAllUI(GetStringParam(p, "uiType"));
    else if (a == "showUI")
    {
        const std::string name = GetStringParam(p, "viewName");
        // Anything but "true" hides the element, so the caller has to send the flag to show it.
        const bool show = GetBoolParam(p, "bShow");
        m->showUI(name, show, GetStringParam(p, "uiType"));
    }
    else if (a == "animateUIRotation")
    {
        const std::string name = GetStringParam(p, "viewName");
        // The time is handed on unscaled, as it is for the other animate actions, while moveCamera
        // is given its duration under a key in milliseconds.
        const double degrees = GetFloatParam(p, "degrees"), seconds = GetFloatParam(p, "timeSecond");
        m->animateUIRotation(name, degrees, seconds, GetStringParam(p, "uiType"));
    }
    else if (a == "animateUIOpacity")
    {
        const std::string name = GetStringParam(p, "viewName");
        const double opacity = GetFloatParam(p, "opacity"), seconds = GetFloatParam(p, "timeSecond");
        m->animateUIOpacity(name, opacity, seconds, GetStringParam(p, "uiType"));
    }
    else if (a == "animateUITransform")
    {
        const std::string name = GetStringParam(p, "viewName");
        const double dx = GetFloatParam(p, "diffX"), dy = GetFloatParam(p, "diffY");
        const double seconds = GetFloatParam(p, "timeSecond");
        m->animateUITransform(name, dx, dy, seconds, GetStringParam(p, "uiType"));
    }
    else if (a == "animateUIScale")
    {
        const std::string name = GetStringParam(p, "viewName");
        // The two factors are read independently, and text without a number means a factor of 0,
        // not 1, so an even scale needs both values.
        const double sx = GetFloatParam(p, "scaleX"), sy = GetFloatParam(p, "scaleY");
        const double seconds = GetFloatParam(p, "timeSecond");
        m->animateUIScale(name, sx, sy, seconds, GetStringParam(p, "uiType"));
    }
    else if (a == "addMapCircle")
    {
        const CLLocationCoordinate2D centre = GetCoordinateParam(p, "positionLat", "positionLng");
        const double radius = GetFloatParam(p, "radius"), width = GetFloatParam(p, "width");
        // Colours as 32-bit integers: unsigned ARGB above 2^31 keeps its alpha.
        const int32_t fill = GetIntParam(p, "fillColor"), stroke = GetIntParam(p, "strokeColor");
        m->addMapCircle(centre, radius, width, fill, stroke, GetFloatParam(p, "zIndex"));
    }
    else if (a == "addMapMavigateArrow")
    {
        // A negative or unreadable count is not an error: the loop below does not run and the
        // arrow is passed on with no points.
        const int32_t count = GetIntParam(p, "pointNum");
        std::vector<CLLocationCoordinate2D> points;
        // A script's point count is bounded, so a stray number cannot exhaust memory.
        for (int32_t i = 0; i < count && i < 100000; ++i)
        {
            // The longest key, "pointx99999", takes 12 bytes with its terminator, so 32 is enough
            // for the loop's bound; raising the bound means checking this size again.
            char xKey[32], yKey[32];
            snprintf(xKey, sizeof xKey, "pointx%d", i);
            snprintf(yKey, sizeof yKey, "pointy%d", i);
            // x carries the longitude and y the latitude, while the struct takes latitude first,
            // so the order turns round on the way in: pointx0 of 121.47 and pointy0 of 31.23 are
            // stored as {31.23, 121.47}.
            const double lng = GetFloatParam(p, xKey);
            const double lat = GetFloatParam(p, yKey);
            points.push_back(CLLocationCoordinate2D{lat, lng});
        }
        const int32_t color = GetIntParam(p, "color");
        const double width = GetFloatParam(p, "width"), z = GetFloatParam(p, "zIndex");
        // The count comes from the vector, not from pointNum, so it always matches the array: a
        // pointNum of 250000 sends 100000 points. With no points data() may be null, and the array
        // lives only until this branch ends.
        m->addMapNavigateArrow(points.data(), static_cast<int32_t>(points.size()), color, width, z);
    }
    else if (a == "addMapText")
    {
        const CLLocationCoordinate2D at = GetCoordinateParam(p, "positionLat", "positionLng");
        const double rotate = GetFloatParam(p, "rotate");
        const std::string text = GetStringParam(p, "text");
        const int32_t back = GetIntParam(p, "backColor"), font = GetIntParam(p, "fontColor");
        const int32_t size = GetIntParam(p, "fontSize");
        m->addMapText(at, rotate, text, back, font, size, GetStringParam(p, "fontName"));
    }
    else if (a == "addMapMarker")
    {
        // Only some fields are filled from the parameters; flat, isGps, period, icons and zIndex
        // keep the defaults of LBSMarker whatever the map holds.
        LBSMarker marker;
        // Text without a number gives 0 here, the same value as the record's default, so a caller
        // who wants another alpha has to send it.
        marker.alpha = GetFloatParam(p, "alpha");
        marker.title = GetStringParam(p, "title");
        marker.followGPS = GetBoolParam(p, "bMyLocation");
        marker.snippet = GetStringParam(p, "snippet");
        marker.rotate = GetFloatParam(p, "rotate");
        marker.dragable = GetBoolParam(p, "bDragable");
        marker.enableInfoWindow = GetBoolParam(p, "bEnableInfoWindow");
        marker.position = GetCoordinateParam(p, "positionLat", "positionLng");
        // The name given here is the handle for later: the removeMarker action passes nothing
        // else.
        m->addMapMarker(GetStringParam(p, "viewName"), marker);
    }
    else if (a == "clearMap")
        m->clearMap();
    else if (a == "getLatLng")
    {
        const CLLocationCoordinate2D c = m->getLatLng();
        return FormatPair(c.latitude, c.longitude);
    }
    else if (a == "convertLatLng2Screen")
    {
        // Answers x@y, while the reverse action below takes its point as two parameters and
        // answers latitude@longitude, so the first number means something different in each.
        const CGPoint pt = m->convertLatLng2Screen(GetCoordinateParam(p, "positionLat", "positionLng"));
        return FormatPair(pt.x, pt.y);
    }
    else if (a == "convertScreen2LatLng")
    {
        const CLLocationCoordinate2D c = m->convertScreen2Latlng(CGPoint{GetFloatParam(p, "pointx"), GetFloatParam(p, "pointy")});
        return FormatPair(c.latitude, c.longitude);
    }
    else if (a == "beInViewBoundByWindow")
        return m->isInViewBoundByWindow(CGPoint{GetFloatParam(p, "pointx"), GetFloatParam(p, "pointy")}) ? "true" : "false";
    else if (a == "beInViewBoundByScreen")
        return m->isInViewBoundByScreen(CGPoint{GetFloatParam(p, "pointx"), GetFloatParam(p, "pointy")}) ? "true" : "false";
    else if (a == "getScreenSize")
    {
        // Only the size of the rectangle is answered, as width@height; its origin is dropped.
        const CGRect r = m->getWinRect();
        return FormatPair(r.size.width, r.size.height);
    }
    else if (a == "getDistanceByLatLng")
    {
        const CLLocationCoordinate2D c1 = GetCoordinateParam(p, "positionLat1", "positionLng1");
        const CLLocationCoordinate2D c2 = GetCoordinateParam(p, "positionLat2", "positionLng2");
        return FormatReal(m->getDistanceByLatLng(c1, c2));
    }
    else if (a == "changeCameraPosition")
    {
        const CLLocationCoordinate2D target = GetCoordinateParam(p, "targetLat", "targetLng");
        const double zoom = GetFloatParam(p, "zoom"), tilt = GetFloatParam(p, "tilt");
        m->changeCameraPosition(target, zoom, tilt, GetFloatParam(p, "bearing"));
    }
    else if (a == "moveCamera")
    {
        const CLLocationCoordinate2D target = GetCoordinateParam(p, "targetLat", "targetLng");
        const double zoom = GetFloatParam(p, "zoom");
        // Milliseconds go through as they are, unlike startLocation's interval, which is divided
        // by 1000 first: 1500 stays 1500 here and becomes 1.5 there.
        m->moveCamera(target, zoom, GetFloatParam(p, "durationMs"));
    }
    else if (a == "removeMarker")
        m->removeMarker(GetStringParam(p, "viewName"));
    else if (a == "flashTip")
    {
        const std::string message = GetStringParam(p, "message");
        // Any bShowLongTime text other than "true" picks the shorter 2.0.
        m->showToast(message, GetBoolParam(p, "bShowLongTime") ? 3.5 : 2.0);
    }
    else if (a == "startLocation")
        m->startLocating(static_cast<float>(GetFloatParam(p, "locationInterval") / 1000.0));
    else if (a == "stopLocation")
        m->stopLocating();
    else if (a == "relocationToMyPosition")
        m->reLocateToMyLocation();
    else if (a == "setMapGestureEnabled")
    {
        // The gesture name is passed on unchecked, and any bEnable text other than "true" asks for
        // that gesture to be turned off.
        const std::string gesture = GetStringParam(p, "gestureType");
        m->setMapGestureEnabled(gesture, GetBoolParam(p, "bEnable"));
    }
    else if (a == "setMapMaxZoomLevel")
        m->setMapMaxZoomLevel(GetFloatParam(p, "level"));
    else if (a == "setMapMinZoomLevel")
        m->setMapMinZoomLevel(GetFloatParam(p, "level"));
    else if (a == "getMapCurrentZoomLevel")
        return FormatReal(m->getMapCurrentZoomLevel());
    else if (a == "setShowBuildingEnabled")
        m->showBuildings(GetBoolParam(p, "bEnable"));
    else
        LBSSystemLog("action not found:%s", a.c_str());
    // Reached by every branch that did not return a value of its own, so a new getter must return
    // inside its branch or its answer is lost.
    return std::string();
}
