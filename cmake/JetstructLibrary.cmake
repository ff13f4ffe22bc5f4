# The program's parts as libraries, each with an include root of its own.
#
#   jetstruct_library(NAME target
#                     [SOURCES file...]
#                     [PUBLIC_HEADERS header...]             what other parts may include
#                     [INTERNAL_HEADERS internal/header...]  what only its own sources include
#                     [PUBLIC_LINKS library...]              libraries its public headers include
#                     [LINKS library...])                    libraries only its sources include
#
# Called in the library's folder under src/ (or tools/, for the libraries of
# the project's tools). A header is included by its path under that folder
# ("jet/database.h", "jet/internal/format.h"), but no part sees src/ itself: a library's include root is a folder of the build tree holding
# links to its listed public headers alone, and its internal/ headers are
# linked into a second root that only its own sources see. So a part reaches
# the public headers of the libraries it links and nothing else. Without
# SOURCES the library is an INTERFACE library: headers only.
function(jetstruct_library)
  cmake_parse_arguments(PARSE_ARGV 0 arg ""
                        "NAME" "SOURCES;PUBLIC_HEADERS;INTERNAL_HEADERS;PUBLIC_LINKS;LINKS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_NAME)
    message(FATAL_ERROR "jetstruct_library: NAME and known keywords only, not "
                        "'${arg_UNPARSED_ARGUMENTS}'")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(folder MATCHES "^\\.\\.")
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tools ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(folder MATCHES "^\\.\\.")
    message(FATAL_ERROR "jetstruct_library(${arg_NAME}): called outside src/ and tools/")
  endif()
  set(public_root ${CMAKE_BINARY_DIR}/include/${arg_NAME})
  set(internal_root ${CMAKE_BINARY_DIR}/include-internal/${arg_NAME})
  # Made anew at each configure, so that a header taken off a list is gone.
  file(REMOVE_RECURSE ${public_root} ${internal_root})
  foreach(kind IN ITEMS PUBLIC INTERNAL)
    foreach(header IN LISTS arg_${kind}_HEADERS)
      if(header MATCHES "^internal/")
        set(header_kind INTERNAL)
      else()
        set(header_kind PUBLIC)
      endif()
      if(NOT header_kind STREQUAL kind)
        message(FATAL_ERROR "jetstruct_library(${arg_NAME}): ${header} is listed as ${kind}; "
                            "internal headers, and only they, are in internal/")
      endif()
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
        message(FATAL_ERROR "jetstruct_library(${arg_NAME}): no ${folder}/${header}")
      endif()
      if(kind STREQUAL PUBLIC)
        set(link ${public_root}/${folder}/${header})
      else()
        set(link ${internal_root}/${folder}/${header})
      endif()
      get_filename_component(link_folder ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${link_folder})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${link} SYMBOLIC)
    endforeach()
  endforeach()

  if(arg_SOURCES)
    add_library(${arg_NAME} STATIC ${arg_SOURCES})
    if(arg_PUBLIC_HEADERS)
      target_include_directories(${arg_NAME} PUBLIC ${public_root})
    endif()
    if(arg_INTERNAL_HEADERS)
      target_include_directories(${arg_NAME} PRIVATE ${internal_root})
    endif()
    target_link_libraries(${arg_NAME} PUBLIC ${arg_PUBLIC_LINKS} PRIVATE ${arg_LINKS})
  else()
    if(arg_INTERNAL_HEADERS OR arg_LINKS)
      message(FATAL_ERROR "jetstruct_library(${arg_NAME}): a library without sources has "
                          "neither internal headers nor private links")
    endif()
    add_library(${arg_NAME} INTERFACE)
    target_include_directories(${arg_NAME} INTERFACE ${public_root})
    target_link_libraries(${arg_NAME} INTERFACE ${arg_PUBLIC_LINKS})
  endif()
endfunction()

# A test of a library's internals, declared as such: compiled with the
# include roots of the library's own sources, internal/ headers included.
function(jetstruct_internals_test test library)
  target_include_directories(${test} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_link_libraries(${test} PRIVATE ${library})
endfunction()
