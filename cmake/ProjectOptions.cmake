# Warnings, sanitizers and platform settings shared by every target of the project.

option(MG_WARNINGS_AS_ERRORS "Treat compiler warnings as errors in the project's own code" ON)
option(MG_BUILD_BENCHMARKS "Build the benchmarks in bench/ (needs Google Benchmark)" OFF)
set(MG_SANITIZE "" CACHE STRING "Sanitizers for the native build: empty, 'address,undefined' or 'thread'")

# Each target compiles its sources in batches, one translation unit per batch: the headers they
# share (GoogleTest's, the standard library's) are read and their templates instantiated once per
# batch instead of once per file. Turn it off to check that every file compiles on its own.
option(MG_UNITY_BUILD "Compile each target's sources in batches (CMake's unity build)" ON)
set(MG_UNITY_BUILD_BATCH_SIZE 0 CACHE STRING "Sources per unity batch (0: one batch per target)")
set(CMAKE_UNITY_BUILD ${MG_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${MG_UNITY_BUILD_BATCH_SIZE})

# Our own code compiles against this interface target; third-party code does not.
add_library(mg_warnings INTERFACE)
target_compile_options(mg_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(MG_WARNINGS_AS_ERRORS)
  target_compile_options(mg_warnings INTERFACE -Werror)
endif()

# Paths in __FILE__ and std::source_location are relative to the source tree, so that
# failure messages and registry rows do not depend on where the tree was checked out.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

option(MG_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)
if(MG_FUZZ)
  # Coverage for the fuzzer in every library the targets link; the targets add -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(MG_SANITIZE)
  if(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "MG_SANITIZE is for the native build only")
  endif()
  add_compile_options(-fsanitize=${MG_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${MG_SANITIZE})
endif()

# mg_stand_in_tool(<target>): a program that plays the tool, someone else's program, in the
# tests. A sanitizer build makes it without the sanitizers, as the tool it plays would be made: the
# sanitizers are there for our code, which runs in the tests and in the review program, and a
# sanitized program's start (its runtime maps the shadow memory, LeakSanitizer looks for leaks at
# exit) cost five to seven times a plain one's here, and the tests start these programs by the
# hundred. Such a program uses none of our libraries' compiled code on the sanitizers' platforms.
function(mg_stand_in_tool target)
  if(MG_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    target_link_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# A native build can link with LLVM's lld (the presets that build the tests do, where the compiler
# takes it): the test executables, with their debug information, link in half the time of GNU
# ld's (0.3 s against 0.6 s for the largest), and such a build links some 25 of them. The release
# build, which makes what ships, and the cross build keep the toolchain's own linker.
option(MG_USE_LLD "Link a native build with lld when the compiler can use it" OFF)
if(MG_USE_LLD AND NOT CMAKE_CROSSCOMPILING)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" MG_HAVE_LLD)
  if(MG_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(WIN32)
  # A console program that needs no DLL beside it: the C++ runtime and winpthreads are linked in.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
endif()

# mg_host_path(<out> <path>): the form of an absolute build-tree path that the built programs
# must use at run time. Under Wine, /x/y is Z:\x\y.
function(mg_host_path out path)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    string(REPLACE "/" "\\" p "${path}")
    set(${out} "Z:${p}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# The tests' own code (test sources, the programs that play a tool, GoogleTest) in an optimised
# build: the program and its layers stay as the build type makes them, since they are what ships;
# what only checks them compiles at -O1, in about half the time, and checks the same (at -O0,
# mingw-w64 links std::type_info::operator== twice, from the objects and from libstdc++.a).
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(_test_options -O1)
else()
  set(_test_options "")
endif()
set(MG_TEST_COMPILE_OPTIONS "${_test_options}" CACHE STRING
  "Compile options for the tests' own code, after the build type's (default -O1 in optimised builds)")

# The headers that the tests share (testing/precompiled.hpp: GoogleTest's and the standard
# library's) are compiled once per build tree, by the target mg_test_headers, and every target
# that links GoogleTest reuses them. Turn it off to check that every test file includes what it
# uses.
option(MG_PRECOMPILED_HEADERS "Precompile the headers that the tests share, once per build tree" ON)

# mg_test_directory(): the tests' compile options for every target of the calling directory and,
# at the directory's end, the shared precompiled headers for each of its targets that links
# GoogleTest.
macro(mg_test_directory)
  add_compile_options(${MG_TEST_COMPILE_OPTIONS})
  if(MG_PRECOMPILED_HEADERS)
    cmake_language(DEFER CALL _mg_reuse_test_headers)
  endif()
endmacro()

function(_mg_reuse_test_headers)
  get_directory_property(targets BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target STREQUAL "mg_test_headers" OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries MATCHES "(^|;)GTest::gtest(_main)?(;|$)")
      target_precompile_headers(${target} REUSE_FROM mg_test_headers)
    endif()
  endforeach()
endfunction()

# Every test has a time limit in CTest, so that a hang fails the run instead of stalling it.
set(MG_TEST_TIMEOUT 600 CACHE STRING "Default CTest time limit per test, in seconds")

# For the tests of a deadline (--end-slow): a time by which a started tool has surely printed what
# it prints at once, and has ended if it ends at once. A tool starts and ends in about a
# millisecond natively, and in about 0.3 s under Wine; a sanitizer build's start and exit (its
# runtime maps the shadow memory, LeakSanitizer looks for leaks at exit) took over 0.8 s with two
# test runs sharing two processors. No check depends on how soon after it a run returns.
if(CMAKE_CROSSCOMPILING OR MG_SANITIZE)
  set(MG_TOOL_PRINTS_WITHIN_MS 2000)
else()
  set(MG_TOOL_PRINTS_WITHIN_MS 500)
endif()

# A program start under Wine costs a tenth of a second or more even with the server running, and
# one of a sanitizer build about as much (the sanitizer's runtime sets up its shadow memory at each
# start): more than most unit tests take. So the cross build and the sanitizer builds register each
# GoogleTest executable as a few CTest tests, each running one shard of its test cases
# (GoogleTest's own sharding), so that an executable whose tests mostly wait (for a tool's
# deadline, say) runs beside the others. Each shard's report (one entry per test case) goes to
# MG_GTEST_REPORT_DIR/<target>.<shard>.xml. The dev build keeps one CTest test per test case.
if(CMAKE_CROSSCOMPILING OR MG_SANITIZE)
  set(_per_executable ON)
else()
  set(_per_executable OFF)
endif()
option(MG_GTEST_PER_EXECUTABLE "A few CTest tests per GoogleTest executable instead of one per test"
  ${_per_executable})
set(MG_GTEST_SHARDS 3 CACHE STRING "With MG_GTEST_PER_EXECUTABLE, the CTest tests of each executable")
set(MG_GTEST_REPORT_DIR "${CMAKE_BINARY_DIR}/gtest-reports")

# mg_add_gtest(<target> [PRETTY_VALUES] [SHARDS <n>]): registers a GoogleTest executable's tests
# with CTest, every test with the default time limit. One CTest test per GoogleTest test: discovery
# runs when the tests run, and names carry no parameter dumps unless PRETTY_VALUES is given. With
# MG_GTEST_PER_EXECUTABLE, CTest tests <target>.0, <target>.1, ... run a shard each, SHARDS of them
# (default MG_GTEST_SHARDS): an executable whose cases take less together than a program start
# under Wine runs as one.
function(mg_add_gtest target)
  cmake_parse_arguments(arg "PRETTY_VALUES" "SHARDS" "" ${ARGN})
  if(MG_GTEST_PER_EXECUTABLE)
    file(MAKE_DIRECTORY "${MG_GTEST_REPORT_DIR}")
    set(shards ${MG_GTEST_SHARDS})
    if(arg_SHARDS AND arg_SHARDS LESS shards)
      set(shards ${arg_SHARDS})
    endif()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      set(name "${target}.${shard}")
      mg_host_path(report "${MG_GTEST_REPORT_DIR}/${name}.xml")
      add_test(NAME ${name} COMMAND ${target} "--gtest_output=xml:${report}")
      set_tests_properties(${name} PROPERTIES TIMEOUT ${MG_TEST_TIMEOUT}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    if(arg_PRETTY_VALUES)
      set(values "")
    else()
      set(values NO_PRETTY_VALUES)
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      ${values}
      PROPERTIES TIMEOUT ${MG_TEST_TIMEOUT})
  endif()
endfunction()
