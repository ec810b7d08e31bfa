#!/usr/bin/env bash
# Builds Herd for the browser (build-web/site/) and the headless game and tools for node
# (build-web/node/herd.js), from the same sources, with Debian trixie's emscripten.
#
#   scripts/web.sh                 builds both
#   scripts/web.sh --node          builds only the node program
#   scripts/web.sh --serve [PORT]  serves build-web/site/ on 127.0.0.1 (no PORT: a free one)
#   scripts/web.sh --test          builds, then runs the node and browser tests
#
# emscripten runs in a chroot made by debootstrap from Debian's archive (its binaries need
# trixie's libraries). The libraries are built from Debian source packages by that same
# emscripten: mixing toolchains fails (time_t width, libc++ ABI). Both are cached outside the
# repository and the build folder, under HERD_WEB_CACHE (default ~/.cache/herd-web), keyed by
# their versions; a later run reuses them without the network. Nothing is fetched but Debian
# packages, Debian source packages and, for the tests, npm packages.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

emscripten_version=3.1.69
suite=trixie
mirror=${HERD_WEB_MIRROR:-http://deb.debian.org/debian}
cache=${HERD_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/herd-web}
out=${HERD_WEB_BUILD_DIR:-build-web}
jobs=${HERD_JOBS:-$(nproc)}
sources=(libsdl2 bullet recastnavigation imgui sqlite3 zlib nettle)

mode=build
port=""
case "${1:-}" in
  "") ;;
  --node) mode=node ;;
  --test) mode=test ;;
  --serve)
    mode=serve
    port=${2:-0}
    [[ "$port" =~ ^[0-9]+$ ]] || { echo "web.sh: --serve takes a port number, not '$port'" >&2; exit 2; }
    ;;
  *) echo "web.sh: unknown argument '$1' (expected --node, --test or --serve [PORT])" >&2; exit 2 ;;
esac

say() { echo "web.sh: $*" >&2; }

# --- host packages ------------------------------------------------------------------------------
host_packages=(debootstrap dpkg-dev nodejs npm)
[ "$mode" = test ] && host_packages+=(chromium fonts-dejavu-core)
missing=()
for p in "${host_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm may come from elsewhere on a user's machine; only a missing command matters.
if [ ${#missing[@]} -gt 0 ]; then
  keep=()
  for p in "${missing[@]}"; do
    case "$p" in nodejs) command -v node >/dev/null || keep+=("$p") ;; npm) command -v npm >/dev/null || keep+=("$p") ;; *) keep+=("$p") ;; esac
  done
  missing=("${keep[@]}")
fi
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { say "missing packages: ${missing[*]} (run as root)"; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$mode" = serve ]; then
  [ -f "$out/site/index.html" ] || { say "no site in $out/site: run scripts/web.sh first"; exit 1; }
  exec node scripts/web/serve.mjs "$out/site" "$port"
fi

[ "$(id -u)" -eq 0 ] || { say "the toolchain chroot needs root (debootstrap, chroot, mount)"; exit 1; }
mkdir -p "$cache"

# --- toolchain chroot ---------------------------------------------------------------------------
chroot_packages=(emscripten cmake make gcc libc6-dev tcl ccache nlohmann-json3-dev libglm-dev libstb-dev libcli11-dev
  fonts-dejavu-core)
root="$cache/$suite-emscripten-$emscripten_version"

# Runs a command in the chroot with the repository at /herd and the cache at /cache. A private
# mount namespace holds the mounts, so they go with the command, whatever way it ends.
in_chroot() {
  unshare --mount --propagation private -- /bin/sh -ec '
    root=$1 repo=$2 cache=$3 jobs=$4; shift 4
    mount -t proc proc "$root/proc"
    mount --bind "$repo" "$root/herd"
    mount --bind "$cache" "$root/cache"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp LANG=C.UTF-8 \
      JOBS="$jobs" EMCC_CORES="$jobs" "$@"' \
    sh "$root" "$repo" "$cache" "$jobs" "$@"
}

if [ ! -f "$root/.ready" ]; then
  say "making the $suite toolchain chroot in $root (once)"
  rm -rf "$root.tmp"
  debootstrap --variant=minbase "$suite" "$root.tmp" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log" >&2; say "debootstrap failed (log: $cache/debootstrap.log)"; exit 1; }
  cp /etc/resolv.conf "$root.tmp/etc/resolv.conf"
  mkdir -p "$root.tmp/herd" "$root.tmp/cache"
  in_chroot_tmp() { local r=$root; root="$root.tmp"; in_chroot "$@"; root=$r; }
  in_chroot_tmp /bin/sh -ec "apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${chroot_packages[*]} >/dev/null
    apt-get clean"
  have=$(in_chroot_tmp dpkg-query -W -f='${Version}' emscripten)
  case "$have" in
    "$emscripten_version"+*) ;;
    *) say "$suite has emscripten $have, not $emscripten_version: update emscripten_version here"; exit 1 ;;
  esac
  touch "$root.tmp/.ready"
  mv "$root.tmp" "$root"
fi
# A package added to the list above reaches an existing chroot too.
if ! in_chroot dpkg-query -W "${chroot_packages[@]}" >/dev/null 2>&1; then
  say "adding to the chroot: ${chroot_packages[*]}"
  in_chroot /bin/sh -ec "apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ${chroot_packages[*]} >/dev/null
    apt-get clean"
fi

# --- libraries from Debian source packages ------------------------------------------------------
srcdir="$cache/sources"
if [ ! -f "$srcdir/.ready" ]; then
  say "fetching the Debian source packages: ${sources[*]}"
  rm -rf "$srcdir" && mkdir -p "$srcdir/apt/lists/partial" "$srcdir/apt/cache"
  echo "deb-src $mirror $suite main" >"$srcdir/apt/sources.list"
  # The system's apt set-up is left alone: a list, state and cache of our own.
  apt_own=(-o Dir::Etc::SourceList="$srcdir/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
           -o Dir::State::Lists="$srcdir/apt/lists" -o Dir::Cache="$srcdir/apt/cache"
           -o APT::Sandbox::User=root)
  apt-get "${apt_own[@]}" update -qq
  (cd "$srcdir" && apt-get "${apt_own[@]}" source --download-only -qq "${sources[@]}" >/dev/null)
  touch "$srcdir/.ready"
fi
versions=$(cd "$srcdir" && ls ./*.dsc | sed 's|^\./||; s|\.dsc$||' | sort)
# The key: the emscripten, every source version, and this script's way of building them.
recipe=$(sed -n '/^# >>> library recipe/,/^# <<< library recipe/p' "$0")
key=$(printf '%s\n%s\n%s\n' "$emscripten_version" "$versions" "$recipe" | sha256sum | cut -c1-16)
libs="$cache/libs-$emscripten_version-$key"

if [ ! -f "$libs/.ready" ]; then
  say "building the libraries with emscripten $emscripten_version into $libs (once)"
  rm -rf "$libs.tmp" "$cache/unpack"
  mkdir -p "$libs.tmp" "$cache/unpack"
  for dsc in "$srcdir"/*.dsc; do
    (cd "$cache/unpack" && dpkg-source --no-check -x "$dsc" >/dev/null)
  done
  printf '%s\n' "$versions" >"$libs.tmp/versions.txt"
  in_chroot /bin/bash -ec "$recipe
    build_libraries /cache/unpack /cache/$(basename "$libs").tmp"
  rm -rf "$cache/unpack"
  touch "$libs.tmp/.ready"
  mv "$libs.tmp" "$libs"
fi

# >>> library recipe
# Each library as Debian configures it where that matters to the game (Bullet in single
# precision), without threads, shared objects, programs or tests.
build_libraries() {
  local src=$1 prefix=$2 b
  local flags="-O2 -fwasm-exceptions"
  b=$(mktemp -d)
  # Header-only libraries, from trixie's packages (the system include folder itself would shadow
  # emscripten's sysroot).
  mkdir -p "$prefix/include"
  cp -r /usr/include/nlohmann /usr/include/glm /usr/include/stb /usr/include/CLI "$prefix/include/"
  cmake_lib() {  # NAME SOURCE [OPTIONS...]
    local name=$1 dir=$2; shift 2
    emcmake cmake -S "$dir" -B "$b/$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$b/$name" -j "$JOBS" >/dev/null
    cmake --install "$b/$name" >/dev/null
  }
  cp -r "$src"/zlib-* "$b/zlib" && (cd "$b/zlib" && emconfigure ./configure --static --prefix="$prefix" >/dev/null &&
    CFLAGS="$flags" emmake make -j "$JOBS" libz.a >/dev/null && emmake make install-libs >/dev/null &&
    cp zlib.h zconf.h "$prefix/include/")
  cmake_lib bullet "$src"/bullet-* -DUSE_DOUBLE_PRECISION=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DINSTALL_LIBS=ON \
    -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
  cmake_lib recast "$src"/recastnavigation-* -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
    -DRECASTNAVIGATION_EXAMPLES=OFF
  cmake_lib sdl2 "$src"/libsdl2-* -DSDL_PTHREADS=OFF -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF

  # SQLite: the amalgamation is generated by its own (native) tools, then compiled for the web
  # without threads or extension loading.
  mkdir -p "$b/sqlite" && (cd "$b/sqlite" && "$(ls -d "$src"/sqlite3-*)"/configure --disable-tcl >/dev/null &&
    make sqlite3.c >/dev/null)
  emcc $flags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$b/sqlite/sqlite3.c" -o "$b/sqlite/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite/sqlite3.o"
  cp "$b/sqlite/sqlite3.h" "$b/sqlite/sqlite3ext.h" "$prefix/include/"

  # Nettle's HMAC-SHA256 signs the analytics batches; only its symmetric part is built.
  mkdir -p "$b/nettle" && (cd "$b/nettle" && emconfigure "$(ls -d "$src"/nettle-*)"/configure --host=wasm32-unknown-emscripten \
    --prefix="$prefix" --disable-shared --disable-assembler --disable-public-key --disable-documentation \
    --disable-openssl --disable-gcov CFLAGS="$flags" >/dev/null && emmake make -j "$JOBS" libnettle.a >/dev/null &&
    cp libnettle.a "$prefix/lib/" && mkdir -p "$prefix/include/nettle" &&
    cp "$(ls -d "$src"/nettle-*)"/*.h ./*.h "$prefix/include/nettle/")

  # Dear ImGui with the backends the UI renderer uses, as Debian's libimgui builds them.
  local imgui; imgui=$(ls -d "$src"/imgui-*)
  mkdir -p "$b/imgui" "$prefix/include/imgui/backends"
  for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo backends/imgui_impl_opengl3 backends/imgui_impl_sdl2; do
    em++ $flags -I"$imgui" -I"$prefix/include/SDL2" -I"$prefix/include" -DIMGUI_IMPL_OPENGL_ES3 \
      -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION -DIMGUI_STB_RECT_PACK_FILENAME="<stb/stb_rect_pack.h>" \
      -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION -DIMGUI_STB_TRUETYPE_FILENAME="<stb/stb_truetype.h>" \
      -c "$imgui/$f.cpp" -o "$b/imgui/$(basename "$f").o"
  done
  cp "$imgui"/*.h "$prefix/include/imgui/" && cp "$imgui"/backends/*.h "$prefix/include/imgui/backends/"
  # Debian's bookworm names the SDL2 backend's header imgui_impl_sdl.h; the native build uses it.
  echo '#include "imgui_impl_sdl2.h"' >"$prefix/include/imgui/backends/imgui_impl_sdl.h"

  # stb is header-only in its source; its implementations (image, image write, rect pack,
  # truetype, the last two for Dear ImGui) are compiled here once, as Debian's libstb does.
  printf '%s\n' '#define STB_IMAGE_IMPLEMENTATION' '#include <stb/stb_image.h>' \
    '#define STB_IMAGE_WRITE_IMPLEMENTATION' '#include <stb/stb_image_write.h>' \
    '#define STB_RECT_PACK_IMPLEMENTATION' '#include <stb/stb_rect_pack.h>' \
    '#define STB_TRUETYPE_IMPLEMENTATION' '#include <stb/stb_truetype.h>' >"$b/stb.c"
  emcc $flags -I"$prefix/include" -c "$b/stb.c" -o "$b/imgui/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$b/imgui/stb.o"
  rm "$b/imgui/stb.o"
  emar rcs "$prefix/lib/libimgui.a" "$b"/imgui/*.o
  rm -rf "$b"
}
# <<< library recipe

# --- Herd ---------------------------------------------------------------------------------------
# One build, two programs linked from the same objects: the page's and node's (--node builds
# node's alone, without the window code).
window=ON
[ "$mode" = node ] && window=OFF
targets=(herd_node)
[ "$window" = ON ] && targets+=(herd)
say "building ${targets[*]} (window $window)"
in_chroot /bin/sh -ec "cd /herd
  export EM_COMPILER_WRAPPER=/usr/bin/ccache CCACHE_DIR=/cache/ccache CCACHE_MAXSIZE=3G
  emcmake cmake -S . -B '$out/build' -DCMAKE_BUILD_TYPE=Release -DHERD_WEB=ON -DHERD_WINDOW=$window \
    -DHERD_WEB_PREFIX=/cache/$(basename "$libs") -DHERD_NODE_CONTENT_DIR='$repo/content' ${HERD_CMAKE_ARGS:-} >/dev/null
  cmake --build '$out/build' -j $jobs --target ${targets[*]}"
mkdir -p "$out/node"
cp "$out/build/node/herd.js" "$out/build/node/herd.wasm" "$out/node/"

if [ "$window" = ON ]; then
  say "laying out the site in $out/site"
  node scripts/web/make-site.mjs "$out/build/site" "$out/site"
fi

if [ "$mode" = test ]; then
  native=${HERD_BUILD_DIR:-build}
  scripts/same-games.sh --web "$native" "$out/node/herd.js"
  # puppeteer-core and pngjs from the npm registry, as the lock file pins them; no browser
  # download (puppeteer-core has none): the browser is Debian's chromium.
  if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.herd-lock 2>/dev/null; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.herd-lock)
  fi
  HERD_WEB_SITE="$out/site" node --test --test-concurrency=1 tests/web/
fi
