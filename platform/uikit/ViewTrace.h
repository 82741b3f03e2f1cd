#pragma once
// --view-trace: the native views over the game as text, printed whenever it changes. Secure
// text fields show dots; a web view shows neither its address nor its title (a posted form
// may echo in either).
#include <string>

class UIView;

// One line per visible native view of the root (the game's own view left out), indented by
// depth: class, frame, and what the view shows. "" when none is visible.
std::string DescribeNativeViews(const UIView& root);

class ViewTracer
{
public:
    // The key window's description when it differs from the last one seen; false otherwise.
    bool Changed(std::string& description);

private:
    std::string m_Last;
};
