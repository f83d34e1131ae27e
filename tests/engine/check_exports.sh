#!/bin/bash
# Compares the dynamic symbols that libvxeng.so defines with the routines
# declared in vxeng_api.h; prints the difference and fails when they differ.
set -euo pipefail
# Weak copies of the standard library's templates are left out (std::set of
# strings and the like, and std::type_info::operator==, which the
# undefined-behaviour sanitizer's type checks emit): they are vague-linkage
# instances with the standard library's default visibility, which a build
# that keeps the shared C++ runtime (the sanitizer builds) leaves visible.
lib=$1
header=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$lib" | awk '$2 ~ /^[TWVBDRi]$/ && !($2 ~ /^[WV]$/ && $3 ~ /^_ZN?K?St/) {print $3}' \
  | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | sort -u >"$tmp/lib"
# Declarations: VXEXPORT <type> <name>(...
grep -v -E '^[[:space:]]*#' "$header" | sed -e 's://.*$::' | tr '\n' ' ' | grep -o -E 'VXEXPORT[^;(]*\(' \
  | sed -E 's/.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*\($/\1/' | sort -u >"$tmp/hdr"
if ! diff -u "$tmp/hdr" "$tmp/lib" >"$tmp/diff"; then
  echo "exports differ from vxeng_api.h (- header only, + library only):"
  grep -E '^[-+][^-+]' "$tmp/diff"
  exit 1
fi
echo "$(wc -l <"$tmp/lib") exports match vxeng_api.h"
