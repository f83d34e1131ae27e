#!/bin/bash
# scripts/build runs as many jobs at once as CMAKE_BUILD_PARALLEL_LEVEL asks
# for, and one per core without it. A stand-in cmake on the PATH records the
# commands the script gives it.
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
cat >"$tmp/bin/cmake" <<'STUB'
#!/bin/bash
echo "$*" >>"$CMAKE_CALLS"
STUB
chmod +x "$tmp/bin/cmake"

fail=0
check() {  # expected -j value, then the environment's assignments
  local want=$1
  shift
  : >"$tmp/calls"
  env "$@" PATH="$tmp/bin:$PATH" CMAKE_CALLS="$tmp/calls" VX_BUILD_DIR="$tmp/build" \
    bash "$source_dir/scripts/build" >/dev/null
  local build
  build=$(grep -- '--build' "$tmp/calls" || true)
  if ! grep -qE -- "(^| )-j$want( |$)" <<<"$build"; then
    echo "with $* the build ran: ${build:-nothing} (wanted -j$want)"
    fail=1
  fi
}
check 3 CMAKE_BUILD_PARALLEL_LEVEL=3
check 1 CMAKE_BUILD_PARALLEL_LEVEL=1
check "$(nproc)" -u CMAKE_BUILD_PARALLEL_LEVEL
exit $fail
