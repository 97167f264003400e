#!/bin/sh
# Checks that includes run downward only: each folder of src/ (and the
# virtual encoder and the widget-free fuzz target) may include headers of its
# own folder and of the folders listed for it, nothing else of the tree.
# Prints each include that breaks the rule and exits 1 if there is one.
#   sh tools/check-layers.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# what: the files checked; allowed: the folders of src/ whose headers they may include
rules='
src/number_text/*:
src/rtu/*:
src/encoder/*:number_text rtu
src/conversation/*:rtu encoder number_text serial
src/serial/*:rtu number_text
src/master/*:rtu encoder serial
src/ui/*:rtu encoder number_text conversation serial
src/cli/*:rtu encoder number_text serial master
src/app/*:ui rtu encoder number_text conversation serial
tools/encoder-sim/*.cpp tools/encoder-sim/*.h:rtu encoder number_text
fuzz/fuzz_receive.cpp:rtu encoder number_text conversation serial
'

# The src/ folder that holds a header of this name, if any.
folder_of() {
    for f in src/*/"$1"; do
        [ -e "$f" ] || continue
        f=${f#src/}
        echo "${f%%/*}"
        return
    done
}

broken=$(mktemp)
trap 'rm -f "$broken"' EXIT
echo "$rules" | while IFS=: read -r what allowed; do
    [ -n "$what" ] || continue
    for file in $what; do
        [ -f "$file" ] || continue
        own=$(dirname "$file")
        grep -o '^#include "[^"]*"' "$file" | sed 's/^#include "\(.*\)"$/\1/' | while read -r header; do
            [ -e "$own/$header" ] && continue
            layer=$(folder_of "$header")
            [ -n "$layer" ] || continue
            case " $allowed " in
            *" $layer "*) ;;
            *) echo "$file includes $header from src/$layer/"; echo x >>"$broken" ;;
            esac
        done
    done
done
[ -s "$broken" ] && exit 1
echo "layers: every include runs downward"
