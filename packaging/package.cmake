# The Debian package krdtlusb_<version>_<arch>.deb: everything installed (every component, so a
# program that adds its own install() rule joins by itself), its dependencies computed by
# dpkg-shlibdeps, and the maintainer scripts that tell udev about the rule. scripts/package
# builds it; scripts/check-package checks it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krdtlusb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KrdtlUsb developers")
set(CPACK_PACKAGE_CONTACT ${KRDTL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "line terminal for KRD-TL series USB devices")
# The extended description, below the summary; CPack indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KrdtlUsb talks to a KRD-TL series device over USB. Its one window holds a
text terminal: typed lines go to the device, and what the device sends is
appended. Files go to the device from a menu or by dropping them onto the
terminal; files the device sends are written to a receive file. The link
opens by itself and comes back after an unplug.
.
The package holds the program, the link library libCorvexUsb.so with its
header and a simulated device for trying it without hardware, and the udev
rule that lets the user at the machine open the devices.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The link library is in the loader's directories: its cache is updated by libc's trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/deb/postinst
                                       ${PROJECT_SOURCE_DIR}/packaging/deb/postrm
                                       ${PROJECT_SOURCE_DIR}/packaging/deb/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
