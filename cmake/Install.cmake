# What `cmake --install` puts in place, in components (`cmake --install <build> --component C`):
#   program     bin/review, and the package's mossgate-review::review
#   development the static libraries of the harness, the JSON reader and the layer beneath them,
#               named lib/libmossgate-review-*.a, their headers below include/mossgate-review/,
#               and the CMake package in lib/cmake/mossgate-review/, with review_add_tests
#   stand-in    the stand-in tool, as libexec/mossgate-review/mossgate: only when asked for by
#               name, and never in bin/, where it would shadow a real mossgate on PATH
# The program and development each bring the license, share/doc/mossgate-review/LICENSE (MIT),
# which the package config also names (mossgate-review_LICENSE).
# A plain install takes the program and development. Another project then writes
#   find_package(mossgate-review CONFIG REQUIRED)
# and links harness::harness and json::json, runs mossgate-review::review, and registers its own
# harness program's test cases with review_add_tests; its code includes "json/json.hpp" and
# "harness/harness.hpp" as this project's does, through the package's include directory. The
# installed review program runs the tool at the path it was built with (MOSSGATE_EXECUTABLE).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MG_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/mossgate-review")
set(MG_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/mossgate-review")
# The SPDX identifier of the license, which the package config gives its users.
set(MG_LICENSE MIT)

foreach(component program development)
  install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/mossgate-review"
    COMPONENT ${component})
endforeach()

# The program is an imported executable of the package, mossgate-review::review.
install(TARGETS review EXPORT mossgate-review-program
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(EXPORT mossgate-review-program NAMESPACE mossgate-review:: FILE review-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT program)
install(TARGETS mossgate RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/mossgate-review"
  COMPONENT stand-in EXCLUDE_FROM_ALL)

# The libraries carry the project's name, which no other package's libbase.a or libjson.a has.
set_target_properties(base PROPERTIES OUTPUT_NAME mossgate-review-base)
set_target_properties(harness PROPERTIES OUTPUT_NAME mossgate-review-harness)
set_target_properties(json PROPERTIES OUTPUT_NAME mossgate-review-json)

# One export set per namespace: the targets are harness::harness and json::json, as in the build;
# the lowest layer beneath them both comes with the harness, as harness::base.
install(TARGETS base harness EXPORT mossgate-review-harness
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  INCLUDES DESTINATION "${MG_INCLUDE_DIR}")
install(TARGETS json EXPORT mossgate-review-json
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
  INCLUDES DESTINATION "${MG_INCLUDE_DIR}")
install(DIRECTORY base/include/base harness/include/harness json/include/json
  DESTINATION "${MG_INCLUDE_DIR}" COMPONENT development FILES_MATCHING PATTERN "*.hpp")
install(EXPORT mossgate-review-harness NAMESPACE harness:: FILE harness-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT development)
install(EXPORT mossgate-review-json NAMESPACE json:: FILE json-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT development)
# The registration of a harness program's test cases as CTest tests, which the config includes.
install(FILES tests/review/review_add_tests.cmake tests/review/review_discover_tests.cmake
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT development)

configure_package_config_file(cmake/mossgate-review-config.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config.cmake"
  INSTALL_DESTINATION "${MG_PACKAGE_DIR}")
# Before 1.0 a minor version may break its users: a change to a public type raises it, and a user
# asks for the minor version it was written against.
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config-version.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/mossgate-review-config-version.cmake"
  DESTINATION "${MG_PACKAGE_DIR}" COMPONENT development)
