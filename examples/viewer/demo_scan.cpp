/*
 * Builds a synthetic scan of an island with a lighthouse, a cottage, firs and a boat. One Scene
 * goes through functions that describe each object as surfaces over (u, v). Cones and panels end
 * in addSurface too, which scatters coloured points with normals and collects them for one final
 * call to buildScan. The random generator starts from its default seed, so a rerun gives the same
 * points, but a surface added early changes the random numbers of those after it.
 */
#include "demo_scan.h"

#include <support/scan_builder.h>
#include <vistrane/platform/math/normals.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

using namespace Calvenor::Vistrane::Foundation;

namespace {

using Color = VqVector3d; ///< Red, green and blue from 0 to 255.
/// The colour at (u, v) of a surface, both from 0 to 1.
using Paint = std::function<Color(double u, double v)>;

constexpr double fullTurn = 2 * std::numbers::pi;
constexpr double pointsPerSquareMetre = 900;
constexpr double seaRadius = 26;

constexpr Color white{240, 238, 230}, red{205, 45, 40}, slate{70, 75, 85}, timber{125, 85, 50}, lamp{255, 225, 110};
constexpr Color grass{95, 150, 65}, sand{215, 195, 145}, fir{40, 105, 60}, shallows{85, 175, 185}, deep{30, 85, 140};

Paint plain(const Color& color) {
    return [=](double, double) { return color; };
}

Color blend(const Color& from, const Color& to, double fraction) {
    return Color::lerp(from, to, std::clamp(fraction, 0.0, 1.0));
}

/// Below 0 it is the sea bed.
double groundHeight(double x, double y) {
    const auto hill = [&](double cx, double cy, double radius) {
        // Falls from 1 at the centre to about 0.37 at `radius`.
        return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius));
    };
    // Far from both hills only the ripple and -1.3 remain, so the sea bed there lies between -1.5
    // and -1.1. The ground near (-6, 2) reaches about 4.
    return 4.6 * hill(-6, 2, 10) + 3.2 * hill(8, 3, 11) + 0.2 * std::sin(0.6 * x) * std::cos(0.5 * y) - 1.3;
}

VqVector3d onGround(double x, double y) {
    return {x, y, groundHeight(x, y)};
}

/// Scatters points over surfaces, as evenly as a patient scanner would.
class Scene {
public:
    const std::vector<support::ScanPoint>& points() const { return m_points; }

    /// `place` gives the position at (u, v), both from 0 to 1.
    void addSurface(const std::function<VqVector3d(double, double)>& place, const Paint& paint) {
        // Each patch gets its own number of points, so that the density stays even where (u, v) is
        // stretched, as near the rim of a disc.
        constexpr int patches = 24;
        constexpr double step = 1.0 / patches;
        // The length of this product is the area of a small parallelogram at (u, v), and its
        // direction is the surface normal. Swapping u and v in a surface would turn its normals to
        // the other side.
        const auto areaVector = [&](double u, double v, double size) {
            const VqVector3d here = place(u, v);
            return (place(u + size, v) - here).cross(place(u, v + size) - here);
        };
        for (int row = 0; row < patches; ++row) {
            for (int column = 0; column < patches; ++column) {
                // Half steps from the centre span a quarter of the patch, hence the 4. A panel of
                // 4.8 by 2.4 has patches of 0.2 by 0.1, so 0.02 square metres and 18 points.
                const double area = 4 * areaVector((column + 0.5) * step, (row + 0.5) * step, step / 2).length();
                // The random part rounds by chance: 2.3 gives 3 in about 30 percent of cases, so
                // tiny patches keep the right density on average.
                for (auto count = static_cast<int>(area * pointsPerSquareMetre + random()); count > 0; --count) {
                    const double u = (column + random()) * step, v = (row + random()) * step;
                    // The normal samples `place` up to 1e-4 past 1, so each surface has to be
                    // defined a little beyond its range.
                    addPoint(place(u, v), areaVector(u, v, 1e-4), paint(u, v));
                }
            }
        }
    }

    /// The side of an upright cone or cylinder.
    void addCone(const VqVector3d& base, double height, double baseRadius, double topRadius, const Paint& paint) {
        // u runs anticlockwise and v upwards, which turns the normals outwards. A height of 0
        // gives a flat ring.
        const auto place = [=](double u, double v) {
            const double radius = std::lerp(baseRadius, topRadius, v);
            return base + VqVector3d(radius * std::cos(u * fullTurn), radius * std::sin(u * fullTurn), v * height);
        };
        addSurface(place, paint);
    }

    /// From the edge a to b up to the edge c to d. Equal ends make a triangle.
    void addPanel(const VqVector3d& a, const VqVector3d& b, const VqVector3d& c, const VqVector3d& d,
                  const Paint& paint) {
        // The normal points to the side from which a, b, c run anticlockwise.
        const auto place = [=](double u, double v) {
            return VqVector3d::lerp(VqVector3d::lerp(a, b, u), VqVector3d::lerp(c, d, u), v);
        };
        addSurface(place, paint);
    }

private:
    double random() { return std::uniform_real_distribution()(m_random); }

    void addPoint(const VqVector3d& position, const VqVector3d& normal, const Color& color) {
        // The grain only darkens, so a colour within 0 to 255 still fits its bytes.
        const Color grainy = color * (0.9 + 0.1 * random());
        const auto byte = [](double value) { return static_cast<std::uint8_t>(value); };
        m_points.push_back({.position = position,
                            .color = {byte(grainy.x), byte(grainy.y), byte(grainy.z)},
                            .intensity = byte((grainy.x + grainy.y + grainy.z) / 3),
                            .normal = static_cast<std::uint16_t>(NormalUtils::indexForNormal(normal))});
    }

    std::mt19937 m_random;
    std::vector<support::ScanPoint> m_points;
};

void addIslandAndSea(Scene& scene) {
    const auto ground = [](double u, double v) {
        return onGround(seaRadius * u * std::cos(v * fullTurn), seaRadius * u * std::sin(v * fullTurn));
    };
    const auto place = [=](double u, double v) {
        const VqVector3d p = ground(u, v);
        const double wave = 0.05 * std::sin(2.2 * p.y + 1.5 * std::sin(0.7 * p.x));
        return VqVector3d(p.x, p.y, std::max(p.z, wave));
    };
    scene.addSurface(place, [=](double u, double v) {
        const double height = ground(u, v).z;
        // Both blends follow the ground, not the water above it: 0.5 below zero is halfway to
        // `deep`, and sand turns to grass between 0.4 and 0.73.
        return height < 0 ? blend(shallows, deep, -height) : blend(sand, grass, 3 * (height - 0.4));
    });
}

void addLighthouse(Scene& scene, const VqVector3d& foot) {
    const auto above = [&](double height) { return foot + VqVector3d(0, 0, height); };
    const auto stripes = [](double, double v) { return static_cast<int>(v * 5) % 2 == 0 ? white : red; };
    const auto panes = [](double u, double) { return std::fmod(u * 8, 1) < 0.15 ? slate : lamp; };
    scene.addCone(above(-0.5), 12.5, 2.1, 1.3, stripes);
    scene.addCone(above(12), 0.4, 1.3, 2.0, plain(slate));
    scene.addCone(above(12.4), 0, 2.0, 1.0, plain(slate));
    scene.addCone(above(13.2), 0.08, 2.0, 2.0, plain(white));
    scene.addCone(above(12.4), 1.9, 1.0, 1.0, panes);
    scene.addCone(above(14.3), 1.4, 1.4, 0, plain(red));
}

void addCottage(Scene& scene, const VqVector3d& foot) {
    const auto at = [&](double x, double y, double z) { return foot + VqVector3d(x, y, z); };
    // The wall is 6 wide and runs from -1 to 2.6, so the door is 0.96 wide and ends 1.88 above the
    // foot.
    const auto front = [](double u, double v) {
        if (std::abs(u - 0.5) < 0.08 && v < 0.8)
            return timber;
        return std::abs(std::abs(u - 0.5) - 0.29) < 0.08 && std::abs(v - 0.65) < 0.14 ? deep : white;
    };
    const auto tiles = [](double, double v) { return red * (0.75 + 0.25 * std::fmod(v * 9, 1)); };
    // The second pass negates both x and y, a half turn that keeps the normals facing outwards.
    // Negating one alone would turn them inwards.
    for (const double side : {-1.0, 1.0}) {
        const double x = 3 * side, y = 2 * side;
        scene.addPanel(at(x, y, -1), at(-x, y, -1), at(x, y, 2.6), at(-x, y, 2.6), front);
        scene.addPanel(at(x, -y, -1), at(x, y, -1), at(x, -y, 2.6), at(x, y, 2.6), plain(white));
        scene.addPanel(at(x, -y, 2.6), at(x, y, 2.6), at(x, 0, 4.4), at(x, 0, 4.4), plain(white));
        scene.addPanel(at(1.1 * x, 1.15 * y, 2.35), at(-1.1 * x, 1.15 * y, 2.35), at(1.1 * x, 0, 4.45),
                       at(-1.1 * x, 0, 4.45), tiles);
    }
    scene.addCone(at(1.6, 0.4, 3.8), 1.4, 0.3, 0.3, plain(slate));
}

void addFir(Scene& scene, const VqVector3d& foot, double height) {
    scene.addCone(foot, 0.3 * height, 0.18, 0.14, plain(timber));
    for (int tier = 0; tier < 4; ++tier) {
        // Tiers start 0.17 of the height apart but are 0.32 of it tall, so they overlap. The last
        // ends at 1.01 times the height.
        const VqVector3d base = foot + VqVector3d(0, 0, (0.18 + 0.17 * tier) * height);
        scene.addCone(base, 0.32 * height, (0.24 - 0.045 * tier) * height, 0, plain(fir * (1 + 0.1 * tier)));
    }
}

void addBoat(Scene& scene, const VqVector3d& middle) {
    const auto at = [&](double x, double z) { return middle + VqVector3d(x, 0, z); };
    const auto hull = [=](double u, double v) {
        const double flare = 0.7 + 0.3 * v;
        return middle + VqVector3d(2.6 * flare * std::cos(u * fullTurn), 0.9 * flare * std::sin(u * fullTurn), 0.7 * v);
    };
    scene.addSurface(hull, plain(timber));
    scene.addCone(middle, 6, 0.06, 0.05, plain(timber));
    scene.addPanel(at(-2.4, 1.2), at(-0.1, 1.2), at(-0.1, 5.9), at(-0.1, 5.9), plain(white));
    scene.addPanel(at(0.15, 1), at(2.3, 1), at(0.15, 5.2), at(0.15, 5.2), plain(lamp));
}

} // namespace

void buildDemoScan(const std::filesystem::path& path) {
    Scene scene;
    addIslandAndSea(scene);
    addLighthouse(scene, onGround(-7, 1));
    addCottage(scene, onGround(3, 0));
    // The third number is the tree's height, not its z, which comes from the ground.
    for (const VqVector3d& tree :
         {VqVector3d(10, 4, 7.5), {13, 1, 5.5}, {7, 8, 8}, {2, 8, 6.5}, {13, 7, 6}, {-12, 5, 5}})
        addFir(scene, onGround(tree.x, tree.y), tree.z);
    // At z = 0 the boat sits at the water's level. onGround would put it on the sea bed, about 1.1
    // lower.
    addBoat(scene, {9, -17, 0});
    support::buildScan(path, scene.points());
}
