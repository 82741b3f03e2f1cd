// View trees from layout files and the --view-trace description of what is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/ViewLayout.h"
#include "platform/uikit/ViewTrace.h"

namespace
{
// Both the tree test and the file test read this layout. The tests reach views by place as well as
// by id: the image view is subviews()[4] and the button without an id is subviews()[6]. An entry
// put in the middle moves those indexes, and an added one also changes the expected count of
// eight.
const char* const kPanel = R"({"root": {"type": "UIView", "id": "panel", "frame": [10, 20, 300, 200],
  "background": [0.9, 0.9, 0.9, 1], "corner": 8, "tag": 7,
  "subviews": [
    {"type": "UILabel", "id": "title", "frame": [0, 0, 300, 30], "text": "title.key", "lines": 0, "centred": true},
    {"type": "UITextField", "id": "name", "frame": [10, 40, 280, 30], "placeholder": "name.key", "maxLength": 3,
     "text": "abcdef"},
    {"type": "UITextField", "id": "secret", "frame": [10, 80, 280, 30], "secure": true},
    {"type": "UITableView", "id": "list", "frame": [10, 120, 280, 60], "rowHeight": 30},
    {"type": "UIImageView", "frame": [0, 0, 20, 20], "image": "badge", "caps": [2, 3, 4, 5], "hidden": true},
    {"type": "UIButton", "id": "ok", "frame": [200, 170, 90, 30], "title": "ok.key", "action": "confirm",
     "image": "b", "imageOther": "b_off", "enabled": false},
    {"type": "UIButton", "frame": [100, 170, 90, 30], "action": "confirm"},
    {"type": "Badge", "id": "custom", "frame": [1, 2, 3, 4]}
  ]}})";

// Stands for a view type that the caller supplies through makeView. Its own className lets the
// test tell it from a plain UIView.
class Badge : public UIView
{
public:
    using UIView::UIView;
    const char* className() const override { return "Badge"; }
};

ViewLayoutOptions Options()
{
    ViewLayoutOptions options;
    // Wraps the key in angle brackets, so an expected "<title.key>" shows that the text went
    // through this lookup exactly once.
    options.text = [](const std::string& key) { return "<" + key + ">"; };
    options.makeView = [](const std::string& type, const CGRect& frame) -> std::unique_ptr<UIView> {
        if (type == "Badge")
            return std::make_unique<Badge>(frame);
        // Null for every type but "Badge", so the other views of kPanel cannot have come from this
        // callback.
        return nullptr;
    };
    return options;
}

TEST(ViewLayout, BuildsTheTreeWithItsTextsIdsAndActions)
{
    std::string error;
    std::unique_ptr<ViewTree> tree = ViewLayout::Parse("panel", kPanel, error, Options());
    ASSERT_TRUE(tree) << error;
    UIView* root = tree->root();
    ASSERT_EQ(root, tree->find("panel"));
    EXPECT_EQ(root->subviews().size(), 8u);
    EXPECT_EQ(root->tag(), 7);
    EXPECT_DOUBLE_EQ(root->cornerRadius(), 8.0);
    EXPECT_DOUBLE_EQ(root->frame().size.width, 300.0);
    // The ids follow the order of the layout, the parent before its subviews. The nine views give
    // seven ids, because the image view and the second button have none.
    EXPECT_EQ(tree->ids(), (std::vector<std::string>{"panel", "title", "name", "secret", "list", "ok", "custom"}));

    auto* title = tree->find<UILabel>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "<title.key>");
    EXPECT_EQ(title->numberOfLines(), 0);
    EXPECT_TRUE(title->isCentred());
    auto* name = tree->find<UITextField>("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->placeholder(), "<name.key>");
    // The missing brackets matter as well: a field's "text" does not pass through the text lookup
    // as its placeholder does, otherwise the first three characters would be "<ab".
    EXPECT_EQ(name->text(), "abc"); // its limit applies to the file's text too
    EXPECT_TRUE(tree->find<UITextField>("secret")->isSecureTextEntry());
    EXPECT_DOUBLE_EQ(tree->find<UITableView>("list")->rowHeight(), 30.0);
    EXPECT_EQ(tree->find<UILabel>("name"), nullptr); // the wrong class gives null
    auto* image = dynamic_cast<UIImageView*>(root->subviews()[4]);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isHidden());
    // The insets keep the order of the list in "caps": index 3 of [2, 3, 4, 5] is 5.
    EXPECT_DOUBLE_EQ(image->capInsets()[3], 5.0);
    auto* ok = tree->find<UIButton>("ok");
    EXPECT_FALSE(ok->isEnabled());
    // "enabled": false makes the button show its "imageOther" picture instead of "image".
    EXPECT_EQ(ok->currentImageName(), "b_off");
    EXPECT_EQ(ok->title(), "<ok.key>");
    EXPECT_STREQ(tree->find("custom")->className(), "Badge");

    int pressed = 0;
    // The result is the number of buttons bound to the action. Two buttons name "confirm", one of
    // them without an id, so binding goes by the action alone.
    EXPECT_EQ(tree->onAction("confirm", [&](UIButton&) { ++pressed; }), 2u);
    EXPECT_EQ(tree->onAction("missing", [&](UIButton&) {}), 0u);
    // The layout made this button disabled. It is enabled first so that both presses come from
    // enabled buttons and the count can reach 2.
    ok->setEnabled(true);
    ok->sendAction();
    dynamic_cast<UIButton*>(root->subviews()[6])->sendAction();
    EXPECT_EQ(pressed, 2);

    // The tree frees its views and takes its root out of the window.
    UIWindow window(CGRectMake(0, 0, 400, 300), &UIScreen::mainScreen());
    window.addSubview(root);
    // From here root, title, name, image and ok point at freed views, so only the window may be
    // looked at.
    tree.reset();
    EXPECT_TRUE(window.subviews().empty());
}

TEST(ViewLayout, RefusesWhatIsNotALayoutWithTheReason)
{
    const struct
    {
        // Parsed without Options(), so no makeView callback takes part in the "unknown view type"
        // case.
        const char* json;
        const char* reason;
    } cases[] = {
        {"not json", "is not a JSON object with a \"root\" view"},
        {R"({"views": []})", "is not a JSON object with a \"root\" view"},
        {R"({"root": []})", "a view is an object"},
        {R"({"root": {"frame": [1, 2, 3]}})", "\"frame\" is 4 numbers"},
        {R"({"root": {"frame": [1, 2, 3, "4"]}})", "\"frame\" is 4 numbers"},
        {R"({"root": {"type": "UISlider"}})", "unknown view type \"UISlider\""},
        {R"({"root": {"type": 3}})", "\"type\" is not a text"},
        {R"({"root": {"alpha": "half"}})", "\"alpha\" is not a number"},
        {R"({"root": {"hidden": 1}})", "\"hidden\" is not true or false"},
        {R"({"root": {"tag": 1e300}})", "\"tag\" is out of range"},
        {R"({"root": {"subviews": {}}})", "\"subviews\" is not a list"},
        {R"({"root": {"type": "UILabel", "color": [1, 1]}})", "\"color\" is 4 numbers"},
        {R"({"root": {"subviews": [{"subviews": [{"type": "UIButton", "title": 5}]}]}})", "\"title\" is not a text"},
    };
    for (const auto& c : cases)
    {
        // A new string for each case, so the reason left by one case cannot satisfy the next.
        std::string error;
        EXPECT_EQ(ViewLayout::Parse("bad", c.json, error), nullptr) << c.json;
        // rfind with position 0 looks only at the start, so this asks whether the message begins
        // with the layout's name.
        EXPECT_EQ(error.rfind("the layout bad", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
    // Nested deeper than 32.
    std::string deep = R"({"root": )";
    // The 40 opened lists hold "{}" as the innermost view, which makes 41 levels. All of them are
    // closed again below, so the text is well-formed JSON and only its depth can be the reason for
    // the refusal.
    for (int i = 0; i < 40; ++i)
        deep += R"({"subviews": [)";
    deep += "{}";
    for (int i = 0; i < 40; ++i)
        deep += "]}";
    deep += "}";
    std::string error;
    EXPECT_EQ(ViewLayout::Parse("deep", deep, error), nullptr);
    EXPECT_NE(error.find("nested deeper than 32"), std::string::npos) << error;
}

TEST(ViewLayout, LoadsAFileAndRefusesAMissingOrHugeOne)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "movra-view-layout";
    std::filesystem::create_directories(folder);
    {
        // The unnamed stream closes at the end of this statement and the named one at the end of
        // the block, so both files are complete on disk before Load reads them.
        std::ofstream(folder / "panel.json") << kPanel;
        std::ofstream huge(folder / "huge.json");
        // 2 << 20 is 2097152 characters, about twice the limit. The rest is a proper layout, so
        // the size alone is what gets it refused.
        huge << R"({"root": {"id": ")" << std::string(2 << 20, 'x') << R"("}})";
    }
    std::string error;
    EXPECT_NE(ViewLayout::Load((folder / "panel.json").string(), error, Options()), nullptr) << error;
    EXPECT_EQ(ViewLayout::Load((folder / "none.json").string(), error), nullptr);
    EXPECT_NE(error.find("no layout file"), std::string::npos);
    EXPECT_EQ(ViewLayout::Load((folder / "huge.json").string(), error), nullptr);
    EXPECT_NE(error.find("larger than 1 MB"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(ViewTrace, DescribesWhatIsShownWithSecretsAsDotsAndWithoutTheGameView)
{
    UIWindow window(CGRectMake(0, 0, 400, 300), &UIScreen::mainScreen());
    window.makeKeyAndVisible();
    MovraView game(CGRectMake(0, 0, 400, 300));
    window.addSubview(&game);
    ViewTracer tracer;
    std::string text;
    // The game view is already in the window, yet this counts as nothing shown.
    EXPECT_FALSE(tracer.Changed(text)); // nothing shown, nothing new

    // The height shows how numbers are printed: 100.25 becomes 100.2, while the whole number 200
    // gets no decimals.
    UIView panel(CGRectMake(10, 20, 200, 100.25));
    UITextField password(CGRectMake(0, 0, 100, 30));
    password.setSecureTextEntry(true);
    password.setText("hunter2");
    UILabel label(CGRectMake(0, 40, 100, 20));
    label.setText("Hi");
    UIButton hidden(CGRectMake(0, 0, 1, 1));
    hidden.setHidden(true);
    UIWebView web(CGRectMake(0, 60, 100, 40));
    // The page title and the address both carry text that must stay out of the trace. The expected
    // line for the web view has only its class and frame.
    web.loadHTMLString("<title>posted: secret-value</title>", "http://example.com/?token=abc");
    panel.addSubview(&password);
    panel.addSubview(&label);
    panel.addSubview(&hidden);
    panel.addSubview(&web);
    window.addSubview(&panel);
    password.becomeFirstResponder();

    ASSERT_TRUE(tracer.Changed(text));
    // Each level is indented by two spaces and the window itself gets no line. The password's
    // seven characters appear as seven dots, and the hidden button is left out altogether.
    EXPECT_EQ(text, "  UIView (10,20 200x100.2)\n"
                    "    UITextField (0,0 100x30) \"\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"
                    "\xE2\x80\xA2\" focused\n"
                    "    UILabel (0,40 100x20) \"Hi\"\n"
                    "    UIWebView (0,60 100x40)\n");
    // The tracer compares with what it described last, so the same state asked for twice is not a
    // change.
    EXPECT_FALSE(tracer.Changed(text));
    label.setText("Bye");
    ASSERT_TRUE(tracer.Changed(text));
    EXPECT_NE(text.find("\"Bye\""), std::string::npos);
    panel.removeFromSuperview();
    ASSERT_TRUE(tracer.Changed(text));
    // Going from something to nothing is a change too: the call answers true with an empty text,
    // although the game view is still in the window.
    EXPECT_EQ(text, "");
}
}
