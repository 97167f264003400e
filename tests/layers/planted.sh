#!/bin/sh
# The layer check must fail where the table says no: on a copy of the tree,
# each case plants one forbidden include (in every layer, in each spelling an
# include can take), a folder the table does not name, or a forbidden link,
# and the check must fail naming it. The untouched copy must pass first, so a
# failure is the plant's.
#   sh tests/layers/planted.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fresh() {
    rm -rf "$work/tree"
    mkdir "$work/tree"
    (cd "$source" && tar cf - --exclude='./build*' --exclude=./.git --exclude='./fuzz/corpus' .) |
        (cd "$work/tree" && tar xf -)
}

check() {
    python3 "$work/tree/tools/check-layers.py" --root "$work/tree" "$@" >"$work/out" 2>&1
}

# The check must fail on the copy as planted, naming EXPECT.
#   must_fail WHAT EXPECT [check options]
must_fail() {
    what=$1
    expect=$2
    shift 2
    if check "$@"; then
        echo "planted: the check passed with $what" >&2
        failed=1
    elif ! grep -q "$expect" "$work/out"; then
        echo "planted: $what failed the check, but not by naming '$expect':" >&2
        cat "$work/out" >&2
        failed=1
    fi
}

fresh
if ! check --no-graph; then
    echo "planted: the untouched copy fails the check:" >&2
    cat "$work/out" >&2
    exit 1
fi

# file|line to add|what the check must name
while IFS='|' read -r file line expect; do
    [ -n "$file" ] || continue
    fresh
    printf '%s\n' "$line" >>"$work/tree/$file"
    must_fail "'$line' in $file" "$expect" --no-graph
done <<'CASES'
src/number_text/number_text.cpp|#include "frame.h"|src/number_text/number_text.cpp:.*frame.h
src/rtu/request.cpp|#include "register_map.h"|src/rtu/request.cpp:.*register_map.h
src/rtu/frame.h|  #  include "../encoder/reply_kind.h"|src/rtu/frame.h:.*reply_kind.h
src/encoder/config_save.cpp|#include <module1.h>|src/encoder/config_save.cpp:.*module1.h
src/encoder/register_map.h|#include "conversation/poll_state.h"|src/encoder/register_map.h:.*poll_state.h
src/conversation/scheduler.cpp|#include "encoder_link.h"|src/conversation/scheduler.cpp:.*encoder_link.h
src/conversation/module1.h|#include "field_binding.h"|src/conversation/module1.h:.*field_binding.h
src/serial/serialcomm.cpp|#include "register_map.h"|src/serial/serialcomm.cpp:.*register_map.h
src/serial/transaction.h|#include "../conversation/rxcollector.h"|src/serial/transaction.h:.*rxcollector.h
src/ui/selector.cpp|#include "cli_options.h"|src/ui/selector.cpp:.*cli_options.h
src/cli/main.cpp|#include <form1.h>|src/cli/main.cpp:.*form1.h
src/cli/cli_port.cpp|#include "../ui/form1.h"|src/cli/cli_port.cpp:.*form1.h
src/tasks/config_io.cpp|#include "../ui/form1.h"|src/tasks/config_io.cpp:.*form1.h
src/tasks/scan.cpp|	#include "module1.h"|src/tasks/scan.cpp:.*module1.h
src/tasks/json_text.cpp|#include "cli_options.h"|src/tasks/json_text.cpp:.*cli_options.h
src/app/main.cpp|#include "transaction.h"|src/app/main.cpp:.*transaction.h
src/app/main.cpp|#include "module1.h"|src/app/main.cpp:.*module1.h
src/sim/encodersim.cpp|#include "module1.h"|src/sim/encodersim.cpp:.*module1.h
tools/encoder-sim/main.cpp|#include "frame.h"|tools/encoder-sim/main.cpp:.*frame.h
fuzz/fuzz_receive.cpp|#include "form1.h"|fuzz/fuzz_receive.cpp:.*form1.h
src/rtu/frame.cpp|#include "../../tests/support/replies.h"|src/rtu/frame.cpp:.*outside src
src/record/json_lines_log.cpp|#include "frame.h"|src/record/json_lines_log.cpp:.*frame.h
CASES

# A folder the table does not name.
fresh
mkdir "$work/tree/src/gadgets"
echo 'int gadget() { return 1; }' >"$work/tree/src/gadgets/gadget.cpp"
must_fail "a new folder src/gadgets/" "src/gadgets/ is a folder the layer table" --no-graph

# A link the table forbids, with no include to show it: the window's program
# linking the serial layer straight.
fresh
echo 'target_link_libraries(encoder-config PRIVATE serial)' >>"$work/tree/src/app/CMakeLists.txt"
if ! check --no-graph; then
    echo "planted: a link alone failed the include check:" >&2
    cat "$work/out" >&2
    failed=1
else
    must_fail "encoder-config linking serial" "encoder-config (src/app) links serial"
fi

[ "$failed" -eq 0 ] && echo "planted: the check failed on every plant"
exit "$failed"
