/*
 * Keeps the links between objects, sends news along them and settles when a released object dies.
 * A link stands in two intrusive lists at once, one for each object it ties. `notify` copies the
 * links concerned into a record in its own stack frame and hangs that record on the sender, so
 * that `unhook` and the destructor can correct it while handlers run. `removeLink` passes objects
 * that have lost their last holder to an `Orphans` record, whose scope decides when they are
 * deleted.
 */
#include <vistrane/geometry/object.h>

#include <algorithm>
#include <vector>

/// The links along which an object is spreading a piece of news. Handlers may remove any of them, or destroy the
/// sender.
struct XoGeImpObject::Notification {
    explicit Notification(const XoGeImpObject& object) : sender(&object), outer(object.m_notification) {
        object.m_notification = this;
    }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    // The destructor of a sender sets `sender` to null, and its `m_notification` must not be
    // written after that.
    ~Notification() {
        if (sender)
            sender->m_notification = outer;
    }

    /// Null once destroyed.
    const XoGeImpObject* sender;
    Notification* outer;
    /// A removed link leaves a null behind.
    std::vector<XoGeAssocLink*> links;
};

/// The released objects that the removal of one link has left without a holder. They die with this record.
struct XoGeImpObject::Orphans {
    std::unique_ptr<const XoGeImpObject> sideB;
    std::unique_ptr<const XoGeImpObject> sideA;
};

XoGeImpObject::~XoGeImpObject() {
    // Set first: a link removed below may be the last that held this object, and without the flag
    // `claimForDeletion` would have it deleted a second time.
    m_dying = true;
    notifyDeleted();
    // The death of an orphan may remove further links of this object.
    while (m_firstLink) {
        Orphans orphans;
        removeLink(m_firstLink, orphans);
    }
    // These records belong to `notify` calls still running further up the stack. `unhook` has
    // already nulled their entries, so they call no more handlers and the null sender is never
    // followed.
    for (Notification* pending = m_notification; pending; pending = pending->outer)
        pending->sender = nullptr;
}

bool XoGeImpObject::belongsToKind(XoGeEntityType kind, bool) const {
    return kind == XoGeEntityType::Object;
}

void XoGeImpObject::onModified(const XoGeAssocLink&) {}

void XoGeImpObject::onDeleted(const XoGeAssocLink&) {}

void XoGeImpObject::onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d&) {
    onModified(link);
}

void XoGeImpObject::onBoundsChanged(const XoGeAssocLink&) {}

bool XoGeImpObject::link(const XoGeImpObject* other, std::string_view name) const {
    const XoGeAssocType* row = XoGeAssocTypeRegistry::find(name);
    // With one object on both sides, `sideOf` could not tell the sides apart and the same mutex
    // would be locked twice.
    if (!row || !other || other == this)
        return false;
    auto* made = new (XoGeDefaultAllocation, this)
        XoGeAssocLink(const_cast<XoGeImpObject*>(this), const_cast<XoGeImpObject*>(other), *row);
    const std::scoped_lock both(m_lock, other->m_lock);
    hook(made);
    other->hook(made);
    return true;
}

bool XoGeImpObject::unlink(const XoGeImpObject* other, std::string_view name) const {
    if (!other || other == this)
        return false;
    // Either object can be the orphan, and a mutex must not be destroyed while it is held. This
    // object may therefore be gone when the call returns.
    Orphans orphans; // outlives the locks
    const std::scoped_lock both(m_lock, other->m_lock);
    for (XoGeAssocLink* link = findLink(name); link; link = findNextLink(link, name)) {
        // The search also yields links that other objects made to this one; the match on side B
        // passes over those.
        if (link->objectB() == other) {
            removeLink(link, orphans);
            return true;
        }
    }
    return false;
}

void XoGeImpObject::hook(XoGeAssocLink* link) const {
    link->sideOf(this).next = m_firstLink;
    if (m_firstLink)
        m_firstLink->sideOf(this).previous = link;
    m_firstLink = link;
}

void XoGeImpObject::unhook(XoGeAssocLink* link) const {
    // Outer notifications may list the link too. Overwriting the entry instead of erasing it keeps
    // the loop in `notify` valid.
    for (Notification* pending = m_notification; pending; pending = pending->outer)
        std::ranges::replace(pending->links, link, nullptr);

    const XoGeAssocLink::Side& side = link->sideOf(this);
    if (side.next)
        side.next->sideOf(this).previous = side.previous;
    (side.previous ? side.previous->sideOf(this).next : m_firstLink) = side.next;
}

void XoGeImpObject::removeLink(XoGeAssocLink* link, Orphans& orphans) {
    const std::unique_ptr<XoGeAssocLink> removed(link);
    // Both lists let go of the link before the claims, or `isReleasable` would still count it as a
    // holder. The link itself is freed on return.
    link->objectA()->unhook(link);
    link->objectB()->unhook(link);
    if (link->m_a.released && link->objectA()->claimForDeletion())
        orphans.sideA.reset(link->objectA());
    if (link->m_b.released && link->objectB()->claimForDeletion())
        orphans.sideB.reset(link->objectB());
}

XoGeAssocLink* XoGeImpObject::nextLink(const XoGeAssocLink* link) const {
    return link->objectA() == this ? link->m_a.next : link->m_b.next;
}

XoGeAssocLink* XoGeImpObject::findLink(std::string_view name) const {
    return !m_firstLink || m_firstLink->is(name) ? m_firstLink : findNextLink(m_firstLink, name);
}

XoGeAssocLink* XoGeImpObject::findNextLink(const XoGeAssocLink* link, std::string_view name) const {
    XoGeAssocLink* next = nextLink(link);
    while (next && !next->is(name))
        next = nextLink(next);
    return next;
}

bool XoGeImpObject::isReleasable(const XoGeImpObject* object) {
    for (XoGeAssocLink* link = object->firstLink(); link; link = object->nextLink(link)) {
        if (link->holds(object)) {
            // One mark is enough, because it moves on: with holders L1 and L2, L1 is marked; when
            // L1 goes, `claimForDeletion` comes back here and marks L2; when L2 goes, the object
            // is deleted.
            link->sideOf(object).released = true;
            return false;
        }
    }
    return true;
}

bool XoGeImpObject::claimForDeletion() const {
    if (m_dying || !isReleasable(this))
        return false;
    m_dying = true;
    return true;
}

bool XoGeImpObject::deleteIfUnreferenced(const XoGeImpObject* object) {
    if (!object->claimForDeletion())
        return false;
    delete object;
    return true;
}

template <typename Handler>
void XoGeImpObject::notify(Handler handler) const {
    if (!m_firstLink)
        return;
    Notification notification(*this);
    for (XoGeAssocLink* link = m_firstLink; link; link = nextLink(link))
        if (link->reportsChangesOf(this))
            notification.links.push_back(link);
    // A handler may destroy this object, so the loop reads the record and no members. Links made
    // by a handler are not in the record and miss this round.
    for (const XoGeAssocLink* link : notification.links)
        if (link)
            handler(*link->otherThan(notification.sender), *link);
}

void XoGeImpObject::notifyModified() const {
    notify([](XoGeImpObject& dependant, const XoGeAssocLink& link) { dependant.onModified(link); });
}

void XoGeImpObject::notifyDeleted() const {
    notify([](XoGeImpObject& dependant, const XoGeAssocLink& link) { dependant.onDeleted(link); });
}

void XoGeImpObject::notifyTransformed(const XoGeMatrix3d& matrix) const {
    notify([&](XoGeImpObject& dependant, const XoGeAssocLink& link) { dependant.onTransformed(link, matrix); });
}

void XoGeImpObject::notifyBoundsChanged() const {
    notify([](XoGeImpObject& dependant, const XoGeAssocLink& link) { dependant.onBoundsChanged(link); });
}
