# Run by CPack on the staged files, before the package is made. Debian keeps
# manual pages and the changelog gzip-compressed at the highest level,
# without a name or time stamp in the header (the same file gives the same
# bytes), and every package has a changelog of its own.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# The changelog of this native package: one entry for the version packaged.
# Its date is SOURCE_DATE_EPOCH when that is set (a reproducible build).
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog "${staged}/share/doc/${CPACK_PACKAGE_NAME}/changelog")
file(WRITE "${changelog}"
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")

file(GLOB_RECURSE pages "${staged}/share/man/man[1-9]/*.[1-9]")
foreach(file IN LISTS pages changelog)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
