# make uninstall: takes away what the install into PREFIX put there (the list
# in lib/tavrine/installed-files), and the tavrine: link handler's
# registration where it names Tavrine's entry.
#
#   cmake -DPREFIX=... -P Tavrine/desktop/Uninstall.cmake
set(_id io.tavrine.Tavrine)
if(NOT PREFIX)
  message(FATAL_ERROR "PREFIX names the folder Tavrine was installed into")
endif()
cmake_path(ABSOLUTE_PATH PREFIX NORMALIZE OUTPUT_VARIABLE _prefix)
string(REGEX REPLACE "/$" "" _prefix "${_prefix}")
set(_list "${_prefix}/lib/tavrine/installed-files")
if(NOT EXISTS "${_list}")
  message(FATAL_ERROR "Tavrine is not installed in ${_prefix}: ${_list} is not there")
endif()
file(STRINGS "${_list}" _files)
foreach(_file ${_files})
  # Only what lies in the prefix, whatever the list says.
  cmake_path(IS_PREFIX _prefix "${_file}" NORMALIZE _inside)
  if(_inside AND (EXISTS "${_file}" OR IS_SYMLINK "${_file}") AND NOT IS_DIRECTORY "${_file}")
    file(REMOVE "${_file}")
  endif()
endforeach()
# The folders that were Tavrine's alone, once empty.
foreach(_folder lib/tavrine/plugins lib/tavrine/resources lib/tavrine)
  file(GLOB _left "${_prefix}/${_folder}/*")
  if(IS_DIRECTORY "${_prefix}/${_folder}" AND NOT _left)
    file(REMOVE_RECURSE "${_prefix}/${_folder}")
  endif()
endforeach()

find_program(_update update-desktop-database)
if(_update AND IS_DIRECTORY "${_prefix}/share/applications")
  execute_process(COMMAND "${_update}" -q "${_prefix}/share/applications")
endif()
# The user's choice of handler, where it is Tavrine's entry.
set(_config "$ENV{XDG_CONFIG_HOME}")
if(NOT _config)
  set(_config "$ENV{HOME}/.config")
endif()
set(_choices "${_config}/mimeapps.list")
if(EXISTS "${_choices}")
  file(READ "${_choices}" _text)
  string(REGEX REPLACE "(^|\n)x-scheme-handler/tavrine=${_id}\\.desktop;?(\n|$)" "\\1" _kept "${_text}")
  if(NOT _kept STREQUAL _text)
    file(WRITE "${_choices}" "${_kept}")
  endif()
endif()
message(STATUS "Tavrine was taken away from ${_prefix}")
