#!/bin/sh
# The core (model/ and sim/) speaks operations: no Qt, no header of the windowed side, no menu
# command ids. Prints each offending line and fails when there is one.
src="$1"
if grep -rnE '#[[:space:]]*include[[:space:]]*[<"](Q|qt|view/|app/)|\bID_[A-Z]' "$src/model" "$src/sim"; then
    echo "the core must not use the windowed side's headers or menu command ids" >&2
    exit 1
fi
exit 0
