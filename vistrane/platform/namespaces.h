#pragma once

// The library's namespaces. Each sees the names of those it stands on, so a host that writes
// `using namespace Calvenor::Vistrane::Engine` has all it needs. The geometry kernel's names are global.

/// Values, strings, files and the other services that the engine stands on.
namespace Calvenor::Vistrane::Foundation {}

/// The interfaces through which a host receives points and hands in filters.
namespace Calvenor::Mirastel::SDK::Interface {
using namespace Vistrane::Foundation;
}

/// Spatial filters and selection volumes.
namespace Calvenor::Vistrane::Data {
using namespace Mirastel::SDK::Interface;
}

/// Scans, the scene, drawing, editing and point access.
namespace Calvenor::Vistrane::Engine {
using namespace Data;
}

/// Writing scan files.
namespace Calvenor::Vistrane::ImportExport {
using namespace Engine;
}
