#!/usr/bin/env bash
# Makes the Debian packages of a build (cpack -G DEB): the plug-in, the Java
# bridge with its jar, and the command-line host. Checks them with lintian,
# which must report no error and no warning; unpacks them into a temporary
# root (dpkg -x) and runs what they hold from there: the packaged host and
# plug-in on the sample document, and the Java tests with the packaged bridge,
# jar and plug-in (over the build's stand-in for the host library), the walk
# through the bridge compared with the C host's walk of the same documents.
# Fails when lintian complains, a file is missing from a package, a package
# names no dependencies, or a run fails.
#   scripts/package.sh [BUILD_DIR=build]   (a configured and built build folder with its tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zyl-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
packages=(zyl-plugin-for-noxl libnox-jnilayer-java noxl-host-stand-in)
for package in "${packages[@]}"; do
  deb="$work/out/${package}_${version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || { echo "package.sh: no package $(basename "$deb")" >&2; exit 1; }
  echo "package: $(basename "$deb")"
  depends=$(dpkg-deb --field "$deb" Depends)
  [ -n "$depends" ] || { echo "package.sh: $package names no dependencies" >&2; exit 1; }
  echo "  depends: $depends"
done

echo "== lintian"
# lintian says once that it runs as root; that line is no finding.
if ! lintian --fail-on error,warning "$work"/out/*.deb > "$work/lintian.txt" 2>&1; then
  grep -v '^running with root privileges' "$work/lintian.txt" >&2
  echo "package.sh: lintian reports errors or warnings" >&2
  exit 1
fi
grep -v '^running with root privileges' "$work/lintian.txt" || true
echo "lintian: no errors, no warnings"

root="$work/root"
for deb in "$work"/out/*.deb; do
  dpkg -x "$deb" "$root"
done
prefix="$root/usr"
libdir="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
plugin="$prefix/$libdir/zyl-plugin-for-noxl/libZylPluginForNoxl.so"
jar="$prefix/share/java/nox-jnilayer.jar"
for file in bin/NoxlHostStandIn share/man/man1/NoxlHostStandIn.1.gz "$libdir/zyl-plugin-for-noxl/libZylPluginForNoxl.so" \
            "$libdir/jni/libNOX_CPPWrapperForJNI.so" "share/java/nox-jnilayer-$version.jar" share/java/nox-jnilayer.jar; do
  [ -e "$prefix/$file" ] || { echo "package.sh: the packages hold no usr/$file" >&2; exit 1; }
done
for package in "${packages[@]}"; do
  for file in copyright changelog.gz; do
    [ -e "$prefix/share/doc/$package/$file" ] || { echo "package.sh: $package holds no usr/share/doc/$package/$file" >&2; exit 1; }
  done
done

echo "== the packaged host and plug-in on the sample document"
bash scripts/run-sample.sh --run "$build/tests/tools/make_sample_zyl" "$prefix/bin/NoxlHostStandIn" "$plugin" \
  >"$work/sample.txt" || { cat "$work/sample.txt"; exit 1; }
tail -n 3 "$work/sample.txt"

echo "== the packaged Java bridge, jar and plug-in"
"$build/tests/tools/make_fixture_zyl" jpeg-tables "$work/jpeg-tables.zyl" >/dev/null
mkdir "$work/walk"
"$build/tests/tools/make_fixture_zyl" --walk-documents "$work/walk" >/dev/null
java_run() {
  local log=$1
  shift
  LD_LIBRARY_PATH="$build/jni" java -Xcheck:jni -Djava.library.path="$prefix/$libdir/jni" -Dzyl.plugin="$plugin" \
    -cp "$jar:$build/jni/NoxJniLayerTest.jar" "$@" >"$log" 2>&1 || { cat "$log"; exit 1; }
  if grep -q "WARNING in native method" "$log"; then cat "$log"; exit 1; fi
  tail -n 1 "$log"
}
java_run "$work/java.txt" -Dzyl.jpegTablesDocument="$work/jpeg-tables.zyl" NoxJniLayerTest
java_run "$work/walk.txt" -Dzyl.walkTool="$build/tests/tools/walk_zyl" NoxWalkTest "$work/walk"
