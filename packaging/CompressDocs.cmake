# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack over its staging folder before the package is made: manual pages and the changelog are
# shipped gzip-compressed at the highest level, without a name or time stamp, so the package is the same
# from one build to the next.
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
list(FILTER files INCLUDE REGEX "/share/man/(.+/)?man[1-9]/[^/]+\\.[1-9]$|/share/doc/skellion/changelog$")
if(NOT files)
    message(FATAL_ERROR "no manual page or changelog in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(file IN LISTS files)
    execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot compress ${file}")
    endif()
endforeach()
