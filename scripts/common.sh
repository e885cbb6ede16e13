# Shared by ./run, ./test and .ci/run: installs what the build needs and builds a tree.

# Build and test: compilers, Qt, the test and benchmark libraries, the fonts the windows use, a virtual
# display, FANN (the training step's yardstick), the SVG renderer for the icons, the desktop-file and
# AppStream validators, the Debian packaging tools, the accessibility bus with its Python bindings
# for the screen-reader test, and Eigen (header-only) for the Network Lab's engine.
BW_PACKAGES=(cmake g++ make qt6-base-dev qt6-svg-dev libgl-dev libeigen3-dev libgtest-dev libgmock-dev
             libbenchmark-dev libfann-dev fonts-liberation fonts-dejavu-core fonts-droid-fallback xvfb xauth
             desktop-file-utils appstream dpkg-dev file ccache
             at-spi2-core python3-pyatspi dbus-daemon dbus-bin)
# The package test's checker.
BW_PACKAGES+=(lintian)

# What ./run needs to build and open the two windows (the SVG library too, as its tree also makes
# the icon renderer, and Eigen, as it configures the Lab's engine): no test or benchmark libraries,
# no validators.
BW_RUN_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev libgl-dev libeigen3-dev fonts-liberation
                 fonts-dejavu-core ccache)
# ./run install adds the tool that refreshes the menu's cache.
BW_INSTALL_PACKAGES=(desktop-file-utils)

# bw_install_missing [packages...]: the build and test set and these, installed if missing.
bw_install_missing() {
  bw_install_packages "${BW_PACKAGES[@]}" "$@"
}

# bw_install_packages packages...: installs the missing ones with apt-get (as root), or says which
# line to run. One query for all of them, so that a run with nothing missing costs little.
bw_install_packages() {
  local missing
  # dpkg-query fails when a package was never known to this machine; that is an answer, not an error.
  missing=$({ dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>&1 || true; } |
            awk '/^dpkg-query: no packages found matching/ { print $NF; next } $2 != "ii" { print $1 }' |
            sort -u | tr '\n' ' ')
  missing=${missing% }
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing: $missing" >&2
    echo "Install them as root (with sudo, or in a root shell), then run this again:" >&2
    echo "  apt-get install -y $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086  # one word per package
  apt-get install -y -qq --no-install-recommends $missing
}

# Compilers go through ccache where it is installed, with paths taken relative to the checkout, so a
# fresh clone in another folder reuses what an earlier build of the same sources compiled.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

# bw_build DIR [cmake options...]: configures once, then builds incrementally.
bw_build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  fi
  cmake --build "$dir" -j "$(nproc)"
}
