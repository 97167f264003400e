#!/bin/sh
# The layer check must fail where the table says no. On a copy of the tree,
# built (the table's targets only, unoptimised, through ccache where it is
# installed), breaks are planted in every row, src/master included, in every
# form a break can take; the copy is built again and the check must fail
# naming each one. The untouched copy must pass first, so a failure is the
# plant's. The plants come in two rounds, one of sources and one of CMake
# files, each undone before the next; the check must name each plant by
# what it breaks (the file and what it includes, links or needs), so each
# is seen to fail on its own account.
#   sh tests/layers/planted.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
build=$work/build
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
failed=0
touched=$work/touched
expected=$work/expected

mkdir "$tree"
(cd "$source" && tar cf - --exclude='./build*' --exclude=./.git --exclude='./fuzz/corpus' .) |
    (cd "$tree" && tar xf -)

launcher=""
if command -v ccache >/dev/null 2>&1; then
    # Paths below the work folder hash alike from one run to the next.
    CCACHE_BASEDIR=$work
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    export CCACHE_BASEDIR CCACHE_SLOPPINESS
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_FLAGS=-fpch-preprocess"
fi
# shellcheck disable=SC2086 # the launcher's words
if ! cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= $launcher >"$work/log" 2>&1 ||
    ! cmake "$build" >>"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "planted: the copy of the tree does not configure" >&2
    exit 1
fi

check() {
    python3 "$tree/tools/check-layers.py" --root "$tree" --build "$build" --jobs "$jobs" "$@"
}

# The table's targets; a plant may keep a program from linking, so the
# build goes on past a failure and the check says what is missing.
build() {
    # shellcheck disable=SC2046 # one target a word
    cmake --build "$build" --parallel "$jobs" --target $(check --targets) -- -k 0 \
        >"$work/build.log" 2>&1 || true
}

build
if ! check >"$work/out" 2>&1; then
    echo "planted: the untouched copy fails the check:" >&2
    cat "$work/out" >&2
    tail -n 40 "$work/build.log" >&2
    exit 1
fi

: >"$touched"
: >"$expected"
# touch FILE: FILE (from the root) is changed by a plant and put back after.
touch_() { echo "$1" >>"$touched"; }
expect() { printf '%s\n' "$1" >>"$expected"; }
# plant FILE LINE EXPECT: LINE added to FILE; the check must print EXPECT.
plant() {
    touch_ "$1"
    printf '%s\n' "$2" >>"$tree/$1"
    expect "$3"
}
# put back every file the round changed or made.
undo() {
    sort -u "$touched" | while read -r file; do
        if [ -e "$source/$file" ] && [ ! -L "$source/$file" ]; then
            rm -rf "${tree:?}/$file"
            cp "$source/$file" "$tree/$file"
        else
            rm -rf "${tree:?}/$file"
        fi
    done
    : >"$touched"
    : >"$expected"
}
# The round's build and check: the check fails and names every plant.
judge() {
    round=$1
    build
    if check >"$work/out" 2>&1; then
        echo "planted: the check passed with the $round planted" >&2
        failed=1
    fi
    while IFS= read -r line; do
        if ! grep -q -- "$line" "$work/out"; then
            echo "planted: with the $round planted, the check did not name '$line'" >&2
            failed=1
            missed=1
        fi
    done <"$expected"
    if [ -n "${missed:-}" ]; then
        cat "$work/out" >&2
        grep -E 'error|FAILED' "$work/build.log" | head -n 20 >&2 || true
        missed=""
    fi
    undo
}

# --- Round 1: sources -------------------------------------------------------
# A forbidden include in every row, quoted, angle-bracket, relative and
# indented.
while IFS='|' read -r file line want; do
    [ -n "$file" ] || continue
    plant "$file" "$line" "$want"
done <<'CASES'
src/number_text/number_text.cpp|#include "../rtu/frame.h"|src/number_text/number_text.cpp: includes src/rtu/frame.h
src/rtu/request.cpp|#include "../encoder/register_map.h"|src/rtu/request.cpp: includes src/encoder/register_map.h
src/rtu/answer_finder.h|  #  include "../encoder/reply_kind.h"|src/rtu/answer_finder.h: includes src/encoder/reply_kind.h
src/encoder/config_save.cpp|#include <../conversation/module1.h>|src/encoder/config_save.cpp: includes src/conversation/module1.h
src/encoder/reply_decode.h|#include "../conversation/poll_state.h"|src/encoder/reply_decode.h: includes src/conversation/poll_state.h
src/conversation/scheduler.cpp|#include "../master/encoder_link.h"|src/conversation/scheduler.cpp: includes src/master/encoder_link.h
src/conversation/session_trace.h|#include "../ui/field_binding.h"|src/conversation/session_trace.h: includes src/ui/field_binding.h
src/serial/serialcomm.cpp|#include "../encoder/register_map.h"|src/serial/serialcomm.cpp: includes src/encoder/register_map.h
src/master/transaction.h|#include "../conversation/rxcollector.h"|src/master/transaction.h: includes src/conversation/rxcollector.h
src/ui/selector.cpp|#include "../cli/cli_options.h"|src/ui/selector.cpp: includes src/cli/cli_options.h
src/cli/main.cpp|#include <../ui/qt_translation_dir.h>|src/cli/main.cpp: includes src/ui/qt_translation_dir.h
src/tasks/config_io.cpp|#include "../ui/qt_translation_dir.h"|src/tasks/config_io.cpp: includes src/ui/qt_translation_dir.h
src/tasks/scan.cpp|	#include "../conversation/module1.h"|src/tasks/scan.cpp: includes src/conversation/module1.h
src/app/main.cpp|#include "../master/transaction.h"|src/app/main.cpp: includes src/master/transaction.h
src/app/main.cpp|#include "module1.h"|src/app/main.cpp: includes src/conversation/module1.h
src/sim/encodersim.cpp|#include "../conversation/module1.h"|src/sim/encodersim.cpp: includes src/conversation/module1.h
tools/encoder-sim/main.cpp|#include "frame.h"|tools/encoder-sim/main.cpp: includes src/rtu/frame.h
fuzz/fuzz_receive.cpp|#include "../src/ui/qt_translation_dir.h"|fuzz/fuzz_receive.cpp: includes src/ui/qt_translation_dir.h
tests/support/memoryserialcomm.cpp|#include "../../src/ui/qt_translation_dir.h"|tests/support/memoryserialcomm.cpp: includes src/ui/qt_translation_dir.h
src/rtu/frame.cpp|#include "../../tests/support/replies.h"|src/rtu/frame.cpp: includes tests/support/replies.h
src/record/json_lines_log.cpp|#include "../rtu/frame.h"|src/record/json_lines_log.cpp: includes src/rtu/frame.h
src/sim/register_file.cpp|#include "../../fuzz/fuzz_script.h"|src/sim/register_file.cpp: includes fuzz/fuzz_script.h
src/master/transaction.cpp|#include_next "../conversation/poll_state.h"|src/master/transaction.cpp: includes src/conversation/poll_state.h
src/ui/accessible_names.cpp|#import "../cli/cli_port.h"|src/ui/accessible_names.cpp: includes src/cli/cli_port.h
src/rtu/reply.cpp|#include /* a comment */ "../encoder/reply_kind.h"|src/rtu/reply.cpp: includes src/encoder/reply_kind.h
src/number_text/number_text.cpp|%:include "../rtu/reply.h"|src/number_text/number_text.cpp: includes src/rtu/reply.h
CASES

# An include through a macro, and through a stringized path.
touch_ src/master/encoder_link.cpp
printf '%s\n' '#define PLANTED_HEADER "../ui/accessible_names.h"' '#include PLANTED_HEADER' \
    >>"$tree/src/master/encoder_link.cpp"
expect "src/master/encoder_link.cpp: includes src/ui/accessible_names.h"
touch_ src/encoder/reply_kind.cpp
printf '%s\n' '#define PLANTED_TEXT(x) #x' '#define PLANTED_PATH(x) PLANTED_TEXT(x)' \
    '#include PLANTED_PATH(../conversation/poll_state.h)' >>"$tree/src/encoder/reply_kind.cpp"
expect "src/encoder/reply_kind.cpp: includes src/conversation/poll_state.h"
# A directive over two lines.
touch_ src/serial/line_settings.cpp
printf '#inc\\\nlude "../encoder/register_map.h"\n' >>"$tree/src/serial/line_settings.cpp"
expect "src/serial/line_settings.cpp: includes src/encoder/register_map.h"
# An .inl file.
touch_ src/cli/planted.inl
echo '#include "../ui/qt_translation_dir.h"' >"$tree/src/cli/planted.inl"
plant src/cli/cli_port.cpp '#include "planted.inl"' \
    "src/cli/planted.inl: includes src/ui/qt_translation_dir.h"
# A folder of a row that is a symbolic link to another's.
touch_ src/encoder/planted_view
ln -s ../ui "$tree/src/encoder/planted_view"
plant src/encoder/configuration.cpp '#include "planted_view/qt_translation_dir.h"' \
    "src/encoder/configuration.cpp: includes src/ui/qt_translation_dir.h"
# A call up a layer through QMetaObject::invokeMethod, declared by hand.
touch_ src/master/encoder_link.cpp
printf '%s\n' '#include <QCoreApplication>' 'QString qtTranslationDir();' \
    'void plantedCallUp() { QMetaObject::invokeMethod(QCoreApplication::instance(), [] { qtTranslationDir(); }); }' \
    >>"$tree/src/master/encoder_link.cpp"
expect "libmaster.a\[encoder_link.cpp.o\]: needs qtTranslationDir(), defined in ui"
# And one through a declaration of its own.
touch_ src/rtu/line_trace.cpp
printf '%s\n' 'QString positionStaleText();' 'QString plantedCallUp() { return positionStaleText(); }' \
    >>"$tree/src/rtu/line_trace.cpp"
expect "librtu.a\[line_trace.cpp.o\]: needs positionStaleText(), defined in ui"
# A folder of src/ the table does not name.
touch_ src/gadgets
mkdir "$tree/src/gadgets"
echo 'int gadget() { return 1; }' >"$tree/src/gadgets/gadget.cpp"
expect "src/gadgets/ is a folder the layer table"
judge "sources"

# --- Round 2: CMake ---------------------------------------------------------
cmake_plant() {
    touch_ "$1"
    printf '%s\n' "$2" >>"$tree/$1"
}
# A header configure_file made of another row's.
cmake_plant src/rtu/CMakeLists.txt 'configure_file(${PROJECT_SOURCE_DIR}/src/conversation/poll_state.h ${CMAKE_CURRENT_BINARY_DIR}/planted/poll_state.h COPYONLY)
target_include_directories(rtu PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/planted)'
plant src/rtu/answer_finder.cpp '#include "poll_state.h"' \
    "src/rtu/answer_finder.cpp: includes src/rtu/planted/poll_state.h (generated)"
# rtu linking Qt Widgets.
cmake_plant src/rtu/CMakeLists.txt 'target_link_libraries(rtu PRIVATE Qt6::Widgets)'
expect "rtu (src/rtu) links Qt6::Widgets"
expect "rtu (src/rtu) links Qt's WIDGETS module"
expect "encoder-cli (src/cli) links Qt's WIDGETS module"
# A file outside src/ compiled into master, bridging to ui.
touch_ tests/support/planted_bridge.cpp
printf '%s\n' '#include "../../src/ui/qt_translation_dir.h"' \
    'QString plantedBridge() { return qtTranslationDir(); }' >"$tree/tests/support/planted_bridge.cpp"
cmake_plant src/master/CMakeLists.txt \
    'target_sources(master PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/planted_bridge.cpp)'
expect "master (src/master) compiles tests/support/planted_bridge.cpp"
expect "libmaster.a\[planted_bridge.cpp.o\]: needs qtTranslationDir(), defined in ui"
# cli linking an INTERFACE target that links ui.
cmake_plant src/cli/CMakeLists.txt 'add_library(planted_bridge INTERFACE)
target_link_libraries(planted_bridge INTERFACE ui)
target_link_libraries(cli PRIVATE planted_bridge)'
expect "cli (src/cli) links planted_bridge, a target the layer table"
expect "the target planted_bridge (INTERFACE_LIBRARY) is defined in src/cli/"
expect "encoder-cli (src/cli) has ui (src/ui) in what it links"
expect "link line of encoder-cli: src/ui/libui.a"
# ui's files compiled into cli.
cmake_plant src/cli/CMakeLists.txt 'target_sources(cli PRIVATE ${PROJECT_SOURCE_DIR}/src/ui/qt_translation.cpp)'
expect "cli (src/cli) compiles src/ui/qt_translation.cpp"
# -include as a compile option.
cmake_plant src/serial/CMakeLists.txt \
    'target_compile_options(serial PRIVATE -include ${PROJECT_SOURCE_DIR}/src/conversation/poll_state.h)'
expect "src/serial/serialcomm.cpp: includes src/conversation/poll_state.h"
# A decoy header of another row found first through an include folder.
touch_ src/ui/frame.h
printf '%s\n' '#pragma once' '#include "../rtu/frame.h"' >"$tree/src/ui/frame.h"
cmake_plant src/sim/CMakeLists.txt \
    'target_include_directories(encodersim BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/src/ui)'
expect "src/sim/encodersim.cpp: includes src/ui/frame.h"
# A bare include of a test header, its folder added.
cmake_plant src/conversation/CMakeLists.txt \
    'target_include_directories(conversation PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)'
plant src/conversation/run_split.cpp '#include "replies.h"' \
    "src/conversation/run_split.cpp: includes tests/support/replies.h"
# A link the table forbids, with no include to show it: the window's program
# linking the serial layer straight.
cmake_plant src/app/CMakeLists.txt 'target_link_libraries(encoder-config PRIVATE serial)'
expect "encoder-config (src/app) links serial (src/serial)"
judge "CMake files"

[ "$failed" -eq 0 ] && echo "planted: the check failed on every plant, naming it"
exit "$failed"
