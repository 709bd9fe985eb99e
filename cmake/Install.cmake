# Installation and Debian packaging: where the binary, the manual and the docs go, and how
# `cpack -G DEB` turns that layout into a .deb. The project's one version number comes from
# project() and flows into the manual and the package from here.
include(GNUInstallDirs)

# Who answers for the program: the manual's REPORTING BUGS and the package's maintainer.
set(SNIPLIST_CONTACT "sniplist maintainers <maintainers@sniplist.invalid>")

# The manual carries the version and a date that two builds of one commit agree on: that of
# SOURCE_DATE_EPOCH when it is set, else of the last commit, else of CMakeLists.txt's own time
# stamp (a source tree without its history), never the build day.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP SNIPLIST_MAN_DATE "%Y-%m-%d" UTC)
else()
  find_package(Git QUIET)
  set(commit_time "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      RESULT_VARIABLE git_result)
    if(NOT git_result EQUAL 0)
      set(commit_time "")
    endif()
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    # string(TIMESTAMP) takes its time from SOURCE_DATE_EPOCH: set only for this call.
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    string(TIMESTAMP SNIPLIST_MAN_DATE "%Y-%m-%d" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt SNIPLIST_MAN_DATE "%Y-%m-%d" UTC)
  endif()
endif()
configure_file(${PROJECT_SOURCE_DIR}/man/sniplist.1.in ${PROJECT_BINARY_DIR}/man/sniplist.1 @ONLY)

install(TARGETS sniplist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/sniplist.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# OPTIONAL: the README and the sample are written alongside the program and may not exist yet
# in an early checkout; the install must not fail for that.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/examples/sample.lst DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sniplist)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "sniplist maintainers")
set(CPACK_PACKAGE_CONTACT ${SNIPLIST_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a file listing into one text file per area")
set(CPACK_PACKAGE_DESCRIPTION
  "sniplist reads a file listing made of a header, separator lines and areas,
and writes each area into a text file of its own, AREA1.TXT, AREA2.TXT and so
on, in the current directory, while it paints a coloured 80x25 status screen.
Text stays in code page 437 and lines end in CR LF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME sniplist)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SNIPLIST_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the binary's shared libraries, as dpkg-shlibdeps reads them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build (its toolchain file names the Debian architecture): a package of that
# architecture. dpkg-shlibdeps, told the architecture, reads Depends from that architecture's
# own runtime libraries (multiarch: dpkg --add-architecture, then libc6:ARCH, libstdc++6:ARCH),
# as a Debian cross build does. The compiler's sysroot would not do: its libraries belong to
# the -cross packages, which would land in Depends.
if(SNIPLIST_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SNIPLIST_DEB_ARCH})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackHostArch.cmake @ONLY
    CONTENT "set(ENV{DEB_HOST_ARCH} @SNIPLIST_DEB_ARCH@)\n")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackHostArch.cmake)
endif()
# <name>_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's docs as Debian wants them, made from what `cmake --install` puts there: the
# manual and the README gzipped (gzip -9n: no name or time stamp inside), the license as a
# machine-readable copyright file instead of LICENSE, a Debian changelog, and lintian's
# overrides. CPack runs this
# on its staging tree before it builds the package; `cmake --install` keeps the plain files.
configure_file(${PROJECT_SOURCE_DIR}/cmake/deb/changelog.in ${PROJECT_BINARY_DIR}/deb/changelog
  @ONLY)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackCompressManual.cmake @ONLY CONTENT [[
# The binary names the sample's place under the prefix it was configured with: a package for
# /usr from a build for another prefix would send its users to a file that is not there.
if(NOT "@CMAKE_INSTALL_PREFIX@" STREQUAL "@CPACK_PACKAGING_INSTALL_PREFIX@")
  message(FATAL_ERROR "the build is configured for @CMAKE_INSTALL_PREFIX@; configure it with "
    "-DCMAKE_INSTALL_PREFIX=@CPACK_PACKAGING_INSTALL_PREFIX@ for the Debian package")
endif()
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*.1")
list(FILTER pages INCLUDE REGEX "/man/man1/[^/]+\\.1$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB_RECURSE readmes "${CPACK_TEMPORARY_DIRECTORY}/README.md")
list(FILTER readmes INCLUDE REGEX "/doc/sniplist/README\\.md$")
foreach(readme IN LISTS readmes)
  get_filename_component(doc "${readme}" DIRECTORY)
  execute_process(COMMAND gzip -9nf "${readme}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${doc}/LICENSE")
  file(COPY_FILE "@PROJECT_SOURCE_DIR@/cmake/deb/copyright" "${doc}/copyright")
  file(COPY_FILE "@PROJECT_BINARY_DIR@/deb/changelog" "${doc}/changelog")
  execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
  # lintian's overrides, for a tag it gives by mistake (the file says why).
  file(MAKE_DIRECTORY "${doc}/../../lintian/overrides")
  file(COPY_FILE "@PROJECT_SOURCE_DIR@/cmake/deb/lintian-overrides"
    "${doc}/../../lintian/overrides/sniplist")
endforeach()
]])
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/CPackCompressManual.cmake)

include(CPack)
