#!/usr/bin/env bash
# Runs the README's test command in a fresh Debian 13 (trixie) root, as a newcomer with Debian's
# newer toolchain (g++ 14, CMake 3.31, Google Benchmark 1.9) would: a minimal root made with
# debootstrap from this machine's Debian mirror, the project's files copied into it, and the
# command run there as root. Needs root, and debootstrap, which it installs where it is missing.
#
#   tools/trixie-check.sh [ROOT_DIR]      (build/trixie-root by default; removed afterwards)
set -euo pipefail
cd "$(dirname "$0")/.."

root=$(realpath -m "${1:-build/trixie-root}")
mirror=$(grep -rhoE '^(URIs: |deb )https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
  /etc/apt/sources.list.d/ 2>/dev/null | grep -oE 'https?://[^ ]+' | head -1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

# The README's second command: the indented line that follows "Build and pass every test".
test_command=$(awk '/^Build and pass every test/ { found = 1; next }
  found && /^    [^ ]/ { sub(/^    /, ""); print; exit }' README.md)
[ -n "$test_command" ] || { echo "README.md has no test command" >&2; exit 1; }

if ! command -v debootstrap >/dev/null; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap
fi

unmount() {
  for mount_point in sys dev proc; do
    umount -R "$root/$mount_point" 2>/dev/null || umount -lR "$root/$mount_point" 2>/dev/null || true
  done
}
cleanup() {
  unmount
  if ! mount | grep -q " $root/"; then rm -rf "$root"; fi
}
trap cleanup EXIT

rm -rf "$root"
echo "== debootstrap trixie from $mirror"
debootstrap --variant=minbase trixie "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -5 "$root.log"; echo "debootstrap failed" >&2; exit 1; }
rm -f "$root.log"
# Dates are not checked, as this machine's own apt does not check them.
cp /etc/apt/apt.conf.d/99artifact-registry "$root/etc/apt/apt.conf.d/" 2>/dev/null || true
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
mount -t sysfs sysfs "$root/sys"

mkdir -p "$root/src"
git ls-files -z | tar --null -T - -cf - | tar -C "$root/src" -xf -
echo "== in trixie: $test_command"
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c "cd /src && $test_command && g++ --version | head -1 && cmake --version | head -1" ||
  { echo "the README's test command failed in trixie" >&2; exit 1; }
