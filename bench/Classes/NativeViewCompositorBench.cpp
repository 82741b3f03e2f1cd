// The native views' compositor on Mesa (llvmpipe): a panel of 40 views (colours, rounded boxes,
// labels) drawn over a 1136 x 640 frame, against the frame alone (a clear and glFinish).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/NativeViewCompositor.h"
#include "platform/gles/GlesPlatform.h"
#include "platform/uikit/UIView.h"

namespace
{
constexpr int kWidth = 1136;
constexpr int kHeight = 640;

// Gives back a context that is already current, or null once the benchmark is marked as skipped. A
// caller must return on null, and otherwise release and destroy the context itself.
gles::Context* MakeContext(benchmark::State& state)
{
    std::string error;
    if (!gles::OpenDisplay(error))
    {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    gles::Context* context = gles::CreateContext(3, kWidth, kHeight, error);
    if (context == nullptr || !gles::MakeCurrent(context))
    {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return context;
}

void ClearFrame()
{
    glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Ten rows of a box, a badge, a label and a button: 40 views in a panel.
struct FortyViewPanel
{
    // The tree is linked through raw pointers while the vector takes ownership of each view.
    // Moving a unique_ptr leaves the view at its address, so the links stay valid.
    FortyViewPanel()
    {
        panel.setBackgroundColor(UIColor{0.1f, 0.1f, 0.1f, 0.85f});
        panel.setCornerRadius(16);
        root.addSubview(&panel);
        for (int row = 0; row < 10; ++row)
        {
            // Rows are 54 apart and 48 high, leaving gaps of 6. The last one starts at 12 + 9 * 54
            // = 498 and ends at 546, inside the panel's height of 560.
            const double y = 12 + row * 54;
            auto box = std::make_unique<UIImageView>(CGRectMake(12, y, 376, 48));
            box->setBackgroundColor(UIColor{0.9f, 0.9f, 0.95f, 1.0f});
            box->setCornerRadius(6);
            auto badge = std::make_unique<UIImageView>(CGRectMake(8, 8, 32, 32));
            badge->setBackgroundColor(UIColor{0.2f, 0.6f, 1.0f, 1.0f});
            auto label = std::make_unique<UILabel>(CGRectMake(48, 12, 220, 24));
            label->setText("Row " + std::to_string(row) + " of the panel");
            auto button = std::make_unique<UIButton>(CGRectMake(280, 8, 88, 32));
            button->setBackgroundColor(UIColor{0.2f, 0.7f, 0.3f, 1.0f});
            button->setTitle("Open");
            box->addSubview(badge.get());
            box->addSubview(label.get());
            box->addSubview(button.get());
            panel.addSubview(box.get());
            views.push_back(std::move(box));
            views.push_back(std::move(badge));
            views.push_back(std::move(label));
            views.push_back(std::move(button));
        }
    }
    UIView root{CGRectMake(0, 0, kWidth, kHeight)};
    // Centred in the frame: 368 + 400 + 368 = 1136 across and 40 + 560 + 40 = 640 down.
    UIImageView panel{CGRectMake(368, 40, 400, 560)};
    // Declared last, so these views are destroyed before the panel and root that they hang from.
    std::vector<std::unique_ptr<UIView>> views;
};

void BM_NativeViewsFortyViewPanel(benchmark::State& state)
{
    gles::Context* context = MakeContext(state);
    if (context == nullptr)
        return;
    // Built once outside the loop, so the cost of creating the views is not timed.
    FortyViewPanel panel;
    for (auto _ : state)
    {
        // The panel is translucent (alpha 0.85), so without a fresh clear each iteration would
        // draw over the previous one's result.
        ClearFrame();
        CompositeNativeViewsOf(panel.root, kWidth, kHeight, 1.0);
        // Waits until the drawing is complete; otherwise the iteration could time little more than
        // the queueing of commands.
        glFinish();
    }
    // Called while the context is still current, since GL calls need one; the context is then
    // unbound and destroyed.
    ReleaseNativeViewCompositor();
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}
BENCHMARK(BM_NativeViewsFortyViewPanel)->Unit(benchmark::kMillisecond);

void BM_NativeViewsFrameAlone(benchmark::State& state)
{
    gles::Context* context = MakeContext(state);
    if (context == nullptr)
        return;
    for (auto _ : state)
    {
        // The same clear and wait as in the panel benchmark, so the difference between the two
        // times is the cost of compositing the views.
        ClearFrame();
        glFinish();
    }
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}
BENCHMARK(BM_NativeViewsFrameAlone)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
