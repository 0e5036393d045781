#!/usr/bin/env bash
# Makes the Debian packages (cpack -G DEB) into BUILD_DIR/packages: the
# plug-in, the Java bridge with its jar, the command-line host and the
# stand-in for the host library. They are built in BUILD_DIR/package-build
# with Debian's hardening flags (dpkg-buildflags, hardening=+all) and
# stripped as Debian strips. Checks them with lintian --pedantic -I, which
# must report no error, no warning, no hardening-no-* and no
# binary-has-unneeded-section tag, and no description may name a folder
# with a placeholder; unpacks them into a temporary root (dpkg -x) and runs
# what they hold from there alone: the packaged host and plug-in on the
# sample document, ReadTile (the packaged example) with the packaged bridge,
# jar, stand-in host library and plug-in, and the Java tests over the same
# files, the walk through the bridge compared with the C host's walk of the
# same documents. The documents and the test programs come from BUILD_DIR,
# which the script builds them in; nothing of it is on the library path.
# Fails when lintian complains, a file is missing from a package, a package
# names no dependencies, or a run fails.
#   scripts/package.sh [BUILD_DIR=build]   (a configured build folder with its tests, such as the
#                                          main job's: BUILD_DIR=B bash scripts/run-sample.sh)
# $JOBS build jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
given=${1:-build}
jobs=${JOBS:-$(nproc)}
fail() {
  echo "package.sh: $*" >&2
  exit 1
}
[ -f "$given/CMakeCache.txt" ] ||
  fail "$given is no configured build folder: build it first (BUILD_DIR=$given bash scripts/run-sample.sh)"
build=$(cd "$given" && pwd)
grep -q '^BUILD_TESTING:BOOL=ON$' "$build/CMakeCache.txt" ||
  fail "$given is configured without its tests, whose programs the checks run: cmake -S . -B $given -DBUILD_TESTING=ON"
work=$(mktemp -d "${TMPDIR:-/tmp}/zyl-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== the test programs in $given"
tools=(make_sample_zyl make_fixture_zyl walk_zyl NoxJniLayerTestJar ResultPlugin IncompleteResultPlugin)
cmake --build "$build" -j "$jobs" --target "${tools[@]}" >"$work/tools.txt" 2>&1 || { cat "$work/tools.txt"; exit 1; }

echo "== the package build, with Debian's hardening flags"
packageBuild="$build/package-build"
flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
maintainer=$(sed -n 's/^ZYL_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
cmake -S . -B "$packageBuild" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
  -DCMAKE_C_FLAGS="$(flag CPPFLAGS) $(flag CFLAGS)" -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flag LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(flag LDFLAGS)" ${maintainer:+"-DZYL_PACKAGE_MAINTAINER=$maintainer"} \
  >"$work/configure.txt" 2>&1 || { cat "$work/configure.txt"; exit 1; }
cmake --build "$packageBuild" -j "$jobs" >"$work/build.txt" 2>&1 || { cat "$work/build.txt"; exit 1; }

out="$build/packages"
rm -rf "$out"
cpack -G DEB --config "$packageBuild/CPackConfig.cmake" -B "$out" >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; exit 1; }
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$packageBuild/CPackConfig.cmake")
packages=(zyl-plugin-for-noxl libnox-jnilayer-java noxl-host-stand-in noxldll-stand-in)
for package in "${packages[@]}"; do
  deb="$out/${package}_${version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || fail "no package $(basename "$deb")"
  echo "package: $given/packages/$(basename "$deb")"
  depends=$(dpkg-deb --field "$deb" Depends)
  [ -n "$depends" ] || fail "$package names no dependencies"
  echo "  depends: $depends"
  if dpkg-deb --field "$deb" Description | grep -q '<[a-z]*>'; then
    fail "the description of $package names a placeholder: $(dpkg-deb --field "$deb" Description | grep '<[a-z]*>')"
  fi
done

echo "== lintian --pedantic -I"
# lintian says once that it runs as root; that line is no finding.
status=0
lintian --pedantic -I --fail-on error,warning "$out"/*.deb >"$work/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
if grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian.txt" >/dev/null; then
  fail "lintian finds a binary built without a hardening flag or not stripped as Debian strips"
fi
echo "lintian: no errors, no warnings, no hardening-no-* and no binary-has-unneeded-section"

root="$work/root"
for deb in "$out"/*.deb; do
  dpkg -x "$deb" "$root"
done
prefix="$root/usr"
libdir="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
plugin="$prefix/$libdir/zyl-plugin-for-noxl/libZylPluginForNoxl.so"
jar="$prefix/share/java/nox-jnilayer.jar"
hostLibrary="$prefix/$libdir/noxldll-stand-in"
readTile="$prefix/share/doc/libnox-jnilayer-java/examples/ReadTile.java"
for file in bin/NoxlHostStandIn share/man/man1/NoxlHostStandIn.1.gz "$libdir/zyl-plugin-for-noxl/libZylPluginForNoxl.so" \
            "$libdir/jni/libNOX_CPPWrapperForJNI.so" "share/java/nox-jnilayer-$version.jar" share/java/nox-jnilayer.jar \
            "$libdir/noxldll-stand-in/libNoxldll.so" share/doc/libnox-jnilayer-java/examples/ReadTile.java; do
  [ -e "$prefix/$file" ] || fail "the packages hold no usr/$file"
done
for package in "${packages[@]}"; do
  for file in copyright changelog.gz; do
    [ -e "$prefix/share/doc/$package/$file" ] || fail "$package holds no usr/share/doc/$package/$file"
  done
done

echo "== the packaged host and plug-in on the sample document"
bash scripts/run-sample.sh --run "$build/tests/tools/make_sample_zyl" "$prefix/bin/NoxlHostStandIn" "$plugin" \
  >"$work/sample.txt" || { cat "$work/sample.txt"; exit 1; }
tail -n 3 "$work/sample.txt"

# The JVM with the packaged bridge and stand-in host library, nothing else
# on the library path.
java_run() {
  local log=$1
  shift
  LD_LIBRARY_PATH="$hostLibrary" java -Xcheck:jni -Djava.library.path="$prefix/$libdir/jni" "$@" >"$log" 2>&1 ||
    { cat "$log"; exit 1; }
  if grep -q "WARNING in native method" "$log"; then cat "$log"; exit 1; fi
  tail -n 1 "$log"
}

echo "== ReadTile from the packages alone"
for case in "sample 65536" "z-t-frames 256"; do
  read -r document bytes <<<"$case"
  "$build/tests/tools/make_fixture_zyl" "$document" "$work/$document.zyl"
  java_run "$work/read-tile-$document.txt" -cp "$jar" "$readTile" "$plugin" "$work/$document.zyl"
  grep -qx "tile of $bytes bytes, the first 0" "$work/read-tile-$document.txt" || fail "ReadTile read no tile of $document"
done

echo "== the Java tests over the packaged bridge, jar, stand-in host library and plug-in"
tests="$jar:$build/jni/NoxJniLayerTest.jar"
"$build/tests/tools/make_fixture_zyl" jpeg-tables "$work/jpeg-tables.zyl"
mkdir "$work/walk" "$work/results" "$work/result-plugin"
"$build/tests/tools/make_fixture_zyl" --walk-documents "$work/walk" >/dev/null
for name in channels container-missing container-cut; do
  "$build/tests/tools/make_fixture_zyl" "$name" "$work/results/$name.zyl"
done
ln -s "$build/tests/NOX_CPPWrapperForJNI/libResultPlugin.so" "$work/result-plugin/plüg-λ.so"
java_run "$work/java.txt" -Dzyl.plugin="$plugin" -Dzyl.jpegTablesDocument="$work/jpeg-tables.zyl" -cp "$tests" \
  NoxJniLayerTest
java_run "$work/walk.txt" -Dzyl.plugin="$plugin" -Dzyl.walkTool="$build/tests/tools/walk_zyl" -cp "$tests" \
  NoxWalkTest "$work/walk"
java_run "$work/names.txt" -Dzyl.plugin="$plugin" -cp "$tests" NoxResultNamesTest "$work/results"
java_run "$work/table.txt" -Dzyl.incompletePlugin="$build/tests/NOX_CPPWrapperForJNI/libIncompleteResultPlugin.so" \
  -Dzyl.pluginFolder="$work/result-plugin" -cp "$tests" NoxResultTableTest
