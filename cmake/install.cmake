# Install rules of the Linux programs, and the Debian package CPack makes of them (scripts/package).
#
#   lib/qx-cfg1/      qx-configurator, Ethernet_Update and libqx-http.so beside it (the configurator
#                     starts the updater and loads its HTTP GET from its own folder), qxcfg
#   bin/              qxcfg (a link) and qx-configurator, a launcher that keeps the configurator's
#                     folders and settings in the user's own data folder, as lib/ is not writable
#   share/            desktop entry, icons, manual pages, copyright and changelog
include(${CMAKE_CURRENT_LIST_DIR}/qx-version.cmake)
include(GNUInstallDirs)
set(qx_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(qx_generated ${PROJECT_BINARY_DIR}/packaging)
# Programs, not libraries: lib/ on every system (no multiarch or lib64 folder); the launcher and the
# qxcfg link find them there.
set(qx_programs lib/qx-cfg1)
set(qx_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/qx-cfg1)
set(qx_maintainer "QX-CFG1 developers <qx-cfg1@quonix.example>")
file(MAKE_DIRECTORY ${qx_generated})

install(TARGETS qx-configurator Ethernet_Update qxcfg RUNTIME DESTINATION ${qx_programs})
if(TARGET qx-http)
  # The configurator loads its HTTP GET from beside itself on the first request.
  install(TARGETS qx-http LIBRARY DESTINATION ${qx_programs})
endif()
install(PROGRAMS ${qx_packaging}/linux/qx-configurator DESTINATION ${CMAKE_INSTALL_BINDIR})
file(CREATE_LINK ../${qx_programs}/qxcfg ${qx_generated}/qxcfg SYMBOLIC)
install(FILES ${qx_generated}/qxcfg DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${qx_packaging}/linux/qx-cfg1.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
foreach(size 16 32 48 256)
  install(FILES ${qx_packaging}/icons/qx-cfg1-${size}.png RENAME qx-cfg1.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${qx_packaging}/icons/qx-cfg1.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog compressed as Debian wants them: gzip -9n keeps no name or time.
function(qx_gzip source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
foreach(page qxcfg.1 qx-configurator.1)
  qx_gzip(${qx_packaging}/linux/${page} ${qx_generated}/${page}.gz)
  install(FILES ${qx_generated}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The version is the package's own (no Debian revision), so the changelog is changelog.gz.
string(TIMESTAMP qx_release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${qx_generated}/changelog
     "qx-cfg1 (${QX_RUNNING_VERSION}) stable; urgency=medium\n\n"
     "  * QX-CFG1 ${QX_RUNNING_VERSION}.\n\n"
     " -- ${qx_maintainer}  ${qx_release_date}\n")
qx_gzip(${qx_generated}/changelog ${qx_generated}/changelog.gz)
install(FILES ${qx_packaging}/linux/copyright ${qx_generated}/changelog.gz DESTINATION ${qx_doc})

# The package needs the three programs only (scripts/package builds them): CPack and `install` do
# not build every test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx-cfg1)
set(CPACK_PACKAGE_VERSION ${QX_RUNNING_VERSION})
set(CPACK_PACKAGE_VENDOR Quonix)
set(CPACK_PACKAGE_CONTACT ${qx_maintainer})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator of the QX-GW01 DeviceNet/Modbus TCP converter")
# The extended description's lines as Debian wants them, within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "QX-CFG1 prepares everything the QX-GW01 converter (DeviceNet slave, Modbus\n"
    "TCP master) needs: its communication settings on Ethernet and DeviceNet, the\n"
    "Modbus TCP master's read and write requests and the slaves whose errors it\n"
    "reports, and loads it into the device over Ethernet.\n.\n"
    "The package holds the configurator (a Qt program), its updater Ethernet_Update\n"
    "and the command-line tool qxcfg, which checks, compiles, reviews and decodes\n"
    "configurations.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # qx-cfg1_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${qx_maintainer})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${QX_MAKER_HOST}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # Depends from the libraries the programs link (dpkg-shlibdeps)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
