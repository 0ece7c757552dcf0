#!/usr/bin/env bash
# Runs COMMAND with two CPU-bound processes beside it, as on a machine that others share,
# and ends them when COMMAND ends; exits with COMMAND's status.
#
#   scripts/busy.sh scripts/test.sh
#   TQ_BUSY_PROCESSES=4 scripts/busy.sh build/test/tests/e2e_tests --gtest_filter='Plot*'
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: scripts/busy.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }
busy=()
stop_busy() {
    [[ ${#busy[@]} -eq 0 ]] || kill "${busy[@]}" 2>/dev/null || true
}
trap stop_busy EXIT
for ((i = 0; i < ${TQ_BUSY_PROCESSES:-2}; ++i)); do
    # A shell loop that never sleeps or does I/O: one processor's worth of load each.
    bash -c 'while :; do :; done' &
    busy+=("$!")
done
echo "=== ${#busy[@]} busy processes beside the command: ${busy[*]}"
status=0
"$@" || status=$?
exit "$status"
