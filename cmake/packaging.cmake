# Desktop integration and the Debian package: the thumbnailer, man pages, the files a desktop reads
# (entry, icons, AppStream, MIME type, thumbnailer entry), install rules, and CPack's DEB generator.
#   cmake --build --preset release --target package   ->  build/release/reelquill_<version>_<arch>.deb

include(GNUInstallDirs)
# Whatever the builder's umask, the package's folders are rwxr-xr-x.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(REELQUILL_APP_ID app.reelquill.ReelQuill)
set(REELQUILL_RELEASE_DATE 2026-12-16)  # the AppStream release entry of PROJECT_VERSION
set(LINUX_DIR ${CMAKE_SOURCE_DIR}/host/linux)
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# --- The thumbnailer: a project's poster or its first page as a PNG (cairo and gdk-pixbuf, no GTK) ------
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(reelquill-thumbnailer host/linux/reelquill_thumbnailer.cpp)
target_link_libraries(reelquill-thumbnailer PRIVATE reelquill_core simdjson::simdjson PkgConfig::CAIRO
                                                    PkgConfig::GDK_PIXBUF)

# --- Generated files: the version goes in from project() ------------------------------------------------
configure_file(${LINUX_DIR}/${REELQUILL_APP_ID}.metainfo.xml.in ${PACKAGING_OUT}/${REELQUILL_APP_ID}.metainfo.xml @ONLY)
configure_file(${LINUX_DIR}/changelog ${PACKAGING_OUT}/changelog @ONLY)

# Debian wants man pages and changelogs compressed, without a time stamp in the gzip header.
find_program(GZIP gzip REQUIRED)
set(COMPRESSED_DOCS)
foreach(page reelquill reelquill-export reelquill-thumbnailer)
  configure_file(${LINUX_DIR}/man/${page}.1 ${PACKAGING_OUT}/${page}.1 @ONLY)
  list(APPEND COMPRESSED_DOCS ${PACKAGING_OUT}/${page}.1)
endforeach()
list(APPEND COMPRESSED_DOCS ${PACKAGING_OUT}/changelog)
set(COMPRESSED_OUTPUTS)
foreach(doc ${COMPRESSED_DOCS})
  add_custom_command(OUTPUT ${doc}.gz
    COMMAND sh -c "'${GZIP}' -9nc '${doc}' > '${doc}.gz'"
    DEPENDS ${doc}
    VERBATIM)
  list(APPEND COMPRESSED_OUTPUTS ${doc}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${COMPRESSED_OUTPUTS})

# --- Install rules (the package's /usr) ------------------------------------------------------------------
install(TARGETS reelquill reelquill-export reelquill-thumbnailer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${LINUX_DIR}/${REELQUILL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_OUT}/${REELQUILL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LINUX_DIR}/${REELQUILL_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${REELQUILL_APP_ID}.xml)
install(FILES ${LINUX_DIR}/reelquill.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
foreach(icon 32x32:32x32 128x128:128x128 256x256:128x128@2x)
  string(REPLACE ":" ";" parts ${icon})
  list(GET parts 0 size)
  list(GET parts 1 file)
  install(FILES ${CMAKE_SOURCE_DIR}/host/icons/${file}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${REELQUILL_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/ui/assets/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${REELQUILL_APP_ID}.svg)
foreach(page reelquill reelquill-export reelquill-thumbnailer)
  install(FILES ${PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${LINUX_DIR}/copyright ${PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The Debian package ----------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelquill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The ReelQuill developers <packaging@reelquill.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenplay editor and pre-production planner")
# CPack puts the summary first and indents each line of the long description below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ReelQuill is a paged screenplay editor with the pre-production material\n"
    "around the script (characters, locations, props, mood board, checklists,\n"
    "budget, timeline, documents and a scene breakdown with reports), kept in\n"
    "one project file. It imports and exports Fountain and FDX screenplays and\n"
    "exports PDF and plain text, also from the command line (reelquill-export).")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://reelquill.app/")
# Library dependencies come from the binaries; fonts cover the writing systems of scripts on screen
# and in the PDF.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
# Debian's own triggers (shared-mime-info, desktop-file-utils, the icon cache) pick up the MIME type,
# the desktop entry and the icons: the package needs no maintainer scripts.
include(CPack)

if(REELQUILL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(thumbnailer_tests host/linux/tests/thumbnailer_test.cpp)
  target_include_directories(thumbnailer_tests PRIVATE ${CMAKE_SOURCE_DIR}/core/tests)
  target_link_libraries(thumbnailer_tests PRIVATE reelquill_core PkgConfig::GDK_PIXBUF GTest::gtest_main)
  target_compile_definitions(thumbnailer_tests PRIVATE REELQUILL_THUMBNAILER="$<TARGET_FILE:reelquill-thumbnailer>")
  add_dependencies(thumbnailer_tests reelquill-thumbnailer)
  gtest_discover_tests(thumbnailer_tests)
endif()
