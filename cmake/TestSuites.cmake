# Included by ctest through each test executable's include file (see
# tavrine_test_suites in Tavrine.cmake): one ctest test per test suite, which
# runs that suite's tests in one process.

# tavrine_list_test_suites(EXE OUT DIR CMAKE ROOT BUILD ENVIRONMENT): writes to OUT
# the names of the executable's test suites, set(_tavrine_suites ...), and the
# folders (under ROOT) of their files, set(_tavrine_suite_folders "Suite=folder+folder,...");
# BUILD is the folder the compiler ran in.
function(tavrine_list_test_suites)
  cmake_parse_arguments(A "" "EXE;OUT;DIR;CMAKE;ROOT;BUILD" "ENVIRONMENT" ${ARGN})
  execute_process(
    COMMAND ${A_CMAKE} -E env ${A_ENVIRONMENT} ${A_EXE} --gtest_list_tests --gtest_output=json:${A_OUT}.json
    WORKING_DIRECTORY ${A_DIR}
    TIMEOUT 60
    OUTPUT_VARIABLE _listing
    ERROR_VARIABLE _errors
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    # A test that fails and shows why, rather than tests that silently vanish;
    # the next run lists again.
    message(WARNING "${A_EXE} --gtest_list_tests failed (${_rc}): ${_errors}")
    file(WRITE ${A_OUT} "set(_tavrine_suites \"\")\nset(_tavrine_suite_folders \"\")\nset(_tavrine_list_failed TRUE)\n")
    file(TOUCH ${A_OUT}.failed)
    return()
  endif()
  # The parameters gtest prints after a name may hold list characters.
  string(REPLACE ";" " " _listing "${_listing}")
  string(REPLACE "[" " " _listing "${_listing}")
  string(REPLACE "]" " " _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites "")
  foreach(_line IN LISTS _lines)
    # A suite line is "Suite." or "Prefix/Suite/0.  # TypeParam = ..."; the
    # tests under it are indented.
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(_suite ${CMAKE_MATCH_1})
      if(NOT _suite MATCHES "(^|/)DISABLED_")
        list(APPEND _suites ${_suite})
      endif()
    endif()
  endforeach()
  # The listing's JSON names each test's file: its folder labels the suite, so
  # that one folder's tests run alone whatever program they are built into.
  # gtest writes a suite's name at six spaces in, its tests' at ten.
  set(_folders "")
  if(EXISTS ${A_OUT}.json)
    file(STRINGS ${A_OUT}.json _json REGEX "^      \"name\": |\"file\": ")
    set(_suite "")
    set(_seen "")
    foreach(_line IN LISTS _json)
      if(_line MATCHES "^      \"name\": \"([^\"]*)\"")
        if(_seen)
          list(JOIN _seen "+" _seen)
          list(APPEND _folders "${_suite}=${_seen}")
        endif()
        string(REPLACE "\\/" "/" _suite "${CMAKE_MATCH_1}")
        set(_seen "")
      elseif(_line MATCHES "\"file\": \"([^\"]*)\"")
        string(REPLACE "\\/" "/" _file "${CMAKE_MATCH_1}")
        # A file compiled by a relative name is named from the build folder.
        cmake_path(ABSOLUTE_PATH _file BASE_DIRECTORY ${A_BUILD} NORMALIZE)
        cmake_path(GET _file PARENT_PATH _folder)
        cmake_path(RELATIVE_PATH _folder BASE_DIRECTORY ${A_ROOT})
        list(FIND _seen "${_folder}" _at)
        if(NOT _folder MATCHES "^\\.\\." AND _at EQUAL -1)
          list(APPEND _seen ${_folder})
        endif()
      endif()
    endforeach()
    if(_seen)
      list(JOIN _seen "+" _seen)
      list(APPEND _folders "${_suite}=${_seen}")
    endif()
    file(REMOVE ${A_OUT}.json)
  endif()
  list(JOIN _folders "," _folders)
  file(WRITE ${A_OUT} "set(_tavrine_suites \"${_suites}\")\nset(_tavrine_suite_folders \"${_folders}\")\n"
    "set(_tavrine_list_failed FALSE)\n")
  file(REMOVE ${A_OUT}.failed)
endfunction()

# tavrine_add_test_suites(EXE NAME TIMEOUT LABELS ENVIRONMENT LOCKS FOLDERS PREFIX SUITES):
# the ctest tests. LOCKS is "Suite=lock+lock,Suite=lock": the suite's RESOURCE_LOCK.
# FOLDERS is "Suite=folder+folder,...": labels beside LABELS and the program's
# name. A test is named after its suite, with PREFIX in front when given; a
# suite name another executable has already taken gets the executable's name in
# front ("exe.Suite").
function(tavrine_add_test_suites)
  cmake_parse_arguments(A "" "EXE;NAME;TIMEOUT;LOCKS;FOLDERS;PREFIX" "LABELS;ENVIRONMENT;SUITES" ${ARGN})
  string(REPLACE "," ";" _locks "${A_LOCKS}")
  string(REPLACE "," ";" _folders "${A_FOLDERS}")
  get_property(_taken GLOBAL PROPERTY tavrine_test_suite_names)
  foreach(_suite IN LISTS A_SUITES)
    set(_test ${A_PREFIX}${_suite})
    list(FIND _taken ${_suite} _at)
    if(_at GREATER -1)
      set(_test ${A_NAME}.${A_PREFIX}${_suite})
    endif()
    list(APPEND _taken ${_test})
    add_test("${_test}" ${A_EXE} "--gtest_filter=${_suite}.*")
    set(_labels ${A_LABELS})
    foreach(_folder IN LISTS _folders)
      if(_folder MATCHES "^([^=]+)=(.+)$" AND CMAKE_MATCH_1 STREQUAL _suite)
        string(REPLACE "+" ";" _in "${CMAKE_MATCH_2}")
        list(APPEND _labels ${_in})
      endif()
    endforeach()
    set_tests_properties("${_test}" PROPERTIES
      LABELS "${_labels}" TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${A_ENVIRONMENT}"
      # Until ctest has timed a run (a fresh clone), the suites with the longest
      # limits, the slowest ones, start first rather than hold up the end.
      COST ${A_TIMEOUT}
      # The test main's line when every test of the run skipped and none failed.
      SKIP_REGULAR_EXPRESSION "tavrine-tests: every test skipped")
    foreach(_lock IN LISTS _locks)
      if(_lock MATCHES "^${_suite}=(.+)$")
        string(REPLACE "+" ";" _held "${CMAKE_MATCH_1}")
        set_tests_properties("${_test}" PROPERTIES RESOURCE_LOCK "${_held}")
      endif()
    endforeach()
    # One of run-tests' test slots each (its resource file); a road takes none,
    # only one of ctest's -j slots (see scripts/run-tests).
    # (list(FIND), not IN_LIST: ctest reads this file without the project's policies.)
    list(FIND A_LABELS road _road)
    if(_road EQUAL -1)
      set_tests_properties("${_test}" PROPERTIES RESOURCE_GROUPS "cores:1")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY tavrine_test_suite_names "${_taken}")
endfunction()
