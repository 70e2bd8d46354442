# Writes the Debian changelog of the packages, compressed as Debian ships it:
#   cmake -DPACKAGE_VERSION=1.10-1 -DMAINTAINER="..." -DSOURCE_DIR=... -DOUTPUT=.../changelog.Debian.gz
#         -DGZIP=/usr/bin/gzip -P changelog.cmake
# The entry is dated with the tree's last commit, so that the same tree gives
# the same packages, or with the time of the build where there is no history
# (SOURCE_DATE_EPOCH, when it is set). The file is rewritten only when its
# text changes.
execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_status ERROR_QUIET)
if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
endif()
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(REGEX REPLACE "-[^-]*$" "" upstream_version "${PACKAGE_VERSION}")
set(text "vctool (${PACKAGE_VERSION}) unstable; urgency=medium

  * vctool ${upstream_version}, packaged from its source tree.

 -- ${MAINTAINER}  ${date}
")
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(plain ${folder}/changelog.Debian)
if(EXISTS ${plain} AND EXISTS ${OUTPUT})
  file(READ ${plain} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${plain} "${text}")
execute_process(COMMAND ${GZIP} -9 -n -c ${plain} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not compress ${plain}")
endif()
