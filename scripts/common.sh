# Shared by the scripts: the Debian packages they need, installed on first use.
# shellcheck shell=bash

# What building and testing needs (the test build, the sanitized build, the
# libFuzzer build and its symbolizer, the cross-check against libmdb, the
# server and browser tests, and the SQL scripts loaded by SQLite and PostgreSQL).
TEST_PACKAGES=(cmake make g++ libc6-dev clang libclang-rt-14-dev llvm-14 lighttpd apache2 nginx fcgiwrap
               chromium fonts-noto-cjk curl
               libgtest-dev libgmock-dev libbenchmark-dev mdbtools mdbtools-dev python3 sqlite3 postgresql)
# What the quick tier needs: the build and its unit and fixture tests.
QUICK_TEST_PACKAGES=(cmake make g++ libc6-dev libgtest-dev libgmock-dev mdbtools mdbtools-dev python3 sqlite3
                     postgresql)
# What serving the program needs.
DEMO_PACKAGES=(cmake make g++ libc6-dev lighttpd)
# What the start-up benchmark needs besides a build.
BENCH_PACKAGES=(cmake make g++ libc6-dev libgtest-dev hyperfine valgrind python3 lighttpd wrk curl
                mdbtools strace)

# Installs those of the named packages that are not installed yet.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) != 0 ]]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=300 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
    --no-install-recommends "${missing[@]}"
}

# Parallel jobs: the machine's cores, at most 8.
build_jobs() {
  local cores
  cores=$(nproc)
  echo $((cores < 8 ? cores : 8))
}
