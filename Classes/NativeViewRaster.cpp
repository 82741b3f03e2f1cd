/*
 * Turns a tree of views into one premultiplied RGBA pixel buffer that can be blended over a frame.
 * Render sizes and clears the buffer, then DrawView walks the tree depth first, adding up
 * positions and multiplying opacities, and hands backgrounds, pictures, text and table rows to
 * helpers that all end in Blend. Views are measured in points, and the helpers multiply by m_Scale
 * to reach pixels, so Render has to set scale, buffer and clip before anything is drawn. Decoded
 * images and rendered glyphs are cached between calls, failures included, so a missing image or
 * glyph is not tried again on each redraw.
 */
#include "Classes/NativeViewRaster.h"
#include "Classes/MoviePlayerContext.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "Runtime/Core/JpegMemorySource.h"
#include "base/Logging.h"
#include "platform/services/MapView.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIWebView.h"

namespace
{
// Longest side accepted for a decoded image. At four bytes per pixel, an image of 4096 x 4096
// already takes 67,108,864 bytes, so the side is checked before the pixel buffer is allocated.
constexpr int kMaxImageSide = 4096;

// Each name warns once: a panel redrawn every frame would flood the log.
void WarnOnce(const std::string& text)
{
    static std::set<std::string> s_warned;
    if (s_warned.insert(text).second)
        WarningString(text);
}

// The first file of that name under the folder (fonts sit in per-family subfolders).
std::string FindFile(const std::string& folder, const std::string& name)
{
    // The error-code overloads keep a missing or unreadable folder from throwing: ec is then set,
    // the loop ends and the caller gets an empty path.
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name)
            return it->path().string();
    return std::string();
}

// The next code point of UTF-8 text; malformed bytes come out as U+FFFD one by one.
uint32_t NextCodePoint(const std::string& text, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Number of continuation bytes, read from the leading bits: 110xxxxx gives 1, 1110xxxx gives
    // 2, 11110xxx gives 3. A stray continuation byte or any other lead gives -1.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra == 0)
    {
        ++i;
        return c;
    }
    // A sequence cut off by the end of the text consumes just its lead byte, so i still advances
    // and the callers' loops end.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
    {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1, the mask is 0x1F
    // and code starts as 3; the next byte adds 0x29, giving (3 << 6) | 0x29 = 0xE9.
    uint32_t code = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80)
        {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return code;
}
}

// Owns the FreeType library, the opened faces and the glyph cache. It is built when text is first
// measured or drawn, because the constructor searches the system font folder.
struct NativeViewRaster::Fonts
{
    Fonts()
    {
        if (FT_Init_FreeType(&library) != 0)
        {
            // A null library tells the destructor that there is nothing to shut down; faces stays
            // empty, so text calls return early.
            library = nullptr;
            return;
        }
        // The order is the order of preference: FaceFor takes the first face that has the
        // character, so the second font serves what the first lacks. Index 0 picks the first face
        // of a collection file.
        for (const char* name : {"DejaVuSans.ttf", "wqy-microhei.ttc"})
        {
            const std::string path = FindFile("/usr/share/fonts", name);
            FT_Face face = nullptr;
            if (!path.empty() && FT_New_Face(library, path.c_str(), 0, &face) == 0)
                faces.push_back(face);
        }
        if (faces.empty())
            WarnOnce("native views: neither DejaVu Sans nor WenQuanYi Micro Hei is installed; labels draw no text");
    }
    ~Fonts()
    {
        // Faces belong to the library, so they are released before it is shut down.
        for (FT_Face face : faces)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // The face that has the character (the first one when none has it).
    FT_Face FaceFor(uint32_t code)
    {
        for (FT_Face face : faces)
            if (FT_Get_Char_Index(face, code) != 0)
                return face;
        return faces.empty() ? nullptr : faces[0];
    }
    // Rendered glyphs by code point and pixel size: labels are drawn again every frame.
    struct Glyph
    {
        int width = 0;
        int rows = 0;
        int left = 0;
        int top = 0;
        double advance = 0.0;
        std::vector<uint8_t> coverage;
    };
    // Returns the cached glyph or renders it once. The pointer stays good while this Fonts object
    // lives, since entries are never removed and each glyph has its own allocation. Null means
    // that the character could not be rendered at this size.
    const Glyph* GlyphFor(uint32_t code, FT_UInt pixels)
    {
        // The size takes the upper 32 bits and the code point the lower, so the same letter at 18
        // and at 24 pixels gets two entries.
        const uint64_t key = (static_cast<uint64_t>(pixels) << 32) | code;
        auto found = glyphs.find(key);
        if (found != glyphs.end())
            return found->second.get();
        // The entry is created before rendering is tried. If a step below fails, it stays null and
        // later calls return that null without asking FreeType again.
        std::unique_ptr<Glyph>& slot = glyphs[key];
        FT_Face face = FaceFor(code);
        // The size is set for each new glyph because one face serves all sizes and keeps the last
        // one set.
        if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, pixels) != 0 ||
            FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER) != 0)
            return nullptr;
        const FT_GlyphSlot rendered = face->glyph;
        auto glyph = std::make_unique<Glyph>();
        glyph->width = static_cast<int>(rendered->bitmap.width);
        glyph->rows = static_cast<int>(rendered->bitmap.rows);
        glyph->left = rendered->bitmap_left;
        glyph->top = rendered->bitmap_top;
        // FreeType gives the advance in 1/64 pixel, so 640 means 10 pixels. The fraction is kept
        // so that rounding errors don't add up along a line.
        glyph->advance = rendered->advance.x / 64.0;
        glyph->coverage.resize(static_cast<size_t>(glyph->width) * static_cast<size_t>(glyph->rows));
        // The rows of FreeType's bitmap can be padded, so source rows step by pitch while the copy
        // is packed at width bytes per row. The copy is needed because the face's glyph slot is
        // overwritten by the next load.
        const int pitch = std::abs(rendered->bitmap.pitch);
        for (int row = 0; row < glyph->rows; ++row)
            std::memcpy(&glyph->coverage[static_cast<size_t>(row * glyph->width)],
                        rendered->bitmap.buffer + static_cast<size_t>(row * pitch), static_cast<size_t>(glyph->width));
        slot = std::move(glyph);
        return slot.get();
    }
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
    std::map<uint64_t, std::unique_ptr<Glyph>> glyphs;
};

namespace
{
struct JpegError
{
    jpeg_error_mgr manager; // first: the library hands back a pointer to it
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// The library's default handler ends the process. This one stores the message and jumps back to
// the setjmp in the decoding function, which cleans up and reports failure.
[[noreturn]] void JpegFail(j_common_ptr info)
{
    // This cast holds only while manager is the first member of JpegError, so that both share one
    // address.
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    error->manager.format_message(info, error->message);
    std::longjmp(error->recovery, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// A decompressor whose errors end at the caller's recovery point and whose warnings say
// nothing; the caller sets that point before the first library call.
void PrepareJpeg(jpeg_decompress_struct& info, JpegError& error)
{
    // Zeroing first lets the recovery path call jpeg_destroy_decompress even when the error comes
    // before the decompressor has been created.
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegFail;
    error.manager.emit_message = &JpegQuiet;
    error.message[0] = 0;
}

// The library reports by longjmp: between setjmp and the end only plain objects live here,
// and the output buffer is sized before the recovery point.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, NativeViewRaster::Image& out, std::string& reason)
{
    jpeg_decompress_struct info;
    JpegError error;
    PrepareJpeg(info, error);
    if (setjmp(error.recovery))
    {
        jpeg_destroy_decompress(&info);
        reason = error.message[0] ? error.message : "undecodable JPEG";
        return false;
    }
    jpeg_create_decompress(&info);
    SetupJpegMemorySource(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    if (info.image_width > static_cast<unsigned>(kMaxImageSide) || info.image_height > static_cast<unsigned>(kMaxImageSide))
    {
        jpeg_destroy_decompress(&info);
        reason = "larger than 4096 x 4096";
        return false;
    }
    // Asks the library for four bytes per pixel with alpha filled in as 255, which matches the
    // buffer layout and saves a conversion pass.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t width = info.output_width;
    uint8_t* pixels = out.rgba.data();
    while (info.output_scanline < info.output_height)
    {
        // The library advances output_scanline itself, so each pass aims at the row about to be
        // decoded.
        JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The size a JPEG's header gives, without decoding it (0 x 0 when it has none).
void JpegSize(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    // Both sizes stay 0 unless the header is read through, and the caller takes 0 as not a JPEG.
    width = height = 0;
    jpeg_decompress_struct info;
    JpegError error;
    PrepareJpeg(info, error);
    if (setjmp(error.recovery))
    {
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_create_decompress(&info);
    SetupJpegMemorySource(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    width = static_cast<int>(info.image_width);
    height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
}
}

// Decodes PNG or JPEG bytes to premultiplied RGBA, telling them apart by content and not by file
// name. On false, reason says why and out may be partly filled, so callers discard it.
bool DecodeOverlayImage(const std::vector<uint8_t>& bytes, NativeViewRaster::Image& out, std::string& reason)
{
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    {
        int width = 0, height = 0;
        JpegSize(bytes, width, height);
        if (width <= 0 || height <= 0)
        {
            reason = "not a JPEG image";
            return false;
        }
        if (width > kMaxImageSide || height > kMaxImageSide)
        {
            reason = "larger than 4096 x 4096";
            return false;
        }
        out.width = width;
        out.height = height;
        out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        return DecodeJpeg(bytes, out, reason); // opaque: already premultiplied
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // This step reads just the header, so the size can be checked before memory for the pixels is
    // set aside.
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    {
        reason = "neither a PNG nor a JPEG image";
        return false;
    }
    if (image.width > static_cast<unsigned>(kMaxImageSide) || image.height > static_cast<unsigned>(kMaxImageSide))
    {
        png_image_free(&image);
        reason = "larger than 4096 x 4096";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means tightly packed rows, which is how DrawImage indexes them.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    {
        reason = image.message[0] ? image.message : "undecodable";
        png_image_free(&image);
        return false;
    }
    // PNG stores straight colour while Blend expects colour already multiplied by alpha. Adding
    // 127 rounds to the nearest step: colour 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4)
    {
        const unsigned a = out.rgba[i + 3];
        for (size_t k = 0; k < 3; ++k)
            out.rgba[i + k] = static_cast<uint8_t>((out.rgba[i + k] * a + 127) / 255);
    }
    return true;
}

// Constructor and destructor are defined here, after Fonts, because destroying the owned Fonts
// needs its complete type.
NativeViewRaster::NativeViewRaster() = default;
NativeViewRaster::~NativeViewRaster() = default;

bool NativeViewRaster::IsNativeOverlay(const UIView& view)
{
    return IsNativeOverlayView(view);
}

// Applies the same test as Render to the direct children of root, so it tells without drawing
// whether Render would return true.
bool NativeViewRaster::HasVisibleOverlay(const UIView& root)
{
    for (const UIView* child : root.subviews())
        if (IsNativeOverlay(*child) && !child->isHidden() && child->alpha() > 0.0)
            return true;
    return false;
}

// Images held in memory are cached by the identity of the shared block, not by its contents, so
// equal bytes in two blocks are decoded twice. The cache holds a reference to the block, which
// keeps its address from being reused for other data. The returned pointer belongs to the cache
// and may go away at a later call.
const NativeViewRaster::Image* NativeViewRaster::FindImage(const std::shared_ptr<const std::vector<uint8_t>>& data)
{
    // Bytes no view holds any more leave the cache.
    for (auto it = m_DataImages.begin(); it != m_DataImages.end();)
        it = it->first.use_count() == 1 ? m_DataImages.erase(it) : std::next(it);
    auto found = m_DataImages.find(data);
    if (found != m_DataImages.end())
        return found->second.get();
    std::unique_ptr<Image>& slot = m_DataImages[data];
    auto image = std::make_unique<Image>();
    std::string reason;
    if (!DecodeOverlayImage(*data, *image, reason))
    {
        WarnOnce("native views: an image in memory draws empty (" + reason + ")");
        return nullptr;
    }
    slot = std::move(image);
    return slot.get();
}

// Looks up a named image in the cache, then in the image folder. An unknown, refused or
// undecodable name leaves a null entry, so while that entry stands a file added later is not
// noticed.
const NativeViewRaster::Image* NativeViewRaster::FindImage(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto found = m_Images.find(name);
    if (found != m_Images.end())
        return found->second.get();
    std::unique_ptr<Image>& slot = m_Images[name];
    // Names come from scripts: a name stays a file of the folder.
    if (m_ImageFolder.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return nullptr;
    std::string path = m_ImageFolder + "/" + name;
    // The exact name wins, then .png, then .jpg. For "close", path becomes "close.png" if that
    // file exists, and the second pass then leaves it alone.
    for (const char* extension : {".png", ".jpg"})
        if (!std::filesystem::is_regular_file(path) && std::filesystem::is_regular_file(m_ImageFolder + "/" + name + extension))
            path = m_ImageFolder + "/" + name + extension;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        WarnOnce("native views: no image \"" + name + "\"");
        return nullptr;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = std::make_unique<Image>();
    std::string reason;
    if (!DecodeOverlayImage(bytes, *image, reason))
    {
        WarnOnce("native views: the image \"" + name + "\" draws empty (" + reason + ")");
        return nullptr;
    }
    slot = std::move(image);
    return slot.get();
}

// Starts each picture from transparent pixels, so nothing of the previous one shows through.
// Negative sizes count as 0 and a scale that isn't positive counts as 1. The result says whether a
// visible overlay was visited, not whether it changed a pixel.
bool NativeViewRaster::Render(const UIView& root, int width, int height, double scale)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Scale = scale > 0.0 ? scale : 1.0;
    m_Pixels.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4, 0);
    // Blend checks pixels against this clip alone, so the clip must never reach beyond the buffer.
    m_Clip = Clip{0, 0, m_Width, m_Height};
    bool drawn = false;
    for (const UIView* child : root.subviews())
    {
        if (!IsNativeOverlay(*child) || child->isHidden() || child->alpha() <= 0.0)
            continue;
        // Children start at 0, 0: the frame of root itself does not shift them.
        DrawView(*child, 0.0, 0.0, 1.0);
        drawn = true;
    }
    return drawn;
}

// Paints the background, then the content for the view's kind, then the subviews, so children lie
// over their parent. Frames are relative to the parent: a child at 10 inside a view at 20 lands at
// 30. Opacity multiplies downwards, so 0.5 inside 0.5 draws at 0.25, and a hidden or fully
// transparent view takes its whole subtree with it.
void NativeViewRaster::DrawView(const UIView& view, double parentX, double parentY, double parentAlpha)
{
    if (view.isHidden())
        return;
    const double alpha = parentAlpha * view.alpha();
    if (alpha <= 0.0)
        return;
    const CGRect f = view.frame();
    const double x = parentX + f.origin.x;
    const double y = parentY + f.origin.y;
    const double w = f.size.width;
    const double h = f.size.height;
    const UIColor background = view.backgroundColor();
    if (background.a > 0.0f)
        FillRect(x, y, w, h, background, alpha, view.cornerRadius());
    // The first branch that matches decides the content. Three kinds are recognised by class name
    // and then cast without a check, so a view that reports one of those names must really be of
    // that type.
    const std::string kind = view.className();
    if (kind == "UIWebView")
    {
        // The engine's picture of the page once it has one; a white panel with the title before.
        UIWebView& web = const_cast<UIWebView&>(static_cast<const UIWebView&>(view));
        int pageWidth = 0;
        int pageHeight = 0;
        if (const std::vector<uint8_t>* bgra = web.pagePicture(pageWidth, pageHeight))
        {
            // The converted page lives in a member so that its allocation is reused from frame to
            // frame. The loop swaps blue and red, because the source is BGRA and the buffer is
            // RGBA.
            Image& page = m_WebPage;
            page.width = pageWidth;
            page.height = pageHeight;
            page.rgba.resize(bgra->size());
            for (size_t i = 0; i + 3 < bgra->size(); i += 4)
            {
                page.rgba[i] = (*bgra)[i + 2];
                page.rgba[i + 1] = (*bgra)[i + 1];
                page.rgba[i + 2] = (*bgra)[i];
                page.rgba[i + 3] = (*bgra)[i + 3];
            }
            DrawImage(page, x, y, w, h, alpha);
        }
        else
        {
            FillRect(x, y, w, h, UIColor{1.0f, 1.0f, 1.0f, 1.0f}, alpha, 0.0);
            DrawText(web.title(), x + 8, y + 8, w - 16, 24, UIColor{0.1f, 0.1f, 0.1f, 1.0f}, alpha, 18.0, false);
        }
    }
    else if (const UIButton* button = dynamic_cast<const UIButton*>(&view))
    {
        // A disabled button shows its image at half opacity. The title goes on top afterwards, 18
        // points at most: a height of 20 gives 12, a height of 44 gives 18.
        if (const Image* image = FindImage(button->currentImageName()))
            DrawImage(*image, x, y, w, h, alpha * (button->isEnabled() ? 1.0 : 0.5));
        DrawText(button->shownTitle(), x, y, w, h, button->shownTitleColor(), alpha, std::min(h * 0.6, 18.0), true,
                 button->isTitleUnderlined());
    }
    else if (kind == "MoviePlayerView")
    {
        // The movie's picture is the player's: it changes under the view between frames.
        MoviePlayerView& movie = const_cast<MoviePlayerView&>(static_cast<const MoviePlayerView&>(view));
        if (const Image* picture = movie.Picture())
        {
            const CGRect r = movie.PictureRect();
            DrawImage(*picture, x + r.origin.x, y + r.origin.y, r.size.width, r.size.height, alpha);
        }
    }
    else if (const UIImageView* imageView = dynamic_cast<const UIImageView*>(&view))
    {
        if (const Image* image = imageView->imageData() ? FindImage(imageView->imageData()) : FindImage(imageView->imageName()))
            DrawImage(*image, x, y, w, h, alpha);
    }
    else if (kind == "MapView")
    {
        // The map draws its own ground and shapes; its annotation views are its subviews.
        MapView& map = const_cast<MapView&>(static_cast<const MapView&>(view));
        Image picture;
        // The map is rendered at its final pixel size, so DrawImage copies it almost one to one
        // instead of stretching it.
        picture.width = static_cast<int>(std::lround(w * m_Scale));
        picture.height = static_cast<int>(std::lround(h * m_Scale));
        picture.rgba = map.Render(picture.width, picture.height, m_Scale);
        DrawImage(picture, x, y, w, h, alpha);
    }
    else if (const UILabel* label = dynamic_cast<const UILabel*>(&view))
    {
        // Without a font size of its own, a label takes 0.7 of its height, up to 24 points. A line
        // count of exactly 1 draws a single line; other counts wrap, and 0 sets no limit on the
        // lines.
        const double size = label->fontSize() > 0.0 ? label->fontSize() : std::min(h * 0.7, 24.0);
        if (label->numberOfLines() == 1)
            DrawText(label->text(), x, y, w, h, label->textColor(), alpha, size, label->isCentred());
        else
            DrawWrappedText(label->text(), x, y, w, h, label->textColor(), alpha, size, label->isCentred(),
                            label->numberOfLines());
    }
    else if (const UITextField* field = dynamic_cast<const UITextField*>(&view))
    {
        // A white box with a thin border; the placeholder in grey while there is no text, and
        // a caret after the text while the field has the focus.
        if (background.a <= 0.0f)
            FillRect(x, y, w, h, UIColor{1.0f, 1.0f, 1.0f, 1.0f}, alpha, view.cornerRadius());
        const UIColor border{0.6f, 0.6f, 0.6f, 1.0f};
        FillRect(x, y, w, 1.0, border, alpha, 0.0);
        FillRect(x, y + h - 1.0, w, 1.0, border, alpha, 0.0);
        FillRect(x, y, 1.0, h, border, alpha, 0.0);
        FillRect(x + w - 1.0, y, 1.0, h, border, alpha, 0.0);
        const double size = std::min(h * 0.55, 18.0);
        const std::string shown = field->displayText();
        const bool placeholder = shown.empty();
        // DrawText returns the width it really drew, which stops at the right edge, so the caret
        // placed from it follows the last visible character.
        const double advance = DrawText(placeholder ? field->placeholder() : shown, x + 6, y, w - 12, h,
                                        placeholder ? UIColor{0.6f, 0.6f, 0.6f, 1.0f} : field->textColor(), alpha,
                                        size, false);
        if (field->isFirstResponder())
            FillRect(x + 7 + (placeholder ? 0.0 : advance), y + h * 0.2, 1.5, h * 0.6, field->textColor(), alpha, 0.0);
    }
    else if (const UITableView* table = dynamic_cast<const UITableView*>(&view))
        DrawTable(*table, x, y, w, h, alpha);
    // Children are drawn inside a table's bounds only (its rows scroll under the edges).
    for (const UIView* child : view.subviews())
        DrawView(*child, x, y, alpha);
}

// Draws the rows that can be seen, from the first one touched by the scroll offset down to the
// bottom edge. Each row gets its selection colour first, then text, detail and separator, so the
// highlight lies beneath them.
void NativeViewRaster::DrawTable(const UITableView& table, double x, double y, double w, double h, double alpha)
{
    if (table.backgroundColor().a <= 0.0f)
        FillRect(x, y, w, h, UIColor{1.0f, 1.0f, 1.0f, 1.0f}, alpha, 0.0);
    const Clip saved = m_Clip;
    // Rows at the top and bottom edge may be partly visible, so drawing is limited to the table's
    // box, within any limit already in force. The old clip has to be put back at the end, since
    // later views share m_Clip.
    m_Clip = Intersect(m_Clip, PixelRect(x, y, w, h));
    const double rowHeight = table.rowHeight();
    // With an offset of 100 and rows of 44, the first row is 2 and its top lies at 88 - 100 = 12
    // points above the table's edge. A negative offset starts at row 0, drawn lower down.
    const int first = std::max(0, static_cast<int>(table.contentOffset() / rowHeight));
    const double size = std::min(rowHeight * 0.4, 17.0);
    for (int row = first; row < table.rowCount(); ++row)
    {
        const double top = y + row * rowHeight - table.contentOffset();
        if (top >= y + h)
            break;
        if (row == table.selectedRow())
            FillRect(x, top, w, rowHeight, UIColor{0.82f, 0.9f, 1.0f, 1.0f}, alpha, 0.0);
        DrawText(table.rowText(row), x + 12, top, w - 24, rowHeight, table.textColor(), alpha, size, false);
        const std::string detail = table.rowDetail(row);
        if (!detail.empty())
        {
            // Measured at the size it is drawn in, so the detail ends 12 points before the right
            // edge. The extra point of width keeps rounding from dropping its last glyph.
            const double width = MeasureText(detail, size);
            DrawText(detail, x + w - 12 - width, top, width + 1, rowHeight, UIColor{0.5f, 0.5f, 0.5f, 1.0f}, alpha,
                     size, false);
        }
        FillRect(x + 12, top + rowHeight - 1.0, w - 12, 1.0, UIColor{0.85f, 0.85f, 0.85f, 1.0f}, alpha, 0.0);
    }
    m_Clip = saved;
}

// Rounds the two edges instead of the width, so neighbours meet without a gap or overlap. At scale
// 1, x 10.3 with width 10.3 covers pixels 10 up to but not including 21, and a rectangle starting
// at 20.6 begins at 21.
NativeViewRaster::Clip NativeViewRaster::PixelRect(double x, double y, double w, double h) const
{
    return Clip{static_cast<int>(std::lround(x * m_Scale)), static_cast<int>(std::lround(y * m_Scale)),
                static_cast<int>(std::lround((x + w) * m_Scale)), static_cast<int>(std::lround((y + h) * m_Scale))};
}

// Rectangles that don't overlap give an end at or before the start. Blend then rejects every
// pixel, so no separate empty case is needed.
NativeViewRaster::Clip NativeViewRaster::Intersect(const Clip& a, const Clip& b)
{
    return Clip{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The single place where pixels are written. The colour must already be multiplied by a, and
// pixels outside the clip are dropped, so callers may pass positions beyond the buffer.
void NativeViewRaster::Blend(int px, int py, float r, float g, float b, float a)
{
    if (px < m_Clip.x0 || py < m_Clip.y0 || px >= m_Clip.x1 || py >= m_Clip.y1 || a <= 0.0f)
        return;
    uint8_t* p = &m_Pixels[(static_cast<size_t>(py) * static_cast<size_t>(m_Width) + static_cast<size_t>(px)) * 4];
    // Premultiplied "over", rounded to the nearest step (no library call: this runs per pixel).
    const float keep = 1.0f - a;
    // The cap comes before the added half, so the largest value is 255.5, which truncates to 255
    // and cannot wrap. Half-opaque white over opaque black gives 127.5 + 0.5 = 128 in colour and
    // 255 in alpha.
    auto channel = [](float value) { return static_cast<uint8_t>(std::min(255.0f, value) + 0.5f); };
    p[0] = channel(r * 255.0f + p[0] * keep);
    p[1] = channel(g * 255.0f + p[1] * keep);
    p[2] = channel(b * 255.0f + p[2] * keep);
    p[3] = channel(a * 255.0f + p[3] * keep);
}

void NativeViewRaster::FillRect(double x, double y, double w, double h, const UIColor& c, double alpha, double radius)
{
    const int x0 = static_cast<int>(std::lround(x * m_Scale));
    const int y0 = static_cast<int>(std::lround(y * m_Scale));
    const int x1 = static_cast<int>(std::lround((x + w) * m_Scale));
    const int y1 = static_cast<int>(std::lround((y + h) * m_Scale));
    // Capping the radius at half the shorter side keeps the corner circles from overlapping and
    // keeps the lower clamp bound below from passing the upper one.
    const double r = std::min(radius * m_Scale, std::min(x1 - x0, y1 - y0) / 2.0);
    const float a = static_cast<float>(c.a * alpha);
    for (int py = std::max(y0, 0); py < std::min(y1, m_Height); ++py)
        for (int px = std::max(x0, 0); px < std::min(x1, m_Width); ++px)
        {
            if (r > 0.0)
            {
                // Outside a corner's quarter circle: not drawn.
                const double cx = std::clamp(px + 0.5, x0 + r, x1 - r);
                const double cy = std::clamp(py + 0.5, y0 + r, y1 - r);
                const double dx = px + 0.5 - cx;
                const double dy = py + 0.5 - cy;
                if (dx * dx + dy * dy > r * r)
                    continue;
            }
            Blend(px, py, c.r * a, c.g * a, c.b * a, a);
        }
}

// Stretches the image to the rectangle by taking the nearest source pixel, without smoothing and
// without keeping the aspect ratio.
void NativeViewRaster::DrawImage(const Image& image, double x, double y, double w, double h, double alpha)
{
    const int x0 = static_cast<int>(std::lround(x * m_Scale));
    const int y0 = static_cast<int>(std::lround(y * m_Scale));
    const int x1 = static_cast<int>(std::lround((x + w) * m_Scale));
    const int y1 = static_cast<int>(std::lround((y + h) * m_Scale));
    // An empty target would divide by zero in the sampling below, and an empty image has no pixel
    // to read.
    if (x1 <= x0 || y1 <= y0 || image.width <= 0 || image.height <= 0)
        return;
    const float a = static_cast<float>(alpha);
    for (int py = std::max(y0, 0); py < std::min(y1, m_Height); ++py)
    {
        const int sy = std::min(image.height - 1, (py - y0) * image.height / (y1 - y0));
        for (int px = std::max(x0, 0); px < std::min(x1, m_Width); ++px)
        {
            // Position within the target scaled to the source: pixel 151 of 200 over an image 100
            // wide reads column 75. Counting from x0, not from the visible part, keeps the picture
            // in place when its left side is cut off.
            const int sx = std::min(image.width - 1, (px - x0) * image.width / (x1 - x0));
            const uint8_t* s = &image.rgba[(static_cast<size_t>(sy) * static_cast<size_t>(image.width) +
                                            static_cast<size_t>(sx)) * 4];
            // All four channels are scaled by the opacity, because the image's colours are
            // premultiplied and must shrink along with its alpha.
            Blend(px, py, s[0] / 255.0f * a, s[1] / 255.0f * a, s[2] / 255.0f * a, s[3] / 255.0f * a);
        }
    }
}

// Loads the fonts at first use. A set without faces is kept too, so the font folder is searched
// once and not for each label.
bool NativeViewRaster::EnsureFonts()
{
    if (!m_Fonts)
        m_Fonts = std::make_unique<Fonts>();
    return !m_Fonts->faces.empty();
}

double NativeViewRaster::MeasureText(const std::string& text, double sizePoints)
{
    if (text.empty() || sizePoints <= 0.0 || !EnsureFonts())
        return 0.0;
    // Must round the size just as DrawText does, or measured and drawn widths would differ. 17
    // points at scale 1.5 is 25.5 and becomes 26 pixels. The sum is in pixels and is turned back
    // into points on return.
    const FT_UInt pixels = static_cast<FT_UInt>(std::max(1.0, std::round(sizePoints * m_Scale)));
    double advance = 0.0;
    for (size_t i = 0; i < text.size();)
        if (const Fonts::Glyph* glyph = m_Fonts->GlyphFor(NextCodePoint(text, i), pixels))
            advance += glyph->advance;
    return advance / m_Scale;
}

// Draws one line, vertically centred in the box, and returns the drawn width in points. The glyphs
// are gathered first because centring needs the full width before the first one is placed.
double NativeViewRaster::DrawText(const std::string& text, double x, double y, double w, double h, const UIColor& c,
                                  double alpha, double sizePoints, bool centred, bool underlined)
{
    if (text.empty() || sizePoints <= 0.0 || !EnsureFonts())
        return 0.0;
    const FT_UInt pixels = static_cast<FT_UInt>(std::max(1.0, std::round(sizePoints * m_Scale)));
    std::vector<const Fonts::Glyph*> glyphs;
    double advance = 0.0;
    for (size_t i = 0; i < text.size();)
    {
        const uint32_t code = NextCodePoint(text, i);
        if (const Fonts::Glyph* glyph = m_Fonts->GlyphFor(code, pixels))
        {
            advance += glyph->advance;
            glyphs.push_back(glyph);
        }
    }
    const double left = x * m_Scale;
    const double right = (x + w) * m_Scale;
    // Text wider than the box starts at the left edge even when centred, so its beginning stays
    // readable. For 100 points at scale 2 and an advance of 120 pixels, the shift is (200 - 120) /
    // 2 = 40.
    const double start = centred ? left + std::max(0.0, (w * m_Scale - advance) / 2.0) : left;
    double pen = start;
    // Letters rise from the baseline, so it sits below the middle by 0.35 of the size: a box 40
    // high at scale 1 with 18 pixel text puts it at 20 + 6.3 = 26.3.
    const double baseline = (y + h / 2.0) * m_Scale + pixels * 0.35;
    const float a = static_cast<float>(c.a * alpha);
    for (const Fonts::Glyph* glyph : glyphs)
    {
        // Whole glyphs are dropped, never cut in half. The spare pixel absorbs rounding when the
        // box was made to fit the text.
        if (pen + glyph->advance > right + 1.0)
            break; // clipped at the view's right edge
        // The bitmap's left is an offset from the pen and its top is the height above the
        // baseline, hence added here and subtracted below.
        const int gx = static_cast<int>(std::lround(pen)) + glyph->left;
        const int gy = static_cast<int>(std::lround(baseline)) - glyph->top;
        for (int row = 0; row < glyph->rows; ++row)
            for (int col = 0; col < glyph->width; ++col)
            {
                const uint8_t value = glyph->coverage[static_cast<size_t>(row * glyph->width + col)];
                if (value == 0)
                    continue;
                const float ca = value / 255.0f * a;
                Blend(gx + col, gy + row, c.r * ca, c.g * ca, c.b * ca, ca);
            }
        pen += glyph->advance;
    }
    // Runs after the glyph loop because pen then marks where the visible text ends. At 18 pixels
    // the line is 1 pixel thick and starts 1.8 below the baseline.
    if (underlined && pen > start)
    {
        // A single line under the drawn glyphs, a little below the baseline.
        const int thickness = std::max(1, static_cast<int>(std::lround(pixels * 0.06)));
        const int top = static_cast<int>(std::lround(baseline + std::max(1.0, pixels * 0.1)));
        for (int row = top; row < top + thickness; ++row)
            for (int col = static_cast<int>(std::lround(start)); col < static_cast<int>(std::lround(pen)); ++col)
                Blend(col, row, c.r * a, c.g * a, c.b * a, a);
    }
    return (pen - start) / m_Scale;
}

// Splits the text into lines first, then drops those that don't fit and draws the rest as a block
// centred vertically. The line is measured again after each added character.
void NativeViewRaster::DrawWrappedText(const std::string& text, double x, double y, double w, double h,
                                       const UIColor& c, double alpha, double sizePoints, bool centred, int maxLines)
{
    if (text.empty() || sizePoints <= 0.0 || w <= 0.0 || !EnsureFonts())
        return;
    // Lines break at line feeds, else after the last space that fits, else (a long word, or
    // text without spaces) before the character that would not fit.
    std::vector<std::string> lines;
    std::string line;
    size_t lastSpace = std::string::npos;
    for (size_t i = 0; i < text.size();)
    {
        const size_t at = i;
        const uint32_t code = NextCodePoint(text, i);
        if (code == '\n')
        {
            lines.push_back(line);
            line.clear();
            lastSpace = std::string::npos;
            continue;
        }
        std::string next = line + text.substr(at, i - at);
        // A line that is still empty takes its character even when that is too wide, so each line
        // holds something and narrow boxes make progress.
        if (!line.empty() && MeasureText(next, sizePoints) > w)
        {
            // A space that would overflow ends the line and is dropped, so the next line does not
            // start with a gap.
            if (code == ' ')
            {
                lines.push_back(line);
                line.clear();
                lastSpace = std::string::npos;
                continue;
            }
            if (lastSpace != std::string::npos)
            {
                lines.push_back(line.substr(0, lastSpace));
                // The unfinished word moves down. With "big wor" and lastSpace 3, an "l" that
                // doesn't fit stores "big" and continues with "worl". What moves has no space in
                // it, so lastSpace is reset.
                next = line.substr(lastSpace + 1) + text.substr(at, i - at);
            }
            else
            {
                lines.push_back(line);
                next = text.substr(at, i - at);
            }
            lastSpace = std::string::npos;
        }
        line = next;
        if (code == ' ')
            lastSpace = line.size() - 1;
    }
    if (!line.empty())
        lines.push_back(line);
    const double lineHeight = sizePoints * 1.25;
    // At least one line is kept even in a box too low for it. A size of 16 gives lines of 20, so a
    // height of 50 holds 2; a positive maxLines can only lower that.
    size_t fit = static_cast<size_t>(std::max(1.0, std::floor(h / lineHeight)));
    if (maxLines > 0)
        fit = std::min(fit, static_cast<size_t>(maxLines));
    if (lines.size() > fit)
        lines.resize(fit);
    // Leftover height is split above and below: 2 lines of 20 in 50 start 5 points down. Each line
    // then gets its own box, in which DrawText centres it.
    const double top = y + std::max(0.0, (h - lineHeight * static_cast<double>(lines.size())) / 2.0);
    for (size_t k = 0; k < lines.size(); ++k)
        DrawText(lines[k], x, top + lineHeight * static_cast<double>(k), w, lineHeight, c, alpha, sizePoints, centred);
}
