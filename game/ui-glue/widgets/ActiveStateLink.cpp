#include "game/ui-glue/widgets/ActiveStateLink.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"

namespace XUI
{
int32_t (*ActiveStateLink::frameNumber)() = &MovraEngine::Time::get_frameCount;

namespace
{
bool LinkLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<ActiveStateLink, MovraEngine::MovraBehaviour> s_ActiveStateLink(
    kToolkitImage, kToolkitNamespace, "ActiveStateLink",
    [](tressel::ClassBuilder<ActiveStateLink>& c)
    {
        c.Constructor<&ActiveStateLink::Ctor>();
        c.Field("anyActive", &ActiveStateLink::anyActive);
        c.Field("sources", &ActiveStateLink::sources);
        c.Field("sourceLinks", &ActiveStateLink::sourceLinks, tressel::kFieldPrivate);
        c.Field("invertSources", &ActiveStateLink::invertSources);
        c.Field("targets", &ActiveStateLink::targets);
        c.Field("lastEvaluatedFrame", &ActiveStateLink::lastEvaluatedFrame, tressel::kFieldPrivate);
        c.Field("isActive", &ActiveStateLink::isActive, tressel::kFieldPrivate);
        c.Field("linksCached", &ActiveStateLink::linksCached, tressel::kFieldPrivate);
        c.Method<&ActiveStateLink::get_isActive>("get_isActive");
        c.Method<&ActiveStateLink::Invalidate>("Invalidate");
        c.Method<&ActiveStateLink::CacheSourceLinks>("CacheSourceLinks");
        c.Method<&ActiveStateLink::Evaluate>("Evaluate");
        c.Method<&ActiveStateLink::IsSourceActive>("IsSourceActive");
        c.Method<&ActiveStateLink::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&ActiveStateLink::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&ActiveStateLink::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
    });
} // namespace

void ActiveStateLink::CacheSourceLinks()
{
    if (linksCached)
        return;
    linksCached = true;
    // A link without sources follows its own object, so the cache of none is empty rather than an error.
    const int32_t count = sources != nullptr ? static_cast<int32_t>(sources->length) : 0;
    sourceLinks = tressel::NewArrayOf<ActiveStateLink*>(tressel::ClassOf<ActiveStateLink>(), count);
    for (int32_t i = 0; i < count; ++i)
    {
        MovraEngine::GameObject* source = sources->Items()[i];
        if (!LinkLive(source))
            continue;
        ActiveStateLink* link = source->GetComponent<ActiveStateLink>();
        sourceLinks->Items()[i] = LinkLive(link) ? link : nullptr;
    }
}

bool ActiveStateLink::IsSourceActive(MovraEngine::GameObject* gameObject, ActiveStateLink* link)
{
    if (LinkLive(link))
    {
        link->Evaluate();
        return link->isActive;
    }
    return gameObject->get_activeSelf();
}

void ActiveStateLink::Evaluate()
{
    CacheSourceLinks();
    const int32_t frame = frameNumber();
    if (lastEvaluatedFrame == frame)
        return;
    lastEvaluatedFrame = frame;
    if (sources == nullptr)
        isActive = get_gameObject()->get_activeSelf();
    else
    {
        bool result = !anyActive;
        const int32_t linked = sourceLinks != nullptr ? static_cast<int32_t>(sourceLinks->length) : 0;
        for (uint32_t i = 0; i < sources->length; ++i)
        {
            MovraEngine::GameObject* source = sources->Items()[i];
            if (!LinkLive(source))
                continue;
            // Sources added after the cache was built count with their own flag instead of failing every frame.
            ActiveStateLink* link = static_cast<int32_t>(i) < linked ? sourceLinks->Items()[i] : nullptr;
            bool state = IsSourceActive(source, link);
            if (invertSources)
                state = !state;
            if (anyActive && state)
            {
                result = true;
                break;
            }
            if (!anyActive && !state)
            {
                result = false;
                break;
            }
        }
        isActive = result;
    }
    if (targets == nullptr)
        return;
    for (uint32_t i = 0; i < targets->length; ++i)
        if (MovraEngine::GameObject* target = targets->Items()[i]; LinkLive(target))
            target->SetActive(isActive);
}

void detail::LinkActiveStateLink() { (void)s_ActiveStateLink; }
} // namespace XUI
