# Debian packages, one per install component, made by CPack from this tree:
#
#   cmake --build BUILD --target package
#
# leaves in BUILD, with <v> the project's version and its Debian revision:
#   vctool_<v>_<arch>.deb          Tool: vctool, vctool-short, vctool-preview and
#                                  its modules, the manual pages, bash completion
#   libvctool<N>_<v>_<arch>.deb    Library: libvctool.so.<N>, N its SOVERSION
#   libvctool-dev_<v>_<arch>.deb   Development: header, static library, the .so
#                                  link, vctool.pc, vctool.3
#   python3-vctool_<v>_<arch>.deb  Python: the module, for the Python it was built for
#   libvctool-recording<N>_<v>_<arch>.deb  RecordingLibrary: libvctool-recording.so.<N>
#   libvctool-recording-dev_<v>_<arch>.deb RecordingDevelopment: vctool/recording.h,
#                                  the static library, the .so link,
#                                  vctool-recording.pc, vctool-recording.3
#
# tests/package_test.sh checks them with lintian and installs them into a
# clean system. The version is the project's, the one the banner prints.

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vctool developers <vctool@example.org>" CACHE STRING
    "The packages' Maintainer field, and the signature of their changelog")
set(VCTOOL_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the packages' version")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vctool)
set(CPACK_PACKAGE_VENDOR "the vctool developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VCTOOL_DEBIAN_REVISION})
set(vc_deb_version ${PROJECT_VERSION}-${VCTOOL_DEBIAN_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SOURCE vctool)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies on shared libraries come from dpkg-shlibdeps and the shlibs of
# the installed libraries (libsndfile1, libsoxr0, libstdc++6, ...).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library's own shlibs: a program built on libvctool.so.N depends on
# libvctoolN of at least the version it was built against.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# libsndfile and libsoxr are opened by name at run time (--any-source, and
# read_recording in the Python module), so dpkg-shlibdeps, which reads the
# dynamic section, cannot see them. Their dependencies are taken from the
# shlibs entries of the installed libraries instead, the very entries
# dpkg-shlibdeps would have used: "libsndfile 1 libsndfile1 (>= 1.2.0)" for
# libsndfile.so.1.
set(vc_audio_depends "")
file(GLOB vc_shlibs_files /var/lib/dpkg/info/*.shlibs)
foreach(soname IN LISTS VCTOOL_AUDIO_SONAMES)
  string(REGEX REPLACE "^(.+)\\.so\\.(.+)$" "\\1 \\2 " key "${soname}")
  set(dependency "")
  foreach(shlibs IN LISTS vc_shlibs_files)
    file(STRINGS ${shlibs} lines)
    foreach(line IN LISTS lines)
      string(FIND "${line}" "${key}" at)
      if(at EQUAL 0)
        string(LENGTH "${key}" skip)
        string(SUBSTRING "${line}" ${skip} -1 dependency)
        break()
      endif()
    endforeach()
    if(dependency)
      break()
    endif()
  endforeach()
  if(NOT dependency)
    message(FATAL_ERROR "No installed package declares shlibs for ${soname}, which vctool loads at run time")
  endif()
  list(APPEND vc_audio_depends "${dependency}")
endforeach()
list(JOIN vc_audio_depends ", " vc_audio_depends)

# ---- vctool: the programs
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME vctool)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION sound)
# vctool-preview is the console script of the Python package's
# vctool.preview, so python3 is a dependency; what it imports (numpy,
# matplotlib, the vctool package itself) is only recommended: the
# codec tools need none of it, a server that only converts prompts should not
# carry matplotlib, and the preview says which module is missing when one is.
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "python3, ${vc_audio_depends}")
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS "python3-numpy, python3-matplotlib, python3-vctool (= ${vc_deb_version})")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "2-, 3- and 4-bit ADPCM speech codec at 7200 Hz
vctool compresses 16-bit speech sampled at 7200 Hz into a 2-, 3- or 4-bit
backward-adaptive ADPCM stream (REZ files) and decodes it again, converts
between 7200 Hz and 11025, 14400, 21600, 22050 or 44100 Hz, and writes a
test tone. It reads and writes raw sample files and RIFF WAVE files, and every
result is bit-exact.

This package holds vctool (long filters), vctool-short (short filters),
vctool-preview, which makes a page to hear and compare a recording's prompts
at every bit depth, their manual pages and their bash completion.")

# ---- libvctool<N>: the shared library, named after its soname
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libvctool${VCTOOL_SOVERSION})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "ADPCM speech codec at 7200 Hz - shared library
libvctool encodes 16-bit speech at 7200 Hz into 2-, 3- or 4-bit ADPCM words
and decodes them again, and converts between 7200 Hz and 11025, 14400, 21600,
22050 or 44100 Hz, through a C interface of objects the caller owns: any
number of streams at once, each on any thread. It prints nothing and touches
no file.

This package holds the shared library.")

# ---- libvctool-dev: what builds on the library
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvctool-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvctool${VCTOOL_SOVERSION} (= ${vc_deb_version})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "ADPCM speech codec at 7200 Hz - development files
libvctool encodes 16-bit speech at 7200 Hz into 2-, 3- or 4-bit ADPCM words
and decodes them again, and converts between 7200 Hz and 11025, 14400, 21600,
22050 or 44100 Hz, through a C interface of objects the caller owns.

This package holds the header vctool/vctool.h, the static library, the
pkg-config file and the manual page vctool(3).")

# ---- libvctool-recording<N>: any recording's frames to the codec's samples
set(CPACK_DEBIAN_RECORDINGLIBRARY_PACKAGE_NAME libvctool-recording${VCTOOL_RECORDING_SOVERSION})
set(CPACK_DEBIAN_RECORDINGLIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RECORDINGLIBRARY_DESCRIPTION "Any recording as the vctool codec's input - shared library
libvctool-recording takes a recording's frames at any rate and with any
number of channels and gives the 7200 Hz mono 16-bit samples that the vctool
program's --any-source and rezenc make of it: mixed to mono, resampled with
libsoxr at its very-high-quality setting, rounded and clipped. Encoded with
libvctool, they give the program's REZ files byte for byte.

This package holds the shared library.")

# ---- libvctool-recording-dev
set(CPACK_DEBIAN_RECORDINGDEVELOPMENT_PACKAGE_NAME libvctool-recording-dev)
set(CPACK_DEBIAN_RECORDINGDEVELOPMENT_PACKAGE_SECTION libdevel)
# A static link takes libsoxr too.
set(CPACK_DEBIAN_RECORDINGDEVELOPMENT_PACKAGE_DEPENDS
    "libvctool-recording${VCTOOL_RECORDING_SOVERSION} (= ${vc_deb_version}), libsoxr-dev")
set(CPACK_DEBIAN_RECORDINGDEVELOPMENT_DESCRIPTION "Any recording as the vctool codec's input - development files
libvctool-recording takes a recording's frames at any rate and with any
number of channels and gives the 7200 Hz mono 16-bit samples that the vctool
program's --any-source and rezenc make of it.

This package holds the header vctool/recording.h, the static library, the
pkg-config file and the manual page vctool-recording(3).")

# ---- python3-vctool: the module, built for one Python
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vctool)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(TARGET vctool_python)
  # The module's file name carries the Python version it was built for, and
  # only that version loads it.
  math(EXPR vc_python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${vc_python_next}), python3-numpy, ${vc_audio_depends}")
endif()
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "ADPCM speech codec at 7200 Hz - Python 3 module
The vctool module encodes and decodes 2-, 3- and 4-bit ADPCM speech at 7200 Hz
and converts between 7200 Hz and 11025, 14400, 21600, 22050 or 44100 Hz on
numpy arrays, whole or block by block, reads any recording as the vctool
program's --any-source does, and writes and reads REZ RIFF prompts. It holds
vctool.preview, the modules of the vctool-preview command.")

set(CPACK_COMPONENTS_ALL Tool Library Development RecordingLibrary RecordingDevelopment)
if(TARGET vctool_python)
  list(APPEND CPACK_COMPONENTS_ALL Python)
endif()

# ---- What every package carries: copyright, changelog, lintian's notes
set(vc_package_docs ${CMAKE_BINARY_DIR}/generated/packaging)
add_custom_target(vc_package_changelog ALL
  COMMAND ${CMAKE_COMMAND} -DPACKAGE_VERSION=${vc_deb_version}
          "-DMAINTAINER=${CPACK_DEBIAN_PACKAGE_MAINTAINER}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DOUTPUT=${vc_package_docs}/changelog.Debian.gz -DGZIP=${VC_GZIP}
          -P ${CMAKE_CURRENT_LIST_DIR}/changelog.cmake
  BYPRODUCTS ${vc_package_docs}/changelog.Debian.gz
  COMMENT "Writing the packages' changelog"
  VERBATIM)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${vc_package_docs}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  # lintian's overrides, each tag with the reason it is kept.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# Stripped as Debian strips: besides the symbols (CPACK_STRIP_FILES), the
# compiler's .comment and the .note sections, which no program reads. The
# static library keeps its symbols and loses the debugging sections.
set(vc_strip_code "")
foreach(pair vctool:${CMAKE_INSTALL_BINDIR}:Tool vctool-short:${CMAKE_INSTALL_BINDIR}:Tool
             vctool_shared:${CMAKE_INSTALL_LIBDIR}:Library vctool_recording_shared:${CMAKE_INSTALL_LIBDIR}:RecordingLibrary)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 target)
  list(GET pair 1 folder)
  list(GET pair 2 component)
  if(TARGET ${target})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/$<TARGET_FILE_NAME:${target}>\" COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
  endif()
endforeach()
foreach(pair libvctool:Development libvctool-recording:RecordingDevelopment)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 archive)
  list(GET pair 1 component)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment --remove-section=.note
    --enable-deterministic-archives \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/${archive}.a\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
endforeach()

# The library's package: its symbols, each with the version that brought it
# (programs built on it then depend on the oldest version that has all they
# use), and the ldconfig trigger in place of the scripts CPack writes
# (fixup.cmake takes those out).
configure_file(${CMAKE_CURRENT_LIST_DIR}/libvctool.symbols ${vc_package_docs}/library/symbols @ONLY)
file(WRITE ${vc_package_docs}/library/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${vc_package_docs}/library/symbols ${vc_package_docs}/library/triggers)
configure_file(${CMAKE_CURRENT_LIST_DIR}/libvctool-recording.symbols ${vc_package_docs}/recording/symbols @ONLY)
file(WRITE ${vc_package_docs}/recording/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RECORDINGLIBRARY_PACKAGE_CONTROL_EXTRA ${vc_package_docs}/recording/symbols
    ${vc_package_docs}/recording/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/fixup.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)

# Python leaves compiled copies of the package's modules beside them when it
# runs as root; they go when the package goes.
file(CONFIGURE OUTPUT ${vc_package_docs}/python/prerm CONTENT [[
#!/bin/sh
set -e
find @CPACK_PACKAGING_INSTALL_PREFIX@/lib/python3/dist-packages/vctool -name __pycache__ -type d -prune -exec rm -rf {} +
]] @ONLY)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${vc_package_docs}/python/prerm)

set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/out/")

include(CPack)
