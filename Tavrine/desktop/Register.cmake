# The install's last step: the desktop entry, naming the starter where it was
# installed; the list of what was installed (lib/tavrine/installed-files,
# which make uninstall reads); and the tavrine: link handler registered with
# the desktop (not for a staged install, DESTDIR). Run by cmake --install.
set(_prefix "${CMAKE_INSTALL_PREFIX}")
# The desktop's own readers of Exec split it at spaces, quotes or not.
if(_prefix MATCHES "[ \t\"'\\\\$%`]")
  message(FATAL_ERROR "Tavrine installs into a folder whose path has no space, quote, backslash, $, % or `: "
                      "${_prefix} has one. Choose another with PREFIX=...")
endif()
set(TAVRINE_STARTER "${_prefix}/lib/tavrine/tavrine-start")
configure_file("${TAVRINE_DESKTOP_TEMPLATE}" "${TAVRINE_DESKTOP_MADE}" @ONLY)
file(INSTALL DESTINATION "${_prefix}/share/applications" TYPE FILE FILES "${TAVRINE_DESKTOP_MADE}")

set(_list "$ENV{DESTDIR}${_prefix}/lib/tavrine/installed-files")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_list}")
list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" _files)
file(WRITE "${_list}" "${_files}\n")

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
find_program(_update update-desktop-database)
find_program(_mime xdg-mime)
if(_update)
  execute_process(COMMAND "${_update}" -q "${_prefix}/share/applications")
endif()
if(_mime)
  execute_process(COMMAND "${_mime}" default "${TAVRINE_APP_ID}.desktop" x-scheme-handler/tavrine RESULT_VARIABLE _set)
endif()
if(NOT _mime OR NOT _set EQUAL 0)
  message(WARNING "tavrine: links were not registered with the desktop (xdg-mime, of xdg-utils, is missing or "
                  "failed): links in e-mails open Tavrine once it is")
endif()
message(STATUS "Tavrine is installed in ${_prefix}; a desktop finds its entry where ${_prefix}/share is one of its "
               "data folders (XDG_DATA_HOME, XDG_DATA_DIRS)")
