# Third-party libraries, found the CMake way. The Windows build takes header-only libraries from
# a folder that holds only them, never from the host's /usr/include, which would shadow mingw's.

if(CMAKE_CROSSCOMPILING)
  set(MG_HOST_INCLUDE "/usr/include" CACHE PATH "Where the host's header-only libraries live")
  set(_only "${CMAKE_BINARY_DIR}/header-only-deps")
  file(MAKE_DIRECTORY "${_only}")
  foreach(lib toml++ nlohmann)
    if(NOT EXISTS "${MG_HOST_INCLUDE}/${lib}")
      message(FATAL_ERROR "${MG_HOST_INCLUDE}/${lib} is missing (Debian: libtomlplusplus-dev, nlohmann-json3-dev)")
    endif()
    file(CREATE_LINK "${MG_HOST_INCLUDE}/${lib}" "${_only}/${lib}" SYMBOLIC)
  endforeach()

  add_library(mg_tomlplusplus INTERFACE)
  target_include_directories(mg_tomlplusplus SYSTEM INTERFACE "${_only}")
  target_compile_definitions(mg_tomlplusplus INTERFACE TOML_HEADER_ONLY=1)
  add_library(tomlplusplus::tomlplusplus ALIAS mg_tomlplusplus)

  add_library(mg_nlohmann_json INTERFACE)
  target_include_directories(mg_nlohmann_json SYSTEM INTERFACE "${_only}")
  add_library(nlohmann_json::nlohmann_json ALIAS mg_nlohmann_json)

  if(BUILD_TESTING)
    # GoogleTest has no mingw package: build it from the sources that Debian ships.
    set(MG_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources for the cross build")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory("${MG_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    # Its own CMake files already define GTest::gtest and GTest::gtest_main.
    target_compile_options(gtest PRIVATE ${MG_TEST_COMPILE_OPTIONS})
    target_compile_options(gtest_main PRIVATE ${MG_TEST_COMPILE_OPTIONS})
  endif()
else()
  find_package(tomlplusplus 3 REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  # Only the tests use GoogleTest: a build of the program alone goes without it.
  if(BUILD_TESTING)
    find_package(GTest REQUIRED)
  endif()
  find_package(Threads REQUIRED)
endif()
