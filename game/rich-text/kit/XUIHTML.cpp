/*
 * Turns a markup string into drawn parts under the view's transform and measures it in the same
 * pass. Rebuild does the work: it compiles the document, releases what the last layout drew, draws
 * the new chunks and stores the compiled size. set_text merely marks a change, while
 * SetTextAndRebuild, Refresh and a size read of zero run Rebuild at once. Fonts and images get the
 * view's settings through static fields, so Rebuild fills these before the step that reads them.
 * Released parts are pooled, parked by name or destroyed, and a coroutine may then reset the
 * enclosing scroll view.
 */
#include "game/rich-text/kit/XUIHTML.h"

#include <string>
#include <utility>
#include <vector>

#include "game/rich-text/core/DrawChunks.h"
#include "game/rich-text/core/LayoutLine.h"
#include "game/rich-text/core/RichTextDocument.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/rich-text/kit/RichLinkComponents.h"
#include "game/rich-text/kit/XUIHTMLEntry.h"
#include "game/rich-text/kit/XUIRichDevice.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/sprites/UISpriteAnimation.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace XUI
{
using MovraEngine::GameObject;
using MovraEngine::Transform;

// Rebuild fills these and leaves them set afterwards, so measuring outside a rebuild sees the last
// view's values. That is why readers test the root and the default font for being alive before
// use.
UIRoot* XUIHTML::currentRoot = nullptr;
int32_t XUIHTML::currentDepth = 0;
int32_t XUIHTML::currentOverflow = 0;
int32_t XUIHTML::currentCrispness = 0;
MovraEngine::Font* XUIHTML::currentDefaultFont = nullptr;
namespace
{
// The toolkit's scroll view, the one the kit's views sit in.
MovraEngine::Component* FindScrollViewAbove(MovraEngine::GameObject* from)
{
    return XUI::FindComponentUpward<XUI::UIScrollView>(from);
}
void SetScrollViewContentPivot(MovraEngine::Component* scrollView, int32_t pivot)
{
    static_cast<XUI::UIScrollView*>(scrollView)->contentPivot = pivot;
}
void ResetScrollViewToPivot(MovraEngine::Component* scrollView)
{
    static_cast<XUI::UIScrollView*>(scrollView)->ResetPosition();
}
} // namespace

RichScrollViewAccess XUIHTML::scrollViewAccess{&FindScrollViewAbove, &SetScrollViewContentPivot,
                                               &ResetScrollViewToPivot};

namespace
{
bool ViewAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// The native document and the static fields are not declared here, so the runtime's view of the
// class does not include them; the document has to be given up by hand in OnDestroy.
tressel::ClassDef<XUIHTML, MovraEngine::MovraBehaviour> s_XUIHTML(
    kToolkitImage, kToolkitNamespace, "XUIHTML",
    [](tressel::ClassBuilder<XUIHTML>& c)
    {
        GrowList<GameObject*>::ListClass();
        c.Constructor<&XUIHTML::Ctor>();
        c.Field("text", &XUIHTML::text);
        c.Field("maxWidth", &XUIHTML::maxWidth);
        c.Field("scrollReset", &XUIHTML::scrollReset);
        c.Field("depth", &XUIHTML::depth);
        c.Field("overflowMethod", &XUIHTML::overflowMethod);
        c.Field("crispnessMode", &XUIHTML::crispnessMode);
        c.Field("defaultFont", &XUIHTML::defaultFont);
        c.Field("objectsByName", &XUIHTML::objectsByName, tressel::kFieldPrivate);
        c.Field("objectsInUse", &XUIHTML::objectsInUse, tressel::kFieldPrivate);
        c.Field("compiledHeight", &XUIHTML::compiledHeight, tressel::kFieldPrivate);
        c.Field("compiledWidth", &XUIHTML::compiledWidth, tressel::kFieldPrivate);
        c.Field("alignRight", &XUIHTML::alignRight);
        c.Field("linkHandler", &XUIHTML::linkHandler);
        c.Field("widget", &XUIHTML::widget, tressel::kFieldPrivate);
        c.Field("resizeWidth", &XUIHTML::resizeWidth);
        c.Field("resizeHeight", &XUIHTML::resizeHeight);
        c.Field("layoutOption1", &XUIHTML::layoutOption1);
        c.Field("layoutOption2", &XUIHTML::layoutOption2);
        c.Field("dirty", &XUIHTML::dirty, tressel::kFieldPrivate);
        c.Field("forceRebuild", &XUIHTML::forceRebuild, tressel::kFieldPrivate);
        c.Method<&XUIHTML::get_text>("get_text");
        c.Method<&XUIHTML::set_text>("set_text");
        c.Method<&XUIHTML::SetTextAndRebuild>("SetTextAndRebuild");
        c.Method<&XUIHTML::Refresh>("Refresh");
        c.Method<&XUIHTML::Rebuild>("Rebuild");
        c.Method<&XUIHTML::get_compiledHeight>("get_compiledHeight");
        c.Method<&XUIHTML::get_compiledWidth>("get_compiledWidth");
        c.Method<&XUIHTML::get_layoutOption2>("get_layoutOption2");
        c.Method<&XUIHTML::set_layoutOption2>("set_layoutOption2");
        c.Method<&XUIHTML::get_noLinkHandler>("get_noLinkHandler");
        c.Method<&XUIHTML::ReleaseDrawnObject>("ReleaseDrawnObject");
        c.Method<&XUIHTML::StartScrollReset>("StartScrollReset");
        c.Method<&XUIHTML::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&XUIHTML::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<XUIHTMLResetScrollRoutine> s_ResetScrollRoutine(
    kToolkitImage, kToolkitNamespace, "XUIHTMLResetScrollRoutine",
    [](tressel::ClassBuilder<XUIHTMLResetScrollRoutine>& c)
    {
        c.Implements<tressel::IEnumerator>();
        c.Field("view", &XUIHTMLResetScrollRoutine::view, tressel::kFieldPrivate);
        c.Field("state", &XUIHTMLResetScrollRoutine::state, tressel::kFieldPrivate);
        c.Field("current", &XUIHTMLResetScrollRoutine::current, tressel::kFieldPrivate);
        c.Field("scrollView", &XUIHTMLResetScrollRoutine::scrollView, tressel::kFieldPrivate);
        c.Virtual<&XUIHTMLResetScrollRoutine::MoveNext>("MoveNext");
        c.Virtual<&XUIHTMLResetScrollRoutine::get_Current>("get_Current");
        c.Virtual<&XUIHTMLResetScrollRoutine::Reset>("Reset");
        c.Method<&XUIHTMLResetScrollRoutine::Dispose>("Dispose");
    });

// The document's draw, with embedded objects drawn by the kit (the core's own embedded draw
// only traces); nested blocks are walked the same way.
void DrawDocument(MarkupEngine::RichTextDocument* document, void* parent, float value)
{
    MarkupEngine::LayoutCompiler* compiler = document->Compiler();
    if (compiler == nullptr)
        return;
    for (MarkupEngine::LayoutLine* line : compiler->Lines())
        for (MarkupEngine::DrawChunk* chunk : line->Chunks())
        {
            if (auto* embedded = dynamic_cast<MarkupEngine::EmbeddedObjectDrawChunk*>(chunk))
            {
                if (embedded->object)
                    DrawRichEmbeddedObject(*embedded->object, embedded->identifier,
                                           MarkupEngine::RichRect{chunk->x, chunk->y, chunk->width, chunk->height},
                                           parent);
            }
            else if (auto* block = dynamic_cast<MarkupEngine::BlockDrawChunk*>(chunk))
            {
                if (block->document == nullptr)
                    continue;
                if (!block->offsetApplied)
                {
                    // Offset changes the nested document itself, so the flag on the block keeps a
                    // second draw of the same layout from shifting it again.
                    block->document->Offset(block->x, block->y);
                    block->offsetApplied = true;
                }
                DrawDocument(block->document, parent, value);
            }
            else
                chunk->Draw(compiler->LinkOf(chunk), parent, value);
        }
}

std::vector<Transform*> Children(Transform* transform)
{
    // A snapshot, because releasing a child moves it to another parent and shifts its siblings.
    // With children A, B and C, releasing A while indexing live would put B at index 0, and the
    // next step would read C.
    std::vector<Transform*> children;
    const int32_t count = transform->get_childCount();
    children.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        children.push_back(transform->GetChild(i));
    return children;
}
} // namespace

void XUIHTML::Ctor()
{
    text = tressel::NewString("");
    crispnessMode = 1;
    objectsByName = GrowList<GameObject*>::New();
    objectsInUse = GrowList<GameObject*>::New();
    resizeWidth = true;
    resizeHeight = true;
    layoutOption2 = true;
}

void XUIHTML::set_text(tressel::String* value)
{
    // Ordinal, not culture-aware: texts that differ only in ignorable units would otherwise never show.
    const std::u16string_view before = XUIText::View(text), after = XUIText::View(value);
    // Null and empty text count as different. Nothing is drawn here: the caller runs Rebuild,
    // which returns at once when dirty is false and no rebuild is forced.
    dirty = (text == nullptr) != (value == nullptr) || before != after;
    text = value;
}

void XUIHTML::SetTextAndRebuild(tressel::String* value)
{
    text = value;
    forceRebuild = true;
    Rebuild();
}

void XUIHTML::Refresh()
{
    // Lays the same text out again, which is how changed fields such as maxWidth or depth take
    // effect, since writing them does not set dirty.
    forceRebuild = true;
    Rebuild();
}

int32_t XUIHTML::get_compiledHeight()
{
    // Zero is read as not laid out yet, so the first read runs a full rebuild, drawing and scroll
    // reset included. With a null text the rebuild returns early and zero comes back.
    if (compiledHeight == 0)
    {
        forceRebuild = true;
        Rebuild();
    }
    return compiledHeight;
}

int32_t XUIHTML::get_compiledWidth()
{
    if (compiledWidth == 0)
    {
        forceRebuild = true;
        Rebuild();
    }
    return compiledWidth;
}

MarkupEngine::RichTextDocument* XUIHTML::get_document()
{
    // Taken on first need, so a view that is rebuilt before Awake still gets one. The result can
    // be null, and Rebuild then gives up with dirty still set.
    if (document == nullptr)
        document = MarkupEngine::RichTextSettings::TakeDocument();
    return document;
}

void XUIHTML::Awake()
{
    get_document();
    UIWidget* found = get_gameObject()->GetComponent<UIWidget>();
    widget = ViewAlive(found) ? found : nullptr;
}

void XUIHTML::ReleaseDocument()
{
    if (document == nullptr)
        return;
    document->Dispose();
    document = nullptr;
}

void XUIHTML::OnDestroy()
{
    // Comes before the list test, so the document is given up even when the table was not made.
    ReleaseDocument();
    if (objectsByName == nullptr)
        return;
    // Parked objects hang at the scene's root, out of the view's hierarchy, so they do not go
    // with it; those still drawn under the view do.
    for (int32_t i = 0; i < objectsByName->count; ++i)
    {
        GameObject* go = objectsByName->items->Items()[i];
        // A null parent marks a parked object: ReleaseDrawnObject detaches it, while an object in
        // use has the view as its parent.
        if (ViewAlive(go) && go->get_transform()->get_parentInternal() == nullptr)
            MovraEngine::Object::Destroy(go);
    }
    objectsByName->Clear();
}

void XUIHTML::Rebuild()
{
    if (forceRebuild)
    {
        // The force flag is spent here and turned into dirty, so it holds for a single rebuild
        // even if that one returns early.
        forceRebuild = false;
        dirty = true;
    }
    if (text == nullptr || !dirty)
        return;
    MarkupEngine::RichTextDocument* doc = get_document();
    if (doc == nullptr)
        return;
    Transform* transform = get_transform();
    UIRoot* root = FindComponentUpward<UIRoot>(get_gameObject());
    // Root and default font must be set before Compile: the font constructor reads the default
    // font, and Measure turns the root's pixel size adjustment into a density.
    currentRoot = ViewAlive(root) ? root : nullptr;
    currentDefaultFont = defaultFont;
    // A maxWidth of 300 wraps at 300; zero or a negative value uses the screen's width.
    const int32_t width = maxWidth > 0 ? maxWidth : MovraEngine::Screen::get_width();
    doc->Compile(XUIText::View(text), width, layoutOption1, layoutOption2);

    // Old parts are released after the compile and before the draw, so the pools and the by-name
    // table can supply them again in this same rebuild.
    for (Transform* child : Children(transform))
        ReleaseDrawnObject(child->get_gameObject());
    objectsInUse->Clear();

    // These three are read while parts are drawn, so they must be in place before DrawDocument.
    currentDepth = depth;
    currentOverflow = overflowMethod;
    currentCrispness = crispnessMode;
    DrawDocument(doc, transform, MovraEngine::Time::get_deltaTime());
    compiledHeight = doc->CompiledHeight();
    compiledWidth = doc->CompiledWidth();
    if (widget != nullptr && ViewAlive(widget))
    {
        if (resizeWidth)
            widget->set_width(compiledWidth);
        if (resizeHeight)
            widget->set_height(compiledHeight);
    }
    if (alignRight)
        for (Transform* child : Children(transform))
        {
            // Shifts the parts left by the text's width: with a compiled width of 200, a part at x
            // 50 goes to -150. The draw sets positions afresh, so the shift does not add up over
            // rebuilds.
            MovraEngine::Vector3 p = child->get_localPosition();
            p.x -= static_cast<float>(compiledWidth);
            child->set_localPosition(p);
        }
    dirty = false;
    // A non-zero value starts the routine; 1 and 2 also choose a content pivot there. The cast is
    // needed because the routine has no IEnumerator base in C++; its registration declares the
    // interface.
    if (scrollReset != 0)
        StartCoroutine(reinterpret_cast<tressel::IEnumerator*>(StartScrollReset()));
}

void XUIHTML::ReleaseDrawnObject(GameObject* go)
{
    if (!ViewAlive(go))
        return;
    // A RichDrawnItem marks a label or sprite that can be pooled; embedded objects and filled
    // rectangles are made without one.
    RichDrawnItem* item = go->GetComponent<RichDrawnItem>();
    if (!ViewAlive(item))
    {
        // Parked, not destroyed: a deferred destroy would take away the object the next layout reuses by name.
        XUIHTML* view = nullptr;
        if (Transform* parent = go->get_transform()->get_parentInternal())
            view = parent->get_gameObject()->GetComponent<XUIHTML>();
        if (ViewAlive(view) && view->objectsByName->Contains(go))
        {
            // Detached rather than just hidden, so the next layout does not list it as a child and
            // OnDestroy can tell that it is parked.
            go->get_transform()->set_parent(nullptr);
            go->SetActive(false);
            return;
        }
        MovraEngine::Object::Destroy(go);
        return;
    }
    // Removed at once, since the same part may be taken from its pool later in this rebuild and
    // must not carry the old component along.
    if (ViewAlive(item->scriptComponent))
        MovraEngine::Object::DestroyImmediate(item->scriptComponent);
    item->scriptComponent = nullptr;
    if (ViewAlive(item->spriteAnimation))
        MovraEngine::Object::DestroyImmediate(item->spriteAnimation);
    item->spriteAnimation = nullptr;
    switch (item->kind)
    {
    case RichDrawnItem::PlainLabel:
    case RichDrawnItem::LinkLabel:
        XUIRichFont::ReturnToPool(go, item->kind);
        break;
    case RichDrawnItem::PlainSprite:
    case RichDrawnItem::LinkSprite:
        XUIRichImage::ReturnToPool(go, item->kind);
        break;
    default:
        MovraEngine::Object::Destroy(go);
        break;
    }
}

tressel::Object* XUIHTML::StartScrollReset()
{
    auto* routine = static_cast<XUIHTMLResetScrollRoutine*>(
        tressel::NewObject(tressel::ClassOf<XUIHTMLResetScrollRoutine>()));
    routine->view = this;
    return routine;
}

GameObject* XUIHTML::FindObject(GrowList<GameObject*>* table, const std::u16string& name)
{
    for (int32_t i = 0; i < table->count; ++i)
    {
        GameObject* go = table->items->Items()[i];
        // The scan compares the objects' present names, so renaming a recorded object changes the
        // key it is found by. Dead entries are passed over here and dropped by RecordObject.
        if (ViewAlive(go) && XUIText::View(go->get_name()) == name)
            return go;
    }
    return nullptr;
}

void XUIHTML::RecordObject(GrowList<GameObject*>* table, GameObject* go)
{
    const std::u16string_view name = XUIText::View(go->get_name());
    // Runs backwards because RemoveAt moves later entries down. For entries named a, b and a dead
    // one, recording a new b leaves a and the new b; recording an object that is already listed
    // keeps it once.
    for (int32_t i = table->count - 1; i >= 0; --i)
    {
        GameObject* other = table->items->Items()[i];
        if (!ViewAlive(other) || XUIText::View(other->get_name()) == name)
            table->RemoveAt(i);
    }
    table->Add(go);
    // A parked object was switched off, so recording it as in use wakes it.
    if (!go->get_activeSelf())
        go->SetActive(true);
}

GrowList<GameObject*>* XUIHTML::LinkGroup(const MarkupEngine::LinkInfo* link)
{
    if (link == nullptr)
        return nullptr;
    // Each compile makes new link records, so a rebuild starts every link's list afresh.
    if (auto* group = static_cast<GrowList<GameObject*>*>(link->GetObjects()))
        return group;
    GrowList<GameObject*>* group = GrowList<GameObject*>::New();
    // Stored on the link record, so the labels that draw pieces of one link share one list.
    link->SetObjects(group);
    return group;
}

bool XUIHTMLResetScrollRoutine::MoveNext()
{
    // State 0 is before the first wait, 1 after it, 2 after the second and -1 when done; a value
    // outside 0 to 2 just reports the end.
    switch (state)
    {
    case 0:
        current = tressel::NewObject(tressel::ClassOf<MovraEngine::FrameWaitInstruction>());
        state = 1;
        return true;
    case 1:
        scrollView = nullptr;
        // The view may have been destroyed during the wait, so it is tested before its game object
        // is read.
        if (XUIHTML::scrollViewAccess.findUpward != nullptr && ViewAlive(view))
            scrollView = XUIHTML::scrollViewAccess.findUpward(view->get_gameObject());
        if (!ViewAlive(scrollView))
        {
            state = -1;
            return false;
        }
        if (XUIHTML::scrollViewAccess.setContentPivot != nullptr)
        {
            // scrollReset is read now, not when the routine was made. Other values leave the
            // content pivot alone and still go on to the reset.
            if (view->scrollReset == 2)
                XUIHTML::scrollViewAccess.setContentPivot(scrollView, 6);
            else if (view->scrollReset == 1)
                XUIHTML::scrollViewAccess.setContentPivot(scrollView, 0);
        }
        current = tressel::NewObject(tressel::ClassOf<MovraEngine::FrameWaitInstruction>());
        state = 2;
        return true;
    case 2:
        // Marked done before the call, and the scroll view is tested again because another wait
        // has passed.
        state = -1;
        if (XUIHTML::scrollViewAccess.resetToPivot != nullptr && ViewAlive(scrollView))
            XUIHTML::scrollViewAccess.resetToPivot(scrollView);
        return false;
    default:
        return false;
    }
}

void XUIHTMLResetScrollRoutine::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
}
} // namespace XUI
