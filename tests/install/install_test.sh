#!/usr/bin/env bash
# vorev as a user gets it: installed by `cmake --install`, as a Debian
# package, and reading a station over serial over IP. One case per run:
#   install_test.sh CASE BUILD_DIR SOURCE_DIR
#     tree            cmake --install into a prefix; hosts built against it
#                     with pkg-config and with find_package; the installed
#                     lumhost finding the installed library; the man pages
#     deb             the CPack package: its fields, lintian, and lumhost run
#                     from it unpacked into a throwaway root
#     serial-over-ip  translator-sim on a pty -> ser2net on 127.0.0.1 ->
#                     socat pty -> lumhost read
# Runs in the current directory, which it owns. Exit 0 passed, 1 failed,
# 77 skipped (a Debian package it needs cannot be installed).
set -u

case_name=$1
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
work=$(pwd)
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
run() {  # run COMMAND...: $status of one run, its output in out.txt and err.txt
  "$@" >out.txt 2>err.txt </dev/null
  status=$?
}
expect_status() {  # expect_status WANTED WHAT
  if [ "$status" -ne "$1" ]; then
    fail "$2: exit status $status, expected $1"
    echo "--- stdout"; head -c 3000 out.txt; echo "--- stderr"; head -c 3000 err.txt; echo "---"
  fi
}
expect_out() { grep -Eq -- "$1" out.txt || fail "$2: no line matching '$1' on standard output"; }
expect_err() { grep -Eq -- "$1" err.txt || fail "$2: no line matching '$1' on standard error"; }
expect_file() { [ -e "$1" ] || fail "$2: $1 is missing"; }
need_packages() {
  if ! bash "$source/scripts/install-packages.sh" "install test $case_name" "$@"; then
    echo "SKIPPED: $case_name needs the Debian packages $* and they cannot be installed"
    exit 77
  fi
}
# A block read shows its 83 slots: 00 to 82.
expect_block_read() {  # expect_block_read WHAT
  expect_status 0 "$1"
  expect_out '^M101 .* ok ' "$1"
  expect_out '^  82 ' "$1"
}

multiarch=$(gcc -print-multiarch 2>/dev/null || true)
libdir=lib${multiarch:+/$multiarch}
soname=$(readelf -d "$build/libvorev.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')

# Checks an installed prefix (ROOT/PREFIX, ROOT empty for --prefix) holds
# what a user expects where GNUInstallDirs puts it.
check_layout() {  # check_layout DIR WHAT
  local dir=$1
  expect_file "$dir/$libdir/$soname" "$2"
  expect_file "$dir/$libdir/libvorev.so" "$2"
  expect_file "$dir/include/vorev/lum.h" "$2"
  expect_file "$dir/$libdir/pkgconfig/vorev.pc" "$2"
  expect_file "$dir/$libdir/cmake/vorev/vorevConfig.cmake" "$2"
  expect_file "$dir/$libdir/cmake/vorev/vorevConfigVersion.cmake" "$2"
  expect_file "$dir/bin/lumhost" "$2"
  expect_file "$dir/bin/translator-sim" "$2"
  expect_file "$dir/share/man/man1/lumhost.1.gz" "$2"
  expect_file "$dir/share/man/man1/translator-sim.1.gz" "$2"
  expect_file "$dir/share/doc/vorev/README.md" "$2"
  expect_file "$dir/share/doc/vorev/translator-sim-scenario.toml" "$2"
  expect_file "$dir/bin/vorev-gateway" "$2"
  expect_file "$dir/share/doc/vorev/gateway-example.toml" "$2"
  expect_file "$dir/lib/systemd/system/vorev-gateway.service" "$2"
  local real
  real=$(readlink -f "$dir/$libdir/libvorev.so")
  case "$real" in
    */libvorev.so.*.*) ;;
    *) fail "$2: libvorev.so leads to $real, not a library with its full version" ;;
  esac
}

case "$case_name" in
tree)
  need_packages pkg-config man-db
  [ "$soname" = libvorev.so.7 ] || fail "the built library's soname is '$soname', expected libvorev.so.7"
  prefix=$work/prefix
  rm -rf "$prefix" host-pc host-cmake lone
  run cmake --install "$build" --prefix "$prefix"
  expect_status 0 "cmake --install"
  check_layout "$prefix" "cmake --install --prefix"
  expect_out "Installing: $prefix/$libdir/pkgconfig/vorev.pc" "cmake --install"

  # A host built with pkg-config, from the installed tree only.
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  flags=$(pkg-config --cflags --libs vorev) || fail "pkg-config does not know vorev"
  case "$flags" in
    *"-I$prefix/include"*"-L$prefix/$libdir"*) ;;
    *) fail "pkg-config gives '$flags': not the installed prefix" ;;
  esac
  [ "$(pkg-config --modversion vorev)" = "$(sed -n 's/^project(vorev VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")" ] ||
    fail "vorev.pc's version is not the project's"
  # shellcheck disable=SC2086  # the flags are words
  run "${CC:-cc}" -Wall -Wextra -Werror -rdynamic -o host-pc "$source/tests/install/host.c" $flags
  expect_status 0 "building a host with pkg-config"
  run env LD_LIBRARY_PATH="$prefix/$libdir" ./host-pc
  expect_status 0 "the pkg-config host"
  expect_out '^equipment: YORK INTERNATIONAL$' "the pkg-config host"
  expect_err 'ColdStart' "the pkg-config host's err"

  # The same host through find_package(vorev) and vorev::vorev.
  run cmake -S "$source/tests/install/find-package" -B host-cmake -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
  expect_status 0 "configuring a host with find_package(vorev)"
  run cmake --build host-cmake
  expect_status 0 "building a host with find_package(vorev)"
  run ./host-cmake/host
  expect_status 0 "the find_package host"
  expect_out '^equipment: YORK INTERNATIONAL$' "the find_package host"

  # The installed lumhost has no library beside it: the loader finds the
  # installed one, as for any program; --library still wins.
  run env -u LD_LIBRARY_PATH "$prefix/bin/lumhost" info
  expect_status 4 "installed lumhost where the loader cannot find the library"
  expect_err "cannot load the driver library $soname" "installed lumhost without the library"
  run env LD_LIBRARY_PATH="$prefix/$libdir" "$prefix/bin/lumhost" info
  expect_status 0 "installed lumhost with LD_LIBRARY_PATH"
  expect_out 'YORK INTERNATIONAL' "installed lumhost info"
  run env LD_LIBRARY_PATH="$prefix/$libdir" "$prefix/bin/lumhost" info --library ./no-such-library.so
  expect_status 4 "installed lumhost with --library"
  expect_err 'no-such-library.so' "installed lumhost with --library"
  # A library beside lumhost comes before the loader's search: this one is
  # no library, so loading fails although the installed one is on the path.
  mkdir -p lone && cp "$prefix/bin/lumhost" lone/ && echo "not a library" >lone/libvorev.so
  run env LD_LIBRARY_PATH="$prefix/$libdir" ./lone/lumhost info
  expect_status 4 "lumhost with a library beside it"
  expect_err "cannot load the driver library $work/lone/libvorev.so" "lumhost with a library beside it"

  # The man pages: formatted without a warning, and with a NAME line.
  for page in lumhost translator-sim; do
    file=$prefix/share/man/man1/$page.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page(1): $warnings"
    lexgrog "$file" | grep -q "\"$page - " || fail "$page(1) has no NAME line for whatis"
  done
  zcat "$prefix/share/man/man1/lumhost.1.gz" | grep -q '^\.SS read$' || fail "lumhost(1) does not show read's own help"
  ;;

deb)
  need_packages lintian dpkg-dev
  rm -rf package root
  run cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package"
  expect_status 0 "cpack -G DEB"
  deb=$(ls package/*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { fail "cpack made no .deb"; cat out.txt err.txt; echo "$failures failure(s)"; exit 1; }

  # Fields a user and apt see.
  for field in Package Version Maintainer Description Section Depends; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
  done
  dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package's dependencies do not name libc6 (shlibdeps)"
  dpkg-deb -f "$deb" Depends | grep -q 'libstdc++6' || fail "the package's dependencies do not name libstdc++6 (shlibdeps)"
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './shlibs' || fail "the package has no shlibs file"
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './triggers' || fail "the package has no ldconfig trigger"

  # lintian: no errors; the warnings are shown.
  run lintian --tag-display-limit 0 "$deb"
  grep -E '^W: ' out.txt | sed 's/^/lintian: /'
  if grep -Eq '^E: ' out.txt; then
    fail "lintian reports errors on $deb"
    grep -E '^E: ' out.txt
  fi

  # Unpacked into a throwaway root, where nothing is registered with the
  # loader: LD_LIBRARY_PATH points it at the package's library.
  mkdir root && dpkg -x "$deb" root || fail "dpkg -x"
  check_layout root/usr "the unpacked package"
  grep -qx 'prefix=/usr' "root/usr/$libdir/pkgconfig/vorev.pc" || fail "the package's vorev.pc does not say prefix=/usr"
  [ -x root/usr/lib/*/libvorev.so.*.* ] && fail "the package's shared library is executable"
  export LD_LIBRARY_PATH=$work/root/usr/$libdir
  run root/usr/bin/lumhost info
  expect_status 0 "lumhost info from the package"
  expect_out 'YORK INTERNATIONAL' "lumhost info from the package"
  run timeout 90 root/usr/bin/lumhost read M101 --simulate
  expect_block_read "lumhost read M101 --simulate from the package"
  ;;

serial-over-ip)
  need_packages ser2net socat
  # Every process of the chain is bounded in time and ended on the way out.
  pids=()
  cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
  }
  trap cleanup EXIT
  wait_for() {  # wait_for SECONDS COMMAND...: true once COMMAND succeeds
    local tries=$(($1 * 10))
    shift
    while [ "$tries" -gt 0 ]; do
      "$@" 2>/dev/null && return 0
      sleep 0.1
      tries=$((tries - 1))
    done
    return 1
  }
  listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
  rm -f ttyIP sim.out

  # The translator's side: the simulator on a pseudo-terminal, served on a
  # TCP port by ser2net (the port is one the kernel has just handed out).
  timeout 120 "$build/translator-sim" --idle-exit 60 >sim.out 2>sim.err </dev/null &
  pids+=($!)
  wait_for 10 grep -q '^device: ' sim.out || fail "translator-sim named no device"
  device=$(sed -n 's/^device: //p' sim.out | head -n 1)
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
         echo $((20000 + RANDOM % 20000)))
  cat >ser2net.yaml <<EOF
connection: &translator
  accepter: tcp,127.0.0.1,$port
  connector: serialdev,$device,9600n81,local
  options:
    kickolduser: true
    mdns: false
EOF
  timeout 120 ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >ser2net.log 2>&1 </dev/null &
  pids+=($!)
  wait_for 10 listening "$port" || { fail "ser2net does not listen on 127.0.0.1:$port"; cat ser2net.log; }

  # The host's side: socat makes a local pseudo-terminal of the connection;
  # lumhost opens it through a short link, as it would a serial device.
  timeout 120 socat pty,link="$work/ttyIP",rawer "tcp:127.0.0.1:$port" >socat.log 2>&1 </dev/null &
  pids+=($!)
  wait_for 10 test -e ttyIP || { fail "socat made no pseudo-terminal"; cat socat.log; }
  run timeout 90 "$build/lumhost" read M101 --device ./ttyIP
  expect_block_read "lumhost read over ser2net and socat"
  ;;

*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s) in $case_name"
  exit 1
fi
echo "$case_name: passed"
