#!/bin/sh
# The Windows build, checked under Wine: builds qtbase for Windows once (cached,
# tools/windows/qtbase.sh), cross-builds the "windows" preset, then in a Wine
# prefix of its own under a fresh Xvfb:
#   - both programs carry their manifest, version resource and icon;
#   - every unit test of the Windows build (ctest --preset windows);
#   - the Win32 serial control on COM5 against the virtual encoder's echo
#     (tst_winserialline): arrived bytes are taken before a discard, and a
#     read of more than has come ends with what it has;
#   - the window starts, a screenshot shows it whole, it closes cleanly;
#   - end to end on COM5, which the prefix maps to the virtual encoder's
#     pseudo-terminal, through the Win32 serial control: the window opens
#     COM5 and reads the configuration, a save lands in the encoder's
#     registers, 位置曲线 (Ctrl+L) draws the moving position, 通讯记录
#     (Ctrl+R) shows the save's line from the record in the user's AppData,
#     pulling the pseudo-terminal away ends in "串口错误";
#     encoder-cli.exe reads the same JSON as the Linux CLI;
#   - the window opens tcp://127.0.0.1:5020, which encoder-sim.exe --listen
#     serves, and reads the configuration;
#   - cpack makes the zip and the installer; the installer runs silently,
#     the installed program starts, the uninstaller removes it;
#   - the notices, licence texts and manual are in the zip and the
#     installation; an upgrade finds the installed version; /ADD_TO_PATH
#     puts encoder-cli on PATH; the uninstaller leaves no registry key, PATH
#     entry or shortcut; system and user PATHs of about 30, 1,100 and 4,000
#     characters, %VARIABLES% in them, get the entry once and get back
#     whole; one that would grow past what Windows keeps is left alone.
#   - encoder-cli.exe's output in a console of its own, read back through
#     the console API, is the Linux CLI's, character for character;
#   - at 175 % (LogPixels 168) on a 1920x1080 desktop, the form is reached
#     scrolled (the unit test of that, under the windows platform), and in
#     the real window the "置位" row is scrolled to with the mouse wheel and
#     pressed: the preset goes out.
# Uses the Linux build of tools/test.sh (build/, or $BUILD_DIR) for the
# virtual encoder and the Linux CLI. Keeps the screenshot in build-windows/.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
wbuild=$root/build-windows
fail() {
    echo "60-windows: $*" >&2
    exit 1
}

if [ -z "${WINDOWS_CHECK_INNER:-}" ]; then
    sh "$root/tools/windows/qtbase.sh" >/dev/null
    cd "$root"
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    # Again inside an X server of its own: Wine draws its windows there. The
    # rig's desktop is 1280x1024 at its corner; the scaled one takes it all.
    WINDOWS_CHECK_INNER=1 exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" sh "$0"
fi

rig=$(mktemp -d)
export WINEPREFIX="$rig/prefix"
here=$root/tools/windows
. "$here/wine-env.sh"
run() { sh "$here/wine-run.sh" "$@"; }
sim=""
tool=""
cleanup() {
    for pid in $tool $sim; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $tool $sim; do
        wait "$pid" 2>/dev/null || true
    done
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    rm -rf "$rig"
}
trap cleanup EXIT

# Waits up to $2 seconds until file $1 has a line matching $3.
wait_for() {
    n=0
    until grep -q -- "$3" "$1" 2>/dev/null; do
        n=$((n + 1))
        [ "$n" -le $(($2 * 4)) ] || return 1
        sleep 0.25
    done
}
start_sim() {
    rm -f "$rig/com5"
    "$build/tools/encoder-sim/encoder-sim" --link "$rig/com5" --step 0 "$@" >"$rig/sim.out" 2>&1 &
    sim=$!
    wait_for "$rig/sim.out" 20 '^/dev/' || fail "the virtual encoder did not start"
}
stop_sim() {
    kill "$sim"
    wait "$sim" 2>/dev/null || true
    sim=""
}
# Waits up to 60 s until a window is drawn at the desktop's corner; leaves
# the screenshot in $shot and the window's size in $width and $height.
# Trimming the desktop's colour off leaves the window.
shot=$wbuild/windows-screenshot.png
wait_window() {
    n=0
    while :; do
        import -window root -crop 1280x1024+0+0 +repage "$shot"
        desktop=$(convert "$shot" -format '%[pixel:p{1279,1023}]' info:)
        set -- $(convert "$shot" -bordercolor "$desktop" -border 1 -trim -format '%w %h' info:)
        width=$1
        height=$2
        [ "$width" -gt 600 ] && [ "$height" -gt 400 ] && return 0
        n=$((n + 1))
        [ "$n" -le 60 ] || return 1
        sleep 1
    done
}
# Waits until the program $tool has ended; fails naming it ($1) if it does not.
wait_closed() {
    n=0
    while kill -0 "$tool" 2>/dev/null; do
        n=$((n + 1))
        [ "$n" -le 120 ] || fail "$1 did not close"
        sleep 0.25
    done
}
# Where the form starts on screenshot $1, below the title bar and any menu
# bar: the top edge of the port field (Combo1) in column $2, the first row
# that is not the form's background after a run of it, less $3, the field's
# top in the form at that scale. Form coordinates below are at 100 %.
form_top() {
    convert "$1" -crop "1x600+$2+0" +repage -depth 8 txt:- |
        awk -v off="$3" -F'[ ,:()]+' 'NR > 1 { c = $3 "," $4 "," $5
            if (c == "245,245,245") run++; else { if (run >= 5) { print $2 - off; exit } run = 0 } }'
}
# The same on a fresh screenshot of the desktop's corner, once the form is
# drawn (up to 10 s): the 100 % form's top.
window_top() {
    n=0
    until t=$(form_top "$shot" 150 88) && [ -n "$t" ]; do
        n=$((n + 1))
        [ "$n" -le 20 ] || return 1
        sleep 0.5
        import -window root -crop 1280x1024+0+0 +repage "$shot"
    done
    echo "$t"
}
# Clicks at a point of the window, which the rig places at the desktop's corner.
click() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.5
}

echo "-- identity of the programs: manifest, version resource, icon"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$wbuild/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $wbuild/CMakeCache.txt"
# A value of the version resource's string table, which is UTF-16: each key
# ends a line, its value is the next line that is not empty.
version_string() {
    wrestool -x --raw --type=16 "$1" | iconv -f UTF-16LE -t UTF-8 -c | tr '\0' '\n' |
        awk -v key="$2" 'found && NF { print; exit } $0 ~ (key "$") { found = 1 }'
}
# The fixed part of the version resource: "major.minor.patch.tweak".
fixed_version() {
    wrestool -x --raw --type=16 "$1" | od -An -tx1 -v | { tr -d ' \n'; echo; } |
        sed -n 's/.*bd04effe.\{8\}\(....\)\(....\)\(....\)\(....\).*/\2 \1 \4 \3/p' |
        { read -r a b c d && printf '%d.%d.%d.%d\n' "0x$(le "$a")" "0x$(le "$b")" "0x$(le "$c")" "0x$(le "$d")"; }
}
le() { printf '%s' "$1" | sed 's/\(..\)\(..\)/\2\1/'; }
want_fixed=$(echo "$version.0.0.0" | cut -d. -f1-4)
rsvg-convert --width 32 --height 32 --output "$rig/svg-32.png" "$root/packaging/encoder-config.svg"
for exe in encoder-config encoder-cli encoder-sim encoder-path; do
    file=$wbuild/$exe.exe
    manifest=$(wrestool -x --raw --type=24 --name=1 "$file") || fail "$exe.exe has no application manifest"
    printf '%s\n' "$manifest" | grep -q '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' ||
        fail "$exe.exe's manifest does not declare per-monitor-v2 DPI awareness"
    printf '%s\n' "$manifest" | grep -q '<activeCodePage[^>]*>UTF-8</activeCodePage>' ||
        fail "$exe.exe's manifest does not declare the UTF-8 code page"
    # Windows 10 and 11
    printf '%s\n' "$manifest" | grep -q '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' ||
        fail "$exe.exe's manifest names no supported Windows"
    for key in FileVersion ProductVersion; do
        [ "$(version_string "$file" $key)" = "$version" ] ||
            fail "$exe.exe's $key is \"$(version_string "$file" $key)\", not $version"
    done
    [ "$(version_string "$file" ProductName)" = "绝对值编码器配置工具" ] ||
        fail "$exe.exe's ProductName is \"$(version_string "$file" ProductName)\""
    for key in FileDescription LegalCopyright; do
        [ -n "$(version_string "$file" $key)" ] || fail "$exe.exe has no $key"
    done
    [ "$(fixed_version "$file")" = "$want_fixed" ] ||
        fail "$exe.exe's fixed file version is $(fixed_version "$file"), not $want_fixed"
    # The icon: every size Explorer asks for, and the 32-pixel one is the SVG's.
    wrestool -x --type=14 "$file" >"$rig/$exe.ico" 2>/dev/null && [ -s "$rig/$exe.ico" ] ||
        fail "$exe.exe has no icon"
    for size in 16 32 48 256; do
        icotool -l "$rig/$exe.ico" | grep -q -- "--width=$size --height=$size" ||
            fail "$exe.exe's icon has no $size-pixel image"
    done
    mkdir -p "$rig/$exe-icon"
    icotool -x --width=32 --height=32 -o "$rig/$exe-icon" "$rig/$exe.ico"
    differ=$(compare -metric AE "$rig/$exe-icon"/*.png "$rig/svg-32.png" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "$exe.exe's 32-pixel icon is not packaging/encoder-config.svg ($differ pixels differ)"
    echo "$exe.exe: manifest (PerMonitorV2, UTF-8, Windows 10/11), version $version" \
        "($(version_string "$file" FileDescription)), icon from the SVG"
done

echo "-- Wine prefix"
sh "$here/wine-prefix.sh" "$rig/com5" >/dev/null
"$WINESERVER" -p >/dev/null 2>&1
# The first program to draw starts Wine's desktop and builds its font cache;
# done once here instead of by many tests at once.
QT_QPA_PLATFORM=windows run "$wbuild/tst_selector.exe" >/dev/null 2>&1 || true

echo "-- unit tests under Wine"
# As on Linux, at least four at a time, also on two cores: a test under Wine
# spends much of its time starting and waiting.
jobs=$(nproc)
[ "$jobs" -ge 4 ] || jobs=4
(cd "$root" && ctest --preset windows --parallel "$jobs")

echo "-- the Win32 serial control on COM5"
# The encoder's echo is the line: what arrived is handed over before a
# discard, and a read of more than has come ends with what it has.
start_sim --echo
ENCODER_TEST_COM_PORT=5 run "$wbuild/tst_winserialline.exe" -o "$(dos_path "$rig/serialline.txt"),txt" \
    >/dev/null 2>&1 || true
stop_sim
grep -q '^Totals: 4 passed, 0 failed, 0 skipped' "$rig/serialline.txt" || {
    cat "$rig/serialline.txt" >&2
    fail "the Win32 serial control failed on COM5"
}
echo "serial control: arrived bytes taken before a discard; a short read ends with what it has"

echo "-- the window under Wine"
# The position moves, for the live view below.
start_sim --trace --step 500
export QT_LOGGING_RULES="encoder.line.debug=true;encoder.window.debug=true"
# Started as the Start menu starts it, with no standard error: the trace
# goes to its file.
run start /wait /unix "$wbuild/encoder-config.exe" -qwindowgeometry +0+0 &
tool=$!
wait_window || fail "the window did not start"
kill -0 "$tool" || fail "the window ended at once"
# Whole, the window is smaller than the screen; drawn, it has many colours.
colours=$(convert "$shot" -crop "${width}x$height+0+0" -format %k info:)
echo "screenshot: the window is $width x $height pixels at the desktop's corner, $colours colours"
[ "$width" -lt 1270 ] && [ "$height" -lt 1014 ] || fail "the window does not fit the screen"
[ "$colours" -gt 50 ] || fail "the window is not drawn ($colours colours)"

top=$(window_top) || fail "the port field is not in the screenshot"
click 120 $((top + 172)) # 打开串口
n=0
until trace=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/encoder-config/line-trace.txt' | grep .); do
    n=$((n + 1))
    [ "$n" -le 120 ] || fail "no trace file"
    sleep 0.25
done
echo "window: trace in ${trace#"$WINEPREFIX/"}"
# The probe listed COM5, the only port of the prefix, and selected it.
wait_for "$trace" 30 'open COM5 at 115200,n,8,1' || fail "the window did not open COM5"
wait_for "$trace" 60 'status 配置参数读取成功' || fail "no configuration read (trace: $trace)"
wait_for "$trace" 30 'rx  00 03 2A .*(accepted)' || fail "the configuration reply is not in the trace"
echo "window: opened COM5, 配置参数读取成功"

# The address field (通讯地址) becomes 17, which is 0x11 (XON) on the line;
# 保存配置 saves it; 读取参数
# reads it back from the encoder's registers.
click 472 $((top + 107))
xdotool key ctrl+a type 17
# The record of changes in the user's data folder: nothing has saved yet, and
# the unit tests above keep their records in folders of their own.
record_files() { find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/encoder-config/changes*.jsonl'; }
recorded=$(cat $(record_files) /dev/null | wc -l)
[ "$recorded" -eq 0 ] || fail "the user's record has $recorded lines before the window saved anything"
click 120 $((top + 328)) # 保存配置
wait_for "$trace" 30 'status 保存配置参数成功' || fail "the save did not succeed"
wait_for "$rig/sim.out" 10 ' 00 10 00 00 ' || fail "the encoder saw no write"
click 120 $((top + 255)) # 读取参数
wait_for "$trace" 30 'rx  00 03 2A 00 11 ' || fail "the saved address is not in the encoder's registers"
echo "window: the save landed (address 17, the XON byte 0x11 on the line, read back)"

# 位置曲线 (Ctrl+L) draws the polls as they come: its curve's colour, which
# nothing else on the desktop has, covers more of the screen as time goes on.
curve_pixels() {
    import -window root -crop 1280x1024+0+0 +repage "$rig/view.png"
    convert "$rig/view.png" -alpha off -fill black +opaque 'rgb(0,70,180)' \
        -fill white -opaque 'rgb(0,70,180)' -colorspace gray -format '%[fx:int(mean*w*h+0.5)]' info:
}
xdotool key ctrl+l
n=0
until first=$(curve_pixels) && [ "$first" -gt 20 ]; do
    n=$((n + 1))
    [ "$n" -le 40 ] || fail "位置曲线 drew no curve after Ctrl+L"
    sleep 0.5
done
n=0
until later=$(curve_pixels) && [ "$later" -gt $((first + 20)) ]; do
    n=$((n + 1))
    [ "$n" -le 40 ] || fail "位置曲线's curve did not grow ($first, then $later pixels)"
    sleep 0.5
done
echo "window: 位置曲线 draws the polled position ($first, then $later pixels of its curve)"
# 通讯记录 (Ctrl+R, typed in the view) reads the save's line from the record
# in the user's data folder.
xdotool key ctrl+r
shown=$((recorded + 1))
wait_for "$trace" 30 "record 显示 $shown 条，共 $shown 条" ||
    fail "通讯记录 did not show the save after Ctrl+R ($recorded lines before it): $(grep ' record ' "$trace")"
record=$(record_files | grep '/changes\.jsonl$') || fail "no record of changes in the user's data folder"
tail -n 1 "$record" | grep -q '"action":"save","port":"COM5","result":"ACKNOWLEDGED".*"after":{"address":17,' ||
    fail "the record's last line is not the save: $(tail -n 1 "$record")"
echo "window: 通讯记录 shows the save (address 17, acknowledged), recorded in ${record#"$WINEPREFIX/"}"

stop_sim # the pseudo-terminal goes away, as an unplugged adapter does
wait_for "$trace" 30 'box 串口错误' || fail "pulling the line away did not end in 串口错误"
wait_for "$trace" 10 'status 串口关闭' || fail "the port was not closed"
echo "window: line pulled away, 串口错误, port closed"

xdotool key Return # dismisses the box
sleep 1
"$WINE" taskkill /IM encoder-config.exe >/dev/null 2>&1 || true
wait_closed "the window"
wait "$tool" || fail "the window ended with status $?"
tool=""
echo "window: closed cleanly"

echo "-- the window on encoder-sim.exe over TCP"
# Trying it without an encoder, as on Windows: the virtual encoder serves
# raw RTU on a TCP port, the window opens tcp://127.0.0.1:5020.
run "$wbuild/encoder-sim.exe" --listen 127.0.0.1:5020 --trace >"$rig/winsim.out" 2>&1 &
sim=$!
wait_for "$rig/winsim.out" 60 '^tcp://127.0.0.1:5020' || fail "encoder-sim.exe did not listen: $(cat "$rig/winsim.out")"
run "$wbuild/encoder-config.exe" -qwindowgeometry +0+0 2>"$rig/tcp.trace" &
tool=$!
wait_window || fail "the window did not start"
top=$(window_top) || fail "the port field is not in the screenshot"
click 150 $((top + 102)) # the port field (Combo1)
xdotool key ctrl+a type 'tcp://127.0.0.1:5020'
click 120 $((top + 172)) # 打开串口
wait_for "$rig/tcp.trace" 60 'status 配置参数读取成功' || fail "the window read no configuration from encoder-sim.exe: $(tail -5 "$rig/tcp.trace")"
wait_for "$rig/winsim.out" 10 'client 127.0.0.1 port [0-9]* connected' || fail "encoder-sim.exe saw no client"
wait_for "$rig/winsim.out" 10 'tx  00 03 2A ' || fail "encoder-sim.exe sent no configuration"
"$WINE" taskkill /IM encoder-config.exe >/dev/null 2>&1 || true
wait_closed "the window on tcp://"
tool=""
stop_sim
echo "window: read the configuration from encoder-sim.exe --listen 127.0.0.1:5020 (tcp://127.0.0.1:5020)"

echo "-- encoder-cli.exe on COM5"
start_sim
run "$wbuild/encoder-cli.exe" --port COM5 read --json | tr -d '\r' >"$rig/win.json"
"$build/src/cli/encoder-cli" --port "$rig/com5" read --json >"$rig/linux.json"
stop_sim
diff "$rig/win.json" "$rig/linux.json" || fail "encoder-cli.exe and the Linux CLI differ"
echo "encoder-cli.exe: the same $(wc -l <"$rig/win.json")-line JSON as on Linux"

echo "-- the zip and the installer"
(cd "$wbuild" && cpack -G "ZIP;NSIS" -B "$rig/pkg" >/dev/null)
zip=$(ls "$rig"/pkg/encoder-config-*-win64.zip)
setup=$(ls "$rig"/pkg/encoder-config-*-win64-setup.exe)
echo "packages: $(basename "$zip") $(basename "$setup")"
unzip -l "$zip" | grep -q 'bin/platforms/qwindows.dll' || fail "the zip has no Qt platform plugin"
unzip -l "$zip" | grep -q 'bin/encoder-sim.exe' || fail "the zip has no encoder-sim.exe"
run "$setup" /S
installed="$WINEPREFIX/drive_c/Program Files/encoder-config"
[ -f "$installed/bin/encoder-config.exe" ] || fail "the installer installed no program"
[ -f "$installed/bin/Qt6Widgets.dll" ] || fail "the installer installed no Qt"
find "$WINEPREFIX/drive_c" -name '绝对值编码器配置工具.lnk' | grep -q . || fail "no Start-menu entry"
# The installed program alone, with no DLL search path of the build, and
# its trace on standard error: it opens COM5.
start_sim
WINEPATH= WINEQT_LOGGING_RULES=$QT_LOGGING_RULES "$WINE" "$installed/bin/encoder-config.exe" \
    -qwindowgeometry +0+0 2>"$rig/installed.trace" &
tool=$!
wait_window || fail "the installed program did not start"
top=$(window_top) || fail "the installed program's port field is not in the screenshot"
click 120 $((top + 172)) # 打开串口
wait_for "$rig/installed.trace" 60 'status 配置参数读取成功' || fail "the installed program read no configuration"
stop_sim
wait_for "$rig/installed.trace" 30 'box 串口错误' || fail "the installed program missed the unplug"
xdotool key Return
sleep 1
"$WINE" taskkill /IM encoder-config.exe >/dev/null 2>&1 || true
wait "$tool" || fail "the installed program ended with status $?"
tool=""
"$WINE" "$installed/Uninstall.exe" /S
n=0
while [ -e "$installed/bin/encoder-config.exe" ]; do
    n=$((n + 1))
    [ "$n" -le 120 ] || fail "the uninstaller left the program"
    sleep 0.25
done
echo "installer: installed silently; the installed program read the configuration on COM5"
echo "  (trace on standard error), missed no unplug, closed cleanly; uninstalled"

echo "-- notices, manual, PATH, Start menu and what the uninstaller leaves"
# The notices name every DLL the zip ships, the licence texts are beside
# them, and the CLI's manual is text made from docs/man.
listing=$(unzip -Z1 "$zip")
for f in LICENSE THIRD-PARTY-NOTICES.txt licenses/qt6-base.copyright.txt \
    licenses/common-licenses/LGPL-3.txt licenses/common-licenses/GPL-3.txt \
    licenses/cli11.copyright.txt licenses/nlohmann-json3.copyright.txt \
    licenses/gcc-mingw-w64.copyright.txt licenses/mingw-w64.copyright.txt doc/encoder-cli.txt \
    doc/encoder-config.txt doc/encoder-sim.txt README.txt licenses/qtbase.sh \
    "source/encoder-config-$version-source.zip"; do
    printf '%s\n' "$listing" | grep -q "^[^/]*/$f\$" || fail "the zip has no $f"
done
unzip -q -o "$zip" -d "$rig/unzipped"
unpacked=$(ls -d "$rig"/unzipped/encoder-config-*-win64)
notices=$(tr -d '\r' <"$unpacked/THIRD-PARTY-NOTICES.txt")
# Everything in bin\ but the two programs is someone else's: a DLL, a plugin,
# Qt's translations.
for shipped in $(printf '%s\n' "$listing" | sed -n 's|^[^/]*/bin/\(.*/\)*\([^/][^/]*\)$|\2|p'); do
    case $shipped in encoder-config.exe | encoder-cli.exe | encoder-sim.exe) continue ;; esac
    printf '%s\n' "$notices" | grep -q -F "$shipped" ||
        fail "THIRD-PARTY-NOTICES.txt does not name $shipped, which the zip ships"
done
for name in 'Qt 6' 'GNU Lesser General Public License version 3' 'apt-get source qt6-base=' \
    'GCC Runtime Library' winpthreads CLI11 nlohmann-json 'Permission is hereby granted' \
    'Redistribution and use in source and binary forms'; do
    printf '%s\n' "$notices" | grep -q -F "$name" || fail "THIRD-PARTY-NOTICES.txt does not name \"$name\""
done
manual=$(tr -d '\r' <"$unpacked/doc/encoder-cli.txt")
printf '%s\n' "$manual" | grep -q '^NAME' && printf '%s\n' "$manual" | grep -q '^ *encoder-cli .* RS485' ||
    fail "doc/encoder-cli.txt is not the rendered manual page"
! printf '%s' "$manual" | grep -q "$(printf '\b')\|\\\\f" || fail "doc/encoder-cli.txt holds groff escapes"
# The manuals and the README are Windows': ports, lines, the trace, the
# prompts and the virtual encoder as on Windows, and nothing of Linux.
for f in doc/encoder-config.txt doc/encoder-cli.txt doc/encoder-sim.txt README.txt; do
    text=$(tr -d '\r' <"$unpacked/$f")
    linux=$(printf '%s\n' "$text" | grep -n -E '/dev/|/tmp/|/usr/|/etc/|dialout|QT_QPA_PLATFORM|ttyS|ttyUSB|bash-completion|\.desktop|see the README' || true)
    [ -z "$linux" ] || fail "$f speaks of Linux: $linux"
done
windows_text=$(cat "$unpacked/doc/encoder-config.txt" "$unpacked/doc/encoder-cli.txt" | tr -d '\r')
for want in '\\.\COM' 'COM255' 'tcp://HOST:PORT' 'rfc2217://HOST:PORT' '%LOCALAPPDATA%\encoder-config\line-trace.txt' \
    '2> trace.txt' 'set QT_LOGGING_RULES=encoder.line.debug=true' '$env:QT_LOGGING_RULES' \
    'encoder-sim --listen 127.0.0.1:5020' 'encoder-cli --port COM3 read' 'PowerShell'; do
    printf '%s\n' "$windows_text" | grep -q -F -- "$want" || fail "the Windows manuals do not say \"$want\""
done
readme=$(tr -d '\r' <"$unpacked/README.txt")
for want in 'bin\encoder-config.exe' 'encoder-sim --listen 127.0.0.1:5020' 'tcp://127.0.0.1:5020' \
    'doc\encoder-config.txt' "source\\encoder-config-$version-source.zip" 'licenses\qtbase.sh'; do
    printf '%s\n' "$readme" | grep -q -F -- "$want" || fail "README.txt does not say \"$want\""
done
# Qt's build recipe is the one of this tree, and the source is this version's.
cmp -s "$unpacked/licenses/qtbase.sh" "$root/tools/windows/qtbase.sh" || fail "licenses/qtbase.sh is not tools/windows/qtbase.sh"
unzip -l "$unpacked/source/encoder-config-$version-source.zip" | grep -q "encoder-config-$version/tools/windows/qtbase.sh" ||
    fail "the source zip has no tools/windows/qtbase.sh"
grep -q -F 'licenses\qtbase.sh' "$unpacked/THIRD-PARTY-NOTICES.txt" || fail "the notices do not point to licenses\\qtbase.sh"
echo "manuals: doc/ holds the Windows form of the three manual pages (no Linux path or group); README.txt says"
echo "  how to start, try encoder-sim --listen and find the manuals; licenses/qtbase.sh and the source zip shipped"
# The installer's licence page is the licence and the notices.
nsi=$(find "$rig/pkg/_CPack_Packages" -name project.nsi | head -1)
page=$(sed -n 's/^ *!insertmacro MUI_PAGE_LICENSE "\(.*\)"/\1/p' "$nsi")
[ -f "$page" ] || fail "the installer has no licence page"
grep -q 'Apache License' "$page" && grep -q 'Third-party components' "$page" ||
    fail "the installer's licence page ($page) lacks the licence or the notices"
# The finish page offers to start the window.
grep -q -F '!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\encoder-config.exe"' "$nsi" ||
    fail "the installer's finish page does not offer to start encoder-config.exe"
# The "already installed" question is asked in the installer's language
# (Chinese here) and names the version the uninstall entry records.
awk '/^Function .onInit/,/^FunctionEnd/' "$nsi" |
    grep -q -F 'ReadRegStr $1 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\encoder-config" "DisplayVersion"' ||
    fail "the installer does not read the installed version"
grep -q -F 'LangString ENCODER_ALREADY_INSTALLED ${LANG_SIMPCHINESE} "本机已安装绝对值编码器配置工具 $1 版' "$nsi" ||
    fail "the installer has no Chinese \"already installed\" question naming the installed version"
echo "zip: the notices name every file of others in bin\\; licence texts and doc/encoder-cli.txt beside them"
# The installer looks like the product's: its own version resource and a
# DPI-aware manifest, the product's name where NSIS would name itself, no
# NSIS picture, Start-menu names in the installer's language, "run now"
# through Explorer, and the old version uninstalled only once the install
# begins (a cancelled page leaves it whole).
installer_identity() {
    [ "$(version_string "$1" ProductName)" = "绝对值编码器配置工具" ] ||
        fail "$2's ProductName is \"$(version_string "$1" ProductName)\""
    [ "$(version_string "$1" FileVersion)" = "$version" ] || fail "$2's FileVersion is \"$(version_string "$1" FileVersion)\""
    [ "$(fixed_version "$1")" = "$want_fixed" ] || fail "$2's fixed file version is $(fixed_version "$1")"
    [ -n "$(version_string "$1" LegalCopyright)" ] || fail "$2 has no LegalCopyright"
}
installer_identity "$setup" setup.exe
wrestool -x --raw --type=24 "$setup" | grep -q '<dpiAware[^>]*>true</dpiAware>' || fail "setup.exe's manifest declares no DPI awareness"
grep -q -F 'BrandingText 绝对值编码器配置工具' "$nsi" || fail "the installer shows NSIS's branding text"
! grep -q '^ *!define MUI_HEADERIMAGE *$' "$nsi" || fail "the installer shows NSIS's header picture"
grep -q '^ *!define MUI_WELCOMEFINISHPAGE_BITMAP ".*side.bmp"' "$nsi" || fail "the installer shows NSIS's side picture"
! grep -q 'Uninstall\.lnk' "$nsi" || fail "the Start menu's uninstall entry is the English Uninstall.lnk"
grep -q -F 'LangString ENCODER_UNINSTALL_LINK ${LANG_SIMPCHINESE} "卸载绝对值编码器配置工具"' "$nsi" ||
    fail "the Start menu's uninstall entry has no Chinese name"
awk '/^Function EncoderRunNow/,/^FunctionEnd/' "$nsi" | grep -q -F 'Exec '"'"'"$WINDIR\explorer.exe" "$INSTDIR\bin\encoder-config.exe"' &&
    grep -q -F '!define MUI_FINISHPAGE_RUN_FUNCTION EncoderRunNow' "$nsi" || fail "\"run now\" does not start the window through Explorer"
! awk '/^Function .onInit/,/^FunctionEnd/' "$nsi" | grep -q ExecWait || fail "the installer uninstalls the old version before the install begins"
echo "installer: version resource, DPI-aware manifest, its own name and picture, 卸载 in the Start menu,"
echo "  run now through Explorer, the old version uninstalled once the install begins"

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\encoder-config'
vendor_key='HKLM\Software\encoder-config developers'
env_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
reg_value() { "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
# What an uninstallation has left, a line each. The uninstaller runs on
# from a copy of itself after Uninstall.exe returns, so this is polled.
leftovers() {
    [ ! -e "$installed/bin/encoder-config.exe" ] || echo "the program"
    ! "$WINE" reg query "$uninstall_key" >/dev/null 2>&1 || echo "$uninstall_key"
    ! "$WINE" reg query "$vendor_key" >/dev/null 2>&1 || echo "$vendor_key"
    ! reg_value "$env_key" PATH | grep -q -F 'encoder-config' || echo "encoder-config on PATH"
    find "$WINEPREFIX/drive_c" -name '*.lnk' -path '*绝对值编码器配置工具*' || echo "no drive C:"
}
# Waits until an uninstallation has left nothing; fails naming what is left.
wait_uninstalled() {
    n=0
    while left=$(leftovers) && [ -n "$left" ]; do
        n=$((n + 1))
        [ "$n" -le 60 ] || fail "the uninstaller left: $left"
        sleep 0.5
    done
}
# The uninstallation above, of a plain silent install, has finished.
wait_uninstalled
# An older version (the same tree packed as 0.9) is installed: the installer
# finds it under the same key and uninstalls it first (the silent answer to
# its question). A value only that uninstallation removes tells it did.
(cd "$wbuild" && cpack -G NSIS -B "$rig/older" -D CPACK_PACKAGE_VERSION=0.9 >/dev/null)
run "$(ls "$rig"/older/encoder-config-*-setup.exe)" /S
[ "$(reg_value "$uninstall_key" DisplayVersion)" = 0.9 ] || fail "version 0.9 did not install"
"$WINE" reg add "$uninstall_key" /v EncoderCheck /d older /f >/dev/null 2>&1
run "$setup" /S /ADD_TO_PATH
[ -z "$(reg_value "$uninstall_key" EncoderCheck)" ] || fail "the installer did not uninstall version 0.9 first"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] ||
    fail "after the upgrade the Apps list shows version $(reg_value "$uninstall_key" DisplayVersion)"
for f in THIRD-PARTY-NOTICES.txt licenses/qt6-base.copyright.txt licenses/common-licenses/LGPL-3.txt \
    doc/encoder-cli.txt doc/encoder-config.txt doc/encoder-sim.txt README.txt licenses/qtbase.sh; do
    [ -f "$installed/$f" ] || fail "the installer installed no $f"
done
[ "$(reg_value "$uninstall_key" DisplayIcon)" = 'C:\Program Files\encoder-config\bin\encoder-config.exe' ] ||
    fail "the Apps list's icon is \"$(reg_value "$uninstall_key" DisplayIcon)\", not the program's"
# The Start-menu folder is the product's name, without a version.
menu=$(find "$WINEPREFIX/drive_c" -name '绝对值编码器配置工具.lnk' | head -1)
[ "$(basename "$(dirname "$menu")")" = "绝对值编码器配置工具" ] ||
    fail "the Start-menu entry is in \"$(basename "$(dirname "$menu")")\""
# /ADD_TO_PATH: the system PATH has the programs' folder, and a new command
# prompt finds encoder-cli there (no search path of the build).
reg_value "$env_key" PATH | grep -q -F 'C:\Program Files\encoder-config\bin' ||
    fail "the installer did not add its bin folder to PATH: $(reg_value "$env_key" PATH)"
found=$(cd "$rig" && env -u WINEPATH "$WINE" cmd /c 'cd /d C:\ & encoder-cli --version' 2>/dev/null | tr -d '\r')
[ "$found" = "encoder-cli $version" ] || fail "encoder-cli on PATH answered \"$found\""
installer_identity "$installed/Uninstall.exe" Uninstall.exe
find "$WINEPREFIX/drive_c" -name 'Uninstall 绝对值编码器配置工具.lnk' -path '*绝对值编码器配置工具*' | grep -q . ||
    fail "no Start-menu uninstall entry in the installer's language"
size=$(reg_value "$uninstall_key" EstimatedSize)
used=$(du -sk "$installed" | cut -f1)
[ -n "$size" ] && [ $((size)) -ge $((used * 9 / 10)) ] && [ $((size)) -le $((used * 11 / 10)) ] ||
    fail "the Apps list's size is \"$size\" KB, the installation $used KB"
echo "installer: upgraded 0.9 (uninstalled first); notices and manual installed; Apps-list icon is the program;"
echo "  Start-menu folder 绝对值编码器配置工具; /ADD_TO_PATH put encoder-cli on PATH ($found)"
"$WINE" "$installed/Uninstall.exe" /S
wait_uninstalled
echo "uninstaller: no registry key, no PATH entry, no Start-menu entry left"

echo "-- PATH of any length, through install and uninstall"
# encoder-path.exe changes PATH: the system's (/ADD_TO_PATH) or the user's
# (/ADD_TO_PATH=user) gets the bin folder appended once, the other stays,
# %VARIABLES% stay unexpanded, and the uninstall gives back the value as it
# was, character for character. NSIS's own strings would cut these at 1024.
user_env_key='HKCU\Environment'
bin_dir='C:\Program Files\encoder-config\bin'
# A PATH of about $1 characters, %VARIABLES% among its entries, not ending in ';'.
make_path() {
    awk -v n="$1" 'BEGIN {
        p = "%SystemRoot%\\system32;%SystemRoot%;%USERPROFILE%\\bin"
        for (i = 0; length(p) < n; i++) p = p ";C:\\Program Files\\Vendor " i "\\Tool %ProgramData%\\bin"
        p = substr(p, 1, n); sub(/;+$/, "", p); print p }'
}
# Sets value PATH of key $1 to $2 (REG_EXPAND_SZ), or deletes it when $2 is empty.
set_path() {
    if [ -n "$2" ]; then
        "$WINE" reg add "$1" /v PATH /t REG_EXPAND_SZ /d "$2" /f >/dev/null 2>&1 || fail "cannot set PATH of $1"
    else
        "$WINE" reg delete "$1" /v PATH /f >/dev/null 2>&1 || true
    fi
}
# PATH of key $1 as its type, a tab and its value, from one query; asked
# again when reg answers nothing (under load it now and then does), so an
# absent value takes three queries.
tab=$(printf '\t')
read_path() {
    for _ in 1 2 3; do
        line=$("$WINE" reg query "$1" /v PATH 2>/dev/null | tr -d '\r' |
            sed -n "s/^ *PATH *\(REG_[A-Z_]*\) *\(.*\)\$/\1$tab\2/p")
        [ -z "$line" ] || break
    done
    printf '%s' "$line"
}
# Fails unless PATH of key $1 is $2 (and REG_EXPAND_SZ), or absent when $2 is empty.
expect_path() {
    line=$(read_path "$1")
    got=${line#*"$tab"}
    type=${line%%"$tab"*}
    [ "$got" = "$2" ] || fail "$3: PATH of $1 is ${#got} characters ($(printf '%s' "$got" | tail -c 60)), not the ${#2} expected ($(printf '%s' "$2" | tail -c 60))"
    [ -z "$2" ] || [ "$type" = REG_EXPAND_SZ ] || fail "$3: PATH of $1 is $type now"
}
system_path=$(reg_value "$env_key" PATH)
# scope (system or user), the system's PATH, the user's PATH
path_case() {
    set_path "$env_key" "$2"
    set_path "$user_env_key" "$3"
    if [ "$1" = system ]; then switch=/ADD_TO_PATH; else switch=/ADD_TO_PATH=user; fi
    run "$setup" /S $switch
    want_system=$2
    want_user=$3
    if [ "$1" = system ]; then want_system="$2;$bin_dir"; else want_user="${3:+$3;}$bin_dir"; fi
    expect_path "$env_key" "$want_system" "installed ($1, ${#2} + ${#3} characters)"
    expect_path "$user_env_key" "$want_user" "installed ($1, ${#2} + ${#3} characters)"
    "$WINE" "$installed/Uninstall.exe" /S
    n=0
    while [ -e "$installed/bin/encoder-config.exe" ] || [ -e "$installed/encoder-path.exe" ]; do
        n=$((n + 1))
        [ "$n" -le 120 ] || fail "the uninstaller left the program"
        sleep 0.25
    done
    expect_path "$env_key" "$2" "uninstalled ($1, ${#2} + ${#3} characters)"
    expect_path "$user_env_key" "$3" "uninstalled ($1, ${#2} + ${#3} characters)"
}
p1100=$(make_path 1113)
p4000=$(make_path 4000)
path_case system "$system_path" ""
path_case system "$p1100" '%USERPROFILE%\tools'
path_case system "$p4000" "$p1100"
path_case user "$system_path" ""
path_case user "$system_path" "$p1100"
path_case user "$p1100" "$p4000"
echo "PATH: system and user, of ${#system_path}, ${#p1100} and ${#p4000} characters: bin appended once,"
echo "  %VARIABLES% unexpanded, REG_EXPAND_SZ kept, given back whole by the uninstall"
# A PATH that the entry would make longer than Windows keeps is left as
# it is, and encoder-path.exe says why.
# Too long for reg's command line: a .reg file, UTF-16 as regedit reads
# REG_EXPAND_SZ (hex(2)) data.
full=$(make_path 32740)
{
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\%s]\r\n"PATH"=hex(2):' "${env_key#HKLM\\}"
    printf '%s\0' "$full" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//'
    printf '\r\n'
} | iconv -f UTF-8 -t UTF-16 >"$rig/long-path.reg"
"$WINE" regedit /S "$(dos_path "$rig/long-path.reg")" >/dev/null 2>&1
[ "$(reg_value "$env_key" PATH)" = "$full" ] || fail "cannot set a PATH of ${#full} characters"
run "$setup" /S /ADD_TO_PATH
expect_path "$env_key" "$full" "a PATH of ${#full} characters"
[ -z "$(reg_value "$uninstall_key" EncoderPathEntry)" ] || fail "the installer recorded a PATH entry it did not make"
why=$(run "$installed/encoder-path.exe" add system "$bin_dir" 2>&1) && fail "encoder-path.exe changed a PATH of ${#full} characters"
printf '%s\n' "$why" | grep -q 'PATH left as it is: PATH would be [0-9]* characters long' ||
    fail "encoder-path.exe did not say why it left PATH: $why"
"$WINE" "$installed/Uninstall.exe" /S
wait_uninstalled
expect_path "$env_key" "$full" "uninstalled, a PATH of ${#full} characters"
set_path "$env_key" "$system_path"
echo "PATH: one of ${#full} characters is left as it is ($(printf '%s' "$why" | tr -d '\r'))"

# ---- The console and the scale ----------------------------------------------

# Qt's own Chinese texts, where the window looks for them: beside the DLLs.
unzip -l "$zip" | grep -q 'bin/qtbase_zh_CN.qm' || fail "the zip has no qtbase_zh_CN.qm beside the DLLs"

echo "-- encoder-cli.exe in a console"
start_sim
run "$wbuild/console_readback.exe" "$(dos_path "$rig/console.txt")" \
    "$(dos_path "$wbuild/encoder-cli.exe")" --port COM5 read || fail "encoder-cli.exe read failed in a console"
"$build/src/cli/encoder-cli" --port "$rig/com5" read >"$rig/linux.txt"
stop_sim
# The first line tells the console's code page before and after: untouched.
set -- $(head -n 1 "$rig/console.txt")
[ "$3" = "$5" ] || fail "encoder-cli.exe left the console at code page $5, not $3"
# The rows the program wrote, without the empty ones below them.
sed 1d "$rig/console.txt" | awk 'NF { for (; blank > 0; blank--) print ""; print; next } { blank++ }' \
    >"$rig/console-rows.txt"
diff "$rig/console-rows.txt" "$rig/linux.txt" || fail "the console shows other characters than the Linux CLI writes"
grep -q '通讯地址' "$rig/console-rows.txt" || fail "no 通讯地址 in the console"
echo "console: encoder-cli.exe read shows the Linux CLI's $(wc -l <"$rig/linux.txt") lines (通讯地址 ...), code page $3 untouched"

echo "-- the window at 175 %"
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 168 /f >/dev/null 2>&1
# A desktop of its own, as large as the X server: 1097x617 pixels at 175 %.
scaled() { sh "$here/wine-run.sh" explorer /desktop=scaled,1920x1080 "$@"; }
rm -f "$rig/formframe.txt"
QT_QPA_PLATFORM=windows scaled "$(dos_path "$wbuild/tst_formframe.exe")" \
    -o "$(dos_path "$rig/formframe.txt"),txt" >/dev/null 2>&1 || true
wait_for "$rig/formframe.txt" 120 '^Totals:' || fail "the scaled form test did not finish"
grep -q 'scale 1.75: scrolled' "$rig/formframe.txt" || fail "the form was not scrolled at 175 %: $(grep QINFO "$rig/formframe.txt")"
grep -q '^Totals: [0-9]* passed, 0 failed' "$rig/formframe.txt" || {
    cat "$rig/formframe.txt" >&2
    fail "the form cannot be reached at 175 %"
}
echo "175 %: $(sed -n 's/^QINFO.*wholeFormReachable() //p' "$rig/formframe.txt"); every control reached"

start_sim --trace
# Its trace on standard error, which it has from the desktop's start.
trace=$rig/scaled.trace
QT_LOGGING_RULES="encoder.line.debug=true;encoder.window.debug=true" \
    scaled "$(dos_path "$wbuild/encoder-config.exe")" >/dev/null 2>"$trace" &
tool=$!
# The window at the desktop's corner, its frame at most the screen.
n=0
while :; do
    import -window root "$shot"
    desktop=$(convert "$shot" -format '%[pixel:p{1919,1079}]' info:)
    set -- $(convert "$shot" -bordercolor "$desktop" -border 1 -trim -format '%w %h %X %Y' info:)
    # Wider than the rig's desktop below it: 977 pixels of the form at 175 %.
    [ "$1" -gt 1300 ] && [ "$2" -gt 500 ] && break
    n=$((n + 1))
    [ "$n" -le 60 ] || fail "the scaled window did not start"
    sleep 1
done
echo "175 %: the window is $1 x $2 pixels on the 1920 x 1080 desktop"
[ "$1" -le 1920 ] && [ "$2" -le 1080 ] || fail "the window is larger than the screen"
# 打开串口 at (56,144)+(129,57) of the form, 1.75 times as large.
n=0
until top=$(form_top "$shot" $(((112 + 52) * 7 / 4 + 4)) $((88 * 7 / 4))) && [ -n "$top" ]; do
    n=$((n + 1))
    [ "$n" -le 20 ] || fail "the scaled port field is not in the screenshot"
    sleep 0.5
    import -window root "$shot"
done
click $(((56 + 64) * 7 / 4 + 4)) $((top + (144 + 28) * 7 / 4))
wait_for "$trace" 60 'status 配置参数读取成功' || fail "the scaled window read no configuration"
# The wheel to the form's foot, then 置位 (248,560)+(129,41): 42 pixels of
# the form above the view's lower edge at the frame's foot.
xdotool mousemove $(($3 + $1 - 19)) 600 # over the vertical scroll bar
for _ in $(seq 1 20); do xdotool click 5; done
sleep 1
import -window root "$wbuild/windows-scaled.png" # kept beside the other screenshot
click $(((248 + 64) * 7 / 4 + 4)) $(($4 + $2 - 5 - 42 * 7 / 4))
wait_for "$trace" 30 'status 置位中' || fail "置位 could not be pressed at 175 %"
wait_for "$rig/sim.out" 30 ' 00 10 00 13 ' || fail "the encoder saw no preset"
echo "175 %: scrolled with the wheel to 置位 and pressed it: the encoder saw the preset"
# Closed from inside its desktop: windows of another desktop are not seen.
scaled taskkill /IM encoder-config.exe >/dev/null 2>&1 || true
wait_closed "the scaled window"
tool=""
stop_sim
echo "175 %: the window closed"
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
