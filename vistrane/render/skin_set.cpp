/*
 * Keeps the one skin behind a raw pointer that `destroy` clears, so pointers from `instance` are
 * valid only until then.
 */
#include <vistrane/render/skin_set.h>

#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

alSkinSet* theSkin = nullptr;

} // namespace

alSkinSet* alSkinSet::instance() {
    if (!theSkin)
        theSkin = new alSkinSet;
    return theSkin;
}

void alSkinSet::destroy() {
    delete std::exchange(theSkin, nullptr);
}

} // namespace Calvenor::Vistrane::Engine
