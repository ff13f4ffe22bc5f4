# The server tests' install: the program and its configurations into PREFIX,
# the sample database into PREFIX/data, every folder mode 755 whatever the
# umask, so that the servers' user reaches them all.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DSAMPLEDB=<jetstruct-sampledb> -P serve_install.cmake
#   cmake -DPREFIX=... -DREMOVE=ON -P serve_install.cmake      (after the tests)
# Only a folder this script made is emptied: the setting may name any path.
set(marker "${PREFIX}/.jetstruct-serve-prefix")
if(REMOVE)
  if(EXISTS "${marker}")
    file(REMOVE_RECURSE "${PREFIX}")
  endif()
  return()
endif()
if(EXISTS "${PREFIX}" AND NOT EXISTS "${marker}")
  message(FATAL_ERROR "${PREFIX} exists and is not a scratch prefix of the server tests; "
                      "choose another with -DJETSTRUCT_SERVE_PREFIX=...")
endif()
file(REMOVE_RECURSE "${PREFIX}")
file(WRITE "${marker}" "")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component cgi
                RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()
file(MAKE_DIRECTORY "${PREFIX}/data")
execute_process(COMMAND "${SAMPLEDB}" -o "${PREFIX}/data/sample.mdb" RESULT_VARIABLE written)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "jetstruct-sampledb did not write ${PREFIX}/data/sample.mdb")
endif()
file(CHMOD "${PREFIX}/data/sample.mdb" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB_RECURSE paths LIST_DIRECTORIES true "${PREFIX}/*")
foreach(path IN LISTS paths ITEMS "${PREFIX}")
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                     WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
