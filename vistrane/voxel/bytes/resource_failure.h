#pragma once

#include <vistrane/voxel/bytes/compression.h>

#include <new>
#include <stdexcept>
#include <type_traits>

namespace Calvenor::Vistrane::Engine {

/// Runs `work`, and answers false in place of the exception when memory runs out (`std::bad_alloc`, or a size that no
/// container can hold) or compression fails. What a host's call answers instead of throwing; the caller leaves its
/// state as it was. Any other exception goes on. `work` may answer a `bool` of its own, which is passed on.
template <class Work>
bool ranWithinResources(Work&& work) {
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<Work>, bool>) {
            return work();
        } else {
            work();
            return true;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const Foundation::CompressionError&) {
    }
    return false;
}

} // namespace Calvenor::Vistrane::Engine
