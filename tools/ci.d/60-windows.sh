#!/bin/sh
# The Windows build, checked under Wine: builds qtbase for Windows once (cached,
# tools/windows/qtbase.sh), cross-builds the "windows" preset, then in a Wine
# prefix of its own under a fresh Xvfb:
#   - every unit test of the Windows build (ctest --preset windows);
#   - the window starts, a screenshot shows it whole, it closes cleanly;
#   - end to end on COM5, which the prefix maps to the virtual encoder's
#     pseudo-terminal, through the Win32 serial control: the window opens
#     COM5 and reads the configuration, a save lands in the encoder's
#     registers, pulling the pseudo-terminal away ends in "串口错误";
#     encoder-cli.exe reads the same JSON as the Linux CLI;
#   - cpack makes the zip and the installer; the installer runs silently,
#     the installed program starts, the uninstaller removes it;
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
# Clicks at a point of the window, which the rig places at the desktop's corner.
click() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.5
}

echo "-- Wine prefix"
sh "$here/wine-prefix.sh" "$rig/com5" >/dev/null
"$WINESERVER" -p >/dev/null 2>&1
# The first program to draw starts Wine's desktop and builds its font cache;
# done once here instead of by many tests at once.
QT_QPA_PLATFORM=windows run "$wbuild/tst_selector.exe" >/dev/null 2>&1 || true

echo "-- unit tests under Wine"
(cd "$root" && ctest --preset windows --parallel "$(nproc)")

echo "-- the window under Wine"
start_sim --trace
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

click 120 195 # 打开串口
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
click 472 130
xdotool key ctrl+a type 17
click 120 351 # 保存配置
wait_for "$trace" 30 'status 保存配置参数成功' || fail "the save did not succeed"
wait_for "$rig/sim.out" 10 ' 00 10 00 00 ' || fail "the encoder saw no write"
click 120 278 # 读取参数
wait_for "$trace" 30 'rx  00 03 2A 00 11 ' || fail "the saved address is not in the encoder's registers"
echo "window: the save landed (address 17, the XON byte 0x11 on the line, read back)"

stop_sim # the pseudo-terminal goes away, as an unplugged adapter does
wait_for "$trace" 30 'box 串口错误' || fail "pulling the line away did not end in 串口错误"
wait_for "$trace" 10 'status 串口关闭' || fail "the port was not closed"
echo "window: line pulled away, 串口错误, port closed"

xdotool key Return # dismisses the box
sleep 1
"$WINE" taskkill /IM encoder-config.exe >/dev/null 2>&1 || true
n=0
while kill -0 "$tool" 2>/dev/null; do
    n=$((n + 1))
    [ "$n" -le 120 ] || fail "the window did not close"
    sleep 0.25
done
wait "$tool" || fail "the window ended with status $?"
tool=""
echo "window: closed cleanly"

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
click 120 195 # 打开串口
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
click $(((56 + 64) * 7 / 4 + 4)) $((2 + 36 + (144 + 28) * 7 / 4))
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
n=0
while kill -0 "$tool" 2>/dev/null; do
    n=$((n + 1))
    [ "$n" -le 120 ] || fail "the scaled window did not close"
    sleep 0.25
done
tool=""
stop_sim
echo "175 %: the window closed"
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
