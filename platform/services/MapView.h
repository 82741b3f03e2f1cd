#pragma once
// The platform's map view: a camera over spherical Mercator (centre, zoom, tilt, bearing), shape
// overlays with their renderers, annotations with annotation views, the user's location from the
// location device, gesture switches and zoom limits. There are no tiles: the compositor draws a
// plain ground with a graticule and the shapes (Render), and the annotation views as the views
// they are. A tap gives its coordinate. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sensors/LocationManager.h"
#include "platform/uikit/UIView.h"

// Map points: the world as a square of 2^29 units, x east from longitude -180, y south from the
// top latitude; at zoom level z one screen point covers 2^(20 - z) units.
namespace MapProjection
{
inline constexpr double kWorldUnits = 536870912.0;
inline constexpr double kOffset = 268435456.0;
inline constexpr double kRadius = 85445659.44705395; // 2^28 / pi
// The sphere of the model (metres).
inline constexpr double kEarthRadius = 6378137.0;

struct MapPoint
{
    double x = 0.0;
    double y = 0.0;
};

MapPoint MapPointForCoordinate(const CLLocationCoordinate2D& coordinate);
CLLocationCoordinate2D CoordinateForMapPoint(const MapPoint& point);
// Metres one map unit covers along a parallel at the latitude.
double MetersPerMapPointAtLatitude(double latitude);
// The straight distance of the two map points times the metres per unit at their mean latitude.
double MetersBetweenCoordinates(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b);
double UnitsPerPoint(double zoomLevel);
// EPSG:3857 metres of a coordinate, through the map points (checks against PROJ).
void WebMercatorMeters(const CLLocationCoordinate2D& coordinate, double& x, double& y);
}

struct MapOverlay
{
    enum class Kind
    {
        Circle,
        Polyline,
        Polygon,
    };
    Kind kind = Kind::Circle;
    std::vector<CLLocationCoordinate2D> points; // the centre alone for a circle
    double radius = 0.0;                        // metres
};

struct MapOverlayRenderer
{
    double lineWidth = 0.0;
    UIColor strokeColor;
    UIColor fillColor;
};

struct MapAnnotation
{
    CLLocationCoordinate2D coordinate;
    std::string title;
    std::string subtitle;
    bool userLocation = false;
};

// A view the map keeps centred on its annotation's coordinate (plus centreOffset).
class MapAnnotationView : public UIView
{
public:
    MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier);
    const char* className() const override { return "MapAnnotationView"; }
    const std::shared_ptr<MapAnnotation>& annotation() const { return m_Annotation; }
    const std::string& reuseIdentifier() const { return m_Reuse; }
    bool canShowCallout() const { return m_Callout; }
    void setCanShowCallout(bool callout) { m_Callout = callout; }
    bool isDraggable() const { return m_Draggable; }
    void setDraggable(bool draggable) { m_Draggable = draggable; }
    CGPoint centerOffset() const { return m_Offset; }
    void setCenterOffset(const CGPoint& offset) { m_Offset = offset; }
    // Sets the bounds' size, keeping the view centred where it is.
    void setBoundsSize(double width, double height);
    bool autoresizesSubviews() const { return m_Autoresize; }
    void setAutoresizesSubviews(bool resize) { m_Autoresize = resize; }

private:
    std::shared_ptr<MapAnnotation> m_Annotation;
    std::string m_Reuse;
    bool m_Callout = false;
    bool m_Draggable = false;
    bool m_Autoresize = true;
    CGPoint m_Offset;
};

// The pin of a text annotation: a red head on a stem, its title in a callout above it.
class MapPinAnnotationView : public MapAnnotationView
{
public:
    MapPinAnnotationView(std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier);
    const char* className() const override { return "MapPinAnnotationView"; }
    bool animatesDrop() const { return m_Drop; }
    void setAnimatesDrop(bool drop) { m_Drop = drop; }
    bool hasDetailDisclosure() const { return m_Disclosure; }
    void setDetailDisclosure(bool disclosure) { m_Disclosure = disclosure; }

private:
    bool m_Drop = false;
    bool m_Disclosure = false;
};

struct MapCamera
{
    CLLocationCoordinate2D centerCoordinate;
    double zoomLevel = 3.0;
    double pitch = 0.0;   // degrees of tilt
    double heading = 0.0; // degrees of bearing
    double altitude = 0.0;
};

class MapView : public UIView
{
public:
    explicit MapView(const CGRect& frame);
    ~MapView() override;
    const char* className() const override { return "MapView"; }

    // What the map asks of its owner; unset functions answer nothing.
    std::function<MapOverlayRenderer*(const MapOverlay&)> rendererForOverlay;
    std::function<MapAnnotationView*(const MapAnnotation&)> viewForAnnotation;
    std::function<void(const CLLocation&)> didUpdateUserLocation;
    std::function<void(long code)> didFailToLocateUser;
    std::function<void(const CLLocationCoordinate2D&)> didSingleTap;
    std::function<void(bool fromUser)> regionDidChange;
    // A pinch by the user changed the zoom level (a drag does not).
    std::function<void()> didZoomByUser;
    // Whether something answers for the map (its delegate is set).
    bool hasDelegate() const { return m_HasDelegate; }
    void setHasDelegate(bool set) { m_HasDelegate = set; }

    // Camera. The zoom level is kept as given (fractions too) within 0..28.
    const MapCamera& camera() const { return m_Camera; }
    void setCamera(const MapCamera& camera, bool animated);
    // Animated over the seconds given (0: the system's own pace).
    void setCamera(const MapCamera& camera, double durationSeconds);
    CLLocationCoordinate2D centerCoordinate() const { return m_Camera.centerCoordinate; }
    void setCenterCoordinate(const CLLocationCoordinate2D& centre, bool animated);
    double zoomLevel() const { return m_Camera.zoomLevel; }
    void setCenter(const CLLocationCoordinate2D& centre, double zoomLevel, bool animated);
    // The region shown: centre and the spans in degrees.
    void region(CLLocationCoordinate2D& centre, double& latitudeDelta, double& longitudeDelta) const;
    // Shows the centre with the longitude span across the view's width.
    void setRegion(const CLLocationCoordinate2D& centre, double latitudeDelta, double longitudeDelta, bool animated);
    // Fits every annotation in, the padding kept clear (points).
    void showAnnotations(double top, double left, double bottom, double right, bool animated);
    bool lastChangeAnimated() const { return m_Animated; }
    // The seconds the last animated camera move was asked to take (0 when none was given).
    double lastChangeDuration() const { return m_Duration; }

    // The service's own zoom limits (the camera is kept within them).
    double maxZoomLevel() const { return m_MaxZoom; }
    double minZoomLevel() const { return m_MinZoom; }
    void setMaxZoomLevel(double level);
    void setMinZoomLevel(double level);

    CGPoint convertCoordinate(const CLLocationCoordinate2D& coordinate, const UIView* toView) const;
    CLLocationCoordinate2D convertPoint(const CGPoint& point, const UIView* fromView) const;

    // Overlays in drawing order (the first under the others).
    void insertOverlay(std::shared_ptr<MapOverlay> overlay, size_t index);
    void removeOverlay(const std::shared_ptr<MapOverlay>& overlay);
    const std::vector<std::shared_ptr<MapOverlay>>& overlays() const { return m_Overlays; }

    // Annotations: the view comes from viewForAnnotation and is laid over the map (not owned).
    void addAnnotation(std::shared_ptr<MapAnnotation> annotation);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return m_Annotations; }
    MapAnnotationView* viewForAnnotationOnMap(const MapAnnotation& annotation) const;
    // Views are the owner's to keep and reuse: always null here.
    MapAnnotationView* dequeueReusableAnnotationView(const std::string& reuseIdentifier);
    // Places the annotation views at their coordinates (after camera or layout changes).
    void layoutAnnotations();

    // The user's location: its annotation always exists; it is on the map while shown and
    // has a location once a fix arrived.
    const std::shared_ptr<MapAnnotation>& userLocation() const { return m_User; }
    bool hasUserLocation() const { return m_HasUserFix; }
    bool showsUserLocation() const { return m_ShowsUser; }
    void setShowsUserLocation(bool shows);
    bool isUserLocationUpdating() const { return m_ShowsUser; }
    int userTrackingMode() const { return m_Tracking; }
    void setUserTrackingMode(int mode) { m_Tracking = mode; }

    // Switches kept for the owner; gestures obey the scroll and zoom ones.
    bool showsCompass = true;
    bool showsScale = true;
    bool showsBuildings = true;
    bool scrollEnabled = true;
    bool zoomEnabled = true;
    bool pitchEnabled = true;
    bool rotateEnabled = true;
    bool httpsEnabled = false;
    bool customUserLocationAccuracy = false;
    std::string apiKey;

    // Touches: a press without movement is a tap (didSingleTap with its coordinate); a drag
    // moves the camera while scrolling is on.
    void touchBeganAt(const CGPoint& point) override;
    void touchMovedBy(double dx, double dy) override;
    void touchUpInsideAt(const CGPoint& point) override;
    // A pinch by the user: the zoom level changes by the step (within the service's limits).
    void ZoomByUser(double step);

    // The ground, graticule and overlays of the view at `scale` pixels per point, premultiplied
    // RGBA rows top to bottom; the picture is kept until the next call.
    const std::vector<uint8_t>& Render(int pixelWidth, int pixelHeight, double scale);

private:
    void UserFix(const CLLocation& fix);
    void CameraChanged(bool fromUser);
    void MoveCamera(const MapCamera& camera, bool animated, double durationSeconds);

    MapCamera m_Camera;
    bool m_Animated = false;
    double m_Duration = 0.0;
    bool m_HasDelegate = false;
    double m_MaxZoom = 20.0;
    double m_MinZoom = 3.0;
    std::vector<std::shared_ptr<MapOverlay>> m_Overlays;
    std::vector<std::shared_ptr<MapAnnotation>> m_Annotations;
    std::shared_ptr<MapAnnotation> m_User;
    bool m_HasUserFix = false;
    bool m_ShowsUser = false;
    int m_Tracking = 0;
    int m_LocationToken = 0;
    bool m_Moved = false;
    std::vector<uint8_t> m_Picture;
};
