// The overlay managers: names and identifiers, removal, images, labels, animations and touches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/security/Base64.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIScreen.h"
#include "tests/QuarnEngine/SDK/LBSSDK/LBSTestSupport.h"

using lbstest::LBSFixture;
using lbstest::Logged;

namespace
{
// A 1 x 1 PNG, as a script would pass it.
const char* kPixelPng = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR42mPQ6w7/D8IMMAYARbAIPWnseHwAAAAASUVORK5CYII=";

// Two managers report to one recording delegate. The GUI manager hangs its views under a root view
// the size of the window, while the marker manager is given no root; the tests also check where
// their rules differ, such as for an unknown parent.
class LBSOverlay : public LBSFixture
{
protected:
    void SetUp() override
    {
        // The fixture's part comes first because it sets the identifier counter back; the
        // identifiers the tests expect, starting at 1, count from there.
        LBSFixture::SetUp();
        root = std::make_unique<UIView>(CGRectMake(0, 0, 1136, 640));
        gui = std::make_unique<LuaUIManager>(root.get(), &delegate, LBS_UI_TYPE_GUI);
        marker = std::make_unique<LuaUIManager>(nullptr, &delegate, LBS_UI_TYPE_MARKER);
    }
    void TearDown() override
    {
        // The GUI manager was given a plain pointer to the root, so it goes before the root does.
        // The fixture's teardown comes last, as it takes down the window and the clock the views
        // worked with.
        marker.reset();
        gui.reset();
        root.reset();
        LBSFixture::TearDown();
    }
    lbstest::RecordingDelegate delegate;
    std::unique_ptr<UIView> root;
    std::unique_ptr<LuaUIManager> gui;
    std::unique_ptr<LuaUIManager> marker;
};
}

TEST_F(LBSOverlay, IdentifiersAreSharedAndNeverReused)
{
    EXPECT_TRUE(gui->addView("a", "", 0, 0, 100, 100));
    EXPECT_TRUE(marker->addImage("b", "", "", 0, 0, 10, 10));
    EXPECT_TRUE(gui->addImage("c", "a", "", 0, 0, 10, 10));
    EXPECT_EQ(gui->getIdByViewName("a"), 1);
    EXPECT_EQ(marker->getIdByViewName("b"), 2);
    EXPECT_EQ(gui->getIdByViewName("c"), 3);
    EXPECT_EQ(gui->getViewByName("c")->tag(), 3);
    EXPECT_EQ(root->tag(), 255);
    // The empty name is the root; a present name is refused.
    EXPECT_FALSE(gui->addView("", "", 0, 0, 1, 1));
    EXPECT_TRUE(Logged("failed: child( : "));
    EXPECT_FALSE(gui->addImage("c", "a", "", 0, 0, 1, 1));
    EXPECT_EQ(gui->viewCount(), 2u);
    // A parent never added: the GUI manager refuses; the marker manager registers the view
    // without a parent, but not a container.
    EXPECT_FALSE(gui->addImage("d", "nowhere", "", 0, 0, 1, 1));
    // This label takes identifier 4 from the counter both managers use. The refused adds around it
    // take none, which is why the image added again below gets 5.
    EXPECT_TRUE(marker->addLabel("e", "nowhere", 0, 0, "x", "", 12, 0, 0, 0));
    EXPECT_TRUE(Logged("adding an none-parent view {e}."));
    EXPECT_FALSE(marker->addView("f", "nowhere", 0, 0, 1, 1));
    // Remove twice; then the name is free and gets a new identifier.
    EXPECT_TRUE(gui->removeUI("c"));
    EXPECT_FALSE(gui->removeUI("c"));
    // The first removal leaves the name resolvable to its old identifier, so the second one fails
    // on the missing view and prints 3. A name never added fails earlier, without an identifier.
    EXPECT_TRUE(Logged("failed: view is not found(name:3)"));
    EXPECT_FALSE(gui->removeUI("never"));
    EXPECT_TRUE(Logged("failed: guid is nil."));
    EXPECT_TRUE(gui->addImage("c", "a", "", 0, 0, 10, 10));
    EXPECT_EQ(gui->getIdByViewName("c"), 5);
    // Animation keys take identifiers too.
    EXPECT_EQ(gui->genAnimKey(1), "lua_anim_opacity_6");
    EXPECT_EQ(gui->genAnimKey(7), "");
}

TEST_F(LBSOverlay, RemovalIsDepthFirstAndRemoveAllKeepsTheRoot)
{
    ASSERT_TRUE(gui->addView("outer", "", 0, 0, 300, 300));
    ASSERT_TRUE(gui->addView("inner", "outer", 10, 10, 100, 100));
    ASSERT_TRUE(gui->addImage("leaf", "inner", "", 0, 0, 10, 10));
    ASSERT_TRUE(gui->addImage("side", "outer", "", 0, 0, 10, 10));
    ASSERT_EQ(root->subviews().size(), 1u);
    EXPECT_TRUE(gui->removeUI("outer"));
    EXPECT_EQ(gui->viewCount(), 0u);
    EXPECT_TRUE(root->subviews().empty());
    EXPECT_EQ(gui->getViewByName("leaf"), nullptr);
    ASSERT_TRUE(gui->addView("x", "", 0, 0, 1, 1));
    ASSERT_TRUE(gui->addView("y", "x", 0, 0, 1, 1));
    gui->removeAllUI();
    // The empty name must still resolve to the root, or the adds that follow would have no parent.
    // Both names are free again, and y may now sit directly under the root.
    EXPECT_EQ(gui->getViewByName(""), root.get());
    EXPECT_TRUE(gui->addView("x", "", 0, 0, 1, 1));
    EXPECT_TRUE(gui->addView("y", "", 0, 0, 1, 1));
    UIViewKeeper::FlushDiscarded();
}

TEST_F(LBSOverlay, TypesLabelsCirclesAndVisibility)
{
    EXPECT_EQ(LuaUIManager::getUIType("MarkerView"), 1);
    EXPECT_EQ(LuaUIManager::getUIType("Map"), 2);
    EXPECT_EQ(LuaUIManager::getUIType("gui"), 0);
    EXPECT_TRUE(Logged("gui not found, returning default type LBS_UI_TYPE_GUI."));
    EXPECT_EQ(LuaUIManager::getUITypeString(9), "unknown");
    EXPECT_EQ(LuaUIManager::getTouchPhaseName(UITouchPhaseStationary), "action_stationary");

    // Colours are passed as 0xAARRGGBB in a signed integer, hence the casts for values with the
    // top bit set. 0xFF102030 gives alpha 0xFF, or 1.0, and red 0x10, or 16 / 255, about 0.063.
    ASSERT_TRUE(gui->addLabel("l", "", 5, 6, "Hello", "Nope", 20, static_cast<int32_t>(0xFF102030u), 0,
                              static_cast<int32_t>(0x80FFFFFFu)));
    auto* label = dynamic_cast<UILabel*>(gui->getViewByName("l"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(Logged("font not found:Nope, using system font."));
    EXPECT_TRUE(Logged("strokeWidth:0.000000"));
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->frame().origin.x, 5.0);
    EXPECT_GT(label->frame().size.width, 0.0);
    EXPECT_NEAR(label->textColor().r, 0x10 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(label->textColor().a, 1.0f);
    EXPECT_TRUE(gui->setLabelText("l", "Hello again"));
    EXPECT_FALSE(gui->setLabelText("none", "x"));

    ASSERT_TRUE(gui->addImage("img", "", kPixelPng, 0, 0, 40, 30));
    EXPECT_TRUE(gui->setImageCircle("img"));
    // The radius is half of the shorter side: the image is 40 x 30, so 30 / 2 = 15.
    EXPECT_EQ(gui->getViewByName("img")->cornerRadius(), 15.0);
    EXPECT_NE(dynamic_cast<UIImageView*>(gui->getViewByName("img"))->imageData(), nullptr);
    EXPECT_TRUE(gui->setVisible("img", false));
    EXPECT_TRUE(gui->getViewByName("img")->isHidden());
    EXPECT_FALSE(gui->setVisible("none", false));
    // show: on a marker manager changes nothing; the GUI manager presents its controller.
    marker->show(true);
    EXPECT_FALSE(marker->isShown());
    gui->show(true);
    EXPECT_TRUE(gui->isShown());
    EXPECT_FALSE(root->isHidden());
    gui->show(false);
    EXPECT_TRUE(root->isHidden());
}

TEST_F(LBSOverlay, ImagesComeOnlyFromTheGameFoldersAndWithinTheLimit)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lbs-images-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "data");
    const std::vector<uint8_t> png = Security::Base64DecodeLenient(kPixelPng);
    std::ofstream(folder / "data" / "face.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    std::ofstream(folder / "outside.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    // outside.png holds the same readable picture one level above the allowed folder, so a null
    // result for it comes from the folder check and not from the file.
    LuaUIManager::SetImageFolders({(folder / "data").string()});

    EXPECT_NE(gui->getImageData("filepath:" + (folder / "data" / "face.png").string()), nullptr);
    EXPECT_EQ(gui->getImageData("filepath:" + (folder / "outside.png").string()), nullptr);
    // This path begins with the allowed folder's text and then leaves it through the two dots, so
    // comparing the unresolved text would let it pass.
    EXPECT_EQ(gui->getImageData("filepath:" + (folder / "data" / ".." / "outside.png").string()), nullptr);
    EXPECT_EQ(gui->getImageData("filepath:/etc/passwd"), nullptr);
    // A missing file gives an image view without an image, and the add succeeds.
    EXPECT_TRUE(gui->addImage("missing", "", "filepath:" + (folder / "data" / "none.png").string(), 0, 0, 1, 1));
    EXPECT_EQ(dynamic_cast<UIImageView*>(gui->getViewByName("missing"))->imageData(), nullptr);
    EXPECT_EQ(gui->getImageData(""), nullptr);
    EXPECT_TRUE(Logged("base64Data is nil or empty."));
    // Base64 beyond 4 MiB of bytes is refused before decoding; just below is decoded.
    EXPECT_EQ(gui->getImageData(std::string((LuaUIManager::kMaxImageBytes / 3 + 2) * 4, 'A')), nullptr);
    // Four characters carry three bytes, and 4194304 / 3 is 1398101 in whole numbers. Two groups
    // more make 1398103 * 3 = 4194309 bytes, five over the limit; here 1398101 * 3 = 4194303 bytes
    // stay one under it. A run of A decodes to zero bytes, which are no picture, so getImageData
    // hands back bytes without checking that they form an image.
    EXPECT_NE(gui->getImageData(std::string(LuaUIManager::kMaxImageBytes / 3 * 4, 'A')), nullptr);
    // Characters outside the alphabet are skipped.
    auto spaced = gui->getImageData(std::string("iVBO Rw0K\n") + (kPixelPng + 8));
    ASSERT_NE(spaced, nullptr);
    // The first eight characters were written out again with a space and a line break among them,
    // and the rest followed from offset 8, so the result must equal the plain decode byte for
    // byte.
    EXPECT_EQ(*spaced, png);
    std::filesystem::remove_all(folder);
    // The folder list is static and would otherwise carry over to the tests that follow.
    LuaUIManager::SetImageFolders({});
}

TEST_F(LBSOverlay, AnimationsKeepTheirEndStateAndKeys)
{
    ASSERT_TRUE(gui->addView("box", "", 100, 100, 40, 20)); // 1
    // A scale uses one animation for x and one for y, and so two identifiers. A duration of 0
    // applies at once, yet its pair stays in the list, which is why four are counted below.
    gui->animateScale("box", 0.5, 0.5, 0.0);                  // 2, 3
    gui->animateScale("box", 2.0, 4.0, 1.0);                  // 4, 5
    const auto* animations = gui->animationsOf(gui->getViewByName("box"));
    ASSERT_NE(animations, nullptr);
    ASSERT_EQ(animations->size(), 4u);
    EXPECT_EQ((*animations)[2].key, "lua_anim_scale_4");
    EXPECT_EQ((*animations)[3].key, "lua_anim_scale_5");
    EXPECT_EQ((*animations)[2].keyPath, "transform.scale.x");
    EXPECT_DOUBLE_EQ((*animations)[2].from[0], 0.5);
    EXPECT_DOUBLE_EQ((*animations)[2].to[0], 2.0);
    EXPECT_TRUE((*animations)[2].fillForwards);
    const LBSTransform* t = gui->transformOf(gui->getViewByName("box"));
    // Scales multiply onto the transform already there: 0.5 * 2.0 = 1.0 across and 0.5 * 4.0 = 2.0
    // down. The recorded animation keeps the factor as passed, 2.0, as its end value.
    EXPECT_DOUBLE_EQ(t->a, 1.0);
    EXPECT_DOUBLE_EQ(t->d, 2.0);
    ASSERT_TRUE(gui->addView("next", "", 0, 0, 1, 1));
    EXPECT_EQ(gui->getIdByViewName("next"), 6);

    // At half time the frame is half way from 0.5x to the new size, about the same centre.
    UIView* box = gui->getViewByName("box");
    Advance(0.5);
    // The first scale left the box 20 wide and the second ends at 40 * 1.0 = 40, so half way is
    // 30. The centre stays at 100 + 40 / 2 = 120.
    EXPECT_NEAR(box->frame().size.width, (20.0 + 40.0) / 2.0, 0.5);
    EXPECT_NEAR(box->frame().origin.x + box->frame().size.width / 2.0, 120.0, 1e-6);
    Advance(0.6);
    EXPECT_NEAR(box->frame().size.width, 40.0, 1e-6);
    EXPECT_NEAR(box->frame().size.height, 40.0, 1e-6);

    // Opacity: half way at half time, then the end value.
    gui->animateOpacity("box", 0.0, 2.0);
    Advance(1.0);
    EXPECT_NEAR(box->alpha(), 0.5, 0.05);
    Advance(1.5);
    EXPECT_NEAR(box->alpha(), 0.0, 1e-6);

    // Moving by (10, -5): the centre goes right and up, the layer's position animates along it.
    const CGRect before = box->frame();
    gui->animateTransform("box", 10, -5, 0.0);
    EXPECT_NEAR(box->frame().origin.x, before.origin.x + 10, 1e-6);
    EXPECT_NEAR(box->frame().origin.y, before.origin.y - 5, 1e-6);
    // This reference points into the manager's list and is read before the next animation is added
    // to it.
    const LBSLayerAnimation& move = gui->animationsOf(box)->back();
    EXPECT_EQ(move.keyPath, "position");
    EXPECT_DOUBLE_EQ(move.to[0] - move.from[0], 10.0);
    EXPECT_DOUBLE_EQ(move.to[1] - move.from[1], -5.0);

    gui->animateRotation("box", 90, 0.0);
    // The angle is passed in degrees. atan2 reads it back from a direction, not a length, so the
    // scale left in the transform from before does not disturb the check.
    EXPECT_NEAR(std::atan2(gui->transformOf(box)->b, gui->transformOf(box)->a), M_PI / 2, 1e-6);
    EXPECT_EQ(gui->animationsOf(box)->back().keyPath, "transform.rotation.z");
    gui->animateOpacity("ghost", 1, 1);
    EXPECT_TRUE(Logged("failed:view not found(name:ghost)"));
}

TEST_F(LBSOverlay, TouchesOnViewsInsideAContainerReachTheDelegate)
{
    // In the root the panel covers 100 to 300 by 50 to 150, the face 110 to 150 by 60 to 100 and
    // the button 160 to 200 by 60 to 100. The point (250, 130) tested below is in the panel but in
    // neither child.
    ASSERT_TRUE(gui->addView("panel", "", 100, 50, 200, 100));
    ASSERT_TRUE(gui->addImage("face", "panel", kPixelPng, 10, 10, 40, 40));
    ASSERT_TRUE(gui->addButton("go", "panel", kPixelPng, "", "", 60, 10, 40, 40));
    UIView* panel = gui->getViewByName("panel");
    gui->show(true);
    // The container takes no touch of its own: its empty area falls through to the root.
    EXPECT_EQ(root->hitTest(CGPoint{250, 130}), root.get());
    UIView* face = root->hitTest(CGPoint{120, 70});
    ASSERT_EQ(face, gui->getViewByName("face"));
    EXPECT_EQ(panel->hitTest(CGPoint{5, 5}), nullptr);

    face->touchBeganAt(CGPoint{5, 6});
    face->touchEndedAt(CGPoint{7, 8}, true);
    UIView* button = root->hitTest(CGPoint{170, 70});
    ASSERT_EQ(button, gui->getViewByName("go"));
    button->touchBeganAt(CGPoint{1, 1});
    ASSERT_EQ(delegate.touches.size(), 3u);
    EXPECT_EQ(delegate.touches[0].action, "action_down");
    EXPECT_EQ(delegate.touches[0].name, "face");
    EXPECT_EQ(delegate.touches[0].type, "GUI");
    // Delegate points are in the root's coordinates: the touch at (5, 6) in the face becomes 100 +
    // 10 + 5 = 115 and 50 + 10 + 6 = 66.
    EXPECT_DOUBLE_EQ(delegate.touches[0].pt.x, 115.0);
    EXPECT_DOUBLE_EQ(delegate.touches[0].pt.y, 66.0);
    EXPECT_EQ(delegate.touches[1].action, "action_up");
    EXPECT_EQ(delegate.touches[2].name, "go");

    // A touch the system cancels on an image or a button carries the empty phase; a view the
    // manager did not add is an error.
    face->touchCancelledAt(CGPoint{0, 0});
    ASSERT_EQ(delegate.touches.size(), 4u);
    EXPECT_EQ(delegate.touches.back().action, "");
    EXPECT_EQ(delegate.touches.back().name, "face");
    button->touchCancelledAt(CGPoint{0, 0});
    ASSERT_EQ(delegate.touches.size(), 5u);
    EXPECT_EQ(delegate.touches.back().action, "");
    EXPECT_EQ(delegate.touches.back().name, "go");
    UIView stranger;
    gui->touchesBegan(&stranger, CGPoint{0, 0});
    EXPECT_EQ(delegate.touches.size(), 5u);
    EXPECT_TRUE(Logged("error:[UIView]"));
}

TEST_F(LBSOverlay, ATouchLiftedOffTheImageItBeganOnStillEndsOnIt)
{
    MovraView game(CGRectMake(0, 0, 1136, 640));
    window->addSubview(&game);
    ASSERT_TRUE(gui->addView("panel", "", 100, 50, 200, 100));
    ASSERT_TRUE(gui->addImage("face", "panel", kPixelPng, 10, 10, 40, 40));
    gui->show(true);
    ASSERT_EQ(window->hitTest(CGPoint{120, 70}), gui->getViewByName("face"));

    UITouch touch;
    // The touch belongs to the game's view, so reaching the image depends on that view passing it
    // to the overlay under the finger.
    touch.view = &game;
    const std::vector<UITouch*> changed = {&touch};
    touch.location = CGPoint{120, 70};
    touch.phase = UITouchPhaseBegan;
    game.touchesBegan(changed, changed);
    // Moved off the image and the container, onto the map below, and lifted there.
    touch.location = CGPoint{600, 400};
    touch.phase = UITouchPhaseMoved;
    game.touchesMoved(changed, changed);
    touch.phase = UITouchPhaseEnded;
    game.touchesEnded(changed, changed);
    // The move brings no event of its own, and the lift is reported for the view the touch began
    // on, although (600, 400) is well outside the panel's 100 to 300 by 50 to 150.
    ASSERT_EQ(delegate.touches.size(), 2u);
    EXPECT_EQ(delegate.touches[0].action, "action_down");
    EXPECT_EQ(delegate.touches[1].action, "action_up");
    EXPECT_EQ(delegate.touches[1].name, "face");
    EXPECT_DOUBLE_EQ(delegate.touches[1].pt.x, 600.0);
    EXPECT_DOUBLE_EQ(delegate.touches[1].pt.y, 400.0);
}
