/*
 * Builds a two-object UI hierarchy on demand and keeps its parts in statics. The getters run
 * EnsureCreated before returning a static, so callers need no set-up call. DrawOverScene goes
 * through the same path, then changes the camera's depth and clearing.
 */
#include "game/ui-glue/widgets/UICameraRig.h"

#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
MovraEngine::GameObject* UICameraRig::rootObject = nullptr;
UIRoot* UICameraRig::uiRoot = nullptr;
MovraEngine::GameObject* UICameraRig::cameraObject = nullptr;
MovraEngine::Camera* UICameraRig::camera = nullptr;
UICamera* UICameraRig::uiCamera = nullptr;

void UICameraRig::EnsureCreated()
{
    // uiRoot stands for the whole rig: once it is gone, the other statics are overwritten too.
    if (MovraEngine::Object::op_Implicit(uiRoot))
        return;
    const int32_t layer = MovraEngine::LayerMask::NameToLayer(tressel::NewString(kLayerName));
    rootObject = MovraEngine::GameObject::New(kRootName);
    rootObject->set_layer(layer);
    UIRoot* root = rootObject->AddComponent<UIRoot>();
    root->scalingMode = UIRoot::ManualHeight;
    // The cast comes before the division, since integers would give 1 for 1024 by 768. The real
    // 1.33 is below 1.49 and selects height 768; 960 by 640 gives 1.5 and selects 640.
    const double aspect = static_cast<double>(MovraEngine::Screen::get_width()) /
                          static_cast<double>(MovraEngine::Screen::get_height());
    root->fixedHeight = ManualHeightFor(aspect);
    cameraObject = MovraEngine::GameObject::New(kCameraName);
    cameraObject->get_transform()->set_parent(rootObject->get_transform());
    camera = cameraObject->AddComponent<MovraEngine::Camera>();
    cameraObject->set_layer(layer);
    camera->set_depth(0.0f);
    camera->set_backgroundColor(MovraEngine::Color(0.0f, 0.0f, 0.0f, 1.0f));
    // The mask keeps the shift count within 0 to 31; a layer of -1 would select bit 31.
    camera->set_cullingMask(1 << (layer & 31));
    camera->set_orthographicSize(1.0f);
    camera->set_orthographic(true);
    camera->set_nearClipPlane(-2.0f);
    camera->set_farClipPlane(2.0f);
    uiCamera = cameraObject->AddComponent<UICamera>();
    rootObject->AddComponent<UIPanel>();
    // Set last because the guard tests it: a build broken off earlier is started again by the next
    // getter.
    uiRoot = root;
}

MovraEngine::GameObject* UICameraRig::get_RootObject()
{
    EnsureCreated();
    return rootObject;
}

UIRoot* UICameraRig::get_UIRoot()
{
    EnsureCreated();
    return uiRoot;
}

MovraEngine::GameObject* UICameraRig::get_CameraObject()
{
    EnsureCreated();
    return cameraObject;
}

MovraEngine::Camera* UICameraRig::get_CameraComponent()
{
    EnsureCreated();
    return camera;
}

void UICameraRig::DrawOverScene(bool clearOfTheLevel)
{
    MovraEngine::Camera* rigCamera = get_CameraComponent();
    rigCamera->set_clearFlags(kClearDepthOnly);
    rigCamera->set_depth(kOverSceneDepth);
    // The direct read relies on get_CameraComponent having built the rig. The camera is a child
    // and moves along; a later call with false does not move the root back.
    if (clearOfTheLevel)
        rootObject->get_transform()->set_position(MovraEngine::Vector3{0.0f, kOverSceneHeight, 0.0f});
}

UICamera* UICameraRig::get_UICamera()
{
    EnsureCreated();
    return uiCamera;
}
} // namespace XUI
