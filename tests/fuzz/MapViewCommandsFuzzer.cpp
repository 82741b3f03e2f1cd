// The map view's commands: the input is a sequence of commands, each an opcode byte and its
// numbers (8 bytes each, any bit pattern: the map layer hands on what its callers give). They
// move the camera, set limits, add and remove shapes and annotations, touch and zoom, and draw
// small pictures, as the map layer drives the view.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/services/MapView.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
// Turns the input bytes into map view calls: a cursor hands out bytes, doubles and coordinates,
// and the entry point's loop uses them to choose a command and fill its arguments. Each input gets
// its own map and renderer, so nothing carries over to the next. Commands within one input do
// build on each other, since overlays, annotations, zoom limits and camera stay in the map until
// the final drawing.
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Empty() const { return at >= size; }
    // Past the end this returns 0 and leaves the cursor alone, so a command cut short still runs,
    // with zeros for its missing numbers.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Copies eight raw bytes into a double in the machine's byte order, so NaN, infinities and
    // denormals can all come out.
    double Number()
    {
        uint8_t bytes[8] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        double v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    CLLocationCoordinate2D Coordinate()
    {
        CLLocationCoordinate2D c;
        c.latitude = Number();
        c.longitude = Number();
        return c;
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size};
    MapView map(CGRectMake(0, 0, 40, 30));
    MapOverlayRenderer renderer;
    renderer.lineWidth = 2.0;
    renderer.fillColor = UIColor{0.9f, 0.1f, 0.1f, 0.6f};
    renderer.strokeColor = UIColor{0.1f, 0.1f, 0.9f, 1.0f};
    // One renderer serves every overlay. The lambda holds it by reference, so it may only be
    // called while this function's local is alive.
    map.rendererForOverlay = [&](const MapOverlay&) { return &renderer; };
    int steps = 0;
    // At most 64 commands run, however long the input, which bounds the time spent drawing.
    while (!in.Empty() && ++steps <= 64)
    {
        // Opcodes wrap at 14: byte 30 gives 30 % 14 = 2, an overlay. The remainder 13 has no case
        // of its own and draws through the default.
        switch (in.Byte() % 14)
        {
        case 0:
        {
            const CLLocationCoordinate2D c = in.Coordinate();
            map.setCenter(c, in.Number(), false);
            break;
        }
        case 1:
        {
            const CLLocationCoordinate2D c = in.Coordinate();
            const double dLat = in.Number();
            map.setRegion(c, dLat, in.Number(), true);
            break;
        }
        case 2:
        case 3:
        case 4:
        {
            auto overlay = std::make_shared<MapOverlay>();
            const uint8_t kind = in.Byte();
            overlay->kind = kind % 3 == 0 ? MapOverlay::Kind::Circle
                                          : kind % 3 == 1 ? MapOverlay::Kind::Polyline : MapOverlay::Kind::Polygon;
            // A circle takes one point and reads no count byte. Other kinds read one: byte 10
            // gives 1 + 10 % 8 = 3 points. Polygons of one or two points are possible.
            const size_t points = overlay->kind == MapOverlay::Kind::Circle ? 1 : 1 + in.Byte() % 8;
            for (size_t i = 0; i < points; ++i)
                overlay->points.push_back(in.Coordinate());
            overlay->radius = in.Number();
            // The index is passed on unreduced, so it can lie far past the end of a list of at
            // most seven.
            if (map.overlays().size() < 8)
                map.insertOverlay(overlay, in.Byte());
            break;
        }
        case 5:
            // The emptiness test above also keeps this remainder from dividing by zero.
            if (!map.overlays().empty())
                map.removeOverlay(map.overlays()[in.Byte() % map.overlays().size()]);
            break;
        case 6:
            map.setMinZoomLevel(in.Number());
            break;
        case 7:
            map.setMaxZoomLevel(in.Number());
            break;
        case 8:
        {
            auto annotation = std::make_shared<MapAnnotation>();
            annotation->coordinate = in.Coordinate();
            if (map.annotations().size() < 8)
                map.addAnnotation(annotation);
            break;
        }
        case 9:
        {
            const double top = in.Number(), left = in.Number();
            map.showAnnotations(top, left, in.Number(), in.Number(), false);
            break;
        }
        case 10:
        {
            const double x = in.Number();
            map.touchBeganAt(CGPoint{x, in.Number()});
            const double dx = in.Number();
            map.touchMovedBy(dx, in.Number());
            map.touchUpInsideAt(CGPoint{x, 0.0});
            break;
        }
        case 11:
            map.ZoomByUser(in.Number());
            break;
        case 12:
        {
            const CLLocationCoordinate2D c = in.Coordinate();
            const CGPoint p = map.convertCoordinate(c, &map);
            (void)map.convertPoint(p, &map);
            break;
        }
        default:
        {
            const int w = in.Byte() % 48, h = in.Byte() % 48;
            // The scale runs from 0.25 to 4.0 in quarter steps: byte 6 gives 0.25 + 6 / 4.0 =
            // 1.75. Width and height may be 0.
            map.Render(w, h, 0.25 + (in.Byte() % 16) / 4.0);
            break;
        }
        }
    }
    map.Render(24, 16, 1.0);
    return 0;
}
