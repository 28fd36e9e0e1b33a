# The Debian package: cpack -G DEB in a build directory (or
# cpack --preset deb); packaging/check_deb.sh checks what it makes.
set(BBS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${BBS_DOC_DIR})
if(BBS_GZIP)
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${BBS_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
            > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${BBS_DOC_DIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${BBS_DOC_DIR})

# The nightly job, its cron line and systemd units, for the operator to
# copy into place (README, "Running it on your board"), and the sample
# board to try the programs on.
install(FILES ${PROJECT_SOURCE_DIR}/examples/nightly.sh
              ${PROJECT_SOURCE_DIR}/examples/bbs-nightly.cron
              ${PROJECT_SOURCE_DIR}/examples/systemd/bbs-nightly.service
              ${PROJECT_SOURCE_DIR}/examples/systemd/bbs-nightly.timer
        DESTINATION ${BBS_DOC_DIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board
        DESTINATION ${BBS_DOC_DIR}/examples)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The bbstools authors")
set(CPACK_PACKAGE_CONTACT
    "BBS tools maintainers <maintainers@bbstools.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "batch reports and welcome letters for a bulletin board")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts make the user bbs (useradd, from passwd) and
# remove it on purge.
set(CPACK_DEBIAN_PACKAGE_DEPENDS passwd)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst
                                       ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is the summary above; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Five batch programs for the operator of a dial-up bulletin board, run from
a shell or from cron over the board's fixed-length user files: signups
(the new-user report), replies (the answers to question 1), dupfinder and
crosscheck (possible duplicate users) and welcomer (new passwords and
welcome letters). The reports are plain text with CR LF line ends, ready
to print. dupreview ranks the likely duplicate users, explains each pair
and remembers the reviewer's verdicts. bbsrec shows a record file as CSV
and makes one from CSV.")
include(CPack)
