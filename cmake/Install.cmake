# What `cmake --install` puts in place, in components (`cmake --install <build> --component C`):
#   program     bin/mossgate-review, the package's mossgate-review::review, and, when the program
#               tests the stand-in, the stand-in it runs (libexec/mossgate-review/mossgate)
#   development the static libraries of the harness, the JSON reader and the layer beneath them,
#               named lib/libmossgate-review-*.a, their headers below include/mossgate-review/,
#               and the CMake package in lib/cmake/mossgate-review/, with review_add_tests
#   stand-in    the stand-in tool, as libexec/mossgate-review/mossgate: only when asked for by
#               name (or with the program that tests it), and never in bin/, where it would
#               shadow a real mossgate on PATH
# The program and development each bring the license, share/doc/mossgate-review/LICENSE (MIT),
# which the package config also names (mossgate-review_LICENSE).
# A plain install takes the program and development. Another project then writes
#   find_package(mossgate-review 0.5 CONFIG REQUIRED)
# and links mossgate-review::harness and mossgate-review::json, runs mossgate-review::review, and
# registers its own harness program's test cases with review_add_tests; its code includes
# "json/json.hpp" and "harness/harness.hpp" as this project's does, through the package's include
# directory. The targets' names before 0.5 (harness::harness, json::json, harness::base) are
# deprecated aliases in the package config, for 0.5 only.
# An installed program never depends on this build tree: testing the stand-in, it runs the one
# installed with it; testing a tool elsewhere, it runs that tool; a tool inside this build tree
# that is not the stand-in cannot be installed with it, so the program component is refused.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MG_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/mossgate-review")
set(MG_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/mossgate-review")
# The SPDX identifier of the license, which the package config gives its users.
set(MG_LICENSE MIT)

# First of the program's rules, so that a refused install puts nothing in place.
cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${MOSSGATE_EXECUTABLE}" NORMALIZE mg_tool_in_build_tree)
if(mg_tool_in_build_tree AND NOT MOSSGATE_EXECUTABLE STREQUAL MG_BUILT_MOSSGATE)
  install(CODE "message(FATAL_ERROR \"cannot install the review program: it tests \"
    \"${MOSSGATE_EXECUTABLE}, which lies inside the build tree ${CMAKE_BINARY_DIR} and would \"
    \"be gone with it; configure with MOSSGATE_EXECUTABLE set to a tool outside the build tree, \"
    \"or unset (-UMOSSGATE_EXECUTABLE) for the stand-in, which is installed with the program\")"
    COMPONENT program)
endif()

foreach(component program development)
  install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/mossgate-review"
    COMPONENT ${component})
endforeach()

# The program is an imported executable of the package, mossgate-review::review.
install(TARGETS review_installed EXPORT mossgate-review-program
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(EXPORT mossgate-review-program NAMESPACE mossgate-review:: FILE review-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT program)
set(mg_stand_in_dir "${CMAKE_INSTALL_LIBEXECDIR}/mossgate-review")
if(MOSSGATE_EXECUTABLE STREQUAL MG_BUILT_MOSSGATE)
  install(TARGETS mossgate RUNTIME DESTINATION "${mg_stand_in_dir}" COMPONENT program)
endif()
install(TARGETS mossgate RUNTIME DESTINATION "${mg_stand_in_dir}"
  COMPONENT stand-in EXCLUDE_FROM_ALL)

# The libraries carry the project's name, which no other package's libbase.a or libjson.a has.
set_target_properties(base PROPERTIES OUTPUT_NAME mossgate-review-base)
set_target_properties(harness PROPERTIES OUTPUT_NAME mossgate-review-harness)
set_target_properties(json PROPERTIES OUTPUT_NAME mossgate-review-json)

# One export set, under the project's name: mossgate-review::harness, ::json and ::base.
install(TARGETS base harness json EXPORT mossgate-review-libraries
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  INCLUDES DESTINATION "${MG_INCLUDE_DIR}")
install(DIRECTORY base/include/base harness/include/harness json/include/json
  DESTINATION "${MG_INCLUDE_DIR}" COMPONENT development FILES_MATCHING PATTERN "*.hpp")
install(EXPORT mossgate-review-libraries NAMESPACE mossgate-review:: FILE libraries-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT development)
# The registration of a harness program's test cases as CTest tests, which the config includes.
install(FILES tests/review/review_add_tests.cmake tests/review/review_discover_tests.cmake
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT development)

configure_package_config_file(cmake/mossgate-review-config.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config.cmake"
  INSTALL_DESTINATION "${MG_PACKAGE_DIR}")
# Before 1.0 a minor version may break its users: a change to a public type or name raises it,
# and a user asks for the minor version it was written against.
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config-version.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config-version.cmake"
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT development)
