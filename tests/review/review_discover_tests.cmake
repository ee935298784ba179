# Run by CTest (through the include file of review_add_tests): reads the test cases of a program
# built on the harness from its --list and writes one add_test per test case into TESTS_FILE.

# Runs the program (under the emulator, if any) with the given arguments; sets <out> to what it
# printed on standard output, one list element per line.
function(_review_listing out)
  execute_process(
    COMMAND ${arg_EMULATOR} "${arg_PROGRAM}" ${ARGN}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT ${arg_DISCOVERY_TIMEOUT})
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "cannot list the test cases of ${arg_PROGRAM}: `${arguments}` ended "
                        "with '${status}'\n${listing}${errors}")
  endif()
  # A Windows console program's line ends may arrive as CR LF.
  string(REPLACE "\r" "" listing "${listing}")
  # Test case names are words joined by underscores; a ';' would split a line in two below.
  if(listing MATCHES ";")
    message(FATAL_ERROR "the listing of ${arg_PROGRAM} holds a ';':\n${listing}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The names of a listing, checked against its closing count: "<name>: test" lines, a blank line,
# then "N tests, 0 benchmarks" (or "1 test, ...").
function(_review_names out)
  _review_listing(lines ${ARGN})
  set(names "")
  set(count "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(.+): test$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([0-9]+) tests?, [0-9]+ benchmarks?$")
      set(count "${CMAKE_MATCH_1}")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "unexpected line in the listing of ${arg_PROGRAM}: '${line}'")
    endif()
  endforeach()
  list(LENGTH names found)
  if(NOT count STREQUAL found)
    message(FATAL_ERROR "the listing of ${arg_PROGRAM} names ${found} test cases but counts "
                        "'${count}'")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(review_discover_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PROGRAM;TEST_PREFIX;DISCOVERY_TIMEOUT;TESTS_FILE"
                        "EMULATOR;PROPERTIES")
  _review_names(names --list)
  _review_names(ignored --list --ignored)

  set(emulator "")
  foreach(word IN LISTS arg_EMULATOR)
    string(APPEND emulator "[==[${word}]==] ")
  endforeach()
  set(properties "")
  foreach(value IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${value}]==]")
  endforeach()

  set(script "# The test cases of ${arg_PROGRAM}, as its --list gave them.\n")
  foreach(name IN LISTS names)
    if(name MATCHES "]==]")
      message(FATAL_ERROR "test case name '${name}' cannot be written into a CTest file")
    endif()
    set(test "[==[${arg_TEST_PREFIX}${name}]==]")
    string(APPEND script
           "add_test(${test} ${emulator}[==[${arg_PROGRAM}]==] --exact [==[${name}]==])\n")
    if(properties)
      string(APPEND script "set_tests_properties(${test} PROPERTIES${properties})\n")
    endif()
    # Not IN_LIST: CTest reads this without the policies of a project.
    list(FIND ignored "${name}" at)
    if(at GREATER -1)
      string(APPEND script "set_tests_properties(${test} PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${arg_TESTS_FILE}" "${script}")
endfunction()
