// The map view's picture of shapes far larger than the view: a deep zoom puts their bounds far
// beyond any int, and the picture still holds what is visible of them.
#include <gtest/gtest.h>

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
