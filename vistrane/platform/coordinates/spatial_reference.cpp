#include <vistrane/platform/coordinates/spatial_reference.h>

#include <vistrane/geometry/plane.h>
#include <vistrane/platform/math/kernel_conversions.h>

#include <proj.h>

#include <array>
#include <mutex>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
namespace {

struct ProjDeleter {
    void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
    void operator()(PJ* object) const { proj_destroy(object); }
};

using Context = std::unique_ptr<PJ_CONTEXT, ProjDeleter>;
using Object = std::unique_ptr<PJ, ProjDeleter>;

Context makeContext() {
    Context context(proj_context_create());
    if (!context)
        throw std::bad_alloc();
    proj_log_func(context.get(), nullptr, [](void*, int, const char*) {});
    proj_context_set_enable_network(context.get(), 0);
    return context;
}

Object findSystem(PJ_CONTEXT* context, const VqString& name) {
    std::string text = name.utf8();
    if (text.find("+proj=") != std::string::npos && text.find('[') == std::string::npos)
        text += " +type=crs";
    Object system(proj_create(context, text.c_str()));
    if (!system || !proj_is_crs(system.get()))
        return nullptr;

    // PROJ settles for any system whose name contains the text, which would make a typing error move a scan.
    const bool isPlainName = text.find_first_of(":=[{") == std::string::npos;
    if (isPlainName && !name.isEqualTo(proj_get_name(system.get()), true))
        return nullptr;
    return system;
}

/// The system itself, without the datum shift that may be wrapped around it.
Object unwrapped(PJ_CONTEXT* context, const PJ* system) {
    const bool isWrapped = proj_get_type(system) == PJ_TYPE_BOUND_CRS;
    return Object(isWrapped ? proj_get_source_crs(context, system) : proj_clone(context, system));
}

/// Null for a compound system, whose axes are those of its parts.
Object axesOf(PJ_CONTEXT* context, const PJ* system) {
    return Object(proj_crs_get_coordinate_system(context, unwrapped(context, system).get()));
}

bool lacksHeights(PJ_CONTEXT* context, const PJ* system) {
    const Object axes = axesOf(context, system);
    return axes && proj_cs_get_axis_count(context, axes.get()) == 2;
}

double unitInMetres(PJ_CONTEXT* context, const PJ* system) {
    double metres = 1;
    if (const Object axes = axesOf(context, system))
        proj_cs_get_axis_info(context, axes.get(), 0, nullptr, nullptr, nullptr, &metres, nullptr, nullptr, nullptr);
    return metres;
}

/// One end of a conversion as PROJ is given it, with the factor that takes heights to the unit that PROJ then expects.
struct Endpoint {
    Object system;
    double heightFactor = 1;
};

/// PROJ converts the unit of heights only between systems that both have them, and takes any others for metres.
/// A scan in a system without heights measures all three axes in the same unit.
Endpoint endpointOf(PJ_CONTEXT* context, const PJ* system, const PJ* otherEnd) {
    if (proj_get_type(system) == PJ_TYPE_COMPOUND_CRS && lacksHeights(context, otherEnd)) {
        const Object vertical(proj_crs_get_sub_crs(context, system, 1));
        return {Object(proj_crs_get_sub_crs(context, system, 0)), unitInMetres(context, vertical.get())};
    }
    const bool isFlatMap =
        proj_get_type(unwrapped(context, system).get()) == PJ_TYPE_PROJECTED_CRS && lacksHeights(context, system);
    return {Object(proj_clone(context, system)), isFlatMap ? unitInMetres(context, system) : 1};
}

/// A conversion with the context it lives in. It serves one thread at a time.
struct Converter {
    Context context = makeContext();
    Object operation;
    bool convertHeights = false;
    double sourceHeightFactor = 1;
    double targetHeightFactor = 1;

    bool convert(VqVector3d& point, bool forward) const {
        const double before = forward ? sourceHeightFactor : targetHeightFactor;
        const double after = forward ? targetHeightFactor : sourceHeightFactor;
        const PJ_COORD out = proj_trans(operation.get(), forward ? PJ_FWD : PJ_INV,
                                        proj_coord(point.x, point.y, point.z * before, HUGE_VAL));
        const VqVector3d result(out.xyz.x, out.xyz.y, convertHeights ? out.xyz.z / after : point.z);
        if (!result.isFinite()) {
            proj_errno_reset(operation.get());
            return false;
        }
        point = result;
        return true;
    }
};

std::unique_ptr<Converter> makeConverter(const VqString& from, const VqString& to, bool convertHeights) {
    auto converter = std::make_unique<Converter>();
    PJ_CONTEXT* context = converter->context.get();
    const Object fromSystem = findSystem(context, from), toSystem = findSystem(context, to);
    if (!fromSystem || !toSystem)
        return nullptr;
    const Endpoint source = endpointOf(context, fromSystem.get(), toSystem.get());
    const Endpoint target = endpointOf(context, toSystem.get(), fromSystem.get());
    if (!source.system || !target.system)
        return nullptr;
    const Object operation(
        proj_create_crs_to_crs_from_pj(context, source.system.get(), target.system.get(), nullptr, nullptr));
    if (operation)
        converter->operation.reset(proj_normalize_for_visualization(context, operation.get()));
    if (!converter->operation)
        return nullptr;
    converter->convertHeights = convertHeights;
    converter->sourceHeightFactor = source.heightFactor;
    converter->targetHeightFactor = target.heightFactor;
    return converter;
}

} // namespace

/// Lends each converting thread a converter of its own, and makes another when all are out.
class VqSpatialReference::ConverterPool {
public:
    ConverterPool(VqString source, VqString target, std::unique_ptr<Converter> first)
        : m_source(std::move(source)), m_target(std::move(target)), m_convertHeights(first->convertHeights) {
        m_idle.push_back(std::move(first));
    }

    bool convert(std::span<VqVector3d> points, bool forward) {
        auto converter = borrow();
        if (!converter)
            return false;
        bool converted = true;
        for (VqVector3d& point : points)
            converted &= converter->convert(point, forward);

        const std::scoped_lock lock(m_mutex);
        m_idle.push_back(std::move(converter));
        return converted;
    }

private:
    std::unique_ptr<Converter> borrow() {
        std::unique_lock lock(m_mutex);
        if (m_idle.empty()) {
            lock.unlock();
            return makeConverter(m_source, m_target, m_convertHeights);
        }
        auto converter = std::move(m_idle.back());
        m_idle.pop_back();
        return converter;
    }

    const VqString m_source;
    const VqString m_target;
    const bool m_convertHeights;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Converter>> m_idle;
};

VqSpatialReference::VqSpatialReference() = default;

VqSpatialReference::~VqSpatialReference() = default;

VqCode VqSpatialReference::setCoordinateSystem(const VqString& original, const VqString& target, bool convertHeights) {
    for (const VqString* name : {&original, &target})
        if (const VqCode code = VqSpatialReferenceUtils::getInstance()->isValidCoordinateSystem(*name);
            code != VqCode::Success)
            return code;
    if (original.isEqualTo(target, true)) {
        m_converters.reset();
        m_convertsHeights = convertHeights;
        return VqCode::Success;
    }

    auto converter = makeConverter(original, target, convertHeights);
    if (!converter)
        return VqCode::Failure;
    m_converters = std::make_unique<ConverterPool>(original, target, std::move(converter));
    m_convertsHeights = convertHeights;
    return VqCode::Success;
}

VqCode VqSpatialReference::transform(VqVector3d& point, bool forward) const {
    return transform(std::span(&point, 1), forward);
}

VqCode VqSpatialReference::transform(std::span<VqVector3d> points, bool forward) const {
    return !m_converters || m_converters->convert(points, forward) ? VqCode::Success : VqCode::Failure;
}

VqCode VqSpatialReference::transformBounds(VqBox& box, bool forward) const {
    if (!m_converters || box.isEmpty())
        return VqCode::Success;

    // The corners and the middles of the edges of the floor and the ceiling: a map bends the ground, not the heights.
    const VqVector3d min = box.getMin(), max = box.getMax(), middle = box.getCenter();
    std::array<VqVector3d, 18> samples;
    VqVector3d* sample = samples.data();
    for (const double z : {min.z, max.z})
        for (const double y : {min.y, middle.y, max.y})
            for (const double x : {min.x, middle.x, max.x})
                *sample++ = {x, y, z};
    if (const VqCode code = transform(samples, forward); code != VqCode::Success)
        return code;

    box.clear();
    for (const VqVector3d& point : samples)
        box.updateBounds(point);
    return VqCode::Success;
}

VqCode VqSpatialReference::transformPlane(XoGePlane& plane, bool forward) const {
    if (!m_converters)
        return VqCode::Success;

    // Short enough to be local in degrees, long enough to keep six digits at ten million metres.
    constexpr double step = 1.0 / 64;
    const VqVector3d origin = toVqVector(plane.anchorPoint());
    const VqVector3d normal = toVqVector(plane.normal());
    const VqVector3d u = toVqVector(plane.normal().orthogonalUnit()) * step, v = normal.cross(u);
    std::array samples{origin, origin + normal * step, origin + u, origin - u, origin + v, origin - v};
    if (const VqCode code = transform(samples, forward); code != VqCode::Success)
        return code;

    const auto& [centre, above, right, left, front, back] = samples;
    const VqVector3d converted = (right - left).cross(front - back).normalized();
    if (converted == VqVector3d())
        return VqCode::Failure;
    plane = XoGePlane(toXoGePoint(centre), toXoGeVector(converted.dot(above - centre) < 0 ? -converted : converted));
    return VqCode::Success;
}

const VqSpatialReferenceUtils* VqSpatialReferenceUtils::getInstance() {
    static constexpr VqSpatialReferenceUtils instance;
    return &instance;
}

VqCode VqSpatialReferenceUtils::isValidCoordinateSystem(const VqString& name) const {
    if (name.isEmpty())
        return VqCode::EmptyCoordinateSystem;

    // A look-up opens PROJ's database, and the scans of a project nearly always name the same system.
    static std::mutex mutex;
    static VqString lastValid;
    const std::scoped_lock lock(mutex);
    if (name != lastValid && !findSystem(makeContext().get(), name))
        return VqCode::Failure;
    lastValid = name;
    return VqCode::Success;
}

} // namespace Calvenor::Vistrane::Foundation
