# The Debian package (cpack -G DEB, see scripts/package): the installed files of the project,
# the run-time dependencies found from the program's libraries plus those it starts or loads.
set(TALMERO_PACKAGE_CONTACT "TALMERO <talmero@localhost>" CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talmero)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TALMERO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VLAN management for Ruckus ICX switch stacks over SSH")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads the running configuration and port status of Ruckus ICX (FastIron) switch stacks
over SSH (PuTTY's plink), shows every port with its current and planned VLANs and
applies planned changes with backup and verification. German user interface.
talmero-cli runs the same read, plan, preview, apply and drift check without a window,
for scripts and automation. Includes a simulated stack for trying the program without a switch.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the program links (Qt 6, libsodium, the C++ run time) come from dpkg-shlibdeps;
# the rest it needs but does not link: the X11/Wayland platform plugins, plink, and Qt's own
# German texts (without them the standard buttons of every box read "Yes", "No", "Cancel").
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, putty-tools, qt6-translations-l10n")
# The demo stack needs Python with asyncssh.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-asyncssh")

include(CPack)
