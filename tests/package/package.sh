#!/usr/bin/env bash
# The Debian package as a packager and a new user meet it: built with CPack from a clean
# build folder, its desktop entries, AppStream data and the package itself accepted by
# Debian's checkers, installed with dpkg into an empty root, and the installed program
# answering on the command line and docking in a real tray.
# package.sh <source folder>
SOURCE=$1
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian desktop-file-validate \
    appstreamcli man rsvg-convert Xvfb trayer xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/test installs it)"
        exit 77
    fi
done
source "$(dirname "$0")/../e2e/lib.sh"

# Built as the README says, into a folder of the test's own.
deb=$("$SOURCE/scripts/package" "$E2E_TMP/build" 2>"$E2E_TMP/build.log" | tail -n 1) ||
    e2e_fail "scripts/package failed"
[[ -f $deb ]] || e2e_fail "no package built"

info=$(dpkg-deb --info "$deb")
field() { awk -v f="$1:" '$1 == f {sub(/^ *[^ ]+ /, ""); print}' <<<"$info"; }
[[ $(field Package) == zettlix ]] || e2e_fail "package name $(field Package)"
# One version everywhere: the project's, in the package, its changelog and AppStream data.
version=$(sed -n 's/^project(Zettlix VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
[[ $(field Version) == "$version" ]] || e2e_fail "package version $(field Version), project $version"
[[ $(head -n 1 "$SOURCE/packaging/changelog") == "zettlix ($version) "* ]] ||
    e2e_fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\"" "$SOURCE/data/org.zettlix.zettlix.metainfo.xml" ||
    e2e_fail "the AppStream data has no release $version"
# Dependencies found from the binary, and Qt's plugins that it loads at run time.
for dependency in libqt6widgets6 libqt6sql6 libqt6network6 libc6 pxlib1 libqt6sql6-sqlite qt6-qpa-plugins; do
    grep -Eq "(^|, )$dependency( |,|$)" <<<"$(field Depends)" ||
        e2e_fail "Depends lacks $dependency: $(field Depends)"
done
grep -q libqt6sql6-psql <<<"$(field Recommends)" || e2e_fail "Recommends lacks the PostgreSQL driver"
grep -qx /etc/xdg/autostart/zettlix.desktop <(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles) ||
    e2e_fail "the autostart entry is no conffile"

lintian --fail-on error,warning "$deb" >"$E2E_TMP/lintian.log" 2>&1 ||
    e2e_fail "lintian: $(cat "$E2E_TMP/lintian.log")"

# Into an empty root, as dpkg installs it.
root=$E2E_TMP/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" \
    >"$E2E_TMP/dpkg.log" 2>&1 || e2e_fail "dpkg -i failed"
[[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' zettlix) == "install ok installed" ]] ||
    e2e_fail "dpkg does not list the package as installed"

for file in usr/bin/zettlix usr/bin/zettlix-import usr/bin/zettlix-pg-setup usr/bin/zettlix-pg-adduser usr/bin/zettlix-pg-cert \
    usr/share/applications/zettlix.desktop etc/xdg/autostart/zettlix.desktop \
    usr/share/metainfo/org.zettlix.zettlix.metainfo.xml \
    usr/share/man/man1/zettlix.1.gz usr/share/man/man1/zettlix-import.1.gz \
    usr/share/man/man1/zettlix-pg-setup.1.gz \
    usr/share/man/man1/zettlix-pg-adduser.1.gz usr/share/man/man1/zettlix-pg-cert.1.gz usr/share/doc/zettlix/copyright \
    usr/share/doc/zettlix/changelog.gz usr/share/icons/hicolor/scalable/apps/zettlix.svg \
    usr/share/zettlix/postgresql/zettlix-tables.sql; do
    [[ -f $root/$file ]] || e2e_fail "the package lacks /$file"
done
for size in 16 22 24 32 48 64 128 256; do
    [[ $(identify -format %wx%h "$root/usr/share/icons/hicolor/${size}x$size/apps/zettlix.png") == "${size}x$size" ]] ||
        e2e_fail "no ${size}px icon"
done
rsvg-convert -w 64 -h 64 "$root/usr/share/icons/hicolor/scalable/apps/zettlix.svg" -o "$E2E_TMP/svg.png" ||
    e2e_fail "the scalable icon is no picture"
(($(e2e_count_colour "$E2E_TMP/svg.png" '#00FFFF') > 4 * 50)) || e2e_fail "the scalable icon is not the note pad"
grep -q "MIT" "$root/usr/share/doc/zettlix/copyright" || e2e_fail "the copyright file names no licence"
# Nothing of the tests or benchmarks.
[[ -z $(find "$root" -name 'tst_*' -o -name 'bench_*') ]] || e2e_fail "tests or benchmarks installed"

desktop-file-validate "$root/usr/share/applications/zettlix.desktop" \
    "$root/etc/xdg/autostart/zettlix.desktop" >"$E2E_TMP/desktop.log" 2>&1 ||
    e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/desktop.log")"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.zettlix.zettlix.metainfo.xml" \
    >"$E2E_TMP/appstream.log" 2>&1 || e2e_fail "appstreamcli validate: $(cat "$E2E_TMP/appstream.log")"
appstreamcli validate-tree --no-net "$root" >"$E2E_TMP/appstream-tree.log" 2>&1 ||
    e2e_fail "appstreamcli validate-tree: $(cat "$E2E_TMP/appstream-tree.log")"
for page in zettlix zettlix-import zettlix-pg-setup zettlix-pg-adduser zettlix-pg-cert; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || e2e_fail "man page $page: $warnings"
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "\"Zettlix $version\"" ||
        e2e_fail "man page $page is not of version $version"
done

# The installed program: its command line without a display, then docked in a tray.
installed=$root/usr/bin/zettlix
[[ $(env -u DISPLAY "$installed" --version) == "zettlix $(field Version)" ]] ||
    e2e_fail "installed --version: $(env -u DISPLAY "$installed" --version 2>&1)"
env -u DISPLAY "$root/usr/bin/zettlix-pg-setup" --help | grep -q '^Usage: zettlix-pg-setup' ||
    e2e_fail "installed zettlix-pg-setup --help"
env -u DISPLAY "$root/usr/bin/zettlix-import" --help | grep -q 'notiz.db' ||
    e2e_fail "installed zettlix-import --help"
e2e_start_x
e2e_start_tray
e2e_start_zettlix "$installed" zettlix
e2e_wait_icon
e2e_shot "$E2E_TMP/icon.png" "$ICON_X" "$ICON_Y" "$ICON_W" "$ICON_H"
(($(e2e_count_colour "$E2E_TMP/icon.png" '#00FFFF') > 50)) || e2e_fail "the installed program's icon is not the note pad"
echo "PASS: package"
