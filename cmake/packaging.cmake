# The Debian package: `cpack -G DEB` in the build folder makes quorvex_<version>_<arch>.deb from the
# install rules. Its Depends come from dpkg-shlibdeps (dpkg-dev), which names the packages of the Qt 6 and
# C++ runtime libraries that the programs link.
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "The Quorvex developers")
set(CPACK_PACKAGE_CONTACT "The Quorvex developers <quorvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HVAC sizing of a room on the Mollier chart")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvex sizes the air conditioning of one room served by an all-air handling unit: design cases, \
load balance, winter and summer air-treatment cycles drawn on the Mollier chart, and primary power. \
quorvex-calc runs the same calculation without a window, with JSON results for scripts.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quorvex_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
