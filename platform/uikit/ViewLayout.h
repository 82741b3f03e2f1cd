#pragma once
// View trees from layout files (JSON). A file holds one root view:
//
//   {"root": {"type": "UIView", "id": "panel", "frame": [x, y, w, h],
//             "background": [r, g, b, a], "alpha": 1, "corner": 8, "tag": 3,
//             "hidden": false, "interaction": true, "subviews": [ ... ]}}
//
// Types and their own keys:
//   UIView, UIImageView ("image", "caps": [top, left, bottom, right]),
//   UILabel ("text", "color", "lines", "fontSize", "centred"),
//   UIButton ("title", "color", "image", "imageOther", "action", "enabled"),
//   UITextField ("text", "placeholder", "secure", "maxLength", "color"),
//   UITableView ("rowHeight", "color"), UIWebView.
// Texts ("text", "title", "placeholder") go through the loader's text lookup (a string
// table's keys); a type the loader does not know may come from its factory. Every view of a
// tree is owned by the tree.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UIView.h"

class ViewTree
{
public:
    ViewTree() = default;
    // Takes the root from its superview and frees every view.
    ~ViewTree();
    ViewTree(const ViewTree&) = delete;
    ViewTree& operator=(const ViewTree&) = delete;

    UIView* root() const { return m_Root; }
    // The view with that "id", null when none.
    UIView* find(const std::string& id) const;
    template <typename T>
    T* find(const std::string& id) const
    {
        return dynamic_cast<T*>(find(id));
    }
    // The ids in file order.
    std::vector<std::string> ids() const;
    // Runs `action` on touch-up-inside of every button whose "action" names it; answers how
    // many buttons it was given to.
    size_t onAction(const std::string& name, const std::function<void(UIButton&)>& action);
    // The action names buttons carry, in file order (one per button, "" for none).
    const std::vector<std::pair<UIButton*, std::string>>& buttons() const { return m_Buttons; }
    // Hands the views to the caller (the tree then owns nothing and frees nothing).
    std::vector<std::unique_ptr<UIView>> takeViews();

    // Used while building.
    UIView* add(std::unique_ptr<UIView> view, const std::string& id);
    void setRoot(UIView* root) { m_Root = root; }
    void addButton(UIButton* button, const std::string& action) { m_Buttons.emplace_back(button, action); }

private:
    std::vector<std::unique_ptr<UIView>> m_Views;
    std::vector<std::pair<std::string, UIView*>> m_Ids;
    std::vector<std::pair<UIButton*, std::string>> m_Buttons;
    UIView* m_Root = nullptr;
};

struct ViewLayoutOptions
{
    // A displayed text for a text of the file; null keeps the file's text.
    std::function<std::string(const std::string&)> text;
    // Makes a view of a type the loader does not know (null: such a type is an error).
    std::function<std::unique_ptr<UIView>(const std::string& type, const CGRect& frame)> makeView;
};

namespace ViewLayout
{
// The tree of the JSON text; null with the reason (the layout's name first) when the text
// is not a layout, a value has the wrong kind, or the tree is too deep or too large.
std::unique_ptr<ViewTree> Parse(const std::string& name, const std::string& json, std::string& error,
                                const ViewLayoutOptions& options = ViewLayoutOptions());
// The same from a file.
std::unique_ptr<ViewTree> Load(const std::string& path, std::string& error,
                               const ViewLayoutOptions& options = ViewLayoutOptions());
}
