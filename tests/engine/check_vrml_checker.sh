#!/bin/bash
# Runs the VRML checker on one fixture of tests/data/vrml/checker. The
# fixture's "# expect:" line says what the checker must report: "pass" (exit
# 0, nothing on standard error), or a text its standard error must hold with
# exit status 1 (each such fixture holds exactly one fault, so that the
# check that reports it is seen to work). An "# options:" line gives the
# checker's options for that fixture.
set -u
checker=$1
fixture=$2
expect=$(sed -n 's/^# expect: //p' "$fixture" | head -n 1)
options=$(sed -n 's/^# options: //p' "$fixture" | head -n 1)
if [ -z "$expect" ]; then
  echo "$fixture: no '# expect:' line" >&2
  exit 2
fi
err=$("$checker" $options "$fixture" 2>&1 >/dev/null)
status=$?
if [ "$expect" = pass ]; then
  if [ "$status" -ne 0 ] || [ -n "$err" ]; then
    echo "$fixture: refused (status $status): $err" >&2
    exit 1
  fi
  exit 0
fi
if [ "$status" -ne 1 ]; then
  echo "$fixture: status $status, wanted 1; standard error: $err" >&2
  exit 1
fi
if ! grep -qF -- "$expect" <<<"$err"; then
  echo "$fixture: the checker did not report \"$expect\"; it reported: $err" >&2
  exit 1
fi
