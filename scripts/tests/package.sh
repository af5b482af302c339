#!/usr/bin/env bash
# Builds the package with scripts/package and installs it into a throwaway root with its own
# dpkg database, never into this machine's system; then checks what landed where.
#   scripts/tests/package.sh PROGRAM
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '{"displayName":" Serra Azul Peças ","slug":" serrazul "}' > "$work/profile.json"
deb=$(scripts/package --binary "$program" --version 9.8.7 --profile "$work/profile.json" --out "$work/out")
[[ -f "$deb" && "$deb" == */zelvo-desktop_9.8.7_amd64.deb ]] || fail "no package at '$deb'"

control=$(dpkg-deb --field "$deb")
grep -q '^Version: 9.8.7$' <<<"$control" || fail "version: $control"
for dep in libgtk-3-0 libwebkit2gtk-4.1-0 libsecret-1-0 libcurl4 libsodium23 libsqlite3-0; do
  grep -q "^Depends:.*$dep" <<<"$control" || fail "dependency $dep missing: $control"
done

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-depends --force-not-root --install "$deb" >/dev/null 2>&1 \
  || fail "dpkg could not install into the throwaway root"

cmp -s "$program" "$root/opt/zelvo-desktop/ZelvoDesktop" || fail "program not installed"
[[ -x "$root/opt/zelvo-desktop/ZelvoDesktop" ]] || fail "program not executable"
[[ "$(cat "$root/opt/zelvo-desktop/company-profile.json")" == '{"slug":"serrazul","displayName":"Serra Azul Peças"}' ]] \
  || fail "profile: $(cat "$root/opt/zelvo-desktop/company-profile.json")"
[[ "$(readlink "$root/usr/bin/zelvo-desktop")" == /opt/zelvo-desktop/ZelvoDesktop ]] || fail "launcher link"
grep -q '^Exec=/opt/zelvo-desktop/ZelvoDesktop$' "$root/usr/share/applications/zelvo-desktop.desktop" || fail "desktop entry"
grep -q '^Name=Serra Azul Peças$' "$root/usr/share/applications/zelvo-desktop.desktop" || fail "desktop entry name"
[[ -s "$root/usr/share/icons/hicolor/128x128/apps/zelvo-desktop.png" ]] || fail "icon"
dpkg --root="$root" -s zelvo-desktop | grep -q '^Status: install ok installed$' || fail "dpkg does not record it"

# A profile that is not one is refused, and nothing is written.
printf '{"slug":"  "}' > "$work/bad.json"
if scripts/package --binary "$program" --profile "$work/bad.json" --out "$work/bad" 2>/dev/null; then fail "bad profile accepted"; fi
[[ ! -e "$work/bad" ]] || fail "bad profile left output"
echo "package: ok"
