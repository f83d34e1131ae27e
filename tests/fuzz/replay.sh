#!/bin/sh
# Runs a replay program (its arguments follow) with a temporary folder of its
# own, which must be empty again when it has ended: the targets clean up
# whatever they write.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp "$@"
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "left in the temporary folder: $left" >&2
  exit 1
fi
