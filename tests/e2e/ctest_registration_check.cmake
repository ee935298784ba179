# The CTest registration of a review program, seen from CTest: run with cmake -P by a test of
# this directory. It gives the registration of the program built against the fake tool a test
# directory of its own, has the fake tool play the text report well (so the JSON report test
# fails), and checks what CTest lists and runs there.
#   CTEST_COMMAND   the ctest to run
#   INCLUDE_FILE    the script of review_tests_include_file for that program
#   WORK_DIR        a directory of this check's own; emptied first
#   WINDOWS_PATHS   ON when the fake tool is a Windows program under Wine (it reads Z:\ paths)

cmake_minimum_required(VERSION 3.25)

set(text_test review_prints_prompt_and_exits_zero)
set(json_test review_json_carries_schema_version_findings_and_agent_prompt)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/tmp")
file(WRITE "${WORK_DIR}/CTestTestfile.cmake" "include([==[${INCLUDE_FILE}]==])\n")

# The good text prompt; as JSON it does not parse.
file(WRITE "${WORK_DIR}/tool-stdout"
     "# Tag placement review\n\nREQ-A-001 — Authenticate the user\n"
     "  impl  src/auth.rs:1\n\n## How to report back\n")
set(stdout_path "${WORK_DIR}/tool-stdout")
if(WINDOWS_PATHS)
  string(REPLACE "/" "\\" stdout_path "Z:${stdout_path}")
endif()
set(ENV{MG_FAKE_TOOL_STDOUT} "${stdout_path}")
set(ENV{MG_FAKE_TOOL_EXIT} "0")
unset(ENV{MG_FAKE_TOOL_STDERR})
unset(ENV{MG_FAKE_TOOL_ARGS})
# The scratch roots of these runs stay here, not in the system's temporary directory. Not under
# Wine: there TMPDIR also moves the wineserver's socket, and every program would start a server
# of its own, which holds CTest's output pipes open for as long as it lingers.
if(NOT WINDOWS_PATHS)
  set(ENV{TMPDIR} "${WORK_DIR}/tmp")
endif()

set(failures "")
# expect(<what> <condition>...): notes <what> as missing unless the condition holds.
macro(expect what)
  if(NOT (${ARGN}))
    string(APPEND failures "- ${what}\n")
  endif()
endmacro()

function(run_ctest_in directory out_status out_text)
  execute_process(COMMAND "${CTEST_COMMAND}" ${ARGN}
                  WORKING_DIRECTORY "${directory}"
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_text} "${text}${errors}" PARENT_SCOPE)
endfunction()
function(run_ctest out_status out_text)
  run_ctest_in("${WORK_DIR}" status text ${ARGN})
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

# The list CTest sees: both test cases, by name.
run_ctest(status listing -N)
expect("ctest -N ends with 0 (got ${status})" status EQUAL 0)
expect("ctest -N lists ${json_test}" listing MATCHES "Test +#[0-9]+: ${json_test}\n")
expect("ctest -N lists ${text_test}" listing MATCHES "Test +#[0-9]+: ${text_test}\n")
expect("ctest -N counts 2 tests" listing MATCHES "Total Tests: 2\n")

# A run of both: the JSON report test fails alone, and its own output says why.
run_ctest(status run --output-on-failure --output-junit "${WORK_DIR}/junit.xml")
expect("ctest ends with a failure" NOT status EQUAL 0)
expect("${text_test} passes" run MATCHES "${text_test} [.]+ +Passed")
expect("${json_test} fails" run MATCHES "${json_test} [.]+[*]+Failed")
expect("one test of two fails" run MATCHES "1 tests failed out of 2")
expect("the failed test's output carries its failure message" run MATCHES "valid JSON: ")
set(junit "")
if(EXISTS "${WORK_DIR}/junit.xml")
  file(READ "${WORK_DIR}/junit.xml" junit)
endif()
expect("the JUnit file names ${text_test}" junit MATCHES "<testcase name=\"${text_test}\"")
expect("the JUnit file names ${json_test}" junit MATCHES "<testcase name=\"${json_test}\"")

# ctest -R prints: the text report test alone.
run_ctest(status alone -R prints)
expect("ctest -R prints ends with 0 (got ${status})" status EQUAL 0)
expect("ctest -R prints runs one test" alone MATCHES "100% tests passed, 0 tests failed out of 1\n")
expect("ctest -R prints runs ${text_test}" alone MATCHES "${text_test}")

# The same registration while the program is not built: one placeholder, disabled, so that it
# fails nothing, and a selection that finds only it finds no tests.
set(unbuilt_dir "${WORK_DIR}/not-built")
file(MAKE_DIRECTORY "${unbuilt_dir}")
file(READ "${INCLUDE_FILE}" include_text)
string(REGEX REPLACE "set\\(program \\[==\\[[^\n]*\\]==\\]\\)"
       "set(program [==[${unbuilt_dir}/no-such-program]==])" unbuilt_text "${include_text}")
expect("the include file names the program" NOT unbuilt_text STREQUAL include_text)
file(WRITE "${unbuilt_dir}/CTestTestfile.cmake" "${unbuilt_text}")
set(placeholder review_against_fake_tool_NOT_BUILT)
run_ctest_in("${unbuilt_dir}" status unbuilt_listing -N)
expect("ctest -N lists ${placeholder} as disabled"
       unbuilt_listing MATCHES "Test +#1: ${placeholder} [(]Disabled[)]\n")
expect("ctest -N lists nothing else" unbuilt_listing MATCHES "Total Tests: 1\n")
run_ctest_in("${unbuilt_dir}" status unbuilt_run -R "^review_")
expect("ctest -R '^review_' ends with 0 (got ${status})" status EQUAL 0)
expect("${placeholder} is not run" unbuilt_run MATCHES "${placeholder} [.]+[*]+Not Run [(]Disabled[)]")
run_ctest_in("${unbuilt_dir}" status unbuilt_none --no-tests=error -R "^review_")
expect("ctest --no-tests=error -R '^review_' fails" NOT status EQUAL 0)
expect("and finds no tests" unbuilt_none MATCHES "No tests were found")

if(failures)
  message(FATAL_ERROR "the CTest registration is not as expected:\n${failures}\n"
                      "ctest -N:\n${listing}\nctest:\n${run}\nctest -R prints:\n${alone}\n"
                      "not built, ctest -N:\n${unbuilt_listing}\nctest -R '^review_':\n${unbuilt_run}")
endif()
message(STATUS "ctest -N:\n${listing}\nctest:\n${run}")
