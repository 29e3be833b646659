#!/bin/bash
# Fails when one of the given static libraries calls a message box function
# (showMessage, plainMessage, errorMessage): plain code returns its outcome,
# and only window code shows it in a box.
# Usage: check-plain-messages.sh LIBRARY...
set -euo pipefail
status=0
for lib in "$@"; do
    if [ ! -f "$lib" ]; then
        echo "$lib: no such library" >&2
        exit 2
    fi
    # An undefined reference is a call into the message boxes.
    calls=$(nm -C "$lib" | grep -oE ' U tolvane::(showMessage|plainMessage|errorMessage)\(' |
        sed -E 's/ U tolvane::(.*)\(/\1/' | sort -u | paste -sd, - || true)
    if [ -n "$calls" ]; then
        echo "$(basename "$lib") shows a message box ($calls)"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "No message box in $# plain libraries."
exit "$status"
