# The Debian package (./build.sh package): the installed tree under /usr,
# with dependencies computed from the binaries plus what the player loads at
# run time. dpkg's triggers of shared-mime-info, desktop-file-utils and the
# icon theme refresh their caches, so the package has no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cinevault)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Cinevault developers <packages@cinevault.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio and video player with encrypted media containers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Cinevault plays local audio and video files from a playlist, and plays
containers of its own that are decrypted chunk by chunk in memory, so that
no plaintext ever touches the disk. It encrypts a file into a container, or
decrypts one back, from the playlist, and answers the desktop's media keys.

The package also holds cinevault-crypt, which handles containers in scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://cinevault.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the media backend's
# GStreamer plugins (containers, decoders, audio output). The X11 platform
# plugin comes with libqt6gui6, which shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav")
# The default playback password needs a Secret Service; Wayland sessions
# want Qt's own plugin; the bad plugins add formats. The fonts write every
# interface language: Noto CJK the Chinese, Japanese and Korean ones (each
# in the glyphs of its own language), Noto core the Latin and Arabic ones.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring | keepassxc, qt6-wayland, gstreamer1.0-plugins-bad, fonts-noto-cjk, fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cinevault)
set(changelog ${PROJECT_BINARY_DIR}/data/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/data/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog)
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cinevault)

include(CPack)
