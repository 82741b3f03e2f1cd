#pragma once
// The small native interfaces scripts build over the map by name: LuaUIManager (a root view, the
// views added by name and the process-wide identifiers that tie views, names and touches
// together), its records ViewInfo, the touch container LBSView, the views' layer animations,
// and LBSUtil (colours, coordinate validity and the three log switches). Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sensors/LocationManager.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIView.h"

// Writes one line to the system log (the console); tests may watch the lines.
void LBSSystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LBSSetLogWatcher(void (*watcher)(const std::string& line));

enum LBSUIType
{
    LBS_UI_TYPE_GUI = 0,
    LBS_UI_TYPE_MARKER = 1,
    LBS_UI_TYPE_MAP = 2,
};

// What the map views and the overlay managers report to (the facade).
class LBSDelegate
{
public:
    virtual ~LBSDelegate() = default;
    virtual void onLocationUpdate(const CLLocationCoordinate2D& coordinate) = 0;
    virtual void OnClick(void* sender, const std::string& viewName, const std::string& viewType) = 0;
    virtual void OnPan(void* sender, const std::string& viewName, const std::string& viewType) = 0;
    virtual void OnLongPress(void* sender, const std::string& viewName, const std::string& viewType) = 0;
    virtual void onTouch(const std::string& action, const CGPoint& pt, const std::string& viewName,
                         const std::string& viewType) = 0;
};

class LBSUtil
{
public:
    static UIColor getColor(int32_t argb);
    static CLLocationCoordinate2D inValidLocation() { return CLLocationCoordinate2D{360.0, 360.0}; }
    static bool isLocationValid(const CLLocationCoordinate2D& coordinate);
    static void setMapLog(bool on);
    static void setLBSLog(bool on);
    static void setUILog(bool on);
    static bool mapLogEnabled();
    static bool lbsLogEnabled();
    static bool uiLogEnabled();
};

// A layer's affine transform (a b c d tx ty) as the animations see it.
struct LBSTransform
{
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
};

// One basic animation added to a view's layer.
struct LBSLayerAnimation
{
    std::string key;
    std::string keyPath;
    double from[2] = {0.0, 0.0};
    double to[2] = {0.0, 0.0};
    double duration = 0.0;
    bool autoreverses = false;
    bool fillForwards = false;
};

class LuaUIManager;

class ViewInfo
{
public:
    // A record that owns its view unless it is the root's borrowed one.
    ViewInfo(int64_t uid, UIView* view, const std::string& name, bool owned);
    ~ViewInfo();
    ViewInfo(const ViewInfo&) = delete;
    ViewInfo& operator=(const ViewInfo&) = delete;
    void addSubView(int64_t uid, UIView* view);
    void releaseSelf();
    int64_t _uid;
    std::string _name;
    UIView* _view;
    std::vector<int64_t> _arrayChilds;

private:
    bool m_Owned;
};

// The touch container: never takes a touch itself, so touches on its empty area reach the
// views below it; touches of the views inside it come to its manager.
class LBSView : public UIView
{
public:
    LBSView(const CGRect& frame, LuaUIManager* manager) : UIView(frame), _uiMgr(manager) {}
    const char* className() const override { return "LBSView"; }
    UIView* hitTest(const CGPoint& point) override;
    LuaUIManager* _uiMgr;
};

class LuaUIManager
{
public:
    // initWithView:delegate:uiType: (the view may be null for a "MarkerView" manager).
    LuaUIManager(UIView* view, LBSDelegate* delegate, int uiType);
    ~LuaUIManager();
    LuaUIManager(const LuaUIManager&) = delete;
    LuaUIManager& operator=(const LuaUIManager&) = delete;

    static int getUIType(const std::string& name);
    static std::string getUITypeString(int type);
    static std::string getTouchPhaseName(int phase);
    static UIView* getRootWindow();
    static UIView* getRootViewController();
    static CGRect getWinRect(bool landscape);
    static CGRect getViewRectRecur(const UIView* view);
    // The process-wide counter (views and animation keys); the first value is 1.
    static int64_t genUUID();
    static void ResetUUIDForTests();

    ViewInfo* getViewInfoByName(const std::string& name);
    ViewInfo* getViewInfoById(int64_t uid);
    UIView* getViewByName(const std::string& name);
    UIView* getViewById(int64_t uid);
    // The identifier stored for the name; 0 for a name never added.
    int64_t getIdByViewName(const std::string& name);
    // Empty with found false when the identifier has no record.
    std::string getViewNameById(int64_t uid, bool* found = nullptr);
    void setUserInteraction(bool on) { _userInteraction = on; }
    bool canAddViewTo(const UIView* parent) const;
    bool canAddView(ViewInfo* parent, ViewInfo* child) const;
    int64_t addSubView(ViewInfo* parent, UIView* subView, const std::string& viewName);

    bool addView(const std::string& name, const std::string& parentName, double x, double y, double w, double h);
    bool addImage(const std::string& name, const std::string& parentName, const std::string& imgName, double x, double y,
                  double w, double h);
    bool addButton(const std::string& name, const std::string& parentName, const std::string& normal,
                   const std::string& press, const std::string& disable, double x, double y, double w, double h);
    bool addLabel(const std::string& name, const std::string& parentName, double x, double y, const std::string& text,
                  const std::string& font, double size, int32_t argb, double strokeWidth, int32_t strokeARGB);
    void addTapHandle(UIView* view);
    // The encoded bytes the text describes (see the manager's source), or null.
    std::shared_ptr<const std::vector<uint8_t>> getImageData(const std::string& text);
    bool setImage(const std::string& name, const std::string& imgName);
    bool setLabelText(const std::string& name, const std::string& text);
    bool setButtonEnable(const std::string& name, bool enable);
    bool setImageCircle(const std::string& name);
    bool setVisible(const std::string& name, bool visible);

    std::string genAnimKey(int kind);
    void animateScale(const std::string& name, double scaleX, double scaleY, double seconds);
    void animateRotation(const std::string& name, double degree, double seconds);
    void animateTransform(const std::string& name, double dx, double dy, double seconds);
    void animateOpacity(const std::string& name, double opacity, double seconds);
    // The layer state of a view (transform and animations), null for views never animated.
    const LBSTransform* transformOf(const UIView* view) const;
    const std::vector<LBSLayerAnimation>* animationsOf(const UIView* view) const;
    void resetTransform(UIView* view);
    // The view's transform becomes a rotation by the angle (degrees), at once.
    void setRotation(UIView* view, double degrees);

    // A touch on `view` at `point` (in the view's coordinates) in the platform phase.
    void touchesBegan(UIView* view, const CGPoint& point);
    void touchesMoved(UIView* view, const CGPoint& point);
    void touchesEnded(UIView* view, const CGPoint& point);
    void touchesCancelled(UIView* view, const CGPoint& point);

    bool removeUI(const std::string& name);
    bool removeUIById(const int64_t* uid);
    void removeAllUI();
    void show(bool visible);
    void showToast(const std::string& text, double seconds);
    int uiType() const { return _uiType; }
    bool isShown() const { return m_Presented; }
    UIView* rootView() const { return _rootView ? _rootView->_view : nullptr; }
    size_t viewCount() const { return _dictViews.size(); }

    // Folders "filepath:" images may come from (the data, Documents and cache folders).
    static void SetImageFolders(const std::vector<std::string>& folders);
    static constexpr size_t kMaxImageBytes = 4u << 20;

private:
    void Log(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Touch(UIView* view, const CGPoint& point, int phase, bool checkPhase);
    struct Layer
    {
        LBSTransform transform;
        CGPoint centre;
        CGSize size;
        std::vector<LBSLayerAnimation> animations;
    };
    Layer& LayerOf(UIView* view);
    void ApplyLayer(UIView* view, Layer& layer, double seconds);

    std::unique_ptr<ViewInfo> _rootView;
    std::map<int64_t, std::unique_ptr<ViewInfo>> _dictViews;
    std::map<std::string, int64_t> _dictName2Id;
    bool _inited = false;
    LBSDelegate* _delegate = nullptr;
    bool _userInteraction = true;
    int _uiType = 0;
    std::unique_ptr<UIView> _bgVC;
    bool m_Presented = false;
    std::map<const UIView*, Layer> m_Layers;
};
