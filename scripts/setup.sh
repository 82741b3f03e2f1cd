#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent:
# apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build ccache g++ pkg-config lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev python3
  # reference encoder of the push message tests
  python3-protobuf
  # engine
  zlib1g-dev libjpeg-dev
  # web streams, disk cache and web requests: LZMA bodies, SHA-1 names, libcurl; tools the
  # tests compare with
  liblzma-dev libssl-dev libcurl4-openssl-dev xz-utils curl openssl
  # managed run time
  libgc-dev
  # native Lua host: Lua 5.1 and its libraries, protobuf (descriptors, parser, protoc for tests)
  liblua5.1-0-dev lua5.1 lua-lpeg-dev lua-socket-dev lua-filesystem-dev lua-bitop-dev
  libprotobuf-dev libprotoc-dev protobuf-compiler
  # application platform layer: property lists; SDL2 for the window, touches, keys and
  # game controllers; Xvfb for the window tests
  libxml2-dev libsdl2-dev xvfb
  # Application.OpenURL in a window hands the address to the desktop
  xdg-utils
  # graphics: OpenGL ES on Mesa's surfaceless EGL (llvmpipe), PNG read-back, a second GLSL compiler
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev glslang-tools
  # sprite outlines: polygon triangulation through the GLU tessellator
  libglu1-mesa-dev
  # libFuzzer targets (scripts/fuzz.sh): clang with its run-time libraries (libFuzzer and the
  # sanitizers), which the clang package only recommends
  clang libclang-rt-14-dev
  # diagnostics and voice: codecs, the event store, the profiler's XML report, device values;
  # ffmpeg, libogg and xmllint check what they write
  libopus-dev libopencore-amrnb-dev libspeexdsp-dev libsqlite3-dev librapidxml-dev
  nlohmann-json3-dev libxml2-utils ffmpeg libogg-dev
  # independent references of the managed maths tests and the image tests (numpy's float16,
  # PIL's raw pixel decoders, libsquish's DXT decoder); libsquish also encodes images loaded
  # with a compression request
  python3-numpy python3-pil libsquish-dev
  # independent reference of the animation runtime's rotation and transform algebra
  python3-scipy
  # independent references of the mesh tests: bit order of packed arrays; strip expansion
  python3-bitarray libmeshoptimizer-dev
  # the zone database the utility module's time-zone tests name regions of
  tzdata
  # the web-form tests' loopback server
  python3-werkzeug
  # the stand-in account SDK server: it decrypts the protected passwords
  python3-cryptography
  # independent reference of the particle collision cache's key hash (its MurmurHash64A)
  python3-murmurhash
  # independent reference of the legacy animation curve keys' string hash (the ELF hash)
  python3-pyelftools
  # the patcher: 7z archives, GIF to PNG; the tools its tests check with
  libarchive-dev 7zip libarchive-tools gifsicle pngcheck netpbm
  # the downloads' tests: a local web server that answers byte ranges
  lighttpd
  # fixtures of the image decoder tests: ImageMagick's convert, cjpeg and djpeg
  imagemagick libjpeg-turbo-progs
  # the game's XML reader: Unicode categories of name characters
  libicu-dev
  # dynamic fonts: FreeType, the built-in font's DejaVu Sans and the Chinese fallback family;
  # the font tests' fixture maker and their independent face scanner
  libfreetype-dev fonts-dejavu-core fonts-wqy-microhei python3-fonttools fontconfig
  # the rich-text tests' independent colour-name table
  python3-webcolors
  # the rich-text engine's letter and punctuation categories and invariant lower case
  libicu-dev
  # physics: ray queries over Bullet (3D) and Box2D (2D)
  libbullet-dev libbox2d-dev
  # the networking kit: peers over ENet
  libenet-dev
  # the legacy network's tests: `ip` lists the interface addresses and makes them in a namespace
  iproute2
  # peers the benchmarks measure against, never linked into the engine or the player: an
  # immediate-mode GUI library and a text shaper
  libimgui-dev libharfbuzz-dev
  # audio kit: decoders (WAV/AIFF/raw, Ogg Vorbis, MP2/MP3, tracker modules) and the spectrum
  libsndfile1-dev libvorbis-dev libmpg123-dev libopenmpt-dev libfftw3-dev
  # keychain items in the desktop's Secret Service (opened on first use), and what its test
  # starts: a private session bus with a keyring daemon, and the command-line reader
  libsecret-1-dev gnome-keyring libsecret-tools dbus-daemon
  # movies (decoded and encoded by FFmpeg, opened on first use), V4L2 cameras, and English
  # dictation with its model and the recordings its test hears
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libv4l-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us pocketsphinx-testdata
  # the map view's projection checked against PROJ's command-line tools, and PROJ as the
  # benchmark's baseline
  proj-bin libproj-dev
  # local notifications shown on the desktop (opened on first use), and the notification
  # server its test runs on a private bus
  libnotify-dev python3-dbus python3-gi
  # the web views' browser engine (opened on first use), drawing off screen into shared memory
  libwpewebkit-1.1-dev libwpe-1.0-dev libwpebackend-fdo-1.0-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
