#pragma once
// The engine's main view as the shell drives it: it reports its pixel size and content
// orientation to the engine's screen state, notes when its bounds changed so that the
// surface is rebuilt after a rotation, and rebuilds the main display's surface when the
// wanted rendering size, the screen size, the sample count or the formats changed.
#include "platform/uikit/MovraView.h"

class MovraShellView : public MovraView
{
public:
    explicit MovraShellView(const CGRect& frame, double scale = 1.0);

    void initImpl(const CGRect& frame, double scale);
    void layoutSubviews() override;
    void onUpdateSurfaceSize(CGSize size);
    void willRotateTo(int orientation);
    void didRotate();
    int contentOrientation() const { return _curOrientation; }
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();

    CGSize surfaceSize() const { return _surfaceSize; }
    bool recreateViewPending() const { return _recreateView; }

private:
    CGSize _surfaceSize{};
    int _curOrientation = 1;
    bool _recreateView = false;
};
