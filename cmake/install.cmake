# The library, its headers, and the package that `find_package(Vistrane)` finds.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Vistrane)

install(TARGETS vistrane EXPORT VistraneTargets INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY vistrane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h" PATTERN shaders EXCLUDE)
install(EXPORT VistraneTargets NAMESPACE Vistrane:: DESTINATION ${package_folder})

write_basic_package_version_file(VistraneConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES cmake/VistraneConfig.cmake ${PROJECT_BINARY_DIR}/VistraneConfigVersion.cmake DESTINATION ${package_folder})
