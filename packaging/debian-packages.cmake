# The two Debian packages, build/qevban_VERSION_ARCH.deb and
# build/qev-ban-editor_VERSION_ARCH.deb. Depends comes from dpkg-shlibdeps,
# which finds no Qt for qevban; the editor's package adds qevban.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_QEVBAN_PACKAGE_NAME qevban)
set(CPACK_DEBIAN_QEVBAN_DESCRIPTION
    "command-line editor for the ban files of the QEV anti-cheat
Shows, searches, purges, converts and edits the binary ban list qev_ban.dat
and the text ban log qev_ban.log of a game server from scripts and cron
jobs: show, find, purge superseded and expired bans, rewrite, export to CSV
and import, ban and unban, and sync the bans of several servers through a
shared SQLite or MariaDB/MySQL store, with an edit history. A file is saved
back in place in its own format, keeping its link, owner, group and mode,
and lines the server appends meanwhile are kept. Needs no desktop.")

set(CPACK_DEBIAN_EDITOR_PACKAGE_NAME qev-ban-editor)
set(CPACK_DEBIAN_EDITOR_PACKAGE_DEPENDS "qevban (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_EDITOR_DESCRIPTION
    "editor for the ban files of the QEV anti-cheat
Opens the binary ban list qev_ban.dat or the text ban log qev_ban.log of a
game server as a table: edit, add and delete bans, search every cell, purge
superseded and expired bans, and save the file back in place in its own
format, keeping its link, owner, group and mode. The command-line companion
qevban, in its own package, does the same from scripts and cron jobs.")
