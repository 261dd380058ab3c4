#!/usr/bin/env bash
# Runs a test program as an unprivileged user, for the cases that check permission bits (root
# writes through them): as root through setpriv as nobody, otherwise as it is. The program is
# copied to a scratch folder that user can reach, whatever the rights on the build folder, and
# gets a temporary folder of its own. TRAFILANE_REQUIRE_PERMISSIONS=1 makes the program fail
# rather than skip where permissions would not apply. Fails when no test ran; exit 77 (a skip
# for ctest, with the reason) when root cannot drop its privileges here.
#   run-unprivileged.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

program=$1
shift
export TRAFILANE_REQUIRE_PERMISSIONS=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/log"

if [[ $(id -u) -ne 0 ]]; then
    status=0
    "$program" "$@" >"$log" 2>&1 || status=$?
else
    if ! command -v setpriv >/dev/null || ! id -u nobody >/dev/null 2>&1; then
        echo "skipped: running as root without setpriv or a user nobody to run as"
        exit 77
    fi
    group=$(id -gn nobody)
    chmod 755 "$work"
    cp "$program" "$work/program"
    install -d -o nobody -g "$group" -m 700 "$work/tmp"
    status=0
    (cd "$work" && setpriv --reuid=nobody --regid="$group" --clear-groups \
        env TMPDIR="$work/tmp" HOME="$work/tmp" ./program "$@") >"$log" 2>&1 || status=$?
fi

cat "$log"
if [[ $status -eq 0 ]] && ! grep -Eq '^\[==========\] [1-9][0-9]* tests? from' "$log"; then
    echo "no test ran"
    exit 1
fi
exit "$status"
