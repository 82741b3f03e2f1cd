// The map view's camera and picture: arguments that are not finite numbers leave the camera as
// it was; shapes far larger than the view, at a deep zoom that puts their bounds far beyond any
// int, still draw what is visible of them; and the graticule ends whatever the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/MapView.h"

namespace
{
const CLLocationCoordinate2D kLondon{51.5074, -0.1278};
const CLLocationCoordinate2D kSydney{-33.8688, 151.2093};
constexpr int kSize = 48;

struct Shape
{
    const char* what;
    MapOverlay overlay;
    CLLocationCoordinate2D centre;
    double zoom;
    int redPixels; // -1: every pixel, 0: none, otherwise at least this many
};

bool Red(const std::vector<uint8_t>& picture, int x, int y)
{
    const uint8_t* p = &picture[(size_t(y) * kSize + size_t(x)) * 4];
    return p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255;
}
} // namespace

TEST(MapViewRender, ShapesFarBeyondTheViewDrawWhatIsVisible)
{
    MapOverlay bigCircle{MapOverlay::Kind::Circle, {kLondon}, 10'000'000.0};
    MapOverlay line{MapOverlay::Kind::Polyline, {kLondon, kSydney}, 0.0};
    MapOverlay square{MapOverlay::Kind::Polygon, {{60, -170}, {60, 170}, {-60, 170}, {-60, -170}}, 0.0};
    MapOverlay farCircle{MapOverlay::Kind::Circle, {kSydney}, 1000.0};
    const Shape shapes[] = {
        {"a 10,000 km circle at zoom 28", bigCircle, kLondon, 28.0, -1},
        {"a 10,000 km circle at zoom 3", bigCircle, kLondon, 3.0, -1},
        {"London to Sydney at zoom 28", line, kLondon, 28.0, 4 * 10},
        {"London to Sydney seen from Sydney at zoom 28", line, kSydney, 28.0, 4 * 10},
        {"London to Sydney seen from the equator at zoom 28", line, CLLocationCoordinate2D{0.0, -100.0}, 28.0, 0},
        {"a polygon round the world at zoom 28", square, CLLocationCoordinate2D{0.0, 0.0}, 28.0, -1},
        {"a polygon seen from outside at zoom 28", square, CLLocationCoordinate2D{80.0, 0.0}, 28.0, 0},
        {"a small circle in Sydney seen from London at zoom 28", farCircle, kLondon, 28.0, 0},
    };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.what);
        MapView map(CGRectMake(0, 0, kSize, kSize));
        map.setCenter(shape.centre, shape.zoom, false);
        MapOverlayRenderer renderer;
        renderer.lineWidth = 4.0;
        renderer.fillColor = UIColor{1.0f, 0.0f, 0.0f, 1.0f};
        renderer.strokeColor = UIColor{1.0f, 0.0f, 0.0f, 1.0f};
        map.rendererForOverlay = [&](const MapOverlay&) { return &renderer; };
        map.insertOverlay(std::make_shared<MapOverlay>(shape.overlay), 0);
        const std::vector<uint8_t>& picture = map.Render(kSize, kSize, 1.0);
        ASSERT_EQ(picture.size(), size_t(kSize) * kSize * 4);
        int red = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                red += Red(picture, x, y);
        if (shape.redPixels < 0)
            EXPECT_EQ(red, kSize * kSize);
        else if (shape.redPixels == 0)
            EXPECT_EQ(red, 0);
        else
        {
            EXPECT_GE(red, shape.redPixels);
            // The line passes through the centre of the view.
            EXPECT_TRUE(Red(picture, kSize / 2, kSize / 2) || Red(picture, kSize / 2 - 1, kSize / 2 - 1));
        }
    }
}

TEST(MapViewCamera, ArgumentsThatAreNotFiniteNumbersAreIgnored)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    const struct
    {
        const char* what;
        void (*apply)(MapView&, double);
    } operations[] = {
        {"setMinZoomLevel", [](MapView& m, double v) { m.setMinZoomLevel(v); }},
        {"setMaxZoomLevel", [](MapView& m, double v) { m.setMaxZoomLevel(v); }},
        {"setCenter zoom", [](MapView& m, double v) { m.setCenter(kLondon, v, false); }},
        {"setCenter latitude", [](MapView& m, double v) { m.setCenter({v, 0.0}, 5.0, false); }},
        {"setCenterCoordinate", [](MapView& m, double v) { m.setCenterCoordinate({0.0, v}, false); }},
        {"setCamera", [](MapView& m, double v) {
             MapCamera camera = m.camera();
             camera.zoomLevel = v;
             m.setCamera(camera, false);
         }},
        {"setRegion", [](MapView& m, double v) { m.setRegion(kSydney, 1.0, v, false); }},
        {"showAnnotations", [](MapView& m, double v) { m.showAnnotations(v, 0.0, 0.0, 0.0, false); }},
        {"touchMovedBy", [](MapView& m, double v) { m.touchMovedBy(v, 1.0); }},
        {"ZoomByUser", [](MapView& m, double v) { m.ZoomByUser(v); }},
    };
    for (const auto& operation : operations)
        for (double v : values)
        {
            SCOPED_TRACE(std::string(operation.what) + " " + std::to_string(v));
            MapView map(CGRectMake(0, 0, kSize, kSize));
            map.addAnnotation(std::make_shared<MapAnnotation>(MapAnnotation{kSydney, "Sydney", "", false}));
            map.setCenter(kLondon, 12.0, false);
            operation.apply(map, v);
            EXPECT_EQ(map.zoomLevel(), 12.0);
            EXPECT_EQ(map.centerCoordinate().latitude, kLondon.latitude);
            EXPECT_EQ(map.centerCoordinate().longitude, kLondon.longitude);
            EXPECT_EQ(map.minZoomLevel(), 3.0);
            EXPECT_EQ(map.maxZoomLevel(), 20.0);
        }
    // A NaN lower limit once let a pinch take the zoom to -1e300, where the graticule spanned
    // infinity and its loop never ended.
    MapView map(CGRectMake(0, 0, kSize, kSize));
    map.setMinZoomLevel(std::numeric_limits<double>::quiet_NaN());
    map.ZoomByUser(-1e300);
    EXPECT_EQ(map.zoomLevel(), 3.0);
    EXPECT_EQ(map.Render(kSize, kSize, 1.0).size(), size_t(kSize) * kSize * 4);
    // A scale that is not a finite number draws nothing, as one of 0 does.
    for (double scale : values)
    {
        const std::vector<uint8_t>& picture = map.Render(kSize, kSize, scale);
        ASSERT_EQ(picture.size(), size_t(kSize) * kSize * 4);
        EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0; })) << scale;
    }
}

TEST(MapViewRender, AGraticuleWhoseStepNoLongerMovesItsLinesEnds)
{
    // At longitude 3e12 and zoom 18 the view, 480 points wide, spans 0.0015 degrees: lines every
    // 0.0002 degrees, a step below the rounding of the longitude itself, so that each line is
    // drawn where the last one was.
    MapView map(CGRectMake(0, 0, 480, 320));
    map.setCenter(CLLocationCoordinate2D{10.0, 3e12}, 18.0, false);
    CLLocationCoordinate2D centre;
    double latSpan = 0.0, lngSpan = 0.0;
    map.region(centre, latSpan, lngSpan);
    ASSERT_GT(lngSpan, 0.0);
    const std::vector<uint8_t>& picture = map.Render(kSize, kSize, 0.1);
    EXPECT_EQ(picture.size(), size_t(kSize) * kSize * 4);
}
