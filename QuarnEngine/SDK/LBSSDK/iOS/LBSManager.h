/*
 * Gives map, overlay and location calls one process-wide entry point, reached through instance().
 * InitWithDelgate comes before the other calls, and CheckInited is the shared test of that state.
 * The addUI, setUI, animateUI and removeUI calls carry a uiType string, the same key getUIManager
 * takes to pick a LuaUIManager, while the map calls go to the LBSMapView. In the other direction
 * the class is itself the LBSDelegate, so location, click and touch events come back to it through
 * that interface.
 */
#pragma once
// The one facade the scripts' map actions go through: it owns the map view, the "GUI" overlay
// manager over it and a location manager, checks its state and the coordinates before it
// forwards a call, and passes the map's and the overlays' events on to the event sink.
#include <memory>
#include <string>

#include "QuarnEngine/SDK/LBSSDK/iOS/LBSMapView.h"
#include "QuarnEngine/SDK/LBSSDK/iOS/LuaUIManager.h"
#include "platform/sensors/LocationManager.h"

class LBSSDKiOSDelegate;

// The map view and its marker UI manager keep this object as a raw LBSDelegate pointer, so it has
// to outlive both.
class LBSManager : public LBSDelegate
{
public:
    static LBSManager* instance();
    // Drops the process's facade (tests).
    static void ResetForTests();
    static void setLBSLog(bool on);
    static void setUILog(bool on);

    LBSManager();
    // Defined out of line because LBSSDKiOSDelegate is just forward declared here, and deleting it
    // through _delegate needs the complete type.
    ~LBSManager() override;

    bool InitWithDelgate(LBSSDKiOSDelegate* delegate, unsigned long mapType);
    bool inited() const { return _inited; }
    // The plain pointers from these getters are borrowed: the unique_ptr members keep ownership,
    // and a getter returns null while its member is empty.
    LBSMapView* mapView() const { return _mapView.get(); }
    LuaUIManager* uiManager() const { return _uiMgr.get(); }
    LBSSDKiOSDelegate* delegate() const { return _delegate.get(); }
    CLLocationManager* locationManager() const { return _locationManager.get(); }
    LuaUIManager* getUIManager(const std::string& uiType);

    bool addUIView(const std::string& name, const std::string& parent, double x, double y, double w, double h,
                   const std::string& uiType);
    bool addUIImage(const std::string& name, const std::string& parent, const std::string& image, double x, double y,
                    double w, double h, const std::string& uiType);
    bool addUIButton(const std::string& name, const std::string& parent, const std::string& normal,
                     const std::string& press, const std::string& disable, double x, double y, double w, double h,
                     const std::string& uiType);
    bool addUILabel(const std::string& name, const std::string& parent, double x, double y, const std::string& text,
                    const std::string& font, double size, int32_t argb, double strokeWidth, int32_t strokeARGB,
                    const std::string& uiType);
    bool setUIImage(const std::string& name, const std::string& image, const std::string& uiType);
    bool setLabelText(const std::string& name, const std::string& text, const std::string& uiType);
    bool setCircleImage(const std::string& name, const std::string& uiType);
    bool removeUI(const std::string& name, const std::string& uiType);
    bool removeAllUI(const std::string& uiType);
    bool showUI(const std::string& name, bool show, const std::string& uiType);
    bool animateUIRotation(const std::string& name, double degree, double seconds, const std::string& uiType);
    bool animateUIOpacity(const std::string& name, double opacity, double seconds, const std::string& uiType);
    bool animateUITransform(const std::string& name, double dx, double dy, double seconds, const std::string& uiType);
    bool animateUIScale(const std::string& name, double sx, double sy, double seconds, const std::string& uiType);

    void showMapDialog(bool show);
    bool addMapCircle(const CLLocationCoordinate2D& centre, double radius, double width, int32_t fill, int32_t stroke,
                      double zIndex);
    bool addMapNavigateArrow(const CLLocationCoordinate2D* points, int32_t count, int32_t color, double width,
                             double zIndex);
    bool addMapText(const CLLocationCoordinate2D& at, double rotate, const std::string& text, int32_t back,
                    int32_t font, int32_t size, const std::string& fontName);
    // The name is that of a native view, not of the marker alone. LBSMapViewBase::addMarker looks
    // it up in the map view's own UI manager, so the view must be created there first; if it isn't
    // found, no marker appears.
    bool addMapMarker(const std::string& name, const LBSMarker& marker);
    // LBSMapViewBase::removeMarker also removes the native view from its UI manager, so a later
    // marker of the same name needs its view created again.
    bool removeMarker(const std::string& name);
    void clearMap();
    CLLocationCoordinate2D getLatLng();
    bool isLocationValid(const CLLocationCoordinate2D& coordinate);
    CGPoint convertLatLng2Screen(const CLLocationCoordinate2D& coordinate);
    CLLocationCoordinate2D convertScreen2Latlng(const CGPoint& point);
    bool isInViewBoundByWindow(const CGPoint& point);
    bool isInViewBoundByScreen(const CGPoint& point);
    CGRect getWinRect();
    double getDistanceByLatLng(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b);
    // The duration is in milliseconds, unlike the seconds the animateUI calls take.
    void moveCamera(const CLLocationCoordinate2D& centre, double zoom, double durationMs);
    void changeCameraPosition(const CLLocationCoordinate2D& centre, double zoom, double tilt, double bearing);
    void showToast(const std::string& text, double seconds);
    void reLocateToMyLocation();
    void startLocating(double seconds);
    void stopLocating();
    void setMapGestureEnabled(const std::string& gesture, bool enable);
    void setMapMaxZoomLevel(double level);
    void setMapMinZoomLevel(double level);
    double getMapCurrentZoomLevel();
    void showBuildings(bool show);

    // LBSDelegate
    void onLocationUpdate(const CLLocationCoordinate2D& coordinate) override;
    void OnClick(void* sender, const std::string& viewName, const std::string& viewType) override;
    void OnPan(void*, const std::string&, const std::string&) override {}
    void OnLongPress(void*, const std::string&, const std::string&) override {}
    // For a tap on the map itself, LBSMapViewBase::Tapped puts the latitude in pt.x and the
    // longitude in pt.y; viewType tells such a tap from a touch on a view.
    void onTouch(const std::string& action, const CGPoint& pt, const std::string& viewName,
                 const std::string& viewType) override;

private:
    // The implicit this counts as argument 1, so the format is argument 3 and its values start at
    // 4.
    void Log(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool CheckInited(const char* operation, int line);
    void requestAuthorization();
    void releaseSelf();

    bool _inited = false;
    // Members are destroyed in reverse order, so _uiMgr goes before the map view it lies over
    // unless it was reset earlier.
    std::unique_ptr<LBSMapView> _mapView;
    std::unique_ptr<LuaUIManager> _uiMgr;
    unsigned long _mapType = 0;
    std::unique_ptr<LBSSDKiOSDelegate> _delegate;
    std::unique_ptr<CLLocationManager> _locationManager;
};
