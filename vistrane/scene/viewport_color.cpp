/*
 * Defines the two built-in backgrounds, constant-initialised so that other static objects can copy
 * them during start-up whatever the order in which source files are initialised.
 */
#include <vistrane/scene/viewport_color.h>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr VqVector4f grey(0.2f, 0.2f, 0.2f, 1.0f);
constexpr VqVector4f lightBlueGrey(78 / 255.0f, 88 / 255.0f, 101 / 255.0f, 1.0f);
constexpr VqVector4f darkBlueGrey(43 / 255.0f, 44 / 255.0f, 49 / 255.0f, 1.0f);

} // namespace

constinit const ViewportColor ViewportColor::defaultLegacy(grey);
constinit const ViewportColor ViewportColor::defaultCustom(lightBlueGrey, darkBlueGrey);

} // namespace Calvenor::Vistrane::Engine
