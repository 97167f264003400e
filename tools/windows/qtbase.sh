#!/bin/sh
# Builds qtbase for 64-bit Windows (MinGW-w64) from Debian's source package,
# once per machine: the result is cached under
#   ${XDG_CACHE_HOME:-$HOME/.cache}/encoder-config/qtbase-win64-<version>-<key>
# where <key> is a digest of the configure line, so a second run only prints
# the prefix. Prints the prefix on standard output; progress goes to stderr.
#   JOBS=N sh tools/windows/qtbase.sh      (default: every core)
#   sh tools/windows/qtbase.sh --prefix-only   the prefix if built, else fail
set -eu
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-$(nproc)}
log() { echo "qtbase: $*" >&2; }

if [ "${1:-}" != "--prefix-only" ]; then
    for tool in x86_64-w64-mingw32-g++-posix dpkg-source ninja moc; do
        if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x /usr/lib/qt6/libexec/$tool ]; then
            sh "$here/../install-deps.sh" windows
            break
        fi
    done
fi

# The host tools (moc, rcc, uic, ...) must be the same Qt version as the
# target libraries, so the version is the host's.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
[ -n "$version" ] || { log "qt6-base-dev-tools is not installed"; exit 1; }
upstream=${version%%+*}

# What the window, the CLI and their tests need, and nothing else.  The
# +dfsg tarball has no wintab headers, so tablet input is left out.  The
# programs load two plugins, the windows platform and the windowsvista style
# (packaging/windows.cmake): not the direct2d platform (a second copy of the
# windows one; Direct2D itself stays, the windows platform's fonts use it), no
# image format plugin (the icons are PNGs, which QtGui reads itself), no TLS
# backend (the network lines are plain TCP), no touch or network-information
# plugin.
features="-DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
 -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF
 -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF
 -DFEATURE_direct2d1_1=OFF
 -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
 -DFEATURE_schannel=OFF -DFEATURE_tuiotouch=OFF -DFEATURE_networklistmanager=OFF
 -DFEATURE_network=ON -DFEATURE_testlib=ON
 -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DBUILD_SHARED_LIBS=ON
 -DCMAKE_BUILD_TYPE=Release"
# Nor what no program here uses: a sixth less to compile. The window is line
# edits, drop-downs, buttons, labels and message boxes in a scroll area; the
# tests add an input dialog and the edits' context menu; the lines are plain
# TCP sockets and name lookups. The windows platform draws text through GDI,
# so FreeType (and with it the offscreen platform) goes too. Kept for the
# menus around the form: the file and progress dialogs (configuration files,
# the search for an encoder, the exports of the live view and the record),
# the table widget and the date edit with its calendar (the record's table
# and its filter).
# Kept although unused: the tool bar (QtWidgets' compatibility code includes
# its header), and the tree and tab widget views (the
# windowsvista style draws them).
features="$features
 -DFEATURE_freetype=OFF -DFEATURE_pdf=OFF -DFEATURE_movie=OFF
 -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
 -DFEATURE_textodfwriter=OFF -DFEATURE_systemtrayicon=OFF
 -DFEATURE_sessionmanager=OFF -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF
 -DFEATURE_undogroup=OFF -DFEATURE_whatsthis=OFF
 -DFEATURE_picture=OFF -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
 -DFEATURE_mimetype=OFF -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
 -DFEATURE_jalalicalendar=OFF -DFEATURE_hijricalendar=OFF
 -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_transposeproxymodel=OFF
 -DFEATURE_concatenatetablesproxymodel=OFF
 -DFEATURE_http=OFF -DFEATURE_networkdiskcache=OFF -DFEATURE_dnslookup=OFF
 -DFEATURE_localserver=OFF -DFEATURE_sspi=OFF -DFEATURE_gssapi=OFF
 -DFEATURE_socks5=OFF -DFEATURE_topleveldomain=OFF -DFEATURE_dtls=OFF
 -DFEATURE_ocsp=OFF
 -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF -DFEATURE_mdiarea=OFF
 -DFEATURE_dockwidget=OFF -DFEATURE_statusbar=OFF -DFEATURE_toolbox=OFF
 -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF -DFEATURE_keysequenceedit=OFF
 -DFEATURE_fontcombobox=OFF -DFEATURE_syntaxhighlighter=OFF
 -DFEATURE_textbrowser=OFF -DFEATURE_splashscreen=OFF -DFEATURE_undoview=OFF
 -DFEATURE_datawidgetmapper=OFF -DFEATURE_commandlinkbutton=OFF
 -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF
 -DFEATURE_errormessage=OFF -DFEATURE_wizard=OFF
 -DFEATURE_treewidget=OFF -DFEATURE_listwidget=OFF
 -DFEATURE_columnview=OFF
 -DFEATURE_style_stylesheet=OFF"
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo none)
key=$( (echo "$version"; echo "$compiler"; echo $features) | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/encoder-config
prefix=$cache/qtbase-win64-$upstream-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
if [ "${1:-}" = "--prefix-only" ]; then
    log "not built yet: run sh tools/windows/qtbase.sh"
    exit 1
fi

if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi

# apt-get source needs deb-src entries; derive them from the machine's own
# deb entries (deb822 .sources files, or one-line sources.list) when absent.
has_src() {
    grep -qs -E '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
if ! has_src; then
    log "adding deb-src entries beside the deb entries"
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed -n '/^Types:/s/.*/Types: deb-src/;p' "$f" >>"$tmp"
        echo >>"$tmp"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$tmp"
    done
    case $(basename "$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)") in
    "") $as_root cp "$tmp" /etc/apt/sources.list.d/encoder-config-src.list ;;
    *) $as_root cp "$tmp" /etc/apt/sources.list.d/encoder-config-src.sources ;;
    esac
    rm -f "$tmp"
    $as_root chmod 644 /etc/apt/sources.list.d/encoder-config-src.*
    $as_root apt-get update -qq
fi

work=$cache/qtbase-win64-work-$key
rm -rf "$work"
mkdir -p "$work"
cd "$work"
log "fetching qt6-base $version source"
# Unpacking (dpkg-source) applies Debian's patches.
apt-get source -qq "qt6-base=$version" >/dev/null
src=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
[ -n "$src" ] || { log "no unpacked source"; exit 1; }

log "configuring into $prefix"
# shellcheck disable=SC2086
cmake -G Ninja -S "$src" -B build \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    $features >build-configure.log 2>&1 || { tail -40 build-configure.log >&2; exit 1; }
log "building with $jobs jobs"
cmake --build build --parallel "$jobs" >build.log 2>&1 || { tail -40 build.log >&2; exit 1; }
cmake --install build --strip >install.log 2>&1 || { tail -40 install.log >&2; exit 1; }
touch "$prefix/.complete"
cd /
rm -rf "$work"
log "done"
echo "$prefix"
