// Dynamic actors of the kit scene: rigid bodies over compounds of their shapes, their poses,
// velocities, forces, mass and sleep, and the contact and trigger reports built after a step.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/physicskit/PhysicsKitSceneImpl.h"

namespace physicskit
{
// --- Dynamic actors ---

void PhysicsKitScene::Impl::RebuildCompound(Actor& actor)
{
    // The body leaves the world before its shape changes: the world keeps its bounds, filter group
    // and contacts from the moment it was added, and these would otherwise describe the old
    // compound.
    if (actor.inWorld)
    {
        world.removeRigidBody(actor.body.get());
        actor.inWorld = false;
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(actor.shapes.size()));
    // solid runs parallel to the compound's children: child i is the shape solid[i]. Contact
    // points are traced back to shapes and local poses are changed through this index, so both
    // must be filled in the same order, skipped shapes in neither.
    actor.solid.clear();
    int group = -1;
    for (KitShapeHandle handle : actor.shapes)
    {
        Entry* entry = Find(handle);
        // Triangle meshes stay query shapes on a moving body: they have no inside to collide with.
        if (entry == nullptr || (FlagsOf(*entry->object) & kKitTriggerFlags) != 0 ||
            entry->shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE ||
            entry->shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
            continue;
        compound->addChildShape(entry->local, entry->shape.get());
        actor.solid.push_back(handle);
        // The whole body gets one filter group, taken from the first solid shape in the order they
        // were added; the groups of later solid shapes have no part in the body's own collisions.
        if (group < 0)
            group = entry->group;
    }
    // The body is pointed at the new compound first. The next line frees the old one, which the
    // body still used until here.
    actor.body->setCollisionShape(compound.get());
    actor.compound = std::move(compound);
    // With no solid shape the body stays out of the world, so it is neither stepped nor collided,
    // though its pose and the poses of its shapes' query copies can still be set.
    if (!actor.solid.empty())
    {
        world.addRigidBody(actor.body.get(), GroupBit(group), -1);
        actor.inWorld = true;
        // State is pushed again after the body is added, because the continuous-collision sizes
        // come from the new compound's bounding sphere.
        ApplyBodyState(actor);
    }
}

// Pushes the engine's view of the body (flags, mass, damping, sleep) into Bullet.
void PhysicsKitScene::Impl::ApplyBodyState(Actor& actor)
{
    // actor.desc holds the values as the caller gave them and Bullet's body is derived from it
    // here, so setters change the descriptor first and then call this. It can run again at any
    // time without adding anything up.
    btRigidBody& body = *actor.body;
    const uint32_t flags = actor.desc.flags;
    const bool kinematic = (flags & kKitBodyKinematic) != 0;
    int cf = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic)
        cf |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(cf);
    if (kinematic)
    {
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        // setMassProps marks a body of zero mass as static. A kinematic body must not carry that
        // mark, so it is cleared again after the call.
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        // A kinematic body is kept from falling asleep, since it moves by its target and not by
        // velocity that Bullet could judge to be at rest.
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        const KitVec3& i = actor.desc.inertia;
        // The floor keeps a zero mass from turning the body static. A zero inertia component
        // becomes a zero inverse in Bullet, so torque cannot turn the body about that axis.
        body.setMassProps(std::max(actor.desc.mass, 1e-7f), btVector3(i.x, i.y, i.z));
        // Bullet's setActivationState does nothing once a body is in DISABLE_DEACTIVATION, so a
        // body that has just stopped being kinematic needs the forced call to be able to sleep
        // again.
        if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    // Only Bullet sees the clamped values: a damping of 1.5 acts as 1, while the descriptor keeps
    // 1.5 and SaveActorDesc returns it.
    body.setDamping(std::clamp(actor.desc.linearDamping, 0.0f, 1.0f), std::clamp(actor.desc.angularDamping, 0.0f, 1.0f));
    if ((flags & kKitBodyDisableGravity) != 0 || kinematic)
    {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    else
    {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Bullet stores gravity as a force, acceleration times the current mass, so this has to
        // follow setMassProps. It also gives the world's gravity back to a body whose flag was
        // cleared.
        body.setGravity(world.getGravity());
    }
    // A factor of 0 removes the movement along that world axis which the solver and applied
    // impulses would cause. Velocities written directly bypass the factor, so AddActorForce
    // multiplies by it itself.
    body.setLinearFactor(btVector3((flags & kKitBodyFrozenPosX) ? 0.0f : 1.0f, (flags & kKitBodyFrozenPosY) ? 0.0f : 1.0f,
                                   (flags & kKitBodyFrozenPosZ) ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3((flags & kKitBodyFrozenRotX) ? 0.0f : 1.0f,
                                    (flags & kKitBodyFrozenRotY) ? 0.0f : 1.0f,
                                    (flags & kKitBodyFrozenRotZ) ? 0.0f : 1.0f));
    body.setSleepingThresholds(sleepLinear, sleepAngular);
    if (actor.desc.continuous && actor.compound)
    {
        btVector3 centre;
        btScalar radius = 0.0f;
        actor.compound->getBoundingSphere(centre, radius);
        // Both sizes follow the compound's bounding sphere. With a radius of 2, a step that moves
        // the body more than 1 is swept, using a sphere of radius 0.4.
        body.setCcdMotionThreshold(radius * 0.5f);
        body.setCcdSweptSphereRadius(radius * 0.2f);
    }
    else
    {
        // Bullet takes a threshold of 0 as no sweeping at all.
        body.setCcdMotionThreshold(0.0f);
    }
}

// Places the query copies of the actor's shapes at the body's pose and refreshes the cached shape
// poses and query bounds. With defer set it only queues the actor, and FlushQueryCopies does the
// work when it is needed, from the body's pose at that time.
void PhysicsKitScene::Impl::SyncShapeProxies(Actor& actor, bool defer)
{
    if (defer)
    {
        if (!actor.copiesPending)
        {
            actor.copiesPending = true;
            // The body's user index 2 is -1 - handle, and the same sum turns it back: handle 3 is
            // stored as -4, and -1 - (-4) gives 3. The flag above keeps an actor from being queued
            // again while it still waits.
            pendingCopies.push_back(-1 - actor.body->getUserIndex2());
        }
        return;
    }
    actor.copiesPending = false;
    const btTransform& pose = actor.body->getWorldTransform();
    for (KitShapeHandle handle : actor.shapes)
    {
        Entry* entry = Find(handle);
        if (entry == nullptr)
            continue;
        // The shape's local pose is applied first, then the body's. The result goes both to the
        // collision object and to the pose cache, which is indexed by shape handle.
        const btTransform world_ = pose * entry->local;
        entry->object->setWorldTransform(world_);
        const btQuaternion q = world_.getRotation();
        poses[static_cast<size_t>(handle)].Set(FromBullet(world_.getOrigin()), KitQuat{q.x(), q.y(), q.z(), q.w()});
        UpdateQueryBounds(*entry);
    }
}

// Placing the query copies costs about as much as moving the bodies through the broadphase;
// a step that no query or read follows need not pay for it.
void PhysicsKitScene::Impl::FlushQueryCopies() const
{
    // Called under the scene's lock from const reads, hence the const_cast below; what callers can
    // observe is the pose the body already has.
    if (pendingCopies.empty())
        return;
    auto& self = const_cast<Impl&>(*this);
    for (KitActorHandle handle : pendingCopies)
    {
        Actor* actor = FindActor(handle);
        // A queued handle may be out of date. The actor may be gone, or a direct pose change may
        // have placed its copies and cleared the flag. An actor queued again after that stands in
        // the list twice, and the second visit finds the flag cleared and does nothing.
        if (actor != nullptr && actor->copiesPending)
            self.SyncShapeProxies(*actor);
    }
    pendingCopies.clear();
}

namespace
{
// One side of a touching pair as a report names it: an actor with its first shape, or kNoKitActor
// with the static shape itself, and the actor group that selects the pair flags.
struct PairSide
{
    KitActorHandle actor = kNoKitActor;
    KitShapeHandle firstShape = kNoKitShape;
    int group = 0;
};
} // namespace

// Turns Bullet's contact manifolds into this step's reports by comparing them with the pairs kept
// from the last build. Touching pairs come first, then pairs that ended, then triggers. The lists
// built here replace the stored ones at the end, and the next build relies on them.
void PhysicsKitScene::Impl::BuildReports(float dt)
{
    contactReports.clear();
    triggerReports.clear();
    // The sign of user index 2 tells the two kinds apart: negative is an actor's body, zero or
    // more is a static shape's handle. childIndex picks the solid shape that was hit; when it
    // names none, shape falls back to the actor's first shape.
    auto sideOf = [&](const btCollisionObject* object, int childIndex, KitShapeHandle& shape) {
        PairSide side;
        const int index = object->getUserIndex2();
        if (index < 0)
        {
            side.actor = -1 - index;
            const Actor* actor = FindActor(side.actor);
            side.group = actor != nullptr ? actor->group : 0;
            side.firstShape = actor != nullptr && !actor->shapes.empty() ? actor->shapes.front() : kNoKitShape;
            const KitShapeHandle solid = actor != nullptr ? SolidShape(*actor, childIndex) : kNoKitShape;
            shape = solid != kNoKitShape ? solid : side.firstShape;
        }
        else
        {
            side.firstShape = index;
            shape = index;
            if (const Entry* entry = Find(index))
                side.group = entry->actorGroup;
        }
        return side;
    };

    // Finds the group alone, so that the short path below avoids the rest of sideOf. For a static
    // shape this is its actor group and not its collision group.
    auto groupOf = [&](const btCollisionObject* object) {
        const int index = object->getUserIndex2();
        if (index < 0)
        {
            const Actor* actor = FindActor(-1 - index);
            return actor != nullptr ? actor->group : 0;
        }
        const Entry* entry = Find(index);
        return entry != nullptr ? entry->actorGroup : 0;
    };

    std::vector<PairKey> touching;
    touching.reserve(lastContacts.size());
    // The vectors keep Bullet's order, so reports repeat from run to run.
    touchingRecords.clear();
    // Where each pair of the last build stands in this one's touching list (-1: not touching).
    lastTouchingIndex.assign(lastContacts.size(), -1);
    // The last build's pairs sorted, made on the first lookup: a step whose pairs all touch
    // through the manifolds they touched through before makes none.
    bool sorted = false;
    // Answers with the pair's position in lastContacts, not in the sorted copy, because
    // lastTouchingIndex is laid out in that order; -1 means the pair was not touching at the last
    // build.
    auto lastIndexOf = [&](const PairKey& key) {
        if (!sorted)
        {
            lastSorted.clear();
            for (size_t i = 0; i < lastContacts.size(); ++i)
                lastSorted.emplace_back(lastContacts[i], static_cast<int>(i));
            std::sort(lastSorted.begin(), lastSorted.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            sorted = true;
        }
        const auto at = std::lower_bound(lastSorted.begin(), lastSorted.end(), key,
                                         [](const auto& x, const PairKey& k) { return x.first < k; });
        return at != lastSorted.end() && at->first == key ? at->second : -1;
    };
    std::vector<std::pair<KitShapeHandle, KitShapeHandle>> triggers;
    const int manifolds = dispatcher.getNumManifolds();
    // One record for each manifold slot. They are swapped into lastManifolds at the end, where the
    // next build compares them slot by slot.
    manifoldScratch.assign(static_cast<size_t>(manifolds), ManifoldRecord{});
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        // Bullet keeps a manifold while the bounds of two objects overlap, so one without contact
        // points is not a touch.
        if (manifold->getNumContacts() == 0)
            continue;
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        // Two static shapes have nothing to report. After this at most one side is a static shape,
        // so at most one can be a trigger.
        if (a->getUserIndex2() >= 0 && b->getUserIndex2() >= 0)
            continue;
        // Triggers are static shapes here: an actor's trigger shapes are not part of its body.
        const bool triggerA = a->getUserIndex2() >= 0 && (FlagsOf(*a) & kKitTriggerFlags) != 0;
        const bool triggerB = b->getUserIndex2() >= 0 && (FlagsOf(*b) & kKitTriggerFlags) != 0;
        if (triggerA || triggerB)
        {
            const btManifoldPoint& p = manifold->getContactPoint(0);
            KitShapeHandle sa = kNoKitShape;
            KitShapeHandle sb = kNoKitShape;
            sideOf(a, p.m_index0, sa);
            sideOf(b, p.m_index1, sb);
            // The trigger always comes first in the pair, whichever side of the manifold it was
            // on. Leaving the loop here keeps triggers out of the contact pairs and their reports.
            triggers.emplace_back(triggerA ? sa : sb, triggerA ? sb : sa);
            continue;
        }
        ManifoldRecord& now = manifoldScratch[static_cast<size_t>(m)];
        now.manifold = manifold;
        now.a = a;
        now.b = b;
        // The manifold its pair touched through at the last build: the pair touches on, in the
        // orientation it had, and without stay events wanted it has nothing to report.
        if (static_cast<size_t>(m) < lastManifolds.size())
        {
            const ManifoldRecord& then = lastManifolds[static_cast<size_t>(m)];
            if (then.manifold == manifold && then.a == a && then.b == b && then.contact >= 0)
            {
                // contact is an index into lastContacts, so it is valid only while that list is
                // unchanged since the last build. ReleaseActor, which shortens the list, drops
                // these records for that reason.
                const PairKey& key = lastContacts[static_cast<size_t>(then.contact)];
                if ((pairFlags[groupOf(key.a) & 31][groupOf(key.b) & 31] & kKitTouch) == 0)
                {
                    // Several manifolds can belong to one pair. The first adds the pair to
                    // touching and writes down its position; the others find the position already
                    // set and share it.
                    int& index = lastTouchingIndex[static_cast<size_t>(then.contact)];
                    if (index < 0)
                    {
                        index = static_cast<int>(touching.size());
                        touching.push_back(key);
                    }
                    now.contact = index;
                    continue;
                }
            }
        }
        // A pair keeps the orientation it was first reported in; lookups ignore it.
        PairKey key{a, b};
        bool swapped = false;
        // The reversed order is tried first. If the pair was kept as (b, a), that key is used
        // again and swapped tells the point loop to exchange the two sides of each contact.
        int last = lastIndexOf(PairKey{b, a});
        if (last >= 0)
        {
            key = PairKey{b, a};
            swapped = true;
        }
        else
        {
            last = lastIndexOf(key);
        }
        TouchingPair* pair = nullptr;
        if (last >= 0)
        {
            int& index = lastTouchingIndex[static_cast<size_t>(last)];
            if (index < 0)
            {
                index = static_cast<int>(touching.size());
                touching.push_back(key);
            }
            // The index points into touching, which becomes lastContacts at the end, so the next
            // build can use it as it is.
            now.contact = index;
        }
        else
        {
            // A pair that is new in this build has no place in lastTouchingIndex, so its position
            // is kept in its record; a second manifold of the pair finds that record and does not
            // add the pair again.
            const auto entered = touchingRecords.try_emplace(key);
            pair = &entered.first->second;
            if (entered.second)
            {
                pair->index = static_cast<int>(touching.size());
                touching.push_back(key);
            }
            now.contact = pair->index;
        }
        KitShapeHandle s0 = kNoKitShape;
        KitShapeHandle s1 = kNoKitShape;
        const PairSide side0 = sideOf(key.a, -1, s0);
        const PairSide side1 = sideOf(key.b, -1, s1);
        const uint32_t pairFlagsOf = pairFlags[side0.group & 31][side1.group & 31];
        // The pair is already in touching at this point, reported or not. If flags are set while
        // it goes on touching, it therefore reports stay events and not a start.
        if (pairFlagsOf == 0)
            continue;
        const bool wasTouching = last >= 0;
        // With pair flags of 2, a new pair gives (2 | 8) & 2 = 2 and is reported; at the next step
        // 8 & 2 = 0 and it is silent. With flags of 10 it gives 10 first and 8 from then on.
        const uint32_t events = (wasTouching ? kKitTouch : (kKitStartTouch | kKitTouch)) & pairFlagsOf;
        if (events == 0)
            continue;
        if (pair == nullptr)
            pair = &touchingRecords.try_emplace(key).first->second;
        size_t& record = pair->record;
        // A record still at its default value means the pair has no report in this build. Further
        // manifolds of the pair add their points and forces to the report made here.
        if (record == TouchingPair{}.record)
        {
            KitContactReport report;
            report.events = events;
            report.actor0 = side0.actor;
            report.actor1 = side1.actor;
            report.firstShape0 = side0.firstShape;
            report.firstShape1 = side1.firstShape;
            const btVector3 va = key.a->getInternalType() == btCollisionObject::CO_RIGID_BODY
                                     ? static_cast<const btRigidBody*>(key.a)->getLinearVelocity()
                                     : btVector3(0, 0, 0);
            const btVector3 vb = key.b->getInternalType() == btCollisionObject::CO_RIGID_BODY
                                     ? static_cast<const btRigidBody*>(key.b)->getLinearVelocity()
                                     : btVector3(0, 0, 0);
            // The first actor's velocity minus the second's, read after the step, so the collision
            // response is already in it. A static side counts as zero: 3 against 1 along x gives
            // 2.
            report.relativeVelocity = FromBullet(va - vb);
            record = contactReports.size();
            contactReports.push_back(std::move(report));
        }
        // The report is looked up by index, since adding reports can move the vector's contents
        // and would leave a stored pointer dangling.
        KitContactReport& report = contactReports[record];
        btVector3 normalForce = ToBullet(report.normalForce);
        btVector3 frictionForce = ToBullet(report.frictionForce);
        for (int c = 0; c < manifold->getNumContacts(); ++c)
        {
            const btManifoldPoint& p = manifold->getContactPoint(c);
            KitContactPoint point;
            // The index of a child belongs to the manifold's own body 0 or 1, so when the pair is
            // swapped the object and its index have to change sides together.
            sideOf(swapped ? b : a, swapped ? p.m_index1 : p.m_index0, point.shape0);
            sideOf(swapped ? a : b, swapped ? p.m_index0 : p.m_index1, point.shape1);
            // Bullet's normal points at body 0; ours at the record's first actor.
            const btVector3 normal = swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
            point.normal = FromBullet(normal);
            point.point = FromBullet(swapped ? p.getPositionWorldOnB() : p.getPositionWorldOnA());
            // An impulse divided by the step's length is the mean force over it: 0.5 over 0.02 s
            // gives 25. In a step of zero length the forces stay zero and only the points are
            // filled in.
            if (dt > 0.0f)
            {
                normalForce += normal * (p.m_appliedImpulse / dt);
                frictionForce += (p.m_lateralFrictionDir1 * p.m_appliedImpulseLateral1 +
                                  p.m_lateralFrictionDir2 * p.m_appliedImpulseLateral2) /
                                 dt;
            }
            report.points.push_back(point);
        }
        report.normalForce = FromBullet(normalForce);
        report.frictionForce = FromBullet(frictionForce);
    }
    // Pairs that stopped touching (and whose objects still exist) end.
    for (size_t i = 0; i < lastContacts.size(); ++i)
    {
        if (lastTouchingIndex[i] >= 0)
            continue;
        // The key's objects are read through their pointers here, which is why ReleaseActor has to
        // take a body's pairs out of lastContacts before freeing it.
        const PairKey& key = lastContacts[i];
        KitShapeHandle s0 = kNoKitShape;
        KitShapeHandle s1 = kNoKitShape;
        const PairSide side0 = sideOf(key.a, -1, s0);
        const PairSide side1 = sideOf(key.b, -1, s1);
        if (!(kKitEndTouch & pairFlags[side0.group & 31][side1.group & 31]))
            continue;
        // An end report carries no points, forces or relative velocity. Its two sides keep the
        // order the pair was stored in, so it matches the earlier reports.
        KitContactReport report;
        report.events = kKitEndTouch;
        report.actor0 = side0.actor;
        report.actor1 = side1.actor;
        report.firstShape0 = side0.firstShape;
        report.firstShape1 = side1.firstShape;
        contactReports.push_back(std::move(report));
    }
    // Both lists are replaced together, since the manifold records hold indices into this one.
    lastContacts = std::move(touching);
    lastManifolds.swap(manifoldScratch);

    // Several manifolds can give the same trigger pair, so duplicates are removed. The order also
    // matters: the binary searches below, and those of the next build, need a sorted list.
    std::sort(triggers.begin(), triggers.end());
    triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());
    for (const auto& pair : triggers)
    {
        const bool stay = std::binary_search(lastTriggers.begin(), lastTriggers.end(), pair);
        const Entry* trigger = Find(pair.first);
        const uint32_t wanted = trigger != nullptr ? FlagsOf(*trigger->object) : 0u;
        const uint32_t status = stay ? kKitTriggerOnStay : kKitTriggerOnEnter;
        // Every pair is remembered whether or not the trigger wants this event. A trigger with
        // only the leave flag thus still learns of the leaving.
        if ((wanted & status) != 0)
            triggerReports.push_back(KitTriggerReport{pair.first, pair.second, status});
    }
    for (const auto& pair : lastTriggers)
    {
        if (std::binary_search(triggers.begin(), triggers.end(), pair))
            continue;
        const Entry* trigger = Find(pair.first);
        // A leave needs both shapes to exist still; when either was released, the pair is dropped
        // without a report.
        if (trigger != nullptr && Find(pair.second) != nullptr && (FlagsOf(*trigger->object) & kKitTriggerOnLeave) != 0)
            triggerReports.push_back(KitTriggerReport{pair.first, pair.second, kKitTriggerOnLeave});
    }
    lastTriggers = std::move(triggers);
}

KitActorHandle PhysicsKitScene::CreateActor(const KitBodyDesc& desc, const KitVec3& position, const KitQuat& rotation,
                                            int64_t userData)
{
    if (!FiniteVec(position))
    {
        ReportKitMessage(KitMessageLevel::Warning, "Physics kit: actor descriptor refused (pose not finite)");
        return kNoKitActor;
    }
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // The limit is checked under the same lock that adds the actor, so two threads cannot both
    // take the last place.
    if (m_Impl->ActorLimitReached())
        return kNoKitActor;
    KitActorHandle handle;
    // The slot freed last is used first, so a handle kept after its actor was released may come to
    // name a different actor.
    if (!m_Impl->freeActors.empty())
    {
        handle = m_Impl->freeActors.back();
        m_Impl->freeActors.pop_back();
    }
    else
    {
        handle = static_cast<KitActorHandle>(m_Impl->actors.size());
        m_Impl->actors.emplace_back();
    }
    auto actor = std::make_unique<Impl::Actor>();
    actor->desc = desc;
    actor->userData = userData;
    // An empty compound gives the body a shape from the start. The body joins the world only when
    // RebuildCompound finds a solid shape for it.
    actor->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-7f), nullptr, actor->compound.get(),
                                                  ToBullet(desc.inertia));
    actor->body = std::make_unique<btRigidBody>(info);
    actor->body->setWorldTransform(PoseOf(position, rotation));
    // The negative index marks the object as an actor's body and carries its handle; a static
    // shape's object holds its shape handle, which is never negative.
    actor->body->setUserIndex2(-1 - handle);
    // This flag makes Bullet call the global contact-added callback for the body's contact points.
    actor->body->setCollisionFlags(actor->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    actor->body->setUserPointer(reinterpret_cast<void*>(static_cast<intptr_t>(userData)));
    actor->body->setLinearVelocity(ToBullet(desc.linearVelocity));
    actor->body->setAngularVelocity(ToBullet(desc.angularVelocity));
    m_Impl->ApplyBodyState(*actor);
    // This comes after ApplyBodyState, which puts a kinematic body into DISABLE_DEACTIVATION.
    // Bullet then ignores the call, so a kinematic actor starts awake whatever the descriptor
    // says.
    if (desc.sleeping)
        actor->body->setActivationState(ISLAND_SLEEPING);
    m_Impl->actors[static_cast<size_t>(handle)] = std::move(actor);
    ++m_Impl->actorCount;
    return handle;
}

void PhysicsKitScene::ReleaseActor(KitActorHandle handle)
{
    std::vector<KitShapeHandle> shapes;
    {
        std::lock_guard<std::mutex> guard(m_Impl->lock);
        Impl::Actor* actor = m_Impl->FindActor(handle);
        if (actor == nullptr)
            return;
        // The handles are copied and the lock is given up, because ReleaseShape takes the same
        // lock, which is not recursive, and changes the actor's own list while the loop runs.
        shapes = actor->shapes;
    }
    for (KitShapeHandle shape : shapes)
        ReleaseShape(shape);
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Actor* actor = m_Impl->FindActor(handle);
    // Joints go first, while the body they are attached to is still alive.
    if (m_Impl->joints)
        KitJointsActorReleased(*m_Impl->joints, actor->body.get());
    if (actor->inWorld)
        m_Impl->world.removeRigidBody(actor->body.get());
    const btCollisionObject* object = actor->body.get();
    auto& last = m_Impl->lastContacts;
    // Pairs with this body are forgotten, since the next build would follow their pointers into
    // freed memory. Their touches therefore end without an end report.
    last.erase(std::remove_if(last.begin(), last.end(),
                              [object](const Impl::PairKey& k) { return k.a == object || k.b == object; }),
               last.end());
    // The records hold positions in the list just shortened. With three pairs and the first
    // erased, a record holding 2 would point past the end. The next build finds every pair by
    // lookup instead.
    m_Impl->lastManifolds.clear();
    m_Impl->actors[static_cast<size_t>(handle)].reset();
    m_Impl->freeActors.push_back(handle);
    --m_Impl->actorCount;
}

// Opens a method on an actor: takes the lock until the end of the enclosing block, looks up
// handle, and returns value for an unknown one (empty in void methods). It declares guard and
// actor, so it fits once in a block, and no public method of the scene may be called while that
// block lasts.
#define KIT_ACTOR_OR(value)                                                                                            \
    std::lock_guard<std::mutex> guard(m_Impl->lock);                                                                   \
    Impl::Actor* actor = m_Impl->FindActor(handle);                                                                    \
    if (actor == nullptr)                                                                                              \
    return value

bool PhysicsKitScene::SaveActorDesc(KitActorHandle handle, KitBodyDesc& desc) const
{
    KIT_ACTOR_OR(false);
    desc = actor->desc;
    // Velocities and sleep live in Bullet's body and change with each step, so they are read from
    // there; the descriptor's own copies date from the actor's creation. The rest is returned as
    // it was last set.
    desc.linearVelocity = FromBullet(actor->body->getLinearVelocity());
    desc.angularVelocity = FromBullet(actor->body->getAngularVelocity());
    desc.sleeping = actor->body->getActivationState() == ISLAND_SLEEPING;
    return true;
}

int64_t PhysicsKitScene::GetActorUserData(KitActorHandle handle) const
{
    KIT_ACTOR_OR(0);
    return actor->userData;
}

std::vector<KitShapeHandle> PhysicsKitScene::GetActorShapes(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return actor->shapes;
}

KitActorHandle PhysicsKitScene::GetShapeActor(KitShapeHandle shape) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(shape);
    return entry != nullptr ? entry->actor : kNoKitActor;
}

void PhysicsKitScene::SetShapeLocalPose(KitShapeHandle shape, const KitVec3& position, const KitQuat& rotation)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    Impl::Entry* entry = m_Impl->Find(shape);
    if (entry == nullptr || entry->actor < 0 || !FiniteVec(position))
        return;
    entry->local = PoseOf(position, rotation);
    Impl::Actor* actor = m_Impl->FindActor(entry->actor);
    // Only solid shapes are children of the compound, at their position in solid. A trigger or
    // triangle-mesh shape is not found here, and only its query copy moves.
    const auto child = std::find(actor->solid.begin(), actor->solid.end(), shape);
    if (child != actor->solid.end())
        actor->compound->updateChildTransform(static_cast<int>(child - actor->solid.begin()), entry->local);
    m_Impl->SyncShapeProxies(*actor);
}

void PhysicsKitScene::SetActorGlobalPose(KitActorHandle handle, const KitVec3& position, const KitQuat& rotation)
{
    KIT_ACTOR_OR();
    if (!FiniteVec(position))
        return;
    const btTransform pose = PoseOf(position, rotation);
    actor->body->setWorldTransform(pose);
    // Bullet works out a kinematic body's velocity from the distance between its interpolation
    // pose and its world pose. Setting both keeps a placement from counting as a fast movement.
    actor->body->setInterpolationWorldTransform(pose);
    // A target still waiting for the next step is dropped, or that step would carry the actor away
    // from the pose just given.
    actor->hasTarget = false;
    // Only a body in the world has bounds there to refresh.
    if (actor->inWorld)
        m_Impl->world.updateSingleAabb(actor->body.get());
    m_Impl->SyncShapeProxies(*actor);
}

void PhysicsKitScene::SetActorGlobalPosition(KitActorHandle handle, const KitVec3& position)
{
    // No lock is taken here, as both calls take it themselves. For an unknown actor the read
    // leaves the default pose and the write does nothing.
    KitVec3 p;
    KitQuat q;
    GetActorGlobalPose(handle, p, q);
    SetActorGlobalPose(handle, position, q);
}

void PhysicsKitScene::SetActorGlobalRotation(KitActorHandle handle, const KitQuat& rotation)
{
    KitVec3 p;
    KitQuat q;
    GetActorGlobalPose(handle, p, q);
    SetActorGlobalPose(handle, p, rotation);
}

void PhysicsKitScene::MoveActorGlobalPose(KitActorHandle handle, const KitVec3& position, const KitQuat& rotation)
{
    bool kinematic = false;
    {
        // The inner block ends the lock before SetActorGlobalPose takes it again. A kinematic
        // actor given a position that is not finite keeps its earlier target and is not placed
        // either.
        KIT_ACTOR_OR();
        kinematic = (actor->desc.flags & kKitBodyKinematic) != 0;
        if (kinematic && FiniteVec(position))
        {
            actor->target = PoseOf(position, rotation);
            actor->hasTarget = true;
        }
    }
    if (!kinematic)
        SetActorGlobalPose(handle, position, rotation);
}

void PhysicsKitScene::GetActorGlobalPose(KitActorHandle handle, KitVec3& position, KitQuat& rotation) const
{
    KIT_ACTOR_OR();
    actor->ReadPose(position, rotation);
}

bool PhysicsKitScene::GetAwakeActorGlobalPose(KitActorHandle handle, KitVec3& position, KitQuat& rotation) const
{
    KIT_ACTOR_OR(false);
    // Only full sleep counts: a body that Bullet merely considers ready to sleep is still reported
    // as awake.
    if (actor->body->getActivationState() == ISLAND_SLEEPING)
        return false;
    actor->ReadPose(position, rotation);
    return true;
}

void PhysicsKitScene::SetActorLinearVelocity(KitActorHandle handle, const KitVec3& velocity)
{
    KIT_ACTOR_OR();
    // This does not wake a sleeping actor; WakeActor has to be called if the new velocity should
    // take effect.
    if (FiniteVec(velocity) && (actor->desc.flags & kKitBodyKinematic) == 0)
        actor->body->setLinearVelocity(ToBullet(velocity));
}

KitVec3 PhysicsKitScene::GetActorLinearVelocity(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return FromBullet(actor->body->getLinearVelocity());
}

void PhysicsKitScene::SetActorAngularVelocity(KitActorHandle handle, const KitVec3& velocity)
{
    KIT_ACTOR_OR();
    if (FiniteVec(velocity) && (actor->desc.flags & kKitBodyKinematic) == 0)
        actor->body->setAngularVelocity(ToBullet(velocity));
}

KitVec3 PhysicsKitScene::GetActorAngularVelocity(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return FromBullet(actor->body->getAngularVelocity());
}

void PhysicsKitScene::AddActorForce(KitActorHandle handle, const KitVec3& force, int mode, bool wake)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) != 0 || !FiniteVec(force))
        return;
    btRigidBody& body = *actor->body;
    const btVector3 f = ToBullet(force);
    // The same floor as in ApplyBodyState, so that in mode 3 the factor cancels Bullet's division
    // by mass.
    const float mass = std::max(actor->desc.mass, 1e-7f);
    // For a mass of 2, a value of 10 and a step of 0.02 s, the speed changes by 0.1 as a force, 5
    // as an impulse, 10 as a velocity change and 0.2 as an acceleration. Other mode numbers act as
    // a force.
    switch (mode)
    {
    case 1: body.applyCentralImpulse(f); break;
    // The velocity is written directly, so the factor is applied by hand to leave frozen axes
    // alone.
    case 2: body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor()); break;
    case 3: body.applyCentralForce(f * mass); break;
    default: body.applyCentralForce(f); break;
    }
    if (wake)
        body.activate(true);
}

void PhysicsKitScene::AddActorTorque(KitActorHandle handle, const KitVec3& torque, int mode, bool wake)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) != 0 || !FiniteVec(torque))
        return;
    btRigidBody& body = *actor->body;
    const btVector3 t = ToBullet(torque);
    switch (mode)
    {
    case 1: body.applyTorqueImpulse(t); break;
    case 2: body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor()); break;
    // Inverting the inverse tensor gives the world-space inertia, and inertia times angular
    // acceleration is the torque that produces it.
    case 3: body.applyTorque(body.getInvInertiaTensorWorld().inverse() * t); break;
    default: body.applyTorque(t); break;
    }
    if (wake)
        body.activate(true);
}

void PhysicsKitScene::SetActorMass(KitActorHandle handle, float mass)
{
    KIT_ACTOR_OR();
    // Written as a negation so that NaN is turned away along with zero and negative masses.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return;
    actor->desc.mass = mass;
    // The inertia stays as it was; UpdateActorMassFromShapes sets both. The call also refreshes
    // the gravity force, which depends on the mass.
    m_Impl->ApplyBodyState(*actor);
}

float PhysicsKitScene::GetActorMass(KitActorHandle handle) const
{
    KIT_ACTOR_OR(0.0f);
    // The descriptor is read because a kinematic body's mass in Bullet is 0, while the mass it
    // will have again as a dynamic body is kept here.
    return actor->desc.mass;
}

void PhysicsKitScene::SetActorMassSpaceInertia(KitActorHandle handle, const KitVec3& inertia)
{
    KIT_ACTOR_OR();
    if (!FiniteVec(inertia))
        return;
    actor->desc.inertia = inertia;
    m_Impl->ApplyBodyState(*actor);
}

KitVec3 PhysicsKitScene::GetActorMassSpaceInertia(KitActorHandle handle) const
{
    KIT_ACTOR_OR({});
    return actor->desc.inertia;
}

void PhysicsKitScene::UpdateActorMassFromShapes(KitActorHandle handle, float totalMass)
{
    KIT_ACTOR_OR();
    if (!(totalMass > 0.0f) || !std::isfinite(totalMass))
        return;
    actor->desc.mass = totalMass;
    // Used as it stands when the actor has no solid shape. Otherwise Bullet treats the compound as
    // its bounding box: a mass of 12 in a 2 by 2 by 2 box gives 12 / 12 * (4 + 4) = 8 about each
    // axis.
    btVector3 inertia(1.0f, 1.0f, 1.0f);
    if (actor->compound->getNumChildShapes() > 0)
        actor->compound->calculateLocalInertia(totalMass, inertia);
    actor->desc.inertia = FromBullet(inertia);
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::SetActorDamping(KitActorHandle handle, float linear, float angular)
{
    KIT_ACTOR_OR();
    // Each value is checked by itself, so one that is not finite leaves its old setting and the
    // other is still applied.
    if (std::isfinite(linear))
        actor->desc.linearDamping = linear;
    if (std::isfinite(angular))
        actor->desc.angularDamping = angular;
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::RaiseActorFlag(KitActorHandle handle, uint32_t flag)
{
    KIT_ACTOR_OR();
    actor->desc.flags |= flag;
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::ClearActorFlag(KitActorHandle handle, uint32_t flag)
{
    KIT_ACTOR_OR();
    actor->desc.flags &= ~flag;
    // A target is meant for kinematic movement only, so it does not outlive the flag.
    if ((flag & kKitBodyKinematic) != 0)
        actor->hasTarget = false;
    m_Impl->ApplyBodyState(*actor);
}

bool PhysicsKitScene::ReadActorFlag(KitActorHandle handle, uint32_t flag) const
{
    KIT_ACTOR_OR(false);
    // A mask of several bits is true when one of them is set: kKitBodyFrozen reads true with a
    // single axis frozen.
    return (actor->desc.flags & flag) != 0;
}

void PhysicsKitScene::SetActorContinuous(KitActorHandle handle, bool continuous)
{
    KIT_ACTOR_OR();
    actor->desc.continuous = continuous;
    m_Impl->ApplyBodyState(*actor);
}

void PhysicsKitScene::WakeActor(KitActorHandle handle)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) == 0)
        actor->body->activate(true);
}

void PhysicsKitScene::PutActorToSleep(KitActorHandle handle)
{
    KIT_ACTOR_OR();
    if ((actor->desc.flags & kKitBodyKinematic) != 0)
        return;
    actor->body->setActivationState(ISLAND_SLEEPING);
    // Velocities are cleared too, so that the actor does not resume its old motion when it is
    // woken.
    actor->body->setLinearVelocity(btVector3(0, 0, 0));
    actor->body->setAngularVelocity(btVector3(0, 0, 0));
}

bool PhysicsKitScene::IsActorSleeping(KitActorHandle handle) const
{
    // An unknown actor counts as sleeping, in line with GetAwakeActorGlobalPose, which gives no
    // pose for one.
    KIT_ACTOR_OR(true);
    return actor->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsKitScene::SetStaticShapeActorGroup(KitShapeHandle handle, int group)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // Shapes on an actor are left alone, as they report with the actor's group. The group wraps
    // into 0..31, so 33 becomes 1.
    if (Impl::Entry* entry = m_Impl->Find(handle); entry != nullptr && entry->actor < 0)
        entry->actorGroup = group & 31;
}

int PhysicsKitScene::GetStaticShapeActorGroup(KitShapeHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    const Impl::Entry* entry = m_Impl->Find(handle);
    return entry != nullptr && entry->actor < 0 ? entry->actorGroup : 0;
}

void PhysicsKitScene::SetActorGroup(KitActorHandle handle, int group)
{
    KIT_ACTOR_OR();
    // Pair flags are looked up by this group at the next build of reports; what the actor collides
    // with does not change.
    actor->group = group & 31;
}

int PhysicsKitScene::GetActorGroup(KitActorHandle handle) const
{
    KIT_ACTOR_OR(0);
    return actor->group;
}

#undef KIT_ACTOR_OR

int PhysicsKitScene::GetDynamicActorCount() const
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    return m_Impl->actorCount;
}

void PhysicsKitScene::SetSolverIterationCount(int count)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    m_Impl->world.getSolverInfo().m_numIterations = std::clamp(count, 1, 255);
}

void PhysicsKitScene::SetMaxAngularVelocity(float value)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // Only the scene's value is stored here and no body is touched; an unusable value leaves the
    // old one in place.
    if (value > 0.0f && std::isfinite(value))
        m_Impl->maxAngularVelocity = value;
}

void PhysicsKitScene::SetSleepThresholds(float linear, float angular)
{
    std::lock_guard<std::mutex> guard(m_Impl->lock);
    // Both values are taken or neither. Bullet asks for a speed strictly below the threshold, so 0
    // keeps bodies from falling asleep by themselves.
    if (std::isfinite(linear) && std::isfinite(angular))
    {
        m_Impl->sleepLinear = std::max(0.0f, linear);
        m_Impl->sleepAngular = std::max(0.0f, angular);
        // Live bodies hold their own copy and are updated now, and ApplyBodyState gives the stored
        // values to later ones. Slots of released actors are null and are skipped.
        for (auto& actor : m_Impl->actors)
            if (actor)
                actor->body->setSleepingThresholds(m_Impl->sleepLinear, m_Impl->sleepAngular);
    }
}
} // namespace physicskit
