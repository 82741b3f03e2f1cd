/*
 * Presents the map view, the overlay views and the location manager as one facade. InitWithDelgate
 * builds these parts and turns on the _inited flag that most operations check; after that, calls
 * are validated here and forwarded to the map or to the overlay manager picked by UI type. Events
 * come back through onLocationUpdate, OnClick and onTouch, which pass them to the owned delegate.
 * Failures are answered with false or a default value and, mostly, a log line, not with
 * exceptions.
 */
#include "QuarnEngine/SDK/LBSSDK/iOS/LBSManager.h"

#include <cstdarg>
#include <cstdio>

#include "QuarnEngine/SDK/LBSSDK/LBSSDK.h"

namespace
{
// Returns a reference to the pointer itself, so instance can fill the slot and ResetForTests can
// empty it.
LBSManager*& FacadeSlot()
{
    static LBSManager* s_facade = nullptr;
    return s_facade;
}

// Used for the log only: %g keeps six significant digits, so (12.5, 40) prints as "{12.5, 40}".
// Event fields are formatted separately with seven decimals.
std::string PointForm(const CGPoint& p)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "{%g, %g}", p.x, p.y);
    return buffer;
}
}

// Leaves the calling function with the given result when the facade is not ready. Void functions
// pass an empty second argument, which makes a plain "return". As a macro it also lets __LINE__
// name the calling line in the log.
#define LBS_CHECK_INITED(op, result)                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!CheckInited(op, __LINE__))                                                                                \
            return result;                                                                                             \
    } while (0)

// Created on first use, but not ready for work: InitWithDelgate must still succeed before the
// checked operations do anything.
LBSManager* LBSManager::instance()
{
    if (FacadeSlot() == nullptr)
        FacadeSlot() = new LBSManager();
    return FacadeSlot();
}

// The next instance() call builds a new facade that has to be initialised again.
void LBSManager::ResetForTests()
{
    delete FacadeSlot();
    FacadeSlot() = nullptr;
}

// Formats nothing while the log is off. Text beyond 1023 characters is cut by vsnprintf.
void LBSManager::Log(const char* operation, const char* format, ...)
{
    if (!LBSUtil::lbsLogEnabled())
        return;
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    LBSSystemLog("%s %s", operation, message);
}

bool LBSManager::CheckInited(const char* operation, int line)
{
    if (_inited)
        return true;
    Log(operation, "line:%d %s:LBSManager is not inited yet.", line, operation);
    return false;
}

// The line is written under the old setting, before the switch: turning the log off is still
// recorded, while turning it on from off is not.
void LBSManager::setLBSLog(bool on)
{
    if (LBSUtil::lbsLogEnabled())
        LBSSystemLog("%s %s", "setLBSLog:", on ? "YES" : "NO");
    LBSUtil::setLBSLog(on);
}

// Switches the overlay and map logs together; whether the change itself is logged depends on the
// LBS log instead.
void LBSManager::setUILog(bool on)
{
    if (LBSUtil::lbsLogEnabled())
        LBSSystemLog("%s %s", "setUILog:", on ? "YES" : "NO");
    LBSUtil::setUILog(on);
    LBSUtil::setMapLog(on);
}

LBSManager::LBSManager()
{
    Log("init", "init.");
}

LBSManager::~LBSManager()
{
    Log("dealloc", "dealloc.");
    // Runs before the members are destroyed, so the views, which were given this object as their
    // listener, go while _delegate still exists.
    releaseSelf();
}

// Does not reset _inited, so a method that passes the init check can still meet a null _mapView or
// _uiMgr. That is why the methods below test those pointers as well.
void LBSManager::releaseSelf()
{
    // The overlay manager borrows the map as its root: it goes first.
    _uiMgr.reset();
    if (_mapView)
        _mapView->releaseSelf();
    _mapView.reset();
}

// Takes ownership of the delegate whatever the outcome. Map type 0 builds LBSMAMapView and 1
// builds LBSMKMapView; type 2, for example, is logged and answered with false.
bool LBSManager::InitWithDelgate(LBSSDKiOSDelegate* delegate, unsigned long mapType)
{
    // Holds the delegate until success, so the early returns delete it. A caller must not use its
    // pointer after a false result.
    std::unique_ptr<LBSSDKiOSDelegate> sink(delegate);
    const char* op = "InitWithDelgate:mapType:";
    if (_inited)
    {
        Log(op, "already inited.");
        return false;
    }
    // Set before the map is built because getWinRect reads it.
    _mapType = mapType;
    if (mapType == 0)
        _mapView = std::make_unique<LBSMAMapView>(getWinRect(), this);
    else if (mapType == 1)
        _mapView = std::make_unique<LBSMKMapView>(getWinRect(), this);
    else
    {
        Log(op, "init failed:unknown map type:%lu", mapType);
        return false;
    }
    _mapView->showUserLocation(true);
    _mapView->setTrackingMode(1);
    _mapView->showCompass(false);
    _mapView->showScale(false);
    // The overlay manager uses the map's own view as its root, so the map has to exist first.
    _uiMgr = std::make_unique<LuaUIManager>(_mapView->getSelfView(), this, LBS_UI_TYPE_GUI);
    // Until this point _delegate is null, so events raised while the map is being set up are not
    // forwarded.
    _delegate = std::move(sink);
    _locationManager = std::make_unique<CLLocationManager>();
    // Set before onInit is raised below: a handler may call back into the facade from inside that
    // event and must pass the init check.
    _inited = true;
    requestAuthorization();
    Log(op, "init sucess:mapview type %lu", mapType);
    if (_delegate)
        _delegate->onInit();
    return true;
}

// The request is made only while the user has not yet decided; after a grant or a refusal iOS
// would not show the prompt again.
void LBSManager::requestAuthorization()
{
    if (_locationManager && CLLocationManager::authorizationStatus() == kCLAuthorizationStatusNotDetermined)
        _locationManager->requestWhenInUseAuthorization();
}

// Marker overlays belong to the map's own manager, the other types to the facade's. The result is
// null when the owner does not exist.
LuaUIManager* LBSManager::getUIManager(const std::string& uiType)
{
    if (LuaUIManager::getUIType(uiType) == LBS_UI_TYPE_MARKER)
        return _mapView ? _mapView->getUiMgr() : nullptr;
    return _uiMgr.get();
}

// Declares the local "manager" in the calling function, so it cannot be wrapped in a do/while
// block and can be used once per function. It returns false before initialisation or when no
// manager serves the UI type.
#define LBS_WITH_MANAGER(op, uiType)                                                                                   \
    LBS_CHECK_INITED(op, false);                                                                                       \
    LuaUIManager* manager = getUIManager(uiType);                                                                      \
    if (manager == nullptr)                                                                                            \
        return false;

// This and the following overlay operations share one pattern: choose the manager by UI type, then
// return its answer. A name is therefore looked up only in the manager its uiType selects.
bool LBSManager::addUIView(const std::string& name, const std::string& parent, double x, double y, double w, double h,
                           const std::string& uiType)
{
    LBS_WITH_MANAGER("addUIView:parentName:posx:posy:width:height:uiType:", uiType);
    return manager->addView(name, parent, x, y, w, h);
}

bool LBSManager::addUIImage(const std::string& name, const std::string& parent, const std::string& image, double x,
                            double y, double w, double h, const std::string& uiType)
{
    LBS_WITH_MANAGER("addUIImage:parentName:imgName:posx:posy:width:height:uiType:", uiType);
    return manager->addImage(name, parent, image, x, y, w, h);
}

bool LBSManager::addUIButton(const std::string& name, const std::string& parent, const std::string& normal,
                             const std::string& press, const std::string& disable, double x, double y, double w,
                             double h, const std::string& uiType)
{
    LBS_WITH_MANAGER("addUIButton:parentName:imgNormal:imgPress:imgDisable:posx:posy:width:height:uiType:", uiType);
    return manager->addButton(name, parent, normal, press, disable, x, y, w, h);
}

bool LBSManager::addUILabel(const std::string& name, const std::string& parent, double x, double y,
                            const std::string& text, const std::string& font, double size, int32_t argb,
                            double strokeWidth, int32_t strokeARGB, const std::string& uiType)
{
    LBS_WITH_MANAGER("addUILabel:parent:posx:posy:text:font:size:ARGB:strokeWidth:strokeARGB:uiType:", uiType);
    return manager->addLabel(name, parent, x, y, text, font, size, argb, strokeWidth, strokeARGB);
}

bool LBSManager::setUIImage(const std::string& name, const std::string& image, const std::string& uiType)
{
    LBS_WITH_MANAGER("setUIImage:imgName:uiType:", uiType);
    return manager->setImage(name, image);
}

bool LBSManager::setLabelText(const std::string& name, const std::string& text, const std::string& uiType)
{
    LBS_WITH_MANAGER("setLabelText:text:uiType:", uiType);
    return manager->setLabelText(name, text);
}

bool LBSManager::setCircleImage(const std::string& name, const std::string& uiType)
{
    LBS_WITH_MANAGER("setCircleImage:uiType:", uiType);
    return manager->setImageCircle(name);
}

bool LBSManager::removeUI(const std::string& name, const std::string& uiType)
{
    LBS_WITH_MANAGER("removeUI:uiType:", uiType);
    return manager->removeUI(name);
}

// Clears one manager only; overlays of the other kind stay.
bool LBSManager::removeAllUI(const std::string& uiType)
{
    LBS_WITH_MANAGER("removeAllUI:", uiType);
    manager->removeAllUI();
    return true;
}

bool LBSManager::showUI(const std::string& name, bool show, const std::string& uiType)
{
    LBS_WITH_MANAGER("showUI:bShow:uiType:", uiType);
    return manager->setVisible(name, show);
}

// For the four animate operations, true means that the request reached a manager. It does not say
// that a view of that name exists.
bool LBSManager::animateUIRotation(const std::string& name, double degree, double seconds, const std::string& uiType)
{
    LBS_WITH_MANAGER("animateUIRotation:degree:timeSecond:uiType:", uiType);
    manager->animateRotation(name, degree, seconds);
    return true;
}

bool LBSManager::animateUIOpacity(const std::string& name, double opacity, double seconds, const std::string& uiType)
{
    LBS_WITH_MANAGER("animateUIOpacity:opacity:timeSecond:uiType:", uiType);
    manager->animateOpacity(name, opacity, seconds);
    return true;
}

bool LBSManager::animateUITransform(const std::string& name, double dx, double dy, double seconds,
                                    const std::string& uiType)
{
    LBS_WITH_MANAGER("animateUITransform:diffX:diffY:timeSecond:uiType:", uiType);
    manager->animateTransform(name, dx, dy, seconds);
    return true;
}

bool LBSManager::animateUIScale(const std::string& name, double sx, double sy, double seconds, const std::string& uiType)
{
    LBS_WITH_MANAGER("animateUIScale:scaleX:scaleY:timeSecond:uiType:", uiType);
    manager->animateScale(name, sx, sy, seconds);
    return true;
}

// Shows or hides the overlays and the map together, each only if it exists.
void LBSManager::showMapDialog(bool show)
{
    LBS_CHECK_INITED("showMapDialog:", );
    if (_uiMgr)
        _uiMgr->show(show);
    if (_mapView)
        _mapView->show(show);
}

// Unlike the plain "if (_mapView)" tests in the void methods, this one writes a log line and
// returns a result. It comes after the init check, so it matters when the map has been released
// since.
#define LBS_CHECK_MAP(op, result)                                                                                      \
    if (!_mapView)                                                                                                     \
    {                                                                                                                  \
        Log(op, "mapview is nil.");                                                                                    \
        return result;                                                                                                 \
    }

bool LBSManager::addMapCircle(const CLLocationCoordinate2D& centre, double radius, double width, int32_t fill,
                              int32_t stroke, double zIndex)
{
    const char* op = "addMapCircle:radius:width:fillColor:strokeColor:zIndex:";
    LBS_CHECK_INITED(op, false);
    LBS_CHECK_MAP(op, false);
    // An invalid centre leaves two log lines: isLocationValid writes the coordinate, and the line
    // below names the operation that refused it.
    if (!isLocationValid(centre))
    {
        Log(op, "coordinate invalid.");
        return false;
    }
    _mapView->addCircle(centre, radius, width, fill, stroke, zIndex);
    return true;
}

bool LBSManager::addMapNavigateArrow(const CLLocationCoordinate2D* points, int32_t count, int32_t color, double width,
                                     double zIndex)
{
    const char* op = "addMapNavigateArrow:count:color:width:zIndex:";
    LBS_CHECK_INITED(op, false);
    LBS_CHECK_MAP(op, false);
    _mapView->addNavigateArrow(points, count, color, width, zIndex);
    return true;
}

bool LBSManager::addMapText(const CLLocationCoordinate2D& at, double rotate, const std::string& text, int32_t back,
                            int32_t font, int32_t size, const std::string&)
{
    const char* op = "addMapText:rotate:text:backColor:fontColor:fontSize:fontName:";
    LBS_CHECK_INITED(op, false);
    LBS_CHECK_MAP(op, false);
    _mapView->addText(at, rotate, text, back, font, size);
    return true;
}

// Here and in the other map additions, true means the call was handed to the map; the map's own
// outcome is not returned.
bool LBSManager::addMapMarker(const std::string& name, const LBSMarker& marker)
{
    const char* op = "addMapMarker:marker:";
    LBS_CHECK_INITED(op, false);
    LBS_CHECK_MAP(op, false);
    _mapView->addMarker(name, marker);
    return true;
}

bool LBSManager::removeMarker(const std::string& name)
{
    const char* op = "removeMarker:";
    LBS_CHECK_INITED(op, false);
    LBS_CHECK_MAP(op, false);
    _mapView->removeMarker(name);
    return true;
}

// Acts on the map only; overlays held by _uiMgr are removed with removeAllUI.
void LBSManager::clearMap()
{
    LBS_CHECK_INITED("clearMap", );
    if (_mapView)
        _mapView->clear();
}

// Needs a map but not the init flag. Without a map it returns the value LBSUtil uses for an
// invalid location, which callers can test with isLocationValid.
CLLocationCoordinate2D LBSManager::getLatLng()
{
    if (!_mapView)
    {
        Log("getLatLng", "mapview is nil, returning default value.");
        return LBSUtil::inValidLocation();
    }
    return _mapView->getUserLocation();
}

// Wraps the LBSUtil test so that each rejected coordinate reaches the log with its numbers.
bool LBSManager::isLocationValid(const CLLocationCoordinate2D& c)
{
    const bool valid = LBSUtil::isLocationValid(c);
    if (!valid)
        Log("isLocationValid:", "invalid coordinate:latitude:%f, longitude:%f", c.latitude, c.longitude);
    return valid;
}

// The result is relative to the map's own view, not to the screen. {-1, -1} stands for a missing
// map or an invalid coordinate.
CGPoint LBSManager::convertLatLng2Screen(const CLLocationCoordinate2D& c)
{
    if (!_mapView)
    {
        Log("convertLatLng2Screen:", "mapview is nil, returning default value.");
        return CGPoint{-1.0, -1.0};
    }
    if (!isLocationValid(c))
        return CGPoint{-1.0, -1.0};
    return _mapView->convertCoordinate(c, _mapView->getSelfView());
}

// The inverse of convertLatLng2Screen: the point is read in the map view's coordinates. Here {-1,
// -1} means that there is no map.
CLLocationCoordinate2D LBSManager::convertScreen2Latlng(const CGPoint& point)
{
    if (!_mapView)
    {
        Log("convertScreen2Latlng:", "mapview is nil, returning default value.");
        return CLLocationCoordinate2D{-1.0, -1.0};
    }
    return _mapView->convertPoint(point, _mapView->getSelfView());
}

namespace
{
// Left and top edges are inside, right and bottom edges outside. For a 100 by 50 rectangle at (0,
// 0), the point (0, 0) is in and (100, 10) is out, so a point on the border of two adjacent
// rectangles belongs to one of them.
bool Contains(const CGRect& r, const CGPoint& p)
{
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width && p.y < r.origin.y + r.size.height;
}
}

// Compares with the view's frame as it stands, which is in its superview's coordinates;
// isInViewBoundByScreen converts the frame first.
bool LBSManager::isInViewBoundByWindow(const CGPoint& point)
{
    LBS_CHECK_INITED("isInViewBoundByWindow:", false);
    if (!_mapView)
        return false;
    return Contains(_mapView->getSelfView()->frame(), point);
}

bool LBSManager::isInViewBoundByScreen(const CGPoint& point)
{
    const char* op = "isInViewBoundByScreen:";
    LBS_CHECK_INITED(op, false);
    LBS_CHECK_MAP(op, false);
    MapView* view = _mapView->getSelfView();
    CGRect frame = view->frame();
    // The frame in the root view controller's view.
    if (UIView* root = LuaUIManager::getRootViewController(); root != nullptr && view->superview() != nullptr)
    {
        const CGRect parent = view->superview()->frameInWindow();
        const CGRect rootRect = root->frameInWindow();
        // Moves the frame from the superview's coordinates to the root's by way of the window:
        // with frame x 10, superview at 30 and root at 5, x becomes 10 + 30 - 5 = 35. Without a
        // root or a superview the frame is used unconverted.
        frame.origin.x += parent.origin.x - rootRect.origin.x;
        frame.origin.y += parent.origin.y - rootRect.origin.y;
    }
    return Contains(frame, point);
}

// Depends on _mapType, so the answer is settled only once InitWithDelgate has stored the type.
CGRect LBSManager::getWinRect()
{
    return LuaUIManager::getWinRect(_mapType == 1);
}

// Besides being the distance between equal points, 0.0 is the answer before initialisation, for an
// invalid coordinate and without a map. The log tells the first two of these apart.
double LBSManager::getDistanceByLatLng(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b)
{
    const char* op = "getDistanceByLatLng:coord2:";
    LBS_CHECK_INITED(op, 0.0);
    if (!isLocationValid(a) || !isLocationValid(b))
    {
        Log(op, "coordinate invalid.");
        return 0.0;
    }
    return _mapView ? _mapView->getDistanceByLatLng(a, b) : 0.0;
}

// An invalid centre cancels the whole move, zoom included, and leaves the camera where it was.
// changeCameraPosition keeps the same rule for tilt and bearing.
void LBSManager::moveCamera(const CLLocationCoordinate2D& centre, double zoom, double durationMs)
{
    const char* op = "moveCamera:zoom:durationMs:";
    LBS_CHECK_INITED(op, );
    if (!isLocationValid(centre))
    {
        Log(op, "coordinate invalid.");
        return;
    }
    if (_mapView)
        _mapView->moveCamera(centre, zoom, durationMs);
}

void LBSManager::changeCameraPosition(const CLLocationCoordinate2D& centre, double zoom, double tilt, double bearing)
{
    const char* op = "changeCameraPosition:zoom:tilt:bearing:";
    LBS_CHECK_INITED(op, );
    if (!isLocationValid(centre))
    {
        Log(op, "coordinate invalid.");
        return;
    }
    if (_mapView)
        _mapView->changeCameraPosition(centre, zoom, tilt, bearing);
}

// Shown by the facade's overlay manager, never by the marker manager, so there is no UI type to
// pass.
void LBSManager::showToast(const std::string& text, double seconds)
{
    LBS_CHECK_INITED("showToast:duration:", );
    if (_uiMgr)
        _uiMgr->showToast(text, seconds);
}

void LBSManager::reLocateToMyLocation()
{
    LBS_CHECK_INITED("reLocateToMyLocation", );
    if (_mapView)
        _mapView->reLocateToMyLocation();
}

// Two sources are driven together: the map gets the interval in seconds, and the system location
// manager is started. stopLocating has to undo both, so a change to one method needs its match in
// the other.
void LBSManager::startLocating(double seconds)
{
    LBS_CHECK_INITED("startLocating:", );
    if (_mapView)
        _mapView->setUpdateInterval(seconds);
    if (_locationManager)
        _locationManager->startUpdatingLocation();
}

void LBSManager::stopLocating()
{
    LBS_CHECK_INITED("stopLocating", );
    if (_mapView)
        _mapView->setUpdateInterval(-1.0);
    if (_locationManager)
        _locationManager->stopUpdatingLocation();
}

// "tilt" goes to the camera rotation switch and "rotate" to the map rotation switch, two separate
// settings. An unknown gesture name changes nothing and is not logged.
void LBSManager::setMapGestureEnabled(const std::string& gesture, bool enable)
{
    LBS_CHECK_INITED("setMapGestureEnabled:bEnable:", );
    if (!_mapView)
        return;
    if (gesture == "scroll")
        _mapView->setScrollEnabled(enable);
    else if (gesture == "zoom")
        _mapView->setZoomEnabled(enable);
    else if (gesture == "tilt")
        _mapView->setRotateCameraEnabled(enable);
    else if (gesture == "rotate")
        _mapView->setRotateEnabled(enable);
}

void LBSManager::setMapMaxZoomLevel(double level)
{
    LBS_CHECK_INITED("setMapMaxZoomLevel:", );
    if (_mapView)
        _mapView->setMaxZoomLevel(level);
}

void LBSManager::setMapMinZoomLevel(double level)
{
    LBS_CHECK_INITED("setMapMinZoomLevel:", );
    if (_mapView)
        _mapView->setMinZoomLevel(level);
}

double LBSManager::getMapCurrentZoomLevel()
{
    // Tests the flag directly instead of using the macro, so asking too early gives -1.0 without a
    // log line.
    if (!_inited || !_mapView)
        return -1.0;
    return _mapView->getCurrentZoomLevel();
}

void LBSManager::showBuildings(bool show)
{
    LBS_CHECK_INITED("showBuildings:", );
    if (_mapView)
        _mapView->showBuildings(show);
}

// Passes the position on at once, in the caller's stack, so a script handler runs before this
// returns. The log shows six decimals, one fewer than the event carries.
void LBSManager::onLocationUpdate(const CLLocationCoordinate2D& c)
{
    Log("onLocationUpdate:", "latitude %f, longitude %f.", c.latitude, c.longitude);
    if (_delegate)
        _delegate->onLocationUpdate(c);
}

// The first argument, the sender, is ignored; a view is identified to the scripts by its name and
// type.
void LBSManager::OnClick(void*, const std::string& viewName, const std::string& viewType)
{
    if (_delegate)
        _delegate->onClick(viewName, viewType);
}

// The point is passed on unchanged; its rounded form serves the log line alone. PointForm runs
// even when logging is off, because arguments are evaluated before Log can test the flag.
void LBSManager::onTouch(const std::string& action, const CGPoint& pt, const std::string& viewName,
                         const std::string& viewType)
{
    Log("onTouch:pt:viewName:viewType:", "action:%s, pt:%s, viewName:%s,viewType:%s", action.c_str(),
        PointForm(pt).c_str(), viewName.c_str(), viewType.c_str());
    if (_delegate)
        _delegate->onTouch(action, pt, viewName, viewType);
}
