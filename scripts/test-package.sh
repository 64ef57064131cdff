#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it:
#   test-package.sh BUILD_DIR SCRATCH_DIR
# unpacks it into the scratch folder, checks its fields, its desktop entry and its metainfo,
# and starts the unpacked program offscreen: it must still run after 3 s, saying nothing.
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
scratch="${2:?scratch folder}"
app_id=org.kelvaron.Kelvaron

fail() { echo "FAIL: $*" >&2; exit 1; }
# A PNG's width x height, from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }'
}

rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/home" "$scratch/state"
scratch="$(cd "$scratch" && pwd)"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB"
fi
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $scratch/out"
deb="${debs[0]}"
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
depends="$(field Depends)"
echo "Depends: $depends"
for lib in libqt6widgets6 libfbclient2; do
  grep -Eq "(^|, )$lib( |,|$)" <<< "$depends" || fail "Depends lacks $lib"
done
[ "$(field Recommends)" = "firebird3.0-server-core | firebird4.0-server-core" ] || fail "Recommends: $(field Recommends)"
[[ "$(field Maintainer)" == "Kelvaron project"* ]] || fail "Maintainer: $(field Maintainer)"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/Kelvaron usr/share/kelvaron/KELVARON.WRI \
         "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml"; do
  [ -f "$root/$f" ] || fail "missing from the package: /$f"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ -f "$icon" ] || fail "missing icon ${size}x${size}"
  [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "icon ${size}x${size} is $(png_size "$icon")"
done

desktop="$root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx "Path=/usr/share/kelvaron" "$desktop" || fail "the desktop entry's Path: $(grep ^Path= "$desktop")"
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
# AppStream 1.0 (Debian 13) warns that the metainfo names no homepage: the program has none, so
# that warning is only noted there; 0.16 (Debian 12) does not know the tag.
overrides=()
probe="$(appstreamcli validate --no-net --override=url-homepage-missing=info "$metainfo" 2>&1 || true)"
if [[ "$probe" != *"not recognized"* ]]; then
  overrides=(--override=url-homepage-missing=info)
fi
appstreamcli validate --no-net "${overrides[@]}" "$metainfo" || fail "appstreamcli validate"

# Started as the desktop entry starts it, in its documentation folder, with an empty alias
# file, a home of its own and the runtime folder a desktop session provides.
mkdir -p "$scratch/config/kelvaron" "$scratch/runtime"
chmod 0700 "$scratch/runtime"
printf '; no aliases\n' > "$scratch/config/kelvaron/aliases.conf"
(
  cd "$root/usr/share/kelvaron"
  exec env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" \
    XDG_RUNTIME_DIR="$scratch/runtime" \
    QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$root/usr/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$root/usr/bin/Kelvaron" > "$scratch/stdout" 2> "$scratch/stderr" < /dev/null
) &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  cat "$scratch/stderr" >&2
  fail "the unpacked program ended within 3 s (status $status)"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
if [ -s "$scratch/stderr" ]; then
  cat "$scratch/stderr" >&2
  fail "the unpacked program wrote to its error output"
fi
echo "the unpacked program ran for 3 s without a word on its error output"
