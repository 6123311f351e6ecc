#!/usr/bin/env bash
# The security suite: what another local account can do to a user's preferences, logs and
# saves, tried as that account would.
#   scripts/test-security.sh BUILD_DIR
#
# Two throw-away unprivileged accounts are made for the run (a victim and an attacker) and
# removed after it, whatever happens. The tool and its libraries are installed from BUILD_DIR
# into a throw-away prefix that both may read (a clone's own folders may be closed to other
# accounts), and every command runs as one of the two, never as the account that runs the suite
# (except the case that is about root itself). Each attack is one row: what the attacker
# prepares, what the victim does, and what must then hold. The victim's files outside the
# preferences folder must stay byte-identical, nothing of the victim's may be readable by the
# attacker, and no victim command may hang (each runs under a time limit).
#
# Where the accounts cannot be made (not root, no useradd), the suite says why and skips; under
# CI=true a skip fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)

skip() {
    if [[ ${CI:-} == true ]]; then
        echo "test-security: cannot run ($1), and CI=true: failing" >&2
        exit 1
    fi
    echo "test-security: skipped: $1"
    exit 0
}
[[ $(id -u) == 0 ]] || skip "making the two accounts needs root"
command -v useradd >/dev/null && command -v runuser >/dev/null || skip "useradd or runuser is missing"

id=$$
victim=orvovic$id
attacker=orvoatk$id
work=$(mktemp -d /tmp/orvo-security.XXXXXX)
cleanup() {
    pkill -KILL -u "$attacker" 2>/dev/null || true
    pkill -KILL -u "$victim" 2>/dev/null || true
    userdel "$victim" 2>/dev/null || true
    userdel "$attacker" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work"
useradd --no-create-home --home-dir "$work/victim" --shell /bin/sh --user-group "$victim" 2>/dev/null ||
    skip "useradd could not make the victim's account"
useradd --no-create-home --home-dir "$work/attacker" --shell /bin/sh --user-group "$attacker" 2>/dev/null ||
    skip "useradd could not make the attacker's account"

prefix=$work/prefix
# A tree that was built only in part (the tool and its libraries) cannot be installed whole:
# its bin/, lib/ and share/ are the installed layout already.
cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1 || {
    mkdir -p "$prefix"
    cp -a "$build/bin" "$build/lib" "$build/share" "$prefix/"
}
chmod -R u=rwX,go=rX "$prefix"
tool=$prefix/bin/orvo-foundation
[[ -x $tool ]] || { echo "test-security: the tool was not installed" >&2; exit 1; }

# The victim's home, with a private folder and files the attacker must never change or read.
home=$work/victim
mkdir -p "$home/private" "$work/attacker"
chown "$attacker:$attacker" "$work/attacker"
echo "the victim's own notes" >"$home/private/notes.txt"
chmod 0644 "$home/private/notes.txt" # readable by its mode, kept by its 0700 folder
echo "the victim's shell profile" >"$home/.profile"
chown -R "$victim:$victim" "$home"
chmod 0700 "$home/private"
chmod 0755 "$home"
# A folder every account may write, as the shared documents folder is (sticky, as /tmp).
shared=$work/shared
mkdir -m 1777 "$shared"
prefs="Corvane/Orvo Encoder/15.0"
root_file=$work/root-owned
echo "root's own file" >"$root_file"
chmod 0600 "$root_file"

as() { # as ACCOUNT DOCUMENTS COMMAND...: runs with a clean environment and a time limit
    local account=$1 docs=$2
    shift 2
    local h=$home
    [[ $account == "$attacker" ]] && h=$work/attacker
    runuser -u "$account" -- env -i HOME="$h" PATH=/usr/bin:/bin XDG_DOCUMENTS_DIR="$docs" \
        LANG=C.UTF-8 timeout 60 "$@"
}
victim_tool() { as "$victim" "$1" "$tool" "${@:2}"; }
attacker_sh() { as "$attacker" "$shared" sh -c "$1"; }
digest() { sha256sum "$home/private/notes.txt" "$home/.profile" "$root_file" | sha256sum; }

failures=0
row() { # row NAME STATUS
    printf 'test-security: %-58s %s\n' "$1" "$2"
    [[ $2 == passed ]] || failures=$((failures + 1))
}
fresh_shared() {
    rm -rf "$shared"/*
    attacker_sh "mkdir -p '$shared/$prefs' && chmod -R 0777 '$shared/Corvane'"
}
before=$(digest)

# 1. Links planted in a folder the attacker can write, at each file the library writes.
for name in OrvoPrefs.xml OrvoEncodingLog.txt OrvoNuvoprefs; do
    fresh_shared
    attacker_sh "ln -s '$home/.profile' '$shared/$prefs/$name'"
    case $name in
    OrvoPrefs.xml) victim_tool "$shared" prefs set WarnOnRemove false >/dev/null 2>&1 || true ;;
    OrvoEncodingLog.txt) victim_tool "$shared" log write "a record" >/dev/null 2>&1 || true ;;
    OrvoNuvoprefs) victim_tool "$shared" user set someone >/dev/null 2>&1 || true ;;
    esac
    [[ $(digest) == "$before" ]] && row "link planted at $name is not written through" passed ||
        row "link planted at $name is not written through" FAILED
    before=$(digest)
done

# 2. A dangling link makes no file where it points.
fresh_shared
attacker_sh "ln -s '$home/made-by-the-link' '$shared/$prefs/OrvoPrefs.xml'"
victim_tool "$shared" prefs set WarnOnRemove false >/dev/null 2>&1 || true
[[ ! -e $home/made-by-the-link ]] && row "a dangling link makes nothing at its target" passed ||
    row "a dangling link makes nothing at its target" FAILED

# 3. The damaged copy: a planted link at the preference file, to a file of the victim's that
# sits in a folder closed to the attacker, must not put those bytes where the attacker reads.
fresh_shared
attacker_sh "ln -s '$home/private/notes.txt' '$shared/$prefs/OrvoPrefs.xml'"
victim_tool "$shared" prefs set WarnOnRemove false >/dev/null 2>&1 || true
leaked=$(attacker_sh "cat '$shared/$prefs/OrvoPrefs.xml.bad' 2>/dev/null" || true)
[[ $leaked != *"the victim's own notes"* ]] && row "the damaged copy shows the attacker nothing" passed ||
    row "the damaged copy shows the attacker nothing" FAILED

# 4. The .bad name raced: the attacker replaces it with a link as fast as it can while the victim
# saves a damaged file again and again; no write lands outside the folder.
fresh_shared
before=$(digest) # this row's own effect, whatever the rows above did
# The racer puts a link at the name again and again, each made aside and renamed over the name,
# so that the name is a link at nearly every moment (a loop that starts ln for each try is too
# slow to win against a save's few system calls).
cat >"$work/racer.pl" <<'PERL'
chdir($ARGV[0]) or die "no folder";
while (1) { symlink($ARGV[1], ".racing"); rename(".racing", "OrvoPrefs.xml.bad"); }
PERL
chmod 0644 "$work/racer.pl"
attacker_sh "exec perl '$work/racer.pl' '$shared/$prefs' '$home/.profile'" &
racer=$!
for _ in $(seq 1 200); do
    as "$victim" "$shared" sh -c "printf 'damaged' >'$shared/$prefs/OrvoPrefs.xml'" 2>/dev/null || true
    victim_tool "$shared" prefs set WarnOnRemove false >/dev/null 2>&1 || true
done
kill "$racer" 2>/dev/null || true
pkill -KILL -u "$attacker" 2>/dev/null || true
wait "$racer" 2>/dev/null || true
[[ $(digest) == "$before" ]] && row "200 saves against a raced .bad name stay in the folder" passed ||
    row "200 saves against a raced .bad name stay in the folder" FAILED
before=$(digest)

# 5. Modes: in the victim's own documents, under the default umask, nothing the library makes
# is readable by the attacker.
docs=$home/Documents
victim_tool "$docs" prefs set WarnOnRemove false >/dev/null 2>&1 || true
victim_tool "$docs" log write "a record" >/dev/null 2>&1 || true
readable=$(attacker_sh "cat '$docs/$prefs/OrvoPrefs.xml' '$docs/$prefs/OrvoEncodingLog.txt' 2>/dev/null" || true)
modes=$(cd "$docs" && find Corvane -printf '%m\n' | sort -u | tr '\n' ' ')
[[ -z $readable && $modes == "600 700 " ]] && row "what the library makes is 0600/0700 ($modes)" passed ||
    row "what the library makes is 0600/0700 ($modes)" FAILED

# 6. Locks: the attacker holds a lock on what the victim saves into; the victim's save ends (it
# does not wait for ever) and the victim's files are not the attacker's to hold.
fresh_shared
attacker_sh "touch '$shared/$prefs/OrvoPrefs.xml'; flock '$shared/$prefs/OrvoPrefs.xml' sleep 300 & flock '$shared/$prefs' sleep 300 & sleep 1"
start=$SECONDS
victim_tool "$shared" prefs set WarnOnRemove false >/dev/null 2>&1 && saved=yes || saved=no
took=$((SECONDS - start))
((took < 30)) && row "a lock held by the attacker holds no save for ever (${took} s)" passed ||
    row "a lock held by the attacker holds no save for ever (${took} s)" FAILED
[[ $saved == no ]] && row "the attacker's file is not saved into" passed ||
    row "the attacker's file is not saved into" FAILED
pkill -KILL -u "$attacker" 2>/dev/null || true

# 7. Root running with the victim's HOME does not follow the victim's link into root's files.
before=$(digest)
mkdir -p "$docs/$prefs"
rm -f "$docs/$prefs/OrvoPrefs.xml"
ln -s "$root_file" "$docs/$prefs/OrvoPrefs.xml"
chown -h "$victim:$victim" "$docs/$prefs/OrvoPrefs.xml"
env -i HOME="$home" PATH=/usr/bin:/bin XDG_DOCUMENTS_DIR="$docs" timeout 60 \
    "$tool" prefs set WarnOnRemove false >/dev/null 2>&1 || true
[[ $(digest) == "$before" ]] && row "root with the victim's HOME writes none of root's files" passed ||
    row "root with the victim's HOME writes none of root's files" FAILED

if ((failures)); then
    echo "test-security: $failures attack(s) succeeded" >&2
    exit 1
fi
echo "test-security: every attack failed"
