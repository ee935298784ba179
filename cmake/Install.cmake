# What `cmake --install` puts in place: the review program, the stand-in tool, and a CMake package
# of the two reusable layers and of the program, so that another project can write
#   find_package(mossgate-review CONFIG REQUIRED)
# and link harness::harness and json::json, run mossgate-review::review, and register its own
# harness program's test cases with review_add_tests. The installed review program runs the tool
# at the path it was built with (MOSSGATE_EXECUTABLE); configure with
# -DMOSSGATE_EXECUTABLE=<prefix>/bin/mossgate to have it run the installed one.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MG_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/mossgate-review")

# The program is an imported executable of the package, mossgate-review::review; the stand-in
# tool is only put beside it.
install(TARGETS review EXPORT mossgate-review-program RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS mossgate RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(EXPORT mossgate-review-program NAMESPACE mossgate-review:: FILE review-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}")
# The registration of a harness program's test cases as CTest tests, which the config includes.
install(FILES tests/review/review_add_tests.cmake tests/review/review_discover_tests.cmake
  DESTINATION "${MG_PACKAGE_DIR}")

# One export set per namespace: the targets are harness::harness and json::json, as in the build;
# the lowest layer beneath them both comes with the harness, as harness::base.
install(TARGETS base harness EXPORT mossgate-review-harness
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(TARGETS json EXPORT mossgate-review-json
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY base/include/base harness/include/harness json/include/json
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" FILES_MATCHING PATTERN "*.hpp")
install(EXPORT mossgate-review-harness NAMESPACE harness:: FILE harness-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}")
install(EXPORT mossgate-review-json NAMESPACE json:: FILE json-targets.cmake
  DESTINATION "${MG_PACKAGE_DIR}")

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
  DESTINATION "${MG_PACKAGE_DIR}")
