#!/bin/bash
# scripts/run hands the program the files named on its command line as the
# folder it was typed in has them, although it works in the source tree; the
# sample house opens when no scene or parts file is named. The script runs
# in a copy of the source tree whose set-up, build and program are
# stand-ins: the program records the folder it runs in and, for each
# argument, whether a file of that name is there.
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tree="$tmp/source tree"
mkdir -p "$tree/scripts" "$tree/build/app" "$tree/resources/sample/house"
cp "$source_dir/scripts/run" "$tree/scripts/run"
printf '#!/bin/bash\n' >"$tree/scripts/setup"
printf '#!/bin/bash\n' >"$tree/scripts/build"
: >"$tree/resources/sample/house/house.vxs"
cat >"$tree/build/app/domora2" <<'STUB'
#!/bin/bash
for arg in "$@"; do
  if [ -f "$arg" ]; then echo "file $(realpath "$arg")"; else echo "word $arg"; fi
done >"$RUN_RECORD"
STUB
chmod +x "$tree/build/app/domora2"

# The user's folders, one with a space and one with a name in UTF-8.
home="$tmp/home"
mkdir -p "$home/plans/новый дом" "$home/zoë"
for f in "plans/новый дом/дом.vxs" "plans/door.qvm" "zoë/top.vxs"; do : >"$home/$f"; done

fail=0
check() {  # folder typed in, expected record (lines), then the arguments
  local folder=$1 want=$2
  shift 2
  local got
  (cd "$folder" && RUN_RECORD="$tmp/record" bash "$tree/scripts/run" "$@" >/dev/null)
  got=$(cat "$tmp/record")
  if [ "$got" != "$want" ]; then
    printf 'in %s, run %s gave:\n%s\nwanted:\n%s\n' "$folder" "$*" "$got" "$want"
    fail=1
  fi
}
sample="file $tree/resources/sample/house/house.vxs"
check "$home/plans" "file $home/plans/новый дом/дом.vxs" "новый дом/дом.vxs"
check "$home/plans/новый дом" "word /w
file $home/plans/новый дом/дом.vxs" /w дом.vxs
check "$home/plans/новый дом" "file $home/plans/door.qvm" ../door.qvm
check "$home/zoë" "file $home/zoë/top.vxs" ./top.vxs
check "$tmp" "file $home/plans/door.qvm" "$home/plans/door.qvm"
# A file that is not there is named as the user meant it, for the program's
# own message.
check "$home" "word $home/missing.vxs" missing.vxs
check "$home" "word /v
$sample" /v
check "$home" "$sample"
exit $fail
