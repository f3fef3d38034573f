# What `cmake --install` puts where, and the Debian packages `cpack -G DEB`
# makes of it. Included at the end of the top-level CMakeLists.txt, once every
# program target exists. The window program `zormin`, its desktop entry, icons
# and metainfo are installed when the window is built.
#
# Two components, two packages: `cli` is zormin-cli (the command line, its
# manual page, completion and catalogs; no GUI library), `window` is zormin
# (the window program and what the desktop needs of it).

include(GNUInstallDirs)

set(ZORMIN_APP_ID org.example.Zormin)
set(ZORMIN_HOMEPAGE https://example.org/zormin/)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

# The compiler's notes of its version (.comment) are of no use in an
# installed program: gone, as Debian's packages have them gone.
function(zormin_drop_comment program component)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT ${component})
endfunction()

install(TARGETS zormin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
zormin_drop_comment(zormin-cli cli)
# Made at build time from the command line's tables of options.
install(FILES ${ZORMIN_CLI_COMPLETION}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zormin-cli COMPONENT cli)
install(FILES ${packaging}/zormin-cli.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zormin-cli COMPONENT cli)

set(man_pages zormin-cli.1)
set(components cli)
if(TARGET zormin)
  install(TARGETS zormin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  zormin_drop_comment(zormin window)
  install(FILES ${packaging}/${ZORMIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${packaging}/${ZORMIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    COMPONENT window)
  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  foreach(size 16 32 48 128)
    install(FILES ${PROJECT_SOURCE_DIR}/res/art/icon-${size}.png
      DESTINATION ${icons}/${size}x${size}/apps RENAME ${ZORMIN_APP_ID}.png COMPONENT window)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/res/art/icon.svg DESTINATION ${icons}/scalable/apps RENAME ${ZORMIN_APP_ID}.svg
    COMPONENT window)
  list(APPEND man_pages zormin.1)
  list(APPEND components window)
endif()

# Manual pages and the changelog are installed compressed, without a time
# stamp in the gzip header, as Debian ships them. zormin-cli's page is made
# at build time from its template and the tables of options.
set(compressed)
foreach(page IN LISTS man_pages)
  set(gz ${PROJECT_BINARY_DIR}/man/${page}.gz)
  if(page STREQUAL zormin-cli.1)
    set(source ${ZORMIN_CLI_MAN_PAGE})
  else()
    set(source ${PROJECT_SOURCE_DIR}/man/${page})
  endif()
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${gz}
    DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${gz})
  if(page STREQUAL zormin.1)
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  else()
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
  endif()
endforeach()
set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${packaging}/changelog ${changelog_gz}
  DEPENDS ${packaging}/changelog VERBATIM)
add_custom_target(zormin_docs ALL DEPENDS ${compressed} ${changelog_gz} ${ZORMIN_CLI_COMPLETION})
# The programs alone are built with what is installed beside them, so that
# `cmake --install` follows a build of that target.
add_dependencies(programs zormin_docs)
# Each package has its own copyright and changelog.
install(FILES ${packaging}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zormin-cli COMPONENT cli)
if(TARGET zormin)
  install(FILES ${packaging}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zormin COMPONENT window)
endif()

# The Debian packages, one for each component, their dependencies on
# libraries computed from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zormin)
set(CPACK_PACKAGE_VENDOR "ZORMIN developers")
set(CPACK_PACKAGE_CONTACT "ZORMIN developers <zormin@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ZORMIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Two builds of a commit give the same bytes: the times in the packages are
# the commit's (SOURCE_DATE_EPOCH, set by this file when cpack starts).
set(CPACK_PROJECT_CONFIG_FILE ${packaging}/cpack_project_config.cmake)
set(CPACK_ZORMIN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(about "Rewrites the HTML files of a folder so that the markup inside their tags
(element and attribute names) is all upper case or all lower case, and
renames files to all-upper or all-lower case names. Text, quoted values,
comments and script blocks keep their case; the bytes of Japanese characters
(Shift_JIS, EUC-JP, ISO-2022-JP, UTF-8) are never changed, and a file is
replaced only once its new content is whole.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME zormin-cli)
# Japanese messages need the locale generated, which locales does.
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS locales)
set(CPACK_DEBIAN_CLI_DESCRIPTION "change HTML tags and file names to upper or lower case
${about}
.
This package holds the command zormin-cli, for the terminal and for
scripts; it needs no graphical desktop.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME zormin)
# The window is drawn with IPA Gothic, and the toolkit's own buttons and
# dialogs speak Japanese through wx3.2-i18n; its message without a display
# points to zormin-cli.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "zormin-cli (= ${PROJECT_VERSION}), fonts-ipafont-gothic, wx3.2-i18n")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "change HTML tags and file names to upper or lower case, in a window
${about}
.
This package holds the window program zormin, with its desktop menu entry;
the same work is done on the command line by zormin-cli.")
include(CPack)
