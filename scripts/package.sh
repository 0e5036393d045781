#!/usr/bin/env bash
# Makes the Debian package of a build (cpack -G DEB), unpacks it into a
# temporary root (dpkg -x) and runs what it holds from there: the
# command-line host with the packaged plug-in on the sample document, and the
# Java test with the packaged bridge and NOX_JNILayer.jar (over the build's
# stand-in for the host library). Fails when a file is missing from the
# package, the package names no dependencies, or a run fails.
#   scripts/package.sh [BUILD_DIR=build]   (a configured and built build folder with its tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zyl-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends | sed 's/^/  depends: /'
[ -n "$(dpkg-deb --field "$deb" Depends)" ] || { echo "package.sh: the package names no dependencies" >&2; exit 1; }

root="$work/root"
dpkg -x "$deb" "$root"
prefix="$root/usr"
for file in bin/NoxlHostStandIn lib/libZylPluginForNoxl.so lib/libZylPluginForNoxl.so.1 \
            lib/jni/libNOX_CPPWrapperForJNI.so share/java/NOX_JNILayer.jar; do
  [ -e "$prefix/$file" ] || { echo "package.sh: the package holds no usr/$file" >&2; exit 1; }
done

echo "== the packaged host and plug-in on the sample document"
bash scripts/run-sample.sh --run "$build/tests/tools/make_sample_zyl" "$prefix/bin/NoxlHostStandIn" \
  "$prefix/lib/libZylPluginForNoxl.so" >"$work/sample.txt" || { cat "$work/sample.txt"; exit 1; }
tail -n 3 "$work/sample.txt"

echo "== the packaged Java bridge and jar"
"$build/tests/tools/make_fixture_zyl" jpeg-tables "$work/jpeg-tables.zyl" >/dev/null
LD_LIBRARY_PATH="$build/jni" java -Xcheck:jni -Djava.library.path="$prefix/lib/jni" \
  -Dzyl.plugin="$prefix/lib/libZylPluginForNoxl.so" -Dzyl.jpegTablesDocument="$work/jpeg-tables.zyl" \
  -cp "$prefix/share/java/NOX_JNILayer.jar:$build/jni/NoxJniLayerTest.jar" NoxJniLayerTest >"$work/java.txt" 2>&1 \
  || { cat "$work/java.txt"; exit 1; }
if grep -q "WARNING in native method" "$work/java.txt"; then cat "$work/java.txt"; exit 1; fi
tail -n 1 "$work/java.txt"
