#!/usr/bin/env bash
# The demo: starts a quorvane-server (synthetic backend) on a free loopback port and opens the
# console on a data folder of its own, whose address book lists that server in the group
# "Demo" with its password saved and auto-logon on, so the entry logs on by itself within
# seconds. Closing the console stops the server and removes the demo's folder.
set -euo pipefail

build_dir=${1:-build}
server="$build_dir/src/server/quorvane-server"
cli="$build_dir/src/cli/quorvane-cli"
console="$build_dir/src/viewer/quorvane"
for program in "$server" "$cli" "$console"; do
  [[ -x $program ]] || { echo "demo: $program is missing; run make build first" >&2; exit 1; }
done

umask 077  # the password file and the address book stay the user's own
data_dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-demo.XXXXXX")
server_pid=""
cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$data_dir"
}
trap cleanup EXIT

# A fresh password for each demo: no password is built into anything.
password_file="$data_dir/server-password"
head -c 18 /dev/urandom | base64 | tr -d '/+=\n' >"$password_file"
echo >>"$password_file"

# The folder the server's file transfers serve (its drive C:\), with a few files to try the
# file manager and drag and drop on.
files_dir="$data_dir/server-files"
mkdir -p "$files_dir/Documents" "$files_dir/Pictures"
printf 'Quorvane demo\n' >"$files_dir/readme.txt"
printf 'Name;Size\nalpha;1\nbeta;2\n' >"$files_dir/Documents/list.csv"
head -c 200000 /dev/urandom >"$files_dir/Pictures/noise.bin"

# The server says where it listens on its first line of output.
exec {server_out}< <(exec "$server" --listen 127.0.0.1:0 --backend synthetic \
  --password-file "$password_file" --root "$files_dir" --dnd-offer readme.txt)
server_pid=$!
if ! read -r -t 20 ready <&"$server_out" || [[ $ready != "quorvane-server listening on "* ]]; then
  echo "demo: the server did not start" >&2
  exit 1
fi
port=${ready##*:}

group=$("$cli" --data-dir "$data_dir" book add-group --caption "Demo")
"$cli" --data-dir "$data_dir" book add --caption "Demo server" --host 127.0.0.1 \
  --port "$port" --password-file "$password_file" --save-password --auto-login \
  --group "$group" >/dev/null

# The console opens the group it showed last (option 72) in the thumbnail view.
cat >"$data_dir/config_3.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<options version="4120">
  <optLastGroupId>$group</optLastGroupId>
  <optListStyle>0</optListStyle>
</options>
XML

echo "demo: quorvane-server on 127.0.0.1:$port serving $files_dir as C:\\; the console's data folder is $data_dir"
"$console" --data-dir "$data_dir" "${@:2}"
