# Writes BUILD_DIR/lock-check/build.ninja: clang's thread-safety analysis over
# every C++ unit of BUILD_DIR/compile_commands.json (a clang build), each
# compiled -fsyntax-only (the analysis runs in the front end, so no code is
# generated), with only the thread-safety warnings on, as errors. The moc
# outputs come first; each unit's depfile makes a second run check only what
# changed. A fixture that reads a guarded member without its lock must fail
# the same flags, or the analysis is off and the check fails.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -P cmake/LockCheck.cmake
cmake_minimum_required(VERSION 3.25)

set(_out ${BUILD_DIR}/lock-check)
file(MAKE_DIRECTORY ${_out})
file(READ ${BUILD_DIR}/compile_commands.json _json)
string(JSON _count LENGTH "${_json}")

# ninja's escapes: `$` itself, and spaces and colons in paths.
function(_ninja_escape_path value out)
  string(REPLACE "$" "$$" value "${value}")
  string(REPLACE " " "$ " value "${value}")
  string(REPLACE ":" "$:" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(_flags "-fsyntax-only -Wno-everything -Wthread-safety -Werror=thread-safety")
set(_text "# Written by cmake/LockCheck.cmake; do not edit.\n")
string(APPEND _text "builddir = ${_out}\n")
string(APPEND _text "rule autogen\n  command = cd $dir && ${CMAKE_COMMAND} -E $tool $info Release && ${CMAKE_COMMAND} -E touch $out\n  description = moc $dir\n")
string(APPEND _text "rule check\n  command = cd $dir && $cmd ${_flags} -MD -MF $out.d -MT $out && ${CMAKE_COMMAND} -E touch $out\n  depfile = $out.d\n  deps = gcc\n  description = locks $file\n")
string(APPEND _text "rule refuse\n  command = cd $dir && if $cmd ${_flags} > $out.log 2>&1; then echo 'a guarded member read without its lock passed: the lock check is off'; exit 1; fi; grep -q 'requires holding mutex' $out.log || { cat $out.log; exit 1; }; ${CMAKE_COMMAND} -E touch $out\n  description = locks: a read without the lock fails\n")

# The moc and rcc steps of every AUTOMOC/AUTORCC target, without the
# libraries they would wait for in the main build. They run every time (they
# see for themselves what changed); the units only wait for them.
string(APPEND _text "build always: phony\n")
# lock-check/autogen.txt (scripts/check-locks) names them, one
# "cmake_autogen|cmake_autorcc <info file>" a line, as the build runs them.
file(STRINGS ${_out}/autogen.txt _steps)
set(_autogen "")
set(_n 0)
foreach(_step ${_steps})
  string(REPLACE " " ";" _step "${_step}")
  list(GET _step 0 _tool)
  list(GET _step 1 _info)
  get_filename_component(_infodir ${_info} DIRECTORY)
  get_filename_component(_dir ${_infodir}/../.. ABSOLUTE)
  set(_stamp ${_out}/autogen_${_n}.stamp)
  math(EXPR _n "${_n} + 1")
  _ninja_escape_path(${_stamp} _stamp)
  string(APPEND _text "build ${_stamp}: autogen ${_info} | always\n  dir = ${_dir}\n  tool = ${_tool}\n  info = ${_info}\n")
  list(APPEND _autogen ${_stamp})
endforeach()
list(JOIN _autogen " " _autogen)

set(_stamps "")
set(_fixture_command "")
math(EXPR _last "${_count} - 1")
foreach(_i RANGE ${_last})
  string(JSON _file GET "${_json}" ${_i} file)
  # Generated protocol code and resources hold no locks of ours; C has none.
  if(NOT _file MATCHES "\\.(cpp|cxx|cc)$" OR _file MATCHES "\\.pb\\.cc$|/qrc_[^/]*\\.cpp$")
    continue()
  endif()
  string(JSON _dir GET "${_json}" ${_i} directory)
  string(JSON _cmd GET "${_json}" ${_i} command)
  if(NOT _cmd MATCHES " -o ([^ ]+) ")
    message(FATAL_ERROR "no object file in the command of ${_file}")
  endif()
  file(RELATIVE_PATH _rel ${BUILD_DIR} ${_dir}/${CMAKE_MATCH_1})
  set(_stamp ${_out}/${_rel}.ok)
  string(REGEX REPLACE " -o [^ ]+ " " " _cmd "${_cmd}")
  if(_file MATCHES "/LockedSlotInstance\\.cpp$")
    set(_fixture_command "${_cmd}")
    set(_fixture_dir "${_dir}")
    set(_fixture_file "${_file}")
  endif()
  string(REPLACE "$" "$$" _cmd "${_cmd}")
  _ninja_escape_path(${_stamp} _stamp)
  _ninja_escape_path(${_file} _input)
  string(APPEND _text "build ${_stamp}: check ${_input} || ${_autogen}\n  dir = ${_dir}\n  cmd = ${_cmd}\n  file = ${_file}\n")
  list(APPEND _stamps ${_stamp})
endforeach()
if(NOT _stamps)
  message(FATAL_ERROR "no C++ units in ${BUILD_DIR}/compile_commands.json")
endif()

# The fixture is compiled as the locked slot's unit is, in its place.
if(NOT _fixture_command)
  message(FATAL_ERROR "no unit of platform/sync's users in ${BUILD_DIR}/compile_commands.json")
endif()
set(_fixture ${SOURCE_DIR}/platform/sync/testdata/UnlockedRead.cpp)
string(REPLACE "${_fixture_file}" "${_fixture}" _fixture_command "${_fixture_command}")
string(REPLACE "$" "$$" _fixture_command "${_fixture_command}")
string(APPEND _text "build ${_out}/refuses-unlocked-read.ok: refuse ${_fixture}\n  dir = ${_fixture_dir}\n  cmd = ${_fixture_command}\n")
list(APPEND _stamps ${_out}/refuses-unlocked-read.ok)

list(JOIN _stamps " " _stamps)
string(APPEND _text "build all: phony ${_stamps}\ndefault all\n")
file(WRITE ${_out}/build.ninja "${_text}")
