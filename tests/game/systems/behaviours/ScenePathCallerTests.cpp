// The scene-path caller: its fixed path to the version label, and a broken path.
#include <gtest/gtest.h>

#include "game/systems/behaviours/ScenePathCaller.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace ScenePathCallerTests
{
using MovraEngine::GameObject;

TEST_F(WidgetTest, TheCallerWritesItsValueIntoTheLabelAtTheEndOfItsPath)
{
    GameObject* root = WidgetTests::MakeObject(Game::ScenePathCaller::kRootName);
    GameObject* plates = WidgetTests::MakeObject("Nameplates", root);
    GameObject* corner = WidgetTests::MakeObject("VersionCorner", plates);
    GameObject* labelObject = WidgetTests::MakeObject("VersionLabel", corner);
    auto* label = labelObject->AddComponent<XUI::UILabel>();
    auto* caller = WidgetTests::MakeObject("Caller")->AddComponent<Game::ScenePathCaller>();
    caller->value = tressel::NewString("v1");
    caller->Start();
    EXPECT_EQ(caller->root, root);
    EXPECT_EQ(caller->target, labelObject);
    EXPECT_EQ(tressel::StringToUtf8(label->get_text()), "v1");

    // A missing link of the path is the run time's null-reference error.
    corner->set_name(tressel::NewString("Elsewhere"));
    EXPECT_THROW(caller->Start(), tressel::ManagedException);
}
} // namespace ScenePathCallerTests
