# Install rules: the program goes where a web server's CGI folder expects it,
# as jetstruct.cgi, jetstruct-dump and jetstruct-sampledb (a small database to
# open first) into bin/, and the server configurations are written for the
# paths of that install.
#
#   cmake -S . -B build -DJETSTRUCT_ADMIN_MAIL_ADDRESS=webmaster@example.jp
#   cmake --build build
#   cmake --install build --prefix /usr        # /usr/lib/cgi-bin/jetstruct.cgi
#
# Build settings that reach the page (cache variables of the top-level file,
# fixed into the program when it is built, never read at run time):
#   JETSTRUCT_ADMIN_MAIL_ADDRESS  mail link of the internal-error page
#   JETSTRUCT_GENERATOR_LABEL     GENERATOR line of every page head
# Install settings (below): JETSTRUCT_CGI_DIR, JETSTRUCT_CGI_URL,
# JETSTRUCT_FCGIWRAP_SOCKET.
#
# Beside the configurations goes the form that asks for a database, which
# each of them publishes as jetstruct.html in the folder of the program's URL
# (/cgi-bin/jetstruct.html).

include(GNUInstallDirs)

set(JETSTRUCT_CGI_DIR "lib/cgi-bin" CACHE STRING
    "Folder for jetstruct.cgi; relative paths are taken under the install prefix")
set(JETSTRUCT_CGI_URL "/cgi-bin/jetstruct.cgi" CACHE STRING
    "URL path under which the server configurations publish the program")
set(JETSTRUCT_FCGIWRAP_SOCKET "/run/fcgiwrap.socket" CACHE STRING
    "Socket of fcgiwrap named in the nginx configuration")

if(NOT TARGET jetstruct)
  message(STATUS "jetstruct: no program target yet, nothing to install")
  return()
endif()

install(PROGRAMS $<TARGET_FILE:jetstruct>
        DESTINATION ${JETSTRUCT_CGI_DIR}
        RENAME jetstruct.cgi
        COMPONENT cgi)
# The command-line form of the same report, for shells and scripts.
if(TARGET jetstruct-dump)
  install(PROGRAMS $<TARGET_FILE:jetstruct-dump>
          DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT cgi)
endif()
# Something to open before a database of one's own is at hand.
if(TARGET jetstruct-sampledb)
  install(PROGRAMS $<TARGET_FILE:jetstruct-sampledb>
          DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT cgi)
endif()

string(REGEX REPLACE "/[^/]*$" "/jetstruct.html" jetstruct_form_url "${JETSTRUCT_CGI_URL}")

# The configurations name the installed program by its absolute path, so they
# are made when installing: `cmake --install --prefix` changes the prefix then.
set(jetstruct_deploy_made ${CMAKE_CURRENT_BINARY_DIR}/deploy-installed)
install(CODE "
  set(cgi_dir \"${JETSTRUCT_CGI_DIR}\")
  if(NOT IS_ABSOLUTE \"\${cgi_dir}\")
    set(cgi_dir \"\${CMAKE_INSTALL_PREFIX}/\${cgi_dir}\")
  endif()
  set(JETSTRUCT_CGI_FOLDER \"\${cgi_dir}\")
  set(JETSTRUCT_CGI_PATH \"\${cgi_dir}/jetstruct.cgi\")
  set(JETSTRUCT_CGI_URL \"${JETSTRUCT_CGI_URL}\")
  set(JETSTRUCT_FORM_URL \"${jetstruct_form_url}\")
  set(JETSTRUCT_FORM_FOLDER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/jetstruct\")
  set(JETSTRUCT_FORM_PATH \"\${JETSTRUCT_FORM_FOLDER}/jetstruct.html\")
  set(JETSTRUCT_FCGIWRAP_SOCKET \"${JETSTRUCT_FCGIWRAP_SOCKET}\")
  foreach(server IN ITEMS lighttpd apache2 nginx)
    configure_file(\"${PROJECT_SOURCE_DIR}/deploy/\${server}/jetstruct.conf.in\"
                   \"${jetstruct_deploy_made}/\${server}/jetstruct.conf\" @ONLY)
  endforeach()
  configure_file(\"${PROJECT_SOURCE_DIR}/deploy/form/jetstruct.html.in\"
                 \"${jetstruct_deploy_made}/jetstruct.html\" @ONLY)
" COMPONENT cgi)
foreach(server IN ITEMS lighttpd apache2 nginx)
  install(FILES ${jetstruct_deploy_made}/${server}/jetstruct.conf
          DESTINATION ${CMAKE_INSTALL_DATADIR}/jetstruct/${server}
          COMPONENT cgi)
endforeach()
install(FILES ${jetstruct_deploy_made}/jetstruct.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/jetstruct
        COMPONENT cgi)
