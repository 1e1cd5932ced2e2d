# Every host version from one configure: this same source tree built once per version, each in
# a folder of its own (build/all-hosts/d4 ... d7), with the settings of this build passed on.
# `cmake --install` of this build installs all of them into one prefix; their files do not clash.
include(ExternalProject)

set(QIV_ALL_HOSTS_VERSIONS 4 5 6 7 CACHE STRING "The host versions an all-hosts build builds")
set(_pass)
foreach(var CMAKE_BUILD_TYPE CMAKE_C_COMPILER CMAKE_CXX_COMPILER CMAKE_C_FLAGS CMAKE_CXX_FLAGS
            CMAKE_C_FLAGS_RELEASE CMAKE_CXX_FLAGS_RELEASE QIV_BUILD_TESTS QIV_BUILD_BENCH QIV_BUILD_APPS
            QIV_SANITIZE)
  if(DEFINED ${var})
    list(APPEND _pass "-D${var}:STRING=${${var}}")
  endif()
endforeach()

foreach(v IN LISTS QIV_ALL_HOSTS_VERSIONS)
  if(NOT v MATCHES "^[4-7]$")
    message(FATAL_ERROR "QIV_ALL_HOSTS_VERSIONS holds ${v}; each must be 4, 5, 6 or 7")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/d${v})
  ExternalProject_Add(host_d${v}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    PREFIX ${CMAKE_BINARY_DIR}/ep/d${v}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_CACHE_ARGS ${_pass} -DQIV_HOST_VERSION:STRING=${v} -DQIV_ALL_HOSTS:BOOL=OFF
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${dir}\" --prefix \"\${CMAKE_INSTALL_PREFIX}\"
                                COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
