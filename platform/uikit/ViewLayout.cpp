/*
 * Turns a JSON layout into a tree of views. Load reads the file and passes its text to Parse,
 * whose Builder walks the nodes depth first, makes each view, gives it to the ViewTree that owns
 * it and links children to parents by raw pointer. A bad node throws, and Parse turns that into an
 * error text and a null result, so a caller never gets a half-built tree. The tree also keeps ids
 * and button action names, through which callers find views and attach handlers until takeViews
 * hands the views over.
 */
#include "platform/uikit/ViewLayout.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIWebView.h"

namespace
{
using Json = nlohmann::json;

// Bounds the recursion of Build, and so its use of the stack. The root is at depth 0, so 33 levels
// are accepted.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxViews = 4096;
constexpr size_t kMaxFileBytes = 1 << 20;

// Derives from std::runtime_error so that the one catch in Parse takes these and the library's own
// exceptions alike.
struct Fault : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The readers below share one rule: a missing key gives the fallback, while a key of the wrong
// kind is an error. A JSON null counts as present and is refused.
double Number(const Json& node, const char* key, double fallback)
{
    if (!node.contains(key))
        return fallback;
    const Json& v = node[key];
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw Fault(std::string("\"") + key + "\" is not a number");
    return v.get<double>();
}

// A whole number within int's range (a cast of a larger double is undefined).
int Integer(const Json& node, const char* key, int fallback)
{
    // A fraction is cut toward zero: 2.7 gives 2 and -2.7 gives -2.
    const double v = Number(node, key, fallback);
    if (v < -2147483648.0 || v > 2147483647.0)
        throw Fault(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(v);
}

bool Flag(const Json& node, const char* key, bool fallback)
{
    if (!node.contains(key))
        return fallback;
    if (!node[key].is_boolean())
        throw Fault(std::string("\"") + key + "\" is not true or false");
    return node[key].get<bool>();
}

std::string Text(const Json& node, const char* key)
{
    if (!node.contains(key))
        return std::string();
    if (!node[key].is_string())
        throw Fault(std::string("\"") + key + "\" is not a text");
    return node[key].get<std::string>();
}

std::vector<double> Numbers(const Json& node, const char* key, size_t count)
{
    // The key must be there: operator[] on a const object has no defined result for a missing one,
    // so callers test contains first.
    const Json& v = node[key];
    const std::string what = std::string("\"") + key + "\" is " + std::to_string(count) + " numbers";
    if (!v.is_array() || v.size() != count)
        throw Fault(what);
    std::vector<double> out;
    for (const Json& n : v)
    {
        if (!n.is_number() || !std::isfinite(n.get<double>()))
            throw Fault(what);
        out.push_back(n.get<double>());
    }
    return out;
}

UIColor Colour(const Json& node, const char* key, const UIColor& fallback)
{
    if (!node.contains(key))
        return fallback;
    const std::vector<double> c = Numbers(node, key, 4);
    // Channels run from 0 to 1 and are clamped, not refused: 1.5 becomes 1 and -0.2 becomes 0. A
    // colour written in 0 to 255 would therefore saturate.
    auto unit = [](double v) { return static_cast<float>(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v)); };
    return UIColor{unit(c[0]), unit(c[1]), unit(c[2]), unit(c[3])};
}

// Serves one parse: m_Count runs over the whole tree, not per level. It holds references, so the
// tree and the options must outlive it.
class Builder
{
public:
    Builder(ViewTree& tree, const ViewLayoutOptions& options) : m_Tree(tree), m_Options(options) {}

    UIView* Build(const Json& node, int depth)
    {
        if (!node.is_object())
            throw Fault("a view is an object");
        if (depth > kMaxDepth)
            throw Fault("views nested deeper than " + std::to_string(kMaxDepth));
        if (++m_Count > kMaxViews)
            throw Fault("more than " + std::to_string(kMaxViews) + " views");
        const std::string type = node.contains("type") ? Text(node, "type") : std::string("UIView");
        CGRect frame;
        if (node.contains("frame"))
        {
            const std::vector<double> f = Numbers(node, "frame", 4);
            frame = CGRectMake(f[0], f[1], f[2], f[3]);
        }
        std::unique_ptr<UIView> made = Make(type, frame, node);
        // The tree owns the view from here on; the raw pointer stays good because moving a
        // unique_ptr does not move the view.
        UIView* view = m_Tree.add(std::move(made), Text(node, "id"));
        // Set only when given, so a type keeps its own background. The properties below are
        // written every time, with their defaults when absent, and so replace whatever Make or the
        // makeView hook had set.
        if (node.contains("background"))
            view->setBackgroundColor(Colour(node, "background", UIColor()));
        view->setAlpha(Number(node, "alpha", 1.0));
        view->setCornerRadius(Number(node, "corner", 0.0));
        view->setTag(Integer(node, "tag", 0));
        view->setHidden(Flag(node, "hidden", false));
        view->setUserInteractionEnabled(Flag(node, "interaction", true));
        if (node.contains("subviews"))
        {
            if (!node["subviews"].is_array())
                throw Fault("\"subviews\" is not a list");
            // Children are added in list order. Each one enters the tree after its parent, which
            // the tree's destructor relies on.
            for (const Json& child : node["subviews"])
                view->addSubview(Build(child, depth + 1));
        }
        return view;
    }

private:
    std::string Shown(const std::string& text) const
    {
        // The hook sees label texts, button titles and placeholders, but not empty ones; a text
        // field's own text goes in unchanged.
        return m_Options.text && !text.empty() ? m_Options.text(text) : text;
    }

    std::unique_ptr<UIView> Make(const std::string& type, const CGRect& frame, const Json& node)
    {
        if (type == "UIView")
            return std::make_unique<UIView>(frame);
        if (type == "UILabel")
        {
            auto label = std::make_unique<UILabel>(frame);
            label->setText(Shown(Text(node, "text")));
            label->setTextColor(Colour(node, "color", label->textColor()));
            label->setNumberOfLines(Integer(node, "lines", 1));
            label->setFontSize(Number(node, "fontSize", 0.0));
            label->setCentred(Flag(node, "centred", false));
            return label;
        }
        if (type == "UIButton")
        {
            auto button = std::make_unique<UIButton>(frame);
            button->setTitle(Shown(Text(node, "title")));
            button->setTitleColor(Colour(node, "color", button->titleColor()));
            const std::string image = Text(node, "image");
            // Tests for the key, not for an empty name: without "imageOther" the first image is
            // used twice, while an explicit "" is passed on as it is.
            const std::string other = node.contains("imageOther") ? Text(node, "imageOther") : image;
            button->setImageNames(image, other);
            button->setEnabled(Flag(node, "enabled", true));
            m_Tree.addButton(button.get(), Text(node, "action"));
            return button;
        }
        if (type == "UIImageView")
        {
            auto image = std::make_unique<UIImageView>(frame);
            image->setImageName(Text(node, "image"));
            if (node.contains("caps"))
            {
                const std::vector<double> c = Numbers(node, "caps", 4);
                image->setCapInsets(c[0], c[1], c[2], c[3]);
            }
            return image;
        }
        if (type == "UITextField")
        {
            auto field = std::make_unique<UITextField>(frame);
            field->setPlaceholder(Shown(Text(node, "placeholder")));
            field->setSecureTextEntry(Flag(node, "secure", false));
            const int most = Integer(node, "maxLength", 0);
            // A negative length becomes 0; cast straight to size_t, -1 would turn into a huge
            // limit.
            field->setMaxLength(most > 0 ? static_cast<size_t>(most) : 0);
            field->setText(Text(node, "text"));
            field->setTextColor(Colour(node, "color", field->textColor()));
            return field;
        }
        if (type == "UITableView")
        {
            auto table = std::make_unique<UITableView>(frame);
            table->setRowHeight(Number(node, "rowHeight", table->rowHeight()));
            table->setTextColor(Colour(node, "color", table->textColor()));
            return table;
        }
        if (type == "UIWebView")
            return std::make_unique<UIWebView>(frame);
        // Asked last, so it can add types but not replace the built-in ones. A null answer falls
        // through to the unknown type error.
        if (m_Options.makeView)
            if (std::unique_ptr<UIView> view = m_Options.makeView(type, frame))
                return view;
        throw Fault("unknown view type \"" + type + "\"");
    }

    ViewTree& m_Tree;
    const ViewLayoutOptions& m_Options;
    size_t m_Count = 0;
};
}

ViewTree::~ViewTree()
{
    // The root leaves its superview while all the views are still alive, so no parent outside the
    // tree keeps a child that is about to go.
    if (m_Root != nullptr)
        m_Root->removeFromSuperview();
    // The last made first: children go before their parents.
    while (!m_Views.empty())
        m_Views.pop_back();
}

UIView* ViewTree::find(const std::string& id) const
{
    // Ids need not be unique: the first one added wins, and a parent is added before its children.
    for (const auto& [name, view] : m_Ids)
        if (name == id)
            return view;
    return nullptr;
}

std::vector<std::string> ViewTree::ids() const
{
    std::vector<std::string> out;
    for (const auto& entry : m_Ids)
        out.push_back(entry.first);
    return out;
}

size_t ViewTree::onAction(const std::string& name, const std::function<void(UIButton&)>& action)
{
    size_t count = 0;
    // Every button with the name gets its own copy of the action. An empty name matches none, and
    // a result of 0 tells the caller that no button took it.
    for (const auto& [button, named] : m_Buttons)
        if (!name.empty() && named == name)
        {
            button->setAction(action);
            ++count;
        }
    return count;
}

std::vector<std::unique_ptr<UIView>> ViewTree::takeViews()
{
    std::vector<std::unique_ptr<UIView>> views;
    // Ownership passes to the caller, in build order with parents first. The ids, buttons and root
    // are cleared because they point at views the tree no longer owns; with no root, the
    // destructor leaves the handed-over hierarchy where it is attached.
    views.swap(m_Views);
    m_Ids.clear();
    m_Buttons.clear();
    m_Root = nullptr;
    return views;
}

UIView* ViewTree::add(std::unique_ptr<UIView> view, const std::string& id)
{
    UIView* raw = view.get();
    m_Views.push_back(std::move(view));
    if (!id.empty())
        m_Ids.emplace_back(id, raw);
    return raw;
}

namespace ViewLayout
{
std::unique_ptr<ViewTree> Parse(const std::string& name, const std::string& json, std::string& error,
                                const ViewLayoutOptions& options)
{
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("root"))
    {
        error = "the layout " + name + " is not a JSON object with a \"root\" view";
        return nullptr;
    }
    auto tree = std::make_unique<ViewTree>();
    try
    {
        Builder builder(*tree, options);
        tree->setRoot(builder.Build(doc["root"], 0));
    }
    catch (const std::exception& e)
    {
        // What was built before the fault goes with the tree.
        error = "the layout " + name + ": " + e.what();
        return nullptr;
    }
    return tree;
}

std::unique_ptr<ViewTree> Load(const std::string& path, std::string& error, const ViewLayoutOptions& options)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "no layout file " + path;
        return nullptr;
    }
    std::string text;
    char chunk[65536];
    // The last, short read fails but still delivers bytes, hence the gcount test. A file of 70000
    // bytes gives 65536, then 4464 with the stream failed, then 0, which ends the loop.
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
    {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        // Checked after each chunk, so an oversized file is given up at most one chunk past the
        // limit instead of being read whole. Exactly 1048576 bytes still pass.
        if (text.size() > kMaxFileBytes)
        {
            error = "the layout " + path + " is larger than 1 MB";
            return nullptr;
        }
    }
    return Parse(path, text, error, options);
}
}
