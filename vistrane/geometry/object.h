#pragma once

#include <vistrane/geometry/allocation.h>
#include <vistrane/geometry/association.h>

#include <memory>
#include <mutex>
#include <utility>

class XoGeHandle;
class XoGeMatrix3d;

/// The root of the kernel's implementation objects.
///
/// Objects are tied by typed links. Through them an object tells its dependants of its changes, and a dependant keeps
/// alive an object that its maker has let go of (`deleteIfUnreferenced`). Links are no part of an object's value: they
/// are not copied, and a const object can be linked. Only `link` and `unlink` lock.
class XoGeImpObject {
public:
    virtual ~XoGeImpObject();

    /// Whether this object is of that class or of one derived from it. With `useStoredCode` the particular form
    /// counts too (a ray, a bounded plane), and a 2-D entity answers to the 2-D forms of its base classes.
    virtual bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const;
    /// The class, or with `stored` the particular form.
    virtual XoGeEntityType type(bool stored) const = 0;
    /// Both give a new object that belongs to the caller; null for a kind that cannot be copied.
    virtual XoGeImpObject* copyForHandle(const void* owner) const = 0;
    virtual XoGeImpObject* copy() const = 0;

    /// The handlers for what happens to the link's other side. A handler may remove links and delete objects, itself
    /// included. In `onDeleted` the other side is no more than an `XoGeImpObject` any longer. A curve also hears of
    /// the death of its own caches, so look at the link's association.
    virtual void onModified(const XoGeAssocLink& link);
    virtual void onDeleted(const XoGeAssocLink& link);
    /// Calls `onModified` unless overridden.
    virtual void onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix);
    virtual void onBoundsChanged(const XoGeAssocLink& link);

    /// Links this object, as side A, to another. False for an unknown name, for null and for itself.
    bool link(const XoGeImpObject* other, std::string_view name) const;
    /// Removes one link of that name that this object made to `other`, and deletes what only that link kept alive.
    bool unlink(const XoGeImpObject* other, std::string_view name) const;

    /// The links on either side of which this object stands, newest first. Null after the last.
    XoGeAssocLink* firstLink() const { return m_firstLink; }
    XoGeAssocLink* nextLink(const XoGeAssocLink* link) const;
    XoGeAssocLink* findLink(std::string_view name) const;
    XoGeAssocLink* findNextLink(const XoGeAssocLink* link, std::string_view name) const;

    /// Lets go of a heap object: deletes it now (true), or else when the last link that holds it goes.
    static bool deleteIfUnreferenced(const XoGeImpObject* object);
    /// True when no link holds the object. Otherwise marks it as released, so it must be on the heap.
    static bool isReleasable(const XoGeImpObject* object);

    void notifyModified() const;
    void notifyDeleted() const;
    void notifyTransformed(const XoGeMatrix3d& matrix) const;
    void notifyBoundsChanged() const;

protected:
    XoGeImpObject() = default;
    XoGeImpObject(const XoGeImpObject&) {}
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): nothing is assigned
    XoGeImpObject& operator=(const XoGeImpObject&) { return *this; }

private:
    struct Notification;
    struct Orphans;

    template <typename Handler>
    void notify(Handler handler) const;
    void hook(XoGeAssocLink* link) const;
    void unhook(XoGeAssocLink* link) const;
    static void removeLink(XoGeAssocLink* link, Orphans& orphans);
    /// True once: for the caller that is to delete this released object.
    bool claimForDeletion() const;

    mutable XoGeAssocLink* m_firstLink = nullptr;
    /// The innermost notification that this object is sending.
    mutable Notification* m_notification = nullptr;
    mutable bool m_dying = false;
    mutable std::mutex m_lock;
};

struct XoGeReleaseObject {
    void operator()(const XoGeImpObject* object) const { XoGeImpObject::deleteIfUnreferenced(object); }
};

/// The maker's hold on a heap object. When it ends, the object lives on only as long as links hold it.
template <typename Object>
using XoGeOwned = std::unique_ptr<Object, XoGeReleaseObject>;

/// Makes an object through the kernel's allocation hook, on behalf of `owner`.
template <typename Object, typename... Arguments>
XoGeOwned<Object> XoGeMake(const void* owner, Arguments&&... arguments) {
    return XoGeOwned<Object>(new (XoGeDefaultAllocation, owner) Object(std::forward<Arguments>(arguments)...));
}
