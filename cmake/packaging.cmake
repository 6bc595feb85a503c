# The Debian package: `cpack -G DEB` in the build folder makes quorvex_<version>_<arch>.deb from the
# install rules. Its Depends come from dpkg-shlibdeps (dpkg-dev), which names the packages of the Qt 6 and
# C++ runtime libraries that the programs link, and from the list below: what the programs load at run
# time without linking it.
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VENDOR "The Quorvex developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEX_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HVAC sizing of a room on the Mollier chart")
# One line of the extended description per line here, each under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvex sizes the air conditioning of one room served by an all-air handling
unit. From seven values (occupants, outdoor temperature and humidity, envelope
transmittance and area, solar and internal gains) it studies the summer and
winter design cases and the current outdoor condition: load balance, winter or
summer air-treatment cycle drawn on the Mollier (h-x) chart, coil powers and
the primary power for heating, cooling and lighting, with every intermediate
quantity in a console report.

quorvex-calc runs the same calculation without a window and writes the report,
pictures of the chart (PNG, SVG) and the results as JSON, for scripts.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quorvex_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded, not linked: DejaVu Sans Condensed, the windows' font where Tahoma is missing (the labels are
# sized for its widths), and Qt's own Italian texts for the dialogs of the Italian window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-extra, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
