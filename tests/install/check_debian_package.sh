#!/bin/bash
# Makes the Debian package with CPack from the build folder given and checks
# it: lintian finds nothing, not even pedantically, the dependencies come
# from the linked shared libraries and name each package once (the video
# libraries only recommended), and it holds
# the program, its private library, the manual page and the desktop files.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log"
  exit 1
}
deb=$(ls "$tmp"/domora2_*.deb)

fail=0
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(sed -e 's/([^)]*)//g' -e 's/[,|]/\n/g' <<<"$depends" | tr -d ' ')
# The engine opens some of these itself (dist/CMakeLists.txt names them).
for needed in libc6 libqt6widgets6 libqt6gui6 libstdc++6 libcups2 \
  libgd3 liblhasa0 libasound2 libglu1-mesa libegl1 libopengl0; do
  if ! grep -qxF "$needed" <<<"$names"; then
    echo "missing dependency: $needed"
    fail=1
  fi
done
# The video libraries come in with the video module, which is loaded only
# when a recording starts: the program installs and works without them, so
# they are recommended, not required.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
recommended=$(sed -e 's/([^)]*)//g' -e 's/[,|]/\n/g' <<<"$recommends" | tr -d ' ')
for video in libavformat59 libavcodec59 libswscale6; do
  if grep -qxF "$video" <<<"$names"; then
    echo "the video library's package $video is a hard dependency"
    fail=1
  fi
  if ! grep -qxF "$video" <<<"$recommended"; then
    echo "not recommended: $video"
    fail=1
  fi
done
if grep -q "domora2" <<<"$depends"; then
  echo "the package depends on itself"
  fail=1
fi
# Each package once: the libraries the engine opens itself may also be
# linked by a shipped file, whose package dpkg-shlibdeps names already.
twice=$(sort <<<"$names" | uniq -d)
if [ -n "$twice" ]; then
  echo "named more than once in Depends:" $twice
  fail=1
fi
both=$(comm -12 <(sort -u <<<"$names") <(sort -u <<<"$recommended"))
if [ -n "$both" ]; then
  echo "both required and recommended:" $both
  fail=1
fi

# The extended description is one paragraph: each of its lines begins with
# one space, so that apt wraps it; a line with two is shown as it stands.
description=$(dpkg-deb -f "$deb" Description)
echo "Description: $description"
if [ "$(wc -l <<<"$description")" -lt 2 ]; then
  echo "the package has no extended description"
  fail=1
fi
if tail -n +2 <<<"$description" | grep -qv '^ [^ ]'; then
  echo "lines of the extended description do not begin with one space:"
  tail -n +2 <<<"$description" | grep -v '^ [^ ]'
  fail=1
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's:^\./:/:' >"$tmp/files"
for f in /usr/bin/domora2 /usr/lib/domora2/libvxeng.so.2 /usr/lib/domora2/libvxeng_video.so.2 /usr/share/domora2/ret_code.dat \
  /usr/share/domora2/sample/house/house.vxs /usr/share/applications/domora2.desktop \
  /usr/share/mime/packages/domora2.xml /usr/share/icons/hicolor/48x48/apps/domora2.png \
  /usr/share/doc/domora2/copyright /usr/share/man/man1/domora2.1.gz; do
  if ! grep -qx -- "$f" "$tmp/files"; then
    echo "not in the package: $f"
    fail=1
  fi
done

# The MIME and desktop databases are the system's, brought up to date by
# dpkg's triggers when the package is installed: the package carries none
# of their files, only its own type and entry.
databases=$(grep -E '^/usr/share/(mime|applications)/' "$tmp/files" |
  grep -vxE '/usr/share/(mime/(packages/(domora2\.xml)?)?|applications/(domora2\.desktop)?)' || true)
if [ -n "$databases" ]; then
  echo "the package carries database files:" $databases
  fail=1
fi

# The palette's whole library, as the source tree holds it.
palette=$(cd "$(dirname "$0")/../../resources/palette" && pwd)
dpkg-deb -x "$deb" "$tmp/root"
if ! diff -r "$palette" "$tmp/root/usr/share/domora2/palette"; then
  echo "the package's palette library differs from resources/palette"
  fail=1
fi
# The desktop entry starts the program by the full path the package gives
# it, not by a name looked up on PATH (nor by the folder CPack staged in).
exec_line=$(grep '^Exec=' "$tmp/root/usr/share/applications/domora2.desktop")
if [ "$exec_line" != "Exec=/usr/bin/domora2 %f" ]; then
  echo "the desktop entry runs: $exec_line"
  fail=1
fi

# No finding at all, down to lintian's informational and pedantic tags (the
# fortified C library calls, the compiler's .comment section, documentation
# outside /usr/share/doc); what is meant so carries an override with its
# reason (dist/lintian-overrides), and an override nothing uses is a finding
# too.
if ! lintian --pedantic --display-info --fail-on error,warning,info,pedantic --tag-display-limit 0 \
  "$deb" >"$tmp/lintian.log" 2>&1; then
  echo "lintian reports findings:"
  fail=1
fi
cat "$tmp/lintian.log"
if grep -q '^[EWIP]:' "$tmp/lintian.log"; then fail=1; fi
exit $fail
