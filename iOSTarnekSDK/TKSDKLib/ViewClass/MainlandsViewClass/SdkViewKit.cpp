/*
 * Animates views, looks up texts by key, builds panels from JSON layouts and shows alerts for the
 * SDK's screens. LoadSdkLayout reads a layout file and ParseSdkLayout hands it to the recursive
 * Build, which makes views through SdkViews and fetches their texts through SdkText, so the
 * language in force at that moment is the one a panel keeps. UIViewKeeper owns the views while
 * SdkAnimator's runs hold raw pointers to them, so a view has to go through SdkViews::Discard,
 * which drops its runs first. The animator, the text cache and the alert record are process-wide
 * and have no lock.
 */
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/SdkViewKit.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "base/Logging.h"
#include "iOSTarnekSDK/TKSDKLib/SdkJson.h"
#include "iOSTarnekSDK/TKSDKLib/Utils.h"
#include "iOSTarnekSDK/TKSDKLib/ViewClass/MainlandsViewClass/TKView.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"

namespace TKSDKLib
{
namespace
{
// Empty means the views' own clock is used. Run start times are absolute readings of whichever
// clock is current, so swapping it while animations run makes their progress jump.
std::function<double()> g_AnimationClock;

// The flag is taken right after opening and before reading, so an empty file counts as found and
// returns an empty text, while a file that can't be opened gives ok = false.
std::string ReadSdkResource(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

// The platform's field handles the change first, so the delegate is called once the base class has
// done its part of the focus change.
void SdkTextField::didBeginEditing()
{
    UITextField::didBeginEditing();
    if (m_Delegate)
        m_Delegate->textFieldDidBeginEditing(this);
}

void SdkTextField::didEndEditing()
{
    UITextField::didEndEditing();
    if (m_Delegate)
        m_Delegate->textFieldDidEndEditing(this);
}

bool SdkTextField::shouldReturn()
{
    // Returning false here keeps the platform's own return handling out of the way. Without a
    // delegate the field behaves like a plain UITextField.
    if (m_Delegate)
    {
        // The delegate gives up the focus itself.
        m_Delegate->textFieldShouldReturn(this);
        return false;
    }
    return UITextField::shouldReturn();
}

// ---- animations

SdkAnimator& SdkAnimator::instance()
{
    // Allocated once and never deleted, so the ticker callback and late callers can still reach it
    // while static objects are destroyed at exit.
    static SdkAnimator* s_animator = new SdkAnimator();
    return *s_animator;
}

void SdkAnimator::SetClockForTesting(std::function<double()> seconds)
{
    g_AnimationClock = std::move(seconds);
}

double SdkAnimator::Now() const
{
    if (g_AnimationClock)
        return g_AnimationClock();
    return ViewClockNow();
}

// The callback is registered once, at the first animation, and m_Ticker is never reset. A second
// registration would call Advance twice for every clock step.
void SdkAnimator::EnsureTicker()
{
    if (m_Ticker)
        return;
    m_Ticker = true;
    OnViewClockAdvance([] { SdkAnimator::instance().Advance(); });
}

// Only records the run; the view first moves at the next Advance. An earlier run of the same view
// is not replaced: both stay in the list and the one started later writes last in each step.
void SdkAnimator::Animate(UIView* view, const std::string& name, double seconds, std::optional<CGRect> frame,
                          std::optional<double> alpha, std::function<void()> done)
{
    if (!view)
        return;
    m_Started.push_back(name);
    Run run;
    run.view = view;
    run.start = Now();
    // A negative duration is treated as zero, which Advance reads as already complete.
    run.seconds = seconds < 0.0 ? 0.0 : seconds;
    if (frame)
    {
        // fromFrame and toFrame are set together or not at all. Advance relies on this when it
        // tests toFrame alone and then dereferences both.
        run.fromFrame = view->frame();
        run.toFrame = frame;
    }
    run.fromAlpha = view->alpha();
    run.toAlpha = alpha;
    run.done = std::move(done);
    m_Running.push_back(std::move(run));
    EnsureTicker();
}

// Passes the present size along only to fill the rectangle; originOnly then makes Advance ignore
// it.
void SdkAnimator::AnimateOrigin(UIView* view, const std::string& name, double seconds, CGPoint origin)
{
    if (!view)
        return;
    CGRect to = view->frame();
    to.origin = origin;
    Animate(view, name, seconds, to, std::nullopt);
    // Animate has just appended this run, so back() is the right one. The null check above matters
    // here, because Animate appends nothing for a null view.
    m_Running.back().originOnly = true;
}

bool SdkAnimator::IsAnimating(const UIView* view) const
{
    return std::any_of(m_Running.begin(), m_Running.end(), [view](const Run& r) { return r.view == view; });
}

// Computes each run's progress from the clock rather than adding up steps, so a late or skipped
// tick doesn't lengthen an animation. Finished runs leave the list before any completion is
// called, so a completion sees its own run as already ended.
void SdkAnimator::Advance()
{
    const double now = Now();
    std::vector<std::function<void()>> finished;
    for (auto it = m_Running.begin(); it != m_Running.end();)
    {
        // A zero duration gives 1 at once and avoids a division by zero. For example, a run of 0.4
        // s looked at 0.1 s after its start gives t = 0.25, and an origin going from x = 100 to x
        // = 200 is then at 125.
        double t = it->seconds <= 0.0 ? 1.0 : (now - it->start) / it->seconds;
        // Keeps a late tick from overshooting the target and a clock that went backwards from
        // moving the view before its start.
        t = std::clamp(t, 0.0, 1.0);
        if (it->toFrame)
        {
            const CGRect& a = *it->fromFrame;
            const CGRect& b = *it->toFrame;
            // For an origin-only run the size is read from the view at every step, so a resize
            // during the move is kept instead of being overwritten.
            const CGSize size = it->originOnly ? it->view->frame().size : b.size;
            it->view->setFrame(CGRectMake(a.origin.x + (b.origin.x - a.origin.x) * t,
                                          a.origin.y + (b.origin.y - a.origin.y) * t,
                                          it->originOnly ? size.width : a.size.width + (size.width - a.size.width) * t,
                                          it->originOnly ? size.height : a.size.height + (size.height - a.size.height) * t));
        }
        if (it->toAlpha)
            it->view->setAlpha(it->fromAlpha + (*it->toAlpha - it->fromAlpha) * t);
        if (t >= 1.0)
        {
            // The callback is moved out before the erase destroys the run that holds it.
            if (it->done)
                finished.push_back(std::move(it->done));
            it = m_Running.erase(it);
        }
        else
            ++it;
    }
    // Completions may start animations or close views: run them after the walk.
    for (auto& done : finished)
        done();
}

// Removes every run of this view and destroys the stored completions without calling them. Runs
// hold raw pointers, so this has to happen before the view is freed.
void SdkAnimator::Forget(const UIView* view)
{
    m_Running.erase(std::remove_if(m_Running.begin(), m_Running.end(), [view](const Run& r) { return r.view == view; }),
                    m_Running.end());
}

// ---- texts

namespace
{
// Tables are cached by full file path, so another language's folder gets its own entry and needs
// no reset.
std::map<std::string, std::map<std::string, std::string>>& TextCache()
{
    static auto* s_cache = new std::map<std::string, std::map<std::string, std::string>>();
    return *s_cache;
}
} // namespace

// Reads entries one by one and keeps going after a malformed one. When a key appears twice the
// first text wins, because emplace leaves an existing entry alone.
std::map<std::string, std::string> ParseStringTable(const std::string& text)
{
    std::map<std::string, std::string> table;
    size_t i = 0;
    const size_t n = text.size();
    auto skipSpace = [&] {
        while (i < n)
        {
            if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')
                ++i;
            else if (text.compare(i, 2, "//") == 0)
            {
                while (i < n && text[i] != '\n')
                    ++i;
            }
            else if (text.compare(i, 2, "/*") == 0)
            {
                size_t end = text.find("*/", i + 2);
                i = end == std::string::npos ? n : end + 2;
            }
            else
                break;
        }
    };
    // Reads one quoted string and leaves i just past its closing quote. It fails when no quote
    // starts here or the text ends before the closing one.
    auto quoted = [&](std::string& out) {
        if (i >= n || text[i] != '"')
            return false;
        ++i;
        out.clear();
        while (i < n && text[i] != '"')
        {
            char c = text[i++];
            if (c == '\\' && i < n)
            {
                char e = text[i++];
                // Only n and t have a special meaning; any other escaped character stands for
                // itself, which covers an escaped quote and an escaped backslash.
                c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
            }
            out += c;
        }
        if (i >= n)
            return false;
        ++i;
        return true;
    };
    while (true)
    {
        skipSpace();
        if (i >= n)
            break;
        // Remembered so that a failed entry can be skipped from where it began, however far the
        // parsing got.
        const size_t entryStart = i;
        std::string key, value;
        bool ok = quoted(key);
        skipSpace();
        ok = ok && i < n && text[i] == '=';
        if (ok)
        {
            ++i;
            skipSpace();
            ok = quoted(value);
            skipSpace();
            ok = ok && i < n && text[i] == ';';
        }
        if (!ok)
        {
            // A broken entry: skip the rest of the line it began on and keep what follows.
            i = entryStart;
            // entryStart is never on a line break, since skipSpace has passed those, so at least
            // one character is consumed and the loop can't stall. With "a" = "1" lacking its
            // semicolon and "b" = "2"; on the next line, a is dropped and b is still read.
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        ++i;
        table.emplace(key, value);
    }
    return table;
}

// Falls back to the key itself when there is no language folder, no readable file or no such
// entry, so a missing text shows up on screen as its key.
std::string SdkText(const std::string& key)
{
    const std::string folder = Utils::getCurrentLanguageBundle();
    if (folder.empty())
        return key;
    const std::string path = folder + "/Localizable.strings";
    auto& cache = TextCache();
    auto found = cache.find(path);
    if (found == cache.end())
    {
        bool ok = false;
        std::string text = ReadSdkResource(path, ok);
        // An unreadable file is cached as an empty table, so it is not tried again until
        // SdkResetTexts is called.
        found = cache.emplace(path, ok ? ParseStringTable(text) : std::map<std::string, std::string>()).first;
    }
    auto it = found->second.find(key);
    return it == found->second.end() ? key : it->second;
}

void SdkResetTexts()
{
    TextCache().clear();
}

// ---- ownership

namespace
{
// Every view the SDK's screens are built from belongs to the native views' keeper; the SDK
// adds only that a discarded view's animation stops with it.
void ForgetAnimations(UIView* view)
{
    // Children are visited as well because they are discarded along with their parent and may have
    // runs of their own.
    for (UIView* child : view->subviews())
        ForgetAnimations(child);
    SdkAnimator::instance().Forget(view);
}
} // namespace

void SdkViews::Keep(std::unique_ptr<UIView> view) { UIViewKeeper::Keep(std::move(view)); }

void SdkViews::Discard(UIView* view)
{
    if (!view)
        return;
    // Must come before the keeper takes the view: the walk needs the subviews still in place, and
    // a later Advance would otherwise write to freed views.
    ForgetAnimations(view);
    UIViewKeeper::Discard(view);
}

bool SdkViews::IsAlive(const UIView* view) { return UIViewKeeper::IsKept(view); }

void SdkViews::FlushDiscarded() { UIViewKeeper::FlushDiscarded(); }

size_t SdkViews::LiveCount() { return UIViewKeeper::KeptCount(); }

// ---- layouts

namespace
{
// Accepts exactly four numbers, read as x, y, width and height. Like the other readers here it
// reports a fault by throwing, and ParseSdkLayout turns that into its error text.
CGRect RectOf(const Json& v)
{
    if (!v.is_array() || v.size() != 4)
        throw std::runtime_error("a frame is four numbers");
    for (const Json& n : v)
        if (!n.is_number())
            throw std::runtime_error("a frame is four numbers");
    return CGRectMake(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
}

UIColor ColourOf(const Json& v)
{
    if (!v.is_array() || v.size() != 4)
        throw std::runtime_error("a colour is four numbers");
    for (const Json& n : v)
        if (!n.is_number())
            throw std::runtime_error("a colour is four numbers");
    return UIColor{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
}

// A missing key is allowed and gives an empty text; a key that holds something other than a string
// throws.
std::string TextOf(const Json& node, const char* key)
{
    if (!node.contains(key))
        return std::string();
    if (!node[key].is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    return node[key].get<std::string>();
}

// Builds one view and then its children, depth first. Wrongly typed values of fontSize, lines,
// corner, tag and hidden are ignored and leave the default, whereas a bad type, frame, color,
// background or subviews rejects the whole layout.
UIView* Build(const Json& node, SdkLayout& layout, int depth)
{
    if (!node.is_object())
        throw std::runtime_error("a view is an object");
    // The content view is depth 0, so 17 levels are accepted. The limit keeps a layout file from
    // exhausting the stack through recursion.
    if (depth > 16)
        throw std::runtime_error("views nested too deep");
    const std::string type = node.contains("type") ? TextOf(node, "type") : std::string("UIView");
    const CGRect frame = node.contains("frame") ? RectOf(node["frame"]) : CGRect();
    UIView* view = nullptr;
    if (type == "UIView")
        view = SdkViews::Make<UIView>(frame);
    else if (type == "UILabel")
    {
        auto* label = SdkViews::Make<UILabel>(frame);
        label->setText(SdkText(TextOf(node, "text")));
        label->setTextColor(node.contains("color") ? ColourOf(node["color"]) : UIColor{0.2f, 0.2f, 0.2f, 1.0f});
        if (node.contains("fontSize") && node["fontSize"].is_number())
            label->setFontSize(node["fontSize"].get<double>());
        if (node.contains("lines") && node["lines"].is_number_integer())
            label->setNumberOfLines(node["lines"].get<int>());
        // value() supplies false only for a missing key; a value that isn't a boolean throws. The
        // same goes for "secure" and "private" below.
        label->setCentred(node.value("centred", false));
        view = label;
    }
    else if (type == "UIButton")
    {
        auto* button = SdkViews::Make<UIButton>(frame);
        button->setTitle(SdkText(TextOf(node, "text")));
        const std::string image = TextOf(node, "image");
        if (!image.empty())
            button->setImageNames(image, image);
        button->setTitleColor(node.contains("color") ? ColourOf(node["color"]) : UIColor{1.0f, 1.0f, 1.0f, 1.0f});
        // Buttons are collected in document order, each with its action name, which is empty when
        // the layout gives none. Nothing is connected here; the caller has to do that from this
        // list.
        layout.buttons.push_back({button, TextOf(node, "action")});
        view = button;
    }
    else if (type == "UIImageView")
    {
        auto* image = SdkViews::Make<UIImageView>(frame);
        image->setImageName(TextOf(node, "image"));
        view = image;
    }
    else if (type == "UITextField")
    {
        auto* field = SdkViews::Make<SdkTextField>(frame);
        field->setPlaceholder(SdkText(TextOf(node, "text")));
        field->setSecure(node.value("secure", false));
        // A verification code is drawn as typed but kept out of traces.
        field->setKeptFromTraces(node.value("private", false));
        view = field;
    }
    else
        throw std::runtime_error("unknown view type \"" + type + "\"");
    if (node.contains("background"))
        view->setBackgroundColor(ColourOf(node["background"]));
    if (node.contains("corner") && node["corner"].is_number())
        view->setCornerRadius(node["corner"].get<double>());
    if (node.contains("tag") && node["tag"].is_number_integer())
        view->setTag(node["tag"].get<int>());
    if (node.contains("hidden") && node["hidden"].is_boolean())
        view->setHidden(node["hidden"].get<bool>());
    if (node.contains("subviews"))
    {
        if (!node["subviews"].is_array())
            throw std::runtime_error("\"subviews\" is not a list");
        for (const Json& child : node["subviews"])
            view->addSubview(Build(child, layout, depth + 1));
    }
    return view;
}
} // namespace

// Sets error only on failure. The views in a returned layout already belong to the keeper, so a
// caller that doesn't use the content has to discard it.
std::optional<SdkLayout> ParseSdkLayout(const std::string& name, const std::string& json, std::string& error)
{
    // With exceptions turned off, malformed JSON comes back as a discarded value and is handled by
    // the check below.
    Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("content"))
    {
        error = "the layout " + name + " is not a JSON object with a \"content\"";
        return std::nullopt;
    }
    SdkLayout layout;
    try
    {
        layout.content = Build(doc["content"], layout, 0);
    }
    catch (const std::exception& e)
    {
        error = "the layout " + name + ": " + e.what();
        // What was built before the fault is freed with its root (or alone).
        for (const SdkLayoutButton& b : layout.buttons)
            if (SdkViews::IsAlive(b.button) && b.button->superview() == nullptr)
                SdkViews::Discard(b.button);
        return std::nullopt;
    }
    return layout;
}

std::optional<SdkLayout> LoadSdkLayout(const std::string& name)
{
    const std::string bundle = Utils::getCurrentSDKBundle();
    bool ok = false;
    // Without a bundle, ok stays false and this ends as a missing layout. An empty file is opened
    // successfully and is reported by the parser instead.
    std::string text = bundle.empty() ? std::string() : ReadSdkResource(bundle + "/" + name + ".json", ok);
    if (!ok)
    {
        ConsolePrintf("sdk: no layout %s in the SDK bundle\n", name.c_str());
        return std::nullopt;
    }
    std::string error;
    auto layout = ParseSdkLayout(name, text, error);
    if (!layout)
        ConsolePrintf("sdk: %s\n", error.c_str());
    return layout;
}

// ---- alerts

// The platform's alert view: one modal box for the SDK's messages and everyone else's.
namespace
{
// Keeps a copy of each alert shown, and closing an alert doesn't remove it; OpenCount, by
// contrast, asks the platform which are still open.
std::vector<SdkAlert>& ShownAlerts()
{
    static auto* s_shown = new std::vector<SdkAlert>();
    return *s_shown;
}
} // namespace

void SdkAlertBox::Show(const SdkAlert& alert, std::function<void(int index)> pressed)
{
    ShownAlerts().push_back(alert);
    ConsolePrintf("sdk alert: %s: %s\n", alert.title.c_str(), alert.message.c_str());
    UIAlertView::Show(alert.title, alert.message, alert.cancel, alert.others, std::move(pressed));
}

const std::vector<SdkAlert>& SdkAlertBox::Shown()
{
    return ShownAlerts();
}

void SdkAlertBox::ClearShown()
{
    ShownAlerts().clear();
}

// Works on the platform's topmost alert, which need not be one that Show put up.
bool SdkAlertBox::PressTopmost(int index)
{
    UIAlertView* alert = UIAlertView::Topmost();
    if (alert == nullptr)
        return false;
    alert->dismissWithClickedButtonIndex(index);
    return true;
}

size_t SdkAlertBox::OpenCount()
{
    return UIAlertView::OpenCount();
}
} // namespace TKSDKLib
