# Sourced by the Wine scripts after they set $here to tools/windows: Wine
# itself, the prefix to run in, and where a program of the cross build finds
# its DLLs (the cached Qt, then the MinGW runtime).
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/encoder-config/wineprefix}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompt when a prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Wine names Unix files in the locale's character set: in the bare C locale
# of a fresh system, "绝对值编码器配置工具.lnk" would land mangled on disk.
case $(locale charmap 2>/dev/null) in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
: "${ENCODER_WINDOWS_QT:=$(sh "$here/qtbase.sh" --prefix-only)}"
# Wine's drive Z: is the root of the Unix file system.
dos_path() { printf 'Z:%s' "$1" | tr / '\\'; }
mingw_gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
WINEPATH="$(dos_path "$ENCODER_WINDOWS_QT/bin");$(dos_path "$mingw_gcc");$(dos_path /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
