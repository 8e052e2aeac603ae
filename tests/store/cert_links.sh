#!/usr/bin/env bash
# zettlix-pg-cert run by root for a user writes into the user's folder only as that user:
# links the user planted there, a folder of somebody else's and files that belong to
# somebody else are refused, and root's files stay as they were.
set -euo pipefail
ROOT=$1
if [[ $(id -u) != 0 ]]; then
    echo "SKIP: needs root, to make a user"
    exit 77
fi
T=$(mktemp -d /tmp/zettlix-cert.XXXXXX)
chmod 755 "$T"
user=zxcert$$
cleanup() {
    userdel "$user" >/dev/null 2>&1 || true
    rm -rf "$T"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
useradd -M -d "$T/home" -s /bin/sh "$user"
mkdir -m 700 "$T/home"
chown "$user:" "$T/home"
as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups -- "$@"; }
cert() { "$ROOT/scripts/zettlix-pg-cert" "$@"; }
cert ca "$T/ca" >/dev/null

# Root's own files, and a folder of root's.
mkdir -m 700 "$T/root"
echo "root's key" >"$T/root/key"
echo "root's certificate" >"$T/root/crt"
before=$(ls -l "$T/root"; sha256sum "$T/root/key" "$T/root/crt")
dir=$T/home/.postgresql

refused() { # <what> <words the message must hold>
    local out status=0
    out=$(cert user "$T/ca" "$user" 2>&1) || status=$?
    ((status != 0)) || fail "$1: the command succeeded"
    [[ $out == *"$2"* ]] || fail "$1: message without \"$2\": $out"
    [[ $(ls -l "$T/root"; sha256sum "$T/root/key" "$T/root/crt") == "$before" ]] ||
        fail "$1: root's files changed"
}
plant() { as_user rm -rf "$dir" && as_user mkdir -m 700 "$dir"; }

plant
as_user ln -s "$T/root/key" "$dir/postgresql.key"
as_user ln -s "$T/root/crt" "$dir/root.crt"
refused "the key a link to root's file" "postgresql.key is a link"
plant
as_user ln -s "$T/root/crt" "$dir/root.crt"
refused "the CA certificate a link to root's file" "root.crt is a link"
[[ ! -e $dir/postgresql.key ]] || fail "a key was written although the command was refused"
as_user rm -rf "$dir"
as_user ln -s "$T/root" "$dir"
refused "the folder a link to root's" ".postgresql is a link"
as_user rm -f "$dir"
mkdir -m 755 "$dir"
refused "the folder root's" "belongs to somebody else"
rm -rf "$dir"
plant
touch "$T/rootfile" && ln "$T/rootfile" "$dir/postgresql.crt" 2>/dev/null &&
    refused "a hard link to root's file" "belongs to somebody else"
rm -f "$T/rootfile"

# Nothing planted: the user's own folder and files, the key for the user's eyes only;
# issued again, the files are replaced.
as_user rm -rf "$dir"
for round in first again; do
    cert user "$T/ca" "$user" >/dev/null || fail "$round: no certificate for a plain home"
    [[ $(stat -c '%U %a' "$dir") == "$user 700" ]] || fail "$round: folder $(stat -c '%U %a' "$dir")"
    [[ $(stat -c '%U %a' "$dir/postgresql.key") == "$user 600" ]] || fail "$round: key $(stat -c '%U %a' "$dir/postgresql.key")"
    for file in postgresql.crt root.crt; do
        [[ $(stat -c %U "$dir/$file") == "$user" && -f $dir/$file && ! -L $dir/$file ]] ||
            fail "$round: $file $(stat -c '%U %F' "$dir/$file")"
    done
    openssl x509 -noout -subject -in "$dir/postgresql.crt" | grep -q "CN *= *$user" ||
        fail "$round: the certificate is not $user's"
    cmp -s "$dir/root.crt" "$T/ca/ca.crt" || fail "$round: root.crt is not the CA's"
    [[ -z $(find "$dir" -name '*.??????' -print -quit) ]] || fail "$round: temporary files left"
done
echo "PASS: certificates written as the user"
