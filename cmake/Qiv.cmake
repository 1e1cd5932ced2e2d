# Build settings shared by every target of the project.

# The baseline the release build assumes; anything wider is chosen at run time.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set(QIV_ARCH_FLAGS -march=x86-64-v2)
  set(QIV_HAVE_X86 ON)
endif()

add_library(qiv_options INTERFACE)
# A printf pattern that is not a literal is a build error: outside text is never a pattern.
target_compile_options(qiv_options INTERFACE -Wall -Wextra -Wformat=2 -Werror=format-security -Werror=format-nonliteral ${QIV_ARCH_FLAGS})
target_include_directories(qiv_options INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

if(QIV_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(qiv_options INTERFACE ${_san})
  target_link_options(qiv_options INTERFACE ${_san})
endif()

# qiv_library(NAME ... PC_REQUIRES <targets of the project> PC_REQUIRES_PRIVATE <pkg-config names>
#             PC_DESCRIPTION <text> PC_CFLAGS <flags>)
# A shared library of the project with its pkg-config file. The target keeps NAME; the file,
# the .pc file and the names in Requires carry the host version's suffix (libNAME_d7.so).
function(qiv_library name)
  cmake_parse_arguments(A "" "PC_DESCRIPTION" "PC_REQUIRES;PC_REQUIRES_PRIVATE;PC_CFLAGS" ${ARGN})
  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE $<BUILD_INTERFACE:qiv_options>)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The headers need C++20, so a user's target that links one gets it too.
  target_compile_features(${name} PUBLIC cxx_std_20)
  set(file_name ${name}${QIV_PACKAGE_SUFFIX})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${file_name}
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                        # An installed library finds the others it needs beside itself, wherever
                        # the prefix is: a program's own run path does not reach them.
                        INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${name} EXPORT QIVEditTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  list(TRANSFORM A_PC_REQUIRES APPEND ${QIV_PACKAGE_SUFFIX})
  string(REPLACE ";" " " PC_REQUIRES "${A_PC_REQUIRES}")
  string(REPLACE ";" " " PC_REQUIRES_PRIVATE "${A_PC_REQUIRES_PRIVATE}")
  set(PC_NAME ${file_name})
  # Relocatable: the prefix is found from where the .pc file lies.
  file(RELATIVE_PATH PC_PREFIX_FROM_PCDIR "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  set(PC_DESCRIPTION "${A_PC_DESCRIPTION}")
  string(REPLACE ";" " " PC_CFLAGS "${A_PC_CFLAGS}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${file_name}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${file_name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# qiv_interface_library(NAME TARGET): a library name that, in this host version, is another
# library (versions 4 and 5 keep their run-time units inside the VCL packages); installed in
# the CMake package so a user's program names the same targets in every version.
function(qiv_interface_library name target)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${target})
  install(TARGETS ${name} EXPORT QIVEditTargets)
endfunction()
