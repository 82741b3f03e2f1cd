#pragma once
// Test doubles of the rich-text contracts: a device whose fonts measure like the default one
// (n units at size s are s/2 * n by s, or a fixed width per unit) and which records every
// fill and text draw, and a logger that keeps its messages. The fixture installs both and
// puts the engine's defaults back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/rich-text/core/LayoutCompiler.h"
#include "game/rich-text/core/RichContracts.h"
#include "game/rich-text/core/RichTextSettings.h"

namespace richtest
{
using namespace MarkupEngine;

struct DrawCall
{
    std::string text;
    RichRect rect;
    RichColor color;
    bool effectPass;
    int32_t effectKind;
    std::string link;
};

struct Recording
{
    std::vector<DrawCall> draws;
    std::vector<std::pair<RichRect, RichColor>> fills;
    std::vector<std::string> fonts;
};

class RecordingFont : public RichFont
{
public:
    RecordingFont(Recording& recording, int32_t unitWidth, std::u16string face, int32_t size, bool bold, bool italic,
                  int32_t hs, int32_t vs, bool markup)
        : RichFont(std::move(face), size, bold, italic, hs, vs, markup), m_Recording(recording), m_UnitWidth(unitWidth)
    {
    }
    int32_t whiteSize() const override { return m_UnitWidth > 0 ? m_UnitWidth : size / 2; }
    void Draw(const StyleScope*, const OptionalText&, RichRect rect, RichColor color, std::u16string_view text,
              bool effectPass, int32_t effectKind, RichColor, int32_t, const LinkInfo* link, void*) const override
    {
        m_Recording.draws.push_back(DrawCall{RichUtf8(text), rect, color, effectPass, effectKind,
                                             link && link->target ? RichUtf8(*link->target) : ""});
    }

private:
    Recording& m_Recording;
    int32_t m_UnitWidth;
};

class RecordingDevice : public RichDevice
{
public:
    // unitWidth 0 keeps the default measure (half the size per unit).
    explicit RecordingDevice(int32_t unitWidth = 0) : m_UnitWidth(unitWidth) {}
    Recording recording;
    int releases = 0;

    std::shared_ptr<RichFont> GetFont(const std::u16string& face, int32_t size, bool bold, bool italic, int32_t hs,
                                      int32_t vs, bool markup) override
    {
        recording.fonts.push_back(RichUtf8(face) + " " + std::to_string(size) + (bold ? " bold" : "") +
                                  (italic ? " italic" : "") + " spacing " + std::to_string(hs) + "," +
                                  std::to_string(vs) + (markup ? " markup" : ""));
        return std::make_shared<RecordingFont>(recording, m_UnitWidth, face, size, bold, italic, hs, vs, markup);
    }
    void FillRect(RichRect rect, RichColor color, void*) override { recording.fills.emplace_back(rect, color); }
    void Release() override { ++releases; }

private:
    int32_t m_UnitWidth;
};

class KeepingLogger : public RichLogger
{
public:
    std::vector<std::pair<int32_t, std::string>> messages;
    void Log(int32_t level, const std::string& message) override { messages.emplace_back(level, message); }
    int Count(int32_t level) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.first == level ? 1 : 0;
        return n;
    }
};

// Installs a recording device and a keeping logger; the defaults come back afterwards.
class RichTextTest : public ::testing::Test
{
protected:
    void SetUp() override { Install(0); }
    void TearDown() override
    {
        RichTextSettings::set_device(std::make_shared<RichDevice>());
        RichTextSettings::set_logger(std::make_shared<RichLogger>());
    }
    void Install(int32_t unitWidth)
    {
        device = std::make_shared<RecordingDevice>(unitWidth);
        logger = std::make_shared<KeepingLogger>();
        RichTextSettings::set_device(device);
        RichTextSettings::set_logger(logger);
    }
    std::shared_ptr<RecordingDevice> device;
    std::shared_ptr<KeepingLogger> logger;
};
} // namespace richtest
