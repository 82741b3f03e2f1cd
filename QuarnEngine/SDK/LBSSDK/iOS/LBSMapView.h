/*
 * Puts two kinds of map behind one abstract set of drawing, marker, camera and location calls, so
 * a caller holding an LBSMapView pointer need not know which map it drives. LBSMapViewBase joins
 * that interface to the platform's MapView: plain switches go straight to MapView's setters and
 * fields, and the larger operations are declared once for both maps. The two concrete views supply
 * camera moves, zoom limits and the making of annotation views, and tell the shared code through
 * IsSystemMap which map it serves. Overlays and annotations sit in two tables keyed by object
 * address, which pair each with its renderer or view.
 */
#pragma once
// The two map views the facade drives through one operation list (LBSMapView): the map-service
// view (LBSMAMapView, map type 0) and the system view (LBSMKMapView, type 1, whole zoom levels
// with limits of its own). Both stand on the platform's MapView and report touches and
// location updates to an LBSDelegate. Markers are native views of a "MarkerView" manager shown
// in marker annotation views (LBSMarker, CustomMAAnnotationView, CustomMKAnnotationView).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QuarnEngine/SDK/LBSSDK/iOS/LuaUIManager.h"
#include "platform/services/MapView.h"
#include "platform/uikit/UIViewAnimation.h"

// A plain value record, copied member by member and tied to no view. The marker's name is not part
// of it: addMarker takes the name beside the record, and removeMarker needs the name alone.
class LBSMarker
{
public:
    bool flat = false;
    bool isGps = false;
    bool dragable = false;
    bool enableInfoWindow = false;
    bool followGPS = false;
    int32_t period = 0;
    std::vector<std::string> icons;
    std::string snippet;
    std::string title;
    double rotate = 0.0;
    double alpha = 0.0;
    double zIndex = 0.0;
    // Has no default here, unlike the flags and numbers above, so whoever fills a marker must set
    // it; the addMapMarker action does so before handing the marker on.
    CLLocationCoordinate2D position;
};

// An annotation view that carries one marker's native view (guid -1: none) and passes touches
// outside that view through to the map.
class CustomMAAnnotationView : public MapAnnotationView
{
public:
    CustomMAAnnotationView(std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier, UIView* view,
                           int64_t guid);
    const char* className() const override { return "CustomMAAnnotationView"; }
    UIView* hitTest(const CGPoint& point) override;
    int64_t guid() const { return m_Guid; }
    void setGuid(int64_t guid) { m_Guid = guid; }

private:
    int64_t m_Guid;
};

// Derives from the map-service view's class rather than standing beside it, so that
// setAnnotationAttr, newAnnotationView and annotationViewFor can work with one pointer type for
// both maps.
class CustomMKAnnotationView : public CustomMAAnnotationView
{
public:
    CustomMKAnnotationView(std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier, UIView* view,
                           int64_t guid);
    const char* className() const override { return "CustomMKAnnotationView"; }
};

// Holds no state, and everything but the destructor is pure. A new operation added here must also
// be implemented in LBSMapViewBase or in both concrete views, otherwise they become abstract and
// can no longer be constructed.
class LBSMapView
{
public:
    // Virtual so that deleting a view through an LBSMapView pointer runs the whole chain of
    // destructors, MapView's included; without it such a delete would be undefined.
    virtual ~LBSMapView() = default;
    virtual void addArc(const CLLocationCoordinate2D& start, const CLLocationCoordinate2D& end, int32_t strokeColor,
                        double width, double zIndex) = 0;
    virtual void addCircle(const CLLocationCoordinate2D& centre, double radius, double width, int32_t fillColor,
                           int32_t strokeColor, double zIndex) = 0;
    virtual void addGroundOverlay(const CLLocationCoordinate2D& coordinate, double width, double height,
                                  const std::string& image, double transparency, double zIndex) = 0;
    // The points are passed as a bare pointer, and count is the only word on their length, so it
    // must never exceed the array behind it. The same holds for the polygon and polyline calls.
    virtual void addNavigateArrow(const CLLocationCoordinate2D* points, int32_t count, int32_t color, double width,
                                  double zIndex) = 0;
    virtual void addPolygon(const CLLocationCoordinate2D* points, int32_t count, double width, int32_t fillColor,
                            int32_t strokeColor, double zIndex) = 0;
    virtual void addPolyline(const CLLocationCoordinate2D* points, int32_t count, const std::vector<int32_t>& colors,
                             double width, double transparency, bool useGradient, bool useDotline) = 0;
    virtual void addText(const CLLocationCoordinate2D& coordinate, double rotate, const std::string& text,
                         int32_t backColor, int32_t fontColor, int32_t fontSize) = 0;
    virtual void addMarker(const std::string& viewName, const LBSMarker& marker) = 0;
    virtual bool removeMarker(const std::string& viewName) = 0;
    virtual void clear() = 0;
    virtual void releaseSelf() = 0;
    virtual void setUpdateInterval(double seconds) = 0;
    virtual void show(bool visible) = 0;
    virtual LuaUIManager* getUiMgr() = 0;
    virtual MapView* getSelfView() = 0;
    virtual void showUserLocation(bool shows) = 0;
    virtual void setTrackingMode(int32_t mode) = 0;
    virtual void showCompass(bool shows) = 0;
    virtual void showScale(bool shows) = 0;
    virtual CLLocationCoordinate2D getUserLocation() = 0;
    virtual CGPoint convertCoordinate(const CLLocationCoordinate2D& coordinate, const UIView* toView) = 0;
    virtual CLLocationCoordinate2D convertPoint(const CGPoint& point, const UIView* fromView) = 0;
    // The duration is in milliseconds while setUpdateInterval takes seconds; both are plain
    // doubles, so the compiler will not catch a mix-up.
    virtual void moveCamera(const CLLocationCoordinate2D& centre, double zoom, double durationMs) = 0;
    virtual void changeCameraPosition(const CLLocationCoordinate2D& centre, double zoom, double tilt, double bearing) = 0;
    virtual void reLocateToMyLocation() = 0;
    virtual void setScrollEnabled(bool on) = 0;
    virtual void setZoomEnabled(bool on) = 0;
    virtual void setRotateCameraEnabled(bool on) = 0;
    virtual void setRotateEnabled(bool on) = 0;
    virtual void setMaxZoomLevel(double level) = 0;
    virtual void setMinZoomLevel(double level) = 0;
    virtual double getCurrentZoomLevel() = 0;
    virtual void showBuildings(bool shows) = 0;
    virtual double getDistanceByLatLng(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b) = 0;
};

// What both views share; the two classes below differ where their maps do.
class LBSMapViewBase : public MapView, public LBSMapView
{
public:
    ~LBSMapViewBase() override;

    void addArc(const CLLocationCoordinate2D&, const CLLocationCoordinate2D&, int32_t, double, double) override;
    void addCircle(const CLLocationCoordinate2D& centre, double radius, double width, int32_t fillColor,
                   int32_t strokeColor, double zIndex) override;
    void addGroundOverlay(const CLLocationCoordinate2D&, double, double, const std::string&, double, double) override;
    void addNavigateArrow(const CLLocationCoordinate2D* points, int32_t count, int32_t color, double width,
                          double zIndex) override;
    void addPolygon(const CLLocationCoordinate2D* points, int32_t count, double width, int32_t fillColor,
                    int32_t strokeColor, double zIndex) override;
    void addPolyline(const CLLocationCoordinate2D*, int32_t, const std::vector<int32_t>&, double, double, bool,
                     bool) override;
    void addText(const CLLocationCoordinate2D& coordinate, double rotate, const std::string& text, int32_t backColor,
                 int32_t fontColor, int32_t fontSize) override;
    void addMarker(const std::string& viewName, const LBSMarker& marker) override;
    bool removeMarker(const std::string& viewName) override;
    void clear() override;
    void releaseSelf() override;
    void setUpdateInterval(double seconds) override;
    void show(bool visible) override;
    // Lends the manager without giving it away: uiMgr stays the owner, and the answer is null for
    // as long as uiMgr has not been filled.
    LuaUIManager* getUiMgr() override { return uiMgr.get(); }
    // The class has two bases, so its MapView part and its LBSMapView part lie at different
    // addresses. This conversion adjusts the pointer; reinterpreting an LBSMapView pointer as a
    // MapView would not.
    MapView* getSelfView() override { return this; }
    void showUserLocation(bool shows) override { setShowsUserLocation(shows); }
    void setTrackingMode(int32_t mode) override { setUserTrackingMode(mode); }
    void showCompass(bool shows) override { showsCompass = shows; }
    void showScale(bool shows) override { showsScale = shows; }
    CLLocationCoordinate2D getUserLocation() override;
    CGPoint convertCoordinate(const CLLocationCoordinate2D& coordinate, const UIView* toView) override
    {
        // The qualification is needed: an unqualified call would pick this very override again and
        // recurse without end. convertPoint and the zoom limit setters of LBSMAMapView name
        // MapView for the same reason.
        return MapView::convertCoordinate(coordinate, toView);
    }
    CLLocationCoordinate2D convertPoint(const CGPoint& point, const UIView* fromView) override
    {
        return MapView::convertPoint(point, fromView);
    }
    void reLocateToMyLocation() override;
    void setScrollEnabled(bool on) override { scrollEnabled = on; }
    void setZoomEnabled(bool on) override { zoomEnabled = on; }
    // Switches pitchEnabled, the tilt of the camera, despite the word rotate in the name; turning
    // the map is governed by rotateEnabled in the setter below.
    void setRotateCameraEnabled(bool on) override { pitchEnabled = on; }
    void setRotateEnabled(bool on) override { rotateEnabled = on; }
    void showBuildings(bool shows) override { showsBuildings = shows; }
    double getDistanceByLatLng(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b) override;

    bool isDelegateValid();
    void setAnnotationAttr(CustomMAAnnotationView* view, const LBSMarker& marker, int64_t guid);
    CustomMAAnnotationView* newAnnotationView(std::shared_ptr<MapAnnotation> annotation);
    void clearMapUI();
    // Only raises the flag and sends nothing itself, so timer ends that follow one another before
    // the flag is lowered count as one.
    void onTimerEnd() { bNeedNotifyLocation = true; }
    // A debugging aid: the parent's label of tag 241 (made when missing) shows this class's
    // count, centred in the parent; the count goes up and its text is the answer.
    std::string addTestLabel(UIView* parent, const std::string& text);
    // The annotations' views and the overlays' renderers, as the map asks for them.
    size_t annotationViewCount() const { return mapAnnoView.size(); }
    CustomMAAnnotationView* annotationViewFor(const MapAnnotation* annotation) const;
    size_t rendererCount() const { return mapOverlayRenderer.size(); }
    const MapOverlayRenderer* rendererFor(const MapOverlay* overlay) const;
    double updateInterval() const { return locationUpdateInterval; }
    bool needsNotify() const { return bNeedNotifyLocation; }

protected:
    LBSMapViewBase(const CGRect& frame, LBSDelegate* delegate, const char* className);
    void initUIMgr(LBSDelegate* delegate);
    void initUserLocationView();
    void addOverlay(std::shared_ptr<MapOverlay> overlay, const MapOverlayRenderer& renderer);
    // The view comes as a unique_ptr by value, so the caller has to move it in and must not use
    // its own pointer afterwards; the annotation is shared and may be held elsewhere too.
    void addAnnoation(std::shared_ptr<MapAnnotation> annotation, std::unique_ptr<MapAnnotationView> view);
    // The attribute lets the compiler check the arguments against the format. Its numbers count
    // the hidden this as 1, which makes method 2, format 3 and the first variable argument 4;
    // adding a parameter in front means raising both.
    void MapLog(const char* method, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void UserLocationUpdated(const CLLocation& fix);
    void Tapped(const CLLocationCoordinate2D& coordinate);
    // Must not be reached from the base's constructor or destructor: the derived part does not
    // exist then, and a virtual call that lands on a pure function is undefined. IsSystemMap is
    // bound by the same rule.
    virtual std::unique_ptr<CustomMAAnnotationView> MakeAnnotationView(std::shared_ptr<MapAnnotation> annotation) = 0;
    // Whether the system view's differences apply.
    virtual bool IsSystemMap() const = 0;

    LBSDelegate* uiDelegate = nullptr;
    // Keyed by address, so two overlays with equal content are still two entries. The shared_ptr
    // in the value keeps its overlay alive while the entry stands, which stops that address from
    // being reused by another overlay.
    std::map<const MapOverlay*, std::pair<std::shared_ptr<MapOverlay>, std::unique_ptr<MapOverlayRenderer>>>
        mapOverlayRenderer;
    // Built like the table above. When an entry goes, the pair destroys its second member first,
    // so the view is torn down while the entry still holds its annotation.
    std::map<const MapAnnotation*, std::pair<std::shared_ptr<MapAnnotation>, std::unique_ptr<MapAnnotationView>>>
        mapAnnoView;
    // Negative until an interval is stored, which tells "not set" apart from an interval of 0.
    double locationUpdateInterval = -1.0;
    bool bNeedNotifyLocation = false;
    // Members are destroyed in reverse order of declaration, so unless it is emptied sooner the
    // manager goes before the two tables above; moving this line changes that order.
    std::unique_ptr<LuaUIManager> uiMgr;
    // Only the pointer is kept, so the text must live as long as the view; a string literal does.
    const char* m_Class;
    // Lives on the heap under a shared count, so work that finishes late can hold a copy and still
    // read it after the view is gone, when touching any member of the view would be undefined.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class LBSMAMapView : public LBSMapViewBase
{
public:
    LBSMAMapView(const CGRect& frame, LBSDelegate* delegate);
    void moveCamera(const CLLocationCoordinate2D& centre, double zoom, double durationMs) override;
    void changeCameraPosition(const CLLocationCoordinate2D& centre, double zoom, double tilt, double bearing) override;
    void setMaxZoomLevel(double level) override { MapView::setMaxZoomLevel(level); }
    void setMinZoomLevel(double level) override { MapView::setMinZoomLevel(level); }
    double getCurrentZoomLevel() override { return zoomLevel(); }

    // The service's key: a setting, never in the source (the data folder's
    // "Raw/lbs/settings.json", read by the player's set-up, else MOVRA_MAP_SERVICE_KEY; empty
    // when unset).
    static void SetServiceKey(const std::string& key);
    static const std::string& ServiceKey();

protected:
    std::unique_ptr<CustomMAAnnotationView> MakeAnnotationView(std::shared_ptr<MapAnnotation> annotation) override;
    bool IsSystemMap() const override { return false; }
};

class LBSMKMapView : public LBSMapViewBase
{
public:
    LBSMKMapView(const CGRect& frame, LBSDelegate* delegate);
    void moveCamera(const CLLocationCoordinate2D& centre, double zoom, double durationMs) override;
    void changeCameraPosition(const CLLocationCoordinate2D& centre, double zoom, double tilt, double bearing) override;
    void setMaxZoomLevel(double level) override;
    void setMinZoomLevel(double level) override;
    double getCurrentZoomLevel() override;
    double maxZoomLevel() const { return m_MaxZoomLevel; }
    double minZoomLevel() const { return m_MinZoomLevel; }
    void LimitZoomLevel(bool) {}
    // Centre and whole zoom level (truncated; negative 0, above 28 28) as a region.
    void setCenterCoordinateZoom(const CLLocationCoordinate2D& centre, double zoom, bool animated);
    // The result is unsigned, so the lower bound has to be applied before the conversion: turning
    // a double such as -3.0 into an unsigned is undefined in C++, not a wrap to a large number.
    static unsigned WholeZoom(double zoom);

protected:
    std::unique_ptr<CustomMAAnnotationView> MakeAnnotationView(std::shared_ptr<MapAnnotation> annotation) override;
    bool IsSystemMap() const override { return true; }

private:
    // This view keeps its limits itself, starting at 1 to 20, whereas LBSMAMapView hands them to
    // MapView and stores nothing.
    double m_MaxZoomLevel = 20.0;
    double m_MinZoomLevel = 1.0;
};
