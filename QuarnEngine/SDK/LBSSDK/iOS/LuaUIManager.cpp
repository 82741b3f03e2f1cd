#include "QuarnEngine/SDK/LBSSDK/iOS/LuaUIManager.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/Logging.h"
#include "platform/security/Base64.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"

namespace
{
void (*g_LbsLogWatcher)(const std::string&) = nullptr;
bool g_MapLog = true;
bool g_UILog = true;
bool g_LBSLog = false;
int64_t g_UUID = 0;
std::vector<std::string> g_ImageFolders;

std::string VFormat(const char* format, va_list args)
{
    char buffer[1024];
    vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

// The views the manager makes: each finds its container's manager for its touches, as the
// responder chain would carry them.
LuaUIManager* ContainerManager(UIView* view)
{
    for (UIView* v = view ? view->superview() : nullptr; v != nullptr; v = v->superview())
        if (auto* container = dynamic_cast<LBSView*>(v))
            return container->_uiMgr;
    return nullptr;
}

class LBSImageView : public UIImageView
{
public:
    using UIImageView::UIImageView;
    void touchBeganAt(const CGPoint& point) override
    {
        if (LuaUIManager* m = ContainerManager(this))
            m->touchesBegan(this, point);
    }
    // The end reaches the manager wherever the finger was lifted.
    void touchEndedAt(const CGPoint& point, bool /*inside*/) override
    {
        if (LuaUIManager* m = ContainerManager(this))
            m->touchesEnded(this, point);
    }
    void touchCancelledAt(const CGPoint& point) override
    {
        if (LuaUIManager* m = ContainerManager(this))
            m->touchesCancelled(this, point);
    }
};

// A button whose state images are held in memory: shown by an image view inside it.
class LBSButton : public UIButton
{
public:
    explicit LBSButton(const CGRect& frame) : UIButton(frame), m_Face(CGRectMake(0, 0, frame.size.width, frame.size.height))
    {
        m_Face.setUserInteractionEnabled(false);
        addSubview(&m_Face);
    }
    void SetImages(std::shared_ptr<const std::vector<uint8_t>> normal, std::shared_ptr<const std::vector<uint8_t>> press,
                   std::shared_ptr<const std::vector<uint8_t>> disable)
    {
        m_Normal = std::move(normal);
        m_Press = std::move(press);
        m_Disable = std::move(disable);
        Refresh(false);
    }
    void Refresh(bool pressed)
    {
        m_Face.setFrame(CGRectMake(0, 0, frame().size.width, frame().size.height));
        m_Face.setImageData(!isEnabled() ? m_Disable : pressed && m_Press ? m_Press : m_Normal);
    }
    void touchBeganAt(const CGPoint& point) override
    {
        Refresh(true);
        if (LuaUIManager* m = ContainerManager(this))
            m->touchesBegan(this, point);
    }
    // The manager hears every end; the button acts only on one lifted on it.
    void touchEndedAt(const CGPoint& point, bool inside) override
    {
        Refresh(false);
        if (LuaUIManager* m = ContainerManager(this))
            m->touchesEnded(this, point);
        if (inside)
            UIButton::touchUpInsideAt(point);
    }
    void touchCancelledAt(const CGPoint& point) override
    {
        Refresh(false);
        if (LuaUIManager* m = ContainerManager(this))
            m->touchesCancelled(this, point);
    }

private:
    UIImageView m_Face;
    std::shared_ptr<const std::vector<uint8_t>> m_Normal, m_Press, m_Disable;
};

// The label's outline: a negative width draws it around filled text.
class LBSLabel : public UILabel
{
public:
    using UILabel::UILabel;
    UIColor strokeColor;
    int strokeWidth = 0;
    std::string fontName;
};

CGPoint InWindow(const UIView* view, const CGPoint& point)
{
    if (view == nullptr)
        return point;
    const CGRect f = view->frameInWindow();
    return CGPoint{point.x + f.origin.x, point.y + f.origin.y};
}

// Text width of a label in points: the compositor's fonts are about half an em per character.
CGSize FitLabel(const std::string& text, double size)
{
    size_t characters = 0;
    for (unsigned char ch : text)
        characters += (ch & 0xC0) != 0x80 ? 1 : 0;
    return CGSize{std::ceil(characters * size * 0.68), std::ceil(size * 1.25)};
}
}

void LBSSystemLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = VFormat(format, args);
    va_end(args);
    if (g_LbsLogWatcher != nullptr)
        g_LbsLogWatcher(line);
    ConsolePrintf("%s\n", line.c_str());
}

void LBSSetLogWatcher(void (*watcher)(const std::string& line))
{
    g_LbsLogWatcher = watcher;
}

UIColor LBSUtil::getColor(int32_t argb)
{
    const uint32_t v = static_cast<uint32_t>(argb);
    return UIColor{((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, ((v >> 24) & 0xFF) / 255.0f};
}

bool LBSUtil::isLocationValid(const CLLocationCoordinate2D& coordinate)
{
    return CLLocationCoordinate2DIsValid(coordinate);
}

void LBSUtil::setMapLog(bool on) { g_MapLog = on; }
void LBSUtil::setLBSLog(bool on) { g_LBSLog = on; }
void LBSUtil::setUILog(bool on) { g_UILog = on; }
bool LBSUtil::mapLogEnabled() { return g_MapLog; }
bool LBSUtil::lbsLogEnabled() { return g_LBSLog; }
bool LBSUtil::uiLogEnabled() { return g_UILog; }

ViewInfo::ViewInfo(int64_t uid, UIView* view, const std::string& name, bool owned)
    : _uid(uid), _name(name), _view(view), m_Owned(owned)
{
}

ViewInfo::~ViewInfo()
{
    releaseSelf();
}

void ViewInfo::addSubView(int64_t uid, UIView* view)
{
    if (view == nullptr || _view == nullptr)
        return;
    view->setTag(static_cast<int>(uid));
    _view->addSubview(view); // added last: in front
    _arrayChilds.push_back(uid);
}

void ViewInfo::releaseSelf()
{
    if (_view == nullptr)
        return;
    if (g_UILog)
        LBSSystemLog("%s %s", "releaseSelf", ("view releaseSelf:" + _name).c_str());
    _uid = -1;
    UIView* view = _view;
    _view = nullptr;
    if (!m_Owned)
        return;
    // Views of other records stay theirs: only this one is freed (later, so that a touch
    // handler may remove its own view).
    std::vector<UIView*> kept;
    for (UIView* child : view->subviews())
        if (UIViewKeeper::IsKept(child))
            kept.push_back(child);
    for (UIView* child : kept)
        child->removeFromSuperview();
    UIViewKeeper::Discard(view);
}

UIView* LBSView::hitTest(const CGPoint& point)
{
    // A hidden or switched-off container's views must not take touches either.
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01)
        return nullptr;
    for (UIView* child : subviews())
    {
        const CGPoint local{point.x - child->frame().origin.x, point.y - child->frame().origin.y};
        if (UIView* hit = child->hitTest(local))
            return hit;
    }
    return nullptr;
}

void LuaUIManager::Log(const char* operation, const char* format, ...)
{
    if (!g_UILog)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = VFormat(format, args);
    va_end(args);
    LBSSystemLog("%s[%s] %s", operation, getUITypeString(_uiType).c_str(), message.c_str());
}

LuaUIManager::LuaUIManager(UIView* view, LBSDelegate* delegate, int uiType) : _uiType(uiType)
{
    UIView* root = view;
    if (!canAddViewTo(view))
    {
        root = UIViewKeeper::Make<UIView>(CGRect());
        Log("initWithView:delegate:uiType:", "param view is nil, using default UIView.");
    }
    if (root != nullptr)
        root->setTag(255);
    _rootView = std::make_unique<ViewInfo>(0, root, "", root != view);
    if (uiType == LBS_UI_TYPE_GUI && !_bgVC && root != nullptr)
    {
        // The presenting controller's full-screen view holds the root view in front.
        _bgVC = std::make_unique<UIView>(root->frame());
        _bgVC->addSubview(root);
    }
    _userInteraction = true;
    _delegate = delegate;
    show(false);
    _inited = true;
    Log("initWithView:delegate:uiType:", "init sucess.");
}

LuaUIManager::~LuaUIManager()
{
    Log("dealloc", "dealloc.");
    removeAllUI();
    if (_bgVC)
        _bgVC->removeFromSuperview();
    if (_rootView && _rootView->_view != nullptr)
        _rootView->_view->removeFromSuperview();
    _rootView.reset();
}

int LuaUIManager::getUIType(const std::string& name)
{
    for (int type = 0; type <= 2; ++type)
        if (name == getUITypeString(type))
            return type;
    if (g_UILog)
        LBSSystemLog("%s[%s] %s", "getUIType:", "GUI", (name + " not found, returning default type LBS_UI_TYPE_GUI.").c_str());
    return LBS_UI_TYPE_GUI;
}

std::string LuaUIManager::getUITypeString(int type)
{
    switch (type)
    {
    case 0: return "GUI";
    case 1: return "MarkerView";
    case 2: return "Map";
    default: return "unknown";
    }
}

std::string LuaUIManager::getTouchPhaseName(int phase)
{
    switch (phase)
    {
    case UITouchPhaseBegan: return "action_down";
    case UITouchPhaseMoved: return "action_move";
    case UITouchPhaseStationary: return "action_stationary";
    case UITouchPhaseEnded: return "action_up";
    case UITouchPhaseCancelled: return "action_cancelled";
    default: return "";
    }
}

UIView* LuaUIManager::getRootWindow()
{
    return UIWindow::keyWindow();
}

UIView* LuaUIManager::getRootViewController()
{
    return getRootWindow();
}

CGRect LuaUIManager::getWinRect(bool landscape)
{
    UIView* root = getRootViewController();
    CGRect rect = root != nullptr ? root->bounds() : UIScreen::mainScreen().bounds();
    if (landscape && rect.size.width < rect.size.height)
        std::swap(rect.size.width, rect.size.height);
    return rect;
}

CGRect LuaUIManager::getViewRectRecur(const UIView* view)
{
    if (view == nullptr)
        return CGRect();
    CGRect rect = view->frame();
    for (const UIView* child : view->subviews())
    {
        const CGRect sub = getViewRectRecur(child);
        if (!CGRectIsEmpty(sub))
            rect = CGRectUnion(rect, sub);
    }
    return rect;
}

int64_t LuaUIManager::genUUID()
{
    return ++g_UUID;
}

void LuaUIManager::ResetUUIDForTests()
{
    g_UUID = 0;
}

ViewInfo* LuaUIManager::getViewInfoByName(const std::string& name)
{
    if (name.empty())
        return _rootView.get();
    auto id = _dictName2Id.find(name);
    return id == _dictName2Id.end() ? nullptr : getViewInfoById(id->second);
}

ViewInfo* LuaUIManager::getViewInfoById(int64_t uid)
{
    if (uid == 0)
        return _rootView.get();
    auto found = _dictViews.find(uid);
    return found == _dictViews.end() ? nullptr : found->second.get();
}

UIView* LuaUIManager::getViewByName(const std::string& name)
{
    ViewInfo* info = getViewInfoByName(name);
    return info ? info->_view : nullptr;
}

UIView* LuaUIManager::getViewById(int64_t uid)
{
    ViewInfo* info = getViewInfoById(uid);
    return info ? info->_view : nullptr;
}

int64_t LuaUIManager::getIdByViewName(const std::string& name)
{
    auto found = _dictName2Id.find(name);
    return found == _dictName2Id.end() ? 0 : found->second;
}

std::string LuaUIManager::getViewNameById(int64_t uid, bool* found)
{
    auto record = _dictViews.find(uid);
    if (found != nullptr)
        *found = record != _dictViews.end();
    return record == _dictViews.end() ? std::string() : record->second->_name;
}

bool LuaUIManager::canAddViewTo(const UIView* parent) const
{
    return parent != nullptr || _uiType == LBS_UI_TYPE_MARKER;
}

bool LuaUIManager::canAddView(ViewInfo* parent, ViewInfo* child) const
{
    return canAddViewTo(parent ? parent->_view : nullptr) && child == nullptr;
}

int64_t LuaUIManager::addSubView(ViewInfo* parent, UIView* subView, const std::string& viewName)
{
    if (subView == nullptr)
    {
        Log("addSubView:subView:viewName:", "failed: view is nil.");
        return -1;
    }
    int64_t uid = -1;
    if (parent != nullptr)
    {
        if (!canAddViewTo(parent->_view))
        {
            Log("addSubView:subView:viewName:", "failed: view is nil.");
            return -1;
        }
        uid = genUUID();
        parent->addSubView(uid, subView);
    }
    else
    {
        if (!canAddViewTo(nullptr))
        {
            Log("addSubView:subView:viewName:", "failed: view is nil.");
            return -1;
        }
        uid = genUUID();
        Log("addSubView:subView:viewName:", "adding an none-parent view {%s}.", viewName.c_str());
    }
    subView->setTag(static_cast<int>(uid));
    _dictName2Id[viewName] = uid;
    _dictViews[uid] = std::make_unique<ViewInfo>(uid, subView, viewName, true);
    return uid;
}

namespace
{
std::string RecordText(const ViewInfo* info)
{
    return info == nullptr ? "(null)" : "<ViewInfo " + std::to_string(info->_uid) + " " + info->_name + ">";
}
}

bool LuaUIManager::addView(const std::string& name, const std::string& parentName, double x, double y, double w, double h)
{
    ViewInfo* parent = getViewInfoByName(parentName);
    ViewInfo* child = name.empty() ? _rootView.get() : getViewInfoByName(name);
    if (parent == nullptr || child != nullptr)
    {
        Log("addView:parentName:posX:posY:width:height:", "failed: child(%s : %s) is not nil or parentView(%s : %s) is nil",
            name.c_str(), RecordText(child).c_str(), parentName.c_str(), RecordText(parent).c_str());
        return false;
    }
    auto* view = UIViewKeeper::Make<LBSView>(CGRectMake(x, y, w, h), this);
    view->setUserInteractionEnabled(true);
    Log("addView:parentName:posX:posY:width:height:", "child(%s) to parent(%s) %f %f %f %f", name.c_str(),
        parentName.c_str(), x, y, w, h);
    addSubView(parent, view, name);
    return true;
}

bool LuaUIManager::addImage(const std::string& name, const std::string& parentName, const std::string& imgName,
                            double x, double y, double w, double h)
{
    ViewInfo* parent = getViewInfoByName(parentName);
    ViewInfo* child = name.empty() ? _rootView.get() : getViewInfoByName(name);
    if (!canAddView(parent, child))
    {
        Log("addImage:parentName:imgName:posx:posy:width:height:",
            "failed: child(%s : %s) is not nil or parentView(%s : %s) is nil", name.c_str(), RecordText(child).c_str(),
            parentName.c_str(), RecordText(parent).c_str());
        return false;
    }
    auto* view = UIViewKeeper::Make<LBSImageView>(CGRectMake(x, y, w, h));
    view->setImageData(getImageData(imgName));
    addTapHandle(view);
    Log("addImage:parentName:imgName:posx:posy:width:height:", "child(%s) to parent(%s) %f %f %f %f", name.c_str(),
        parentName.c_str(), x, y, w, h);
    addSubView(parent, view, name);
    return true;
}

bool LuaUIManager::addButton(const std::string& name, const std::string& parentName, const std::string& normal,
                             const std::string& press, const std::string& disable, double x, double y, double w,
                             double h)
{
    ViewInfo* parent = getViewInfoByName(parentName);
    ViewInfo* child = name.empty() ? _rootView.get() : getViewInfoByName(name);
    if (!canAddView(parent, child))
    {
        Log("addButton:parentName:imgName_normal:imgName_press:imgName_disable:posx:posy:width:height:",
            "failed: child(%s : %s) is not nil or parentView(%s : %s) is nil", name.c_str(), RecordText(child).c_str(),
            parentName.c_str(), RecordText(parent).c_str());
        return false;
    }
    auto* view = UIViewKeeper::Make<LBSButton>(CGRectMake(x, y, w, h));
    view->SetImages(getImageData(normal), getImageData(press), getImageData(disable));
    addTapHandle(view);
    Log("addButton:parentName:imgName_normal:imgName_press:imgName_disable:posx:posy:width:height:",
        "child(%s) to parent(%s)", name.c_str(), parentName.c_str());
    addSubView(parent, view, name);
    return true;
}

bool LuaUIManager::addLabel(const std::string& name, const std::string& parentName, double x, double y,
                            const std::string& text, const std::string& font, double size, int32_t argb,
                            double strokeWidth, int32_t strokeARGB)
{
    const char* op = "addLabel:parentName:posx:posy:text:font:size:ARGB:strokeWidth:strokeARGB:";
    ViewInfo* parent = getViewInfoByName(parentName);
    ViewInfo* child = name.empty() ? _rootView.get() : getViewInfoByName(name);
    if (!canAddView(parent, child))
    {
        Log(op, "failed: child(%s : %s) is not nil or parentView(%s : %s) is nil", name.c_str(),
            RecordText(child).c_str(), parentName.c_str(), RecordText(parent).c_str());
        return false;
    }
    // The compositor has one family: any other name is the system font.
    if (font != "DejaVu Sans")
        Log(op, "font not found:%s, using system font.", font.c_str());
    Log(op, "name:%s parentName:%s posx:%f posy:%f text:%s font:%s size:%f ARGB:%d strokeWidth:%f strokeARGB:%d",
        name.c_str(), parentName.c_str(), x, y, text.c_str(), font.c_str(), size, argb, strokeWidth, strokeARGB);
    const CGSize fit = FitLabel(text, size);
    auto* label = UIViewKeeper::Make<LBSLabel>(CGRectMake(x, y, fit.width, fit.height));
    label->setText(text);
    label->setFontSize(size);
    label->setTextColor(LBSUtil::getColor(argb));
    label->strokeColor = LBSUtil::getColor(strokeARGB);
    label->strokeWidth = static_cast<int>(-(3.0 + strokeWidth));
    label->fontName = font;
    label->setUserInteractionEnabled(false);
    Log(op, "child(%s) to parent(%s)", name.c_str(), parentName.c_str());
    addSubView(parent, label, name);
    return true;
}

void LuaUIManager::addTapHandle(UIView* view)
{
    if (view == nullptr)
    {
        Log("addTapHandle:", "failed: view is nil.");
        return;
    }
    view->setUserInteractionEnabled(_userInteraction);
}

void LuaUIManager::SetImageFolders(const std::vector<std::string>& folders)
{
    g_ImageFolders.clear();
    for (const std::string& folder : folders)
    {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
        if (!error && !folder.empty())
            g_ImageFolders.push_back(canonical.string());
    }
}

std::shared_ptr<const std::vector<uint8_t>> LuaUIManager::getImageData(const std::string& text)
{
    if (text.empty())
    {
        Log("getImageData:", "base64Data is nil or empty.");
        return nullptr;
    }
    static const std::string kFilePrefix = "filepath:";
    if (text.compare(0, kFilePrefix.size(), kFilePrefix) == 0)
    {
        // Scripts name files of the game's own folders only.
        std::error_code error;
        const std::filesystem::path path = std::filesystem::weakly_canonical(text.substr(kFilePrefix.size()), error);
        bool allowed = false;
        for (const std::string& folder : g_ImageFolders)
        {
            const std::string p = path.string();
            allowed = allowed || (!error && p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 &&
                                  p[folder.size()] == '/');
        }
        if (!allowed)
        {
            Log("getImageData:", "image file outside the game's folders: %s", text.c_str() + kFilePrefix.size());
            return nullptr;
        }
        if (std::filesystem::file_size(path, error) > kMaxImageBytes || error)
            return nullptr;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return nullptr;
        return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
    }
    // Base64 of at most 4 MiB of image: longer texts are refused before decoding.
    if (text.size() / 4 * 3 > kMaxImageBytes + 3)
    {
        Log("getImageData:", "base64 image over %zu bytes refused.", kMaxImageBytes);
        return nullptr;
    }
    auto bytes = std::make_shared<const std::vector<uint8_t>>(Security::Base64DecodeLenient(text));
    if (bytes->empty() || bytes->size() > kMaxImageBytes)
        return nullptr;
    return bytes;
}

bool LuaUIManager::setImage(const std::string& name, const std::string& imgName)
{
    auto* view = dynamic_cast<UIImageView*>(getViewByName(name));
    if (view == nullptr)
    {
        Log("setImage:imgName:", "failed: view not found : %s.", name.c_str());
        return false;
    }
    Log("setImage:imgName:", "(%s)", name.c_str());
    view->setImageData(getImageData(imgName));
    return true;
}

bool LuaUIManager::setLabelText(const std::string& name, const std::string& text)
{
    auto* label = dynamic_cast<UILabel*>(getViewByName(name));
    if (label == nullptr)
    {
        Log("setLabelText:text:", "failed:label not found(name:%s)", name.c_str());
        return false;
    }
    label->setText(text);
    const CGSize fit = FitLabel(text, label->fontSize());
    label->setFrame(CGRectMake(label->frame().origin.x, label->frame().origin.y, fit.width, fit.height));
    return true;
}

bool LuaUIManager::setButtonEnable(const std::string& name, bool enable)
{
    auto* button = dynamic_cast<LBSButton*>(getViewByName(name));
    if (button == nullptr)
    {
        Log("setButtonEnable:bEnable:", "failed:btn not found(name:%s)", name.c_str());
        return false;
    }
    button->setEnabled(enable);
    button->Refresh(false);
    return true;
}

bool LuaUIManager::setImageCircle(const std::string& name)
{
    UIView* view = getViewByName(name);
    if (view == nullptr)
    {
        Log("setImageCircle:", "failed:img not found(name:%s)", name.c_str());
        return false;
    }
    view->setCornerRadius(std::min(view->frame().size.width, view->frame().size.height) / 2.0);
    return true;
}

bool LuaUIManager::setVisible(const std::string& name, bool visible)
{
    UIView* view = getViewByName(name);
    if (view == nullptr)
    {
        Log("setVisible:bVisible:", "failed:view not found(name:%s)", name.c_str());
        return false;
    }
    view->setHidden(!visible);
    return true;
}

std::string LuaUIManager::genAnimKey(int kind)
{
    static const char* const kPrefixes[] = {"lua_anim_scale_", "lua_anim_opacity_", "lua_anim_transform_",
                                            "lua_anim_rotation_"};
    if (kind < 0 || kind > 3)
        return std::string();
    return kPrefixes[kind] + std::to_string(genUUID());
}

LuaUIManager::Layer& LuaUIManager::LayerOf(UIView* view)
{
    auto found = m_Layers.find(view);
    if (found != m_Layers.end())
        return found->second;
    Layer& layer = m_Layers[view];
    const CGRect f = view->frame();
    layer.centre = CGPoint{f.origin.x + f.size.width / 2.0, f.origin.y + f.size.height / 2.0};
    layer.size = f.size;
    return layer;
}

void LuaUIManager::ApplyLayer(UIView* view, Layer& layer, double seconds)
{
    // The compositor draws frames: the transform's scale shows as the frame's size about the
    // centre (rotation is kept in the transform only).
    const double sx = std::hypot(layer.transform.a, layer.transform.b);
    const double sy = std::hypot(layer.transform.c, layer.transform.d);
    const CGRect target = CGRectMake(layer.centre.x + layer.transform.tx - layer.size.width * sx / 2.0,
                                     layer.centre.y + layer.transform.ty - layer.size.height * sy / 2.0,
                                     layer.size.width * sx, layer.size.height * sy);
    UIViewAnimation::animate(seconds, [view, target] { view->setFrame(target); });
}

const LBSTransform* LuaUIManager::transformOf(const UIView* view) const
{
    auto found = m_Layers.find(view);
    return found == m_Layers.end() ? nullptr : &found->second.transform;
}

const std::vector<LBSLayerAnimation>* LuaUIManager::animationsOf(const UIView* view) const
{
    auto found = m_Layers.find(view);
    return found == m_Layers.end() ? nullptr : &found->second.animations;
}

void LuaUIManager::resetTransform(UIView* view)
{
    auto found = m_Layers.find(view);
    if (found == m_Layers.end())
        return;
    found->second.transform = LBSTransform();
    ApplyLayer(view, found->second, 0.0);
}

void LuaUIManager::setRotation(UIView* view, double degrees)
{
    if (view == nullptr)
        return;
    Layer& layer = LayerOf(view);
    const LBSTransform before = layer.transform;
    const double angle = static_cast<float>(degrees / 180.0 * M_PI);
    const double c = std::cos(angle), s = std::sin(angle);
    layer.transform = LBSTransform{c, s, -s, c, 0.0, 0.0};
    // A scale or offset that is dropped shows in the frame; the rotation is kept in the transform only.
    if (std::hypot(before.a, before.b) != 1.0 || std::hypot(before.c, before.d) != 1.0 || before.tx != 0.0 ||
        before.ty != 0.0)
        ApplyLayer(view, layer, 0.0);
}

void LuaUIManager::animateScale(const std::string& name, double scaleX, double scaleY, double seconds)
{
    UIView* view = getViewByName(name);
    if (view == nullptr)
    {
        Log("animateScale:scaleX:scaleY:timeSecond:", "failed:view not found(name:%s)", name.c_str());
        return;
    }
    Layer& layer = LayerOf(view);
    const float fx = static_cast<float>(scaleX), fy = static_cast<float>(scaleY);
    const double fromX = layer.transform.a, fromY = layer.transform.d;
    LBSTransform& t = layer.transform;
    t = LBSTransform{t.a * fx, t.b * fx, t.c * fy, t.d * fy, t.tx, t.ty};
    LBSLayerAnimation ax{genAnimKey(0), "transform.scale.x", {fromX, 0}, {fx, 0}, seconds, false, true};
    LBSLayerAnimation ay{genAnimKey(0), "transform.scale.y", {fromY, 0}, {fy, 0}, seconds, false, true};
    layer.animations.push_back(ax);
    layer.animations.push_back(ay);
    ApplyLayer(view, layer, seconds);
}

void LuaUIManager::animateRotation(const std::string& name, double degree, double seconds)
{
    UIView* view = getViewByName(name);
    if (view == nullptr)
    {
        Log("animateRotation:degree:timeSecond:", "failed:view not found(name:%s)", name.c_str());
        return;
    }
    Layer& layer = LayerOf(view);
    LBSTransform& t = layer.transform;
    const double from = std::atan2(t.b, t.a);
    // The angle is relative: the animation turns from the current angle by it, as the
    // transform does.
    const double by = static_cast<float>(degree * M_PI / 180.0);
    layer.animations.push_back(LBSLayerAnimation{genAnimKey(3), "transform.rotation.z", {from, 0}, {from + by, 0},
                                                 seconds, false, false});
    const double c = std::cos(by), s = std::sin(by);
    t = LBSTransform{t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx, t.ty};
}

void LuaUIManager::animateTransform(const std::string& name, double dx, double dy, double seconds)
{
    UIView* view = getViewByName(name);
    if (view == nullptr)
    {
        Log("animateTransform:diff_x:diff_y:timeSecond:", "failed:view not found(name:%s)", name.c_str());
        return;
    }
    Layer& layer = LayerOf(view);
    const CGRect f = view->frame();
    const CGPoint position{f.origin.x + f.size.width / 2.0, f.origin.y + f.size.height / 2.0};
    layer.animations.push_back(LBSLayerAnimation{genAnimKey(2), "position", {position.x, position.y},
                                                 {position.x + dx, position.y + dy}, seconds, false, false});
    layer.centre.x += dx;
    layer.centre.y += dy;
    ApplyLayer(view, layer, seconds);
}

void LuaUIManager::animateOpacity(const std::string& name, double opacity, double seconds)
{
    UIView* view = getViewByName(name);
    if (view == nullptr)
    {
        Log("animateOpacity:opacity:timeSecond:", "failed:view not found(name:%s)", name.c_str());
        return;
    }
    Layer& layer = LayerOf(view);
    // Taken before the change: from the new value the fade would not show.
    const double from = view->alpha();
    const float to = static_cast<float>(opacity);
    layer.animations.push_back(LBSLayerAnimation{genAnimKey(1), "opacity", {from, 0}, {to, 0}, seconds, false, false});
    UIViewAnimation::animate(seconds, [view, to] { view->setAlpha(to); });
}

void LuaUIManager::Touch(UIView* view, const CGPoint& point, int phase, bool checkPhase)
{
    if (view == nullptr)
        return;
    if (checkPhase && phase != UITouchPhaseBegan && phase != UITouchPhaseMoved && phase != UITouchPhaseEnded)
        return;
    const int64_t uid = view->tag();
    UIView* recordView = getViewById(uid);
    bool named = false;
    const std::string name = getViewNameById(uid, &named);
    if (recordView != nullptr && named)
    {
        Log("touches", "[%s] %s", recordView->className(), name.c_str());
        const CGPoint window = InWindow(view, point);
        CGPoint at = window;
        if (UIView* root = rootView(); root != nullptr && _uiType != LBS_UI_TYPE_MARKER)
        {
            const CGRect r = root->frameInWindow();
            at = CGPoint{window.x - r.origin.x, window.y - r.origin.y};
        }
        if (_delegate != nullptr)
            _delegate->onTouch(checkPhase ? getTouchPhaseName(phase) : std::string(), at, name,
                               getUITypeString(_uiType));
    }
    else
        Log("touches", "error:[%s] %s", view->className(), name.c_str());
}

void LuaUIManager::touchesBegan(UIView* view, const CGPoint& point) { Touch(view, point, UITouchPhaseBegan, true); }
void LuaUIManager::touchesMoved(UIView* view, const CGPoint& point) { Touch(view, point, UITouchPhaseMoved, true); }
void LuaUIManager::touchesEnded(UIView* view, const CGPoint& point) { Touch(view, point, UITouchPhaseEnded, true); }
void LuaUIManager::touchesCancelled(UIView* view, const CGPoint& point)
{
    Touch(view, point, UITouchPhaseCancelled, false);
}

bool LuaUIManager::removeUI(const std::string& name)
{
    auto found = _dictName2Id.find(name);
    if (found == _dictName2Id.end())
        return removeUIById(nullptr);
    const int64_t uid = found->second;
    return removeUIById(&uid);
}

bool LuaUIManager::removeUIById(const int64_t* uid)
{
    if (uid == nullptr)
    {
        Log("removeUIById:", "failed: guid is nil.");
        return false;
    }
    // Identifier 0 names the root, which stays: without it the manager could hold no view.
    ViewInfo* info = uid != nullptr && *uid != 0 ? getViewInfoById(*uid) : nullptr;
    if (info == nullptr)
    {
        Log("removeUIById:", "failed: view is not found(name:%lld)", static_cast<long long>(*uid));
        return false;
    }
    const std::vector<int64_t> children = info->_arrayChilds;
    for (int64_t child : children)
        removeUIById(&child);
    const int64_t key = *uid;
    auto found = _dictViews.find(key);
    if (found == _dictViews.end())
        return false;
    m_Layers.erase(found->second->_view);
    // The record leaves the table before it goes, so a log watcher sees a consistent table.
    std::unique_ptr<ViewInfo> record = std::move(found->second);
    _dictViews.erase(found);
    record->releaseSelf();
    return true;
}

void LuaUIManager::removeAllUI()
{
    std::map<int64_t, std::unique_ptr<ViewInfo>> records;
    records.swap(_dictViews);
    for (auto& entry : records)
        entry.second->releaseSelf();
    m_Layers.clear();
    _dictName2Id.clear();
}

void LuaUIManager::show(bool visible)
{
    UIView* root = rootView();
    if (root != nullptr)
        root->setHidden(!visible);
    if (!_bgVC)
        return;
    _bgVC->setHidden(!visible);
    UIView* window = getRootViewController();
    if (visible && window != nullptr)
    {
        // Presented full screen over the window.
        _bgVC->setFrame(window->bounds());
        window->addSubview(_bgVC.get());
        m_Presented = true;
    }
    else if (!visible)
    {
        _bgVC->removeFromSuperview();
        m_Presented = false;
    }
}

void LuaUIManager::showToast(const std::string& text, double seconds)
{
    if (rootView() == nullptr)
        return;
    UIToast::Show(text, seconds);
}
