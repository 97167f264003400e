#!/bin/sh
# Builds the Debian package, installs it with apt-get as a user would, starts
# the installed tool offscreen for a few seconds and removes the package.
# Uses the build folder of tools/test.sh, or $BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi

out=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    if dpkg-query -W -f='${Status}' encoder-config 2>/dev/null | grep -q 'install ok installed'; then
        DEBIAN_FRONTEND=noninteractive $as_root apt-get remove -y -qq encoder-config >/dev/null
    fi
    rm -rf "$out"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/encoder-config_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends

DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq "$deb" >/dev/null
for f in /usr/bin/encoder-config /usr/bin/encoder-sim \
    /usr/share/applications/encoder-config.desktop \
    /usr/share/icons/hicolor/scalable/apps/encoder-config.svg; do
    [ -e "$f" ] || { echo "40-deb: $f was not installed" >&2; exit 1; }
done

# Still running after 3 s: it started. Any exit before that is a failure.
QT_QPA_PLATFORM=offscreen /usr/bin/encoder-config >"$out/tool.log" 2>&1 &
pid=$!
i=0
while [ $i -lt 30 ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        echo "40-deb: the installed tool exited early (status $status):" >&2
        cat "$out/tool.log" >&2
        exit 1
    fi
    sleep 0.1
    i=$((i + 1))
done
kill "$pid"
status=0
wait "$pid" || status=$?
pid=""
# 143: ended by our SIGTERM.
if [ "$status" -ne 143 ]; then
    echo "40-deb: the installed tool ended with status $status instead of by the kill" >&2
    cat "$out/tool.log" >&2
    exit 1
fi

DEBIAN_FRONTEND=noninteractive $as_root apt-get remove -y -qq encoder-config >/dev/null
[ ! -e /usr/bin/encoder-config ] || { echo "40-deb: removal left /usr/bin/encoder-config" >&2; exit 1; }
echo "40-deb: installed, started and removed encoder-config"
