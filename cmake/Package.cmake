# The engine and common as a CMake package. `cmake --install <build> --prefix P` puts the libraries,
# their headers (by their path from the root, as inside the tree) and
# P/lib/cmake/Brevantolmirade/ in place; a consumer's find_package(Brevantolmirade CONFIG REQUIRED)
# then gives Brevantolmirade::engine, ::engine_null, ::sdk, ::common and, where they were built,
# ::engine_gles and ::engine_sdl, each with its own link needs and definitions. A checkout taken in
# with add_subdirectory gives the same names as aliases (brev_layer and the backends' lists).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

function(brev_install_package)
  set(targets engine engine_null sdk common)
  set(BREV_PACKAGE_GLES OFF)
  set(BREV_PACKAGE_SDL OFF)
  if(TARGET engine_gles)
    list(APPEND targets engine_gles)
    set(BREV_PACKAGE_GLES ON)
  endif()
  if(TARGET engine_sdl)
    list(APPEND targets engine_sdl)
    set(BREV_PACKAGE_SDL ON)
  endif()
  set(BREV_PACKAGE_HTTP_CLIENT ${BREV_HTTP_CLIENT})

  foreach(target ${targets})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME brevantolmirade_${target})
  endforeach()

  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Brevantolmirade)
  install(TARGETS ${targets} EXPORT BrevantolmiradeTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT BrevantolmiradeTargets NAMESPACE Brevantolmirade:: DESTINATION ${config_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BrevantolmiradeConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/BrevantolmiradeConfig.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/BrevantolmiradeConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/BrevantolmiradeConfig.cmake
                ${PROJECT_BINARY_DIR}/package/BrevantolmiradeConfigVersion.cmake DESTINATION ${config_dir})
endfunction()
