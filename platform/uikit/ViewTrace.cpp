/*
 * Turns the visible native views into indented text and tells a caller when that text has changed.
 * DescribeNativeViews starts at the root's children, and Describe recurses below them, one line
 * per view. ViewTracer compares whole descriptions as strings, so what is left out or rounded away
 * cannot count as a change.
 */
#include "platform/uikit/ViewTrace.h"

#include <cstdio>

#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"

namespace
{
// Keeps one decimal and drops it when zero: 12.5 stays, 12.0 becomes 12, and -0.04 first prints as
// -0.0, is cut to -0 and ends as 0.
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", v);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s == "-0" ? "0" : s;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// A hidden view returns before its children are reached, so its whole subtree is left out.
void Describe(const UIView& view, int depth, std::string& out)
{
    if (view.isHidden())
        return;
    const CGRect f = view.frame();
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + view.className() + " (" + Number(f.origin.x) + "," +
           Number(f.origin.y) + " " + Number(f.size.width) + "x" + Number(f.size.height) + ")";
    if (view.tag() != 0)
        out += " tag=" + std::to_string(view.tag());
    if (view.alpha() < 1.0)
        out += " alpha=" + Number(view.alpha());
    if (const auto* field = dynamic_cast<const UITextField*>(&view))
    {
        out += " " + Quoted(field->tracedText());
        // The test is on the real text while the line shows tracedText; a placeholder appears only
        // when nothing is typed.
        if (field->text().empty() && !field->placeholder().empty())
            out += " placeholder=" + Quoted(field->placeholder());
        if (field->isFirstResponder())
            out += " focused";
    }
    else if (const auto* label = dynamic_cast<const UILabel*>(&view))
        out += " " + Quoted(label->text());
    else if (const auto* button = dynamic_cast<const UIButton*>(&view))
    {
        if (!button->shownTitle().empty())
            out += " " + Quoted(button->shownTitle());
        if (!button->isEnabled())
            out += " disabled";
    }
    else if (const auto* image = dynamic_cast<const UIImageView*>(&view))
        out += " " + Quoted(image->imageName());
    else if (const auto* table = dynamic_cast<const UITableView*>(&view))
        out += " rows=" + std::to_string(table->rowCount()) + " selected=" + std::to_string(table->selectedRow());
    else if (const auto* web = dynamic_cast<const UIWebView*>(&view))
        out += std::string(web->isLoading() ? " loading" : "") + (web->pageEditing() ? " focused" : "");
    out += "\n";
    for (const UIView* child : view.subviews())
        Describe(*child, depth + 1, out);
}
}

std::string DescribeNativeViews(const UIView& root)
{
    std::string out;
    for (const UIView* child : root.subviews())
        if (IsNativeOverlayView(*child))
            Describe(*child, 1, out);
    return out;
}

// m_Last starts empty, so a first call with nothing visible answers false; when the last view
// goes, the answer is true with an empty description.
bool ViewTracer::Changed(std::string& description)
{
    const UIWindow* window = UIWindow::keyWindow();
    std::string now = window != nullptr ? DescribeNativeViews(*window) : std::string();
    if (now == m_Last)
        return false;
    m_Last = now;
    description = std::move(now);
    return true;
}
