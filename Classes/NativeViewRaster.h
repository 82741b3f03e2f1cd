#pragma once
// Draws the native views laid over the game into one RGBA picture (premultiplied alpha,
// rows top to bottom) of the frame's pixel size: background colours with their alpha and
// corner radius, images by name from the data folder's "Raw/ui" (PNG or JPEG through the
// image decoders; undecodable ones, or larger than 4096 x 4096, draw nothing and warn once),
// labels and button titles in DejaVu Sans with WenQuanYi Micro Hei for what it lacks, and
// web views as the browser engine's picture of their page (a white page with their title
// until the first picture arrives, or where the engine does not run).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

class UITableView;

class NativeViewRaster
{
public:
    NativeViewRaster();
    ~NativeViewRaster();
    NativeViewRaster(const NativeViewRaster&) = delete;
    NativeViewRaster& operator=(const NativeViewRaster&) = delete;

    // Folder of the images views name ("" for none).
    void SetImageFolder(const std::string& folder) { m_ImageFolder = folder; }
    // The views of the root that the compositor draws: every subview not of the plain
    // view class (the game's own rendering view is one) with all it holds.
    static bool IsNativeOverlay(const UIView& view);
    static bool HasVisibleOverlay(const UIView& root);

    // Draws the overlays of root at `scale` pixels per point; false when nothing showed.
    bool Render(const UIView& root, int width, int height, double scale);
    const std::vector<uint8_t>& Pixels() const { return m_Pixels; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    struct Image
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba; // premultiplied
    };
    // The decoded image or null (missing, undecodable, too large).
    const Image* FindImage(const std::string& name);
    // The same for an image held in memory (decoded once while the view keeps the bytes).
    const Image* FindImage(const std::shared_ptr<const std::vector<uint8_t>>& data);

private:
    void DrawView(const UIView& view, double x, double y, double alpha);
    void FillRect(double x, double y, double w, double h, const UIColor& colour, double alpha, double radius);
    void DrawImage(const Image& image, double x, double y, double w, double h, double alpha);
    // Draws one line clipped at the right edge; answers its width in points.
    double DrawText(const std::string& text, double x, double y, double w, double h, const UIColor& colour,
                    double alpha, double sizePoints, bool centred, bool underlined = false);
    // Wraps onto the lines that fit the height (at most maxLines when above 0), centred
    // vertically.
    void DrawWrappedText(const std::string& text, double x, double y, double w, double h, const UIColor& colour,
                         double alpha, double sizePoints, bool centred, int maxLines);
    double MeasureText(const std::string& text, double sizePoints);
    void DrawTable(const UITableView& table, double x, double y, double w, double h, double alpha);
    bool EnsureFonts();
    void Blend(int px, int py, float r, float g, float b, float a);

    // Pixels drawing may touch: the whole picture, or a table's bounds while its rows draw.
    struct Clip
    {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
    };
    Clip PixelRect(double x, double y, double w, double h) const;
    static Clip Intersect(const Clip& a, const Clip& b);
    Clip m_Clip;

    std::string m_ImageFolder;
    std::map<std::string, std::unique_ptr<Image>> m_Images;
    Image m_WebPage; // the web view's page being drawn, turned to RGBA
    std::map<std::shared_ptr<const std::vector<uint8_t>>, std::unique_ptr<Image>> m_DataImages;
    std::vector<uint8_t> m_Pixels;
    int m_Width = 0;
    int m_Height = 0;
    double m_Scale = 1.0;
    struct Fonts;
    std::unique_ptr<Fonts> m_Fonts;
};

// libpng's or libjpeg's decode of a file's bytes into premultiplied RGBA; false with the
// reason when it is not an image or larger than 4096 on a side.
bool DecodeOverlayImage(const std::vector<uint8_t>& bytes, NativeViewRaster::Image& out, std::string& reason);
