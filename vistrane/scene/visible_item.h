#pragma once

#include <vistrane/platform/namespaces.h>

namespace Calvenor::Vistrane::Data {

/// Something that can be shown and hidden: all that filter and visibility code needs to know of a scene node.
class VqVisibleItem {
public:
    virtual ~VqVisibleItem() = default;

    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
};

} // namespace Calvenor::Vistrane::Data
