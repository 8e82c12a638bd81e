#!/usr/bin/env bash
# scripts/build-sdl fetches SDL's source through apt from the deb-src twins of
# the machine's Debian archive entries. This checks the twins it derives from
# a fixture of apt's configuration: one-line and deb822 entries, options in
# brackets, a mirror, entries of other vendors and a disabled one.
set -euo pipefail
build_sdl=$(dirname "$(readlink -f "$0")")/../../scripts/build-sdl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "sdl-sources-test: $*" >&2; exit 1; }

etc=$work/etc
mkdir -p "$etc/sources.list.d"
cat >"$etc/sources.list" <<'EOF'
# a comment
deb http://deb.debian.org/debian bookworm main contrib
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] https://mirror.example.org/debian/ bookworm-updates main
deb-src http://deb.debian.org/debian bookworm main
deb https://packages.example.com/apt stable main
EOF
cat >"$etc/sources.list.d/security.list" <<'EOF'
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cat >"$etc/sources.list.d/debian.sources" <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

# security
Types: deb deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Enabled: no
EOF
cat >"$etc/sources.list.d/vendor.sources" <<'EOF'
Types: deb
URIs: https://deb.nodesource.com/node_20.x
Suites: nodistro
Components: main
EOF

"$build_sdl" --sources "$etc" "$work/out" || fail "no entries derived from the fixture"
expected_list='deb-src http://deb.debian.org/debian bookworm main contrib
deb-src [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] https://mirror.example.org/debian/ bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main'
[[ $(cat "$work/out/sources.list") == "$expected_list" ]] \
  || fail "one-line entries: got"$'\n'"$(cat "$work/out/sources.list")"
expected_deb822='Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main'
[[ $(cat "$work/out/parts/debian.sources") == "$expected_deb822" ]] \
  || fail "deb822 entries: got"$'\n'"$(cat "$work/out/parts/debian.sources")"
[[ ! -s $work/out/parts/vendor.sources ]] || fail "another vendor's entry was kept"

# Only other vendors: nothing to fetch from, said by the exit status.
rm "$etc/sources.list" "$etc/sources.list.d/security.list" "$etc/sources.list.d/debian.sources"
if "$build_sdl" --sources "$etc" "$work/none"; then
  fail "succeeded with no Debian entry"
fi
echo "sdl-sources-test: the deb-src twins are as expected"
