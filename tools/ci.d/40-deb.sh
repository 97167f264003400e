#!/bin/sh
# Builds the Debian package and checks it as a distribution would: lintian,
# its contents (a manual page for every program, the copyright file under the
# licence of LICENSE, naming what encoder-cli has compiled in), the AppStream metadata and the desktop entry of the
# unpacked tree. Then starts the tool from the package: when CI is set it
# installs the package with apt-get as a user would, starts /usr/bin/encoder-config
# and removes the package again; elsewhere it leaves the system alone, asks
# apt-get only to simulate the install and starts the program from the
# unpacked tree. Uses the build folder of tools/test.sh, or $BUILD_DIR.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi

out=$(mktemp -d)
pid=""
installed=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    if [ -n "$installed" ]; then
        DEBIAN_FRONTEND=noninteractive $as_root apt-get remove -y -qq encoder-config >/dev/null
    fi
    rm -rf "$out"
}
trap cleanup EXIT
fail() {
    echo "40-deb: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$(ls "$out"/encoder-config_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends

# No errors, no warnings. The one warning left asks for the Debian bug that
# announces a new package; there is none outside Debian's own archive.
echo "-- lintian"
status=0
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs --display-info \
    "$deb" >"$out/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$out/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings (above)"
echo "lintian: no error, no warning"

tree="$out/tree"
dpkg-deb -x "$deb" "$tree"
programs=$(ls "$tree/usr/bin")
[ -n "$programs" ] || fail "the package holds no program"
for program in $programs; do
    [ -f "$tree/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done
for f in usr/share/applications/encoder-config.desktop \
    usr/share/icons/hicolor/scalable/apps/encoder-config.svg \
    usr/share/doc/encoder-config/copyright usr/share/doc/encoder-config/changelog.Debian.gz \
    usr/share/bash-completion/completions/encoder-cli; do
    [ -f "$tree/$f" ] || fail "/$f is not in the package"
done
# The packaged completion loads and completes a command.
bash --norc -c ". '$tree/usr/share/bash-completion/completions/encoder-cli' &&
    COMP_WORDS=(encoder-cli sc) COMP_CWORD=1 && _encoder_cli && [ \"\${COMPREPLY[*]}\" = scan ]" ||
    fail "the bash completion of encoder-cli does not complete \"sc\" to \"scan\""
ls "$tree"/usr/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no AppStream metainfo file"
for program in $programs; do
    grep -q "<binary>$program</binary>" "$tree"/usr/share/metainfo/*.metainfo.xml ||
        fail "$program is not among the <provides> of the AppStream metainfo file"
done
copyright="$tree/usr/share/doc/encoder-config/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable (DEP-5)"
# The tree itself is Apache-2.0; encoder-cli has CLI11 (BSD-3-clause) and
# nlohmann-json (Expat) compiled in, and the copyright file says so.
own=$(awk '/^Files: \*$/ { files = 1; next } files && /^License:/ { print $2; exit }' "$copyright")
[ "$own" = "Apache-2.0" ] || fail "the copyright file gives the tree the licence \"$own\", not Apache-2.0"
licences=$(sed -n 's/^License: *//p' "$copyright" | sort -u | tr '\n' ' ')
[ "$licences" = "Apache-2.0 BSD-3-clause Expat " ] ||
    fail "the copyright file names licences \"$licences\", not Apache-2.0, BSD-3-clause and Expat"
for compiled_in in "CLI11:libcli11-dev:usr/include/CLI/" "JSON for Modern C++:nlohmann-json3-dev:usr/include/nlohmann/"; do
    name=${compiled_in%%:*}
    rest=${compiled_in#*:}
    grep -q -F "$name" "$copyright" && grep -q -F "${rest%%:*}" "$copyright" &&
        grep -q "^Files: ${rest#*:}" "$copyright" ||
        fail "the copyright file does not name $name (${rest%%:*}), which encoder-cli has compiled in"
done
# Each licence named has its text in a paragraph of its own.
for licence in $licences; do
    grep -A1 "^License: $licence\$" "$copyright" | grep -q '^ ' ||
        fail "the copyright file has no text for the licence $licence"
done
if ! grep -q 'Apache License' "$root/LICENSE" || ! grep -q 'Version 2.0, January 2004' "$root/LICENSE"; then
    fail "LICENSE is not the Apache License 2.0"
fi
# shellcheck disable=SC2086 # one name a word
echo "programs with manual pages: $(printf '%s ' $programs)"

echo "-- appstreamcli validate"
appstreamcli validate --no-net --strict "$tree"/usr/share/metainfo/*.metainfo.xml ||
    fail "the AppStream metainfo file is not valid"
# The tree check also finds the desktop entry the metainfo launches.
appstreamcli validate-tree --no-net --strict "$tree" || fail "the unpacked tree fails AppStream's check"
echo "-- desktop-file-validate"
desktop-file-validate "$tree/usr/share/applications/encoder-config.desktop" ||
    fail "the desktop entry is not valid"
echo "desktop-file-validate: encoder-config.desktop is valid"

if [ -n "${CI:-}" ]; then
    DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq "$deb" >/dev/null
    installed=1
    for f in $programs; do
        [ -x "/usr/bin/$f" ] || fail "/usr/bin/$f was not installed"
    done
    tool=/usr/bin/encoder-config
else
    # Resolves the package's Depends against the system without changing it.
    apt-get install -s -qq "$deb" >"$out/simulate.log" 2>&1 ||
        { cat "$out/simulate.log" >&2; fail "apt-get cannot install the package"; }
    tool=$tree/usr/bin/encoder-config
fi

# Still running after 3 s: it started. Any exit before that is a failure.
QT_QPA_PLATFORM=offscreen "$tool" >"$out/tool.log" 2>&1 &
pid=$!
i=0
while [ $i -lt 30 ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        cat "$out/tool.log" >&2
        fail "$tool exited early (status $status)"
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
    cat "$out/tool.log" >&2
    fail "$tool ended with status $status instead of by the kill"
fi

if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive $as_root apt-get remove -y -qq encoder-config >/dev/null
    installed=""
    [ ! -e /usr/bin/encoder-config ] || fail "removal left /usr/bin/encoder-config"
    echo "40-deb: installed, started and removed encoder-config"
else
    echo "40-deb: checked the package and started encoder-config from it, without installing it (CI unset)"
fi
