#pragma once
// The rich-text view of the UI kit: a markup text compiled with a pooled document and drawn
// as labels, sprites and objects under its own transform through the kit's device; the
// widget on its object takes the compiled size. The view being rebuilt publishes its
// settings in the class-wide current* fields for the device's fonts and images.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MovraEngine
{
struct Font;
}

namespace MarkupEngine
{
class LinkInfo;
class RichTextDocument;
} // namespace MarkupEngine

namespace XUI
{
struct UIRoot;
struct UIWidget;

// What the scroll reset needs of a scroll view: the toolkit's scroll view by default (tests
// may put stand-ins in). Without a finder no scroll view is found and the reset ends after its
// first frame.
struct RichScrollViewAccess
{
    MovraEngine::Component* (*findUpward)(MovraEngine::GameObject* from) = nullptr;
    void (*setContentPivot)(MovraEngine::Component* scrollView, int32_t pivot) = nullptr;
    void (*resetToPivot)(MovraEngine::Component* scrollView) = nullptr;
};

struct XUIHTML : MovraEngine::MovraBehaviour
{
    tressel::String* text;
    int32_t maxWidth;
    int32_t scrollReset;
    int32_t depth;
    int32_t overflowMethod;
    int32_t crispnessMode;
    MovraEngine::Font* defaultFont;
    // Embedded objects by their names (the objects' own names are the keys).
    GrowList<MovraEngine::GameObject*>* objectsByName;
    GrowList<MovraEngine::GameObject*>* objectsInUse;
    int32_t compiledHeight;
    int32_t compiledWidth;
    bool alignRight;
    tressel::Object* linkHandler;
    UIWidget* widget;
    bool resizeWidth;
    bool resizeHeight;
    bool layoutOption1;
    bool layoutOption2;
    bool dirty;
    bool forceRebuild;
    // Native: the pooled document, disposed with the component.
    MarkupEngine::RichTextDocument* document;

    static UIRoot* currentRoot;
    static int32_t currentDepth;
    static int32_t currentOverflow;
    static int32_t currentCrispness;
    static MovraEngine::Font* currentDefaultFont;
    static RichScrollViewAccess scrollViewAccess;

    void Ctor();
    tressel::String* get_text() { return text; }
    void set_text(tressel::String* value);
    void SetTextAndRebuild(tressel::String* value);
    void Refresh();
    void Rebuild();
    int32_t get_compiledHeight();
    int32_t get_compiledWidth();
    bool get_layoutOption2() { return layoutOption2; }
    void set_layoutOption2(bool value) { layoutOption2 = value; }
    bool get_noLinkHandler() { return linkHandler == nullptr; }
    MarkupEngine::RichTextDocument* get_document();
    static void ReleaseDrawnObject(MovraEngine::GameObject* go);
    tressel::Object* StartScrollReset();

    void Awake();
    // Releases the document and destroys the embedded objects parked by name: nothing else
    // would ever take them back.
    void OnDestroy();
    void ReleaseDocument();

    // The live object of that name in a table, or null.
    MovraEngine::GameObject* FindObject(GrowList<MovraEngine::GameObject*>* table, const std::u16string& name);
    // Records the object under its name, replacing an entry of the same name.
    void RecordObject(GrowList<MovraEngine::GameObject*>* table, MovraEngine::GameObject* go);
    // The game objects drawn for one link: the list its record holds (null without a link).
    static GrowList<MovraEngine::GameObject*>* LinkGroup(const MarkupEngine::LinkInfo* link);
};

// The scroll reset: a frame, then the content pivot, another frame, then the reset.
struct XUIHTMLResetScrollRoutine : tressel::Object
{
    XUIHTML* view;
    int32_t state;
    tressel::Object* current;
    MovraEngine::Component* scrollView;

    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Reset();
    void Dispose() { state = -1; }
};

// Keeps the kit's class registrations in the program and binds its members to Lua.
void RegisterRichTextKit();
} // namespace XUI
