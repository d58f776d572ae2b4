#!/usr/bin/env bash
# vando serve over plain HTTP, as any client on the machine reaches it: the
# address it prints, the token, the Host header, changes only signed, paths
# kept in the folder, a bounded upload, names as text; and a dialogue run
# maps none of the server's libraries.   serve_check.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
bin=$build/vando
. "$src/tests/check_helpers.sh"
command -v curl >/dev/null || { echo "SKIP: curl is missing"; exit 77; }
mkdir "$work/folder" "$work/outside"
(cd "$work/folder" && "$bin" --init > /dev/null)
echo secret > "$work/outside/secret.txt"
ln -s "$work/outside" "$work/folder/out"
sed '1s/^.\{24\}/<script>alert(1)<script>/' "$src/data/OAKHICK.DAT" > "$work/folder/XSS.DAT"
"$bin" serve "$work/folder" --port 0 > "$work/out" 2> "$work/err" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q token= "$work/out" && break; sleep 0.05; done
check "one line with the address" grep -qE '^Open http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]{48} ' "$work/out"
url=$(grep -o 'http://[^ ]*' "$work/out")
base=${url%%/?token=*}
token=${url##*token=}
port=${base##*:}
code() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
check "no token: 403" test "$(code "$base/api/stands")" = 403
check "a wrong token: 403" test "$(code -H "X-Vando-Token: 0$token" "$base/api/stands")" = 403
check "the token in a header: 200" test "$(code -H "X-Vando-Token: $token" "$base/api/stands")" = 200
check "another Host (DNS rebinding): 403" \
  test "$(code -H "X-Vando-Token: $token" -H "Host: rebound.example:$port" "$base/api/stands")" = 403
# The first visit sets the cookie; the cookie then opens pages but makes no change.
curl -s -c "$work/jar" -o /dev/null "$url"
check "the address sets an HttpOnly cookie of its port" grep -q "#HttpOnly_127.0.0.1.*vando_token_$port.$token" "$work/jar"
check "the cookie opens the page" test "$(code -b "$work/jar" "$base/")" = 200
check "a cross-site POST with the cookie alone: 403" \
  test "$(code -b "$work/jar" -H "Origin: http://attacker.example" -X POST --data 'x' "$base/api/plan?name=evil.toml")" = 403
check "nothing was written" test ! -e "$work/folder/evil.toml"
h=(-H "X-Vando-Token: $token")
check "traversal: refused" test "$(code "${h[@]}" "$base/api/download?file=..%2F..%2Fetc%2Fpasswd")" = 404
check "an absolute path: refused" test "$(code "${h[@]}" "$base/api/download?file=%2Fetc%2Fpasswd")" = 404
check "a link out of the folder: refused" test "$(code "${h[@]}" "$base/api/download?file=out%2Fsecret.txt")" = 404
# A folder swapped for a link out while the server reads: the file as
# opened is checked, not only the name before it.
mkdir "$work/folder/swap"
echo inside > "$work/folder/swap/secret.txt"
check "a link swapped in between the check and the open: refused" /usr/bin/python3 - "$base" "$token" "$work" <<'EOF'
import http.client, os, sys, threading
base, token, work = sys.argv[1:]
folder, stop = os.path.join(work, "folder"), threading.Event()
def swap():
    while not stop.is_set():
        os.rename(os.path.join(folder, "swap"), os.path.join(folder, "kept"))
        os.symlink(os.path.join(work, "outside"), os.path.join(folder, "swap"))
        os.unlink(os.path.join(folder, "swap"))
        os.rename(os.path.join(folder, "kept"), os.path.join(folder, "swap"))
threading.Thread(target=swap).start()
out = 0
try:
    c = http.client.HTTPConnection(base[len("http://"):])
    for _ in range(1500):
        c.request("GET", "/api/download?file=swap%2Fsecret.txt", headers={"X-Vando-Token": token})
        out += c.getresponse().read() == b"secret\n"
finally:
    stop.set()
sys.exit(1 if out else 0)
EOF
check "a file of the folder: served" test "$(curl -s "${h[@]}" "$base/api/download?file=OAKHICK.DAT")" = "$(cat "$src/data/OAKHICK.DAT")"
head -c 17000000 /dev/zero | tr '\0' 'a' > "$work/big"
check "an upload past 16 MiB: 413" \
  test "$(code "${h[@]}" -F "trees=@$work/big" "$base/api/import")" = 413
# The bound holds however the body comes: in chunks without a length, or
# compressed (counted as it unpacks); and before the token is looked at.
check "an upload past 16 MiB in chunks: 413" \
  test "$(code "${h[@]}" -H "Transfer-Encoding: chunked" -F "trees=@$work/big" "$base/api/import")" = 413
head -c 17000000 /dev/zero | gzip > "$work/big.gz"
check "a body that unpacks past 16 MiB: 413" \
  test "$(code -H "Content-Type: text/plain" -H "Content-Encoding: gzip" --data-binary "@$work/big.gz" "$base/api/plan/check?name=p.toml")" = 413
check "a POST without a body is answered" \
  test "$(code "${h[@]}" -X POST "$base/api/runs?plan=none.toml")" = 404
curl -s "${h[@]}" "$base/api/stands" > "$work/stands.json"
check "a script in a stand's name is text in the JSON" sh -c "! grep -q '<script' '$work/stands.json' && grep -q 'u003cscript' '$work/stands.json'"
curl -s "${h[@]}" "$base/api/stand/chart?file=XSS.DAT&kind=density" > "$work/xss.svg"
check "and in the chart" sh -c "! grep -q '<script' '$work/xss.svg' && grep -q '&lt;script&gt;alert(1)' '$work/xss.svg'"
check "no SQL of a request" test "$(code "${h[@]}" "$base/api/results/table?db=x.sqlite&run=1&table=runs")" = 404
check "the server loaded its module" sh -c "grep -q . /proc/$pid/maps && grep -q vando-serve.so /proc/$pid/maps"
kill -INT $pid; wait $pid; status=$?
check "Ctrl-C ends it with status 0" test $status = 0
# --host: another address only when asked, with a warning.
"$bin" serve "$work/folder" --port 0 --host 0.0.0.0 > "$work/out2" 2> "$work/err2" &
pid=$!
for _ in $(seq 100); do grep -q token= "$work/out2" && break; sleep 0.05; done
check "--host warns" grep -q "warning: serving on 0.0.0.0" "$work/err2"
url2=$(grep -o 'http://[^ ]*' "$work/out2")
port2=${url2%%/?token=*} port2=${port2##*:} token2=${url2##*token=}
# On every address, a browser names the server by an address of the machine.
check "served on every address: reached by an address of the machine" \
  test "$(code -H "X-Vando-Token: $token2" "http://127.0.0.1:$port2/api/stands")" = 200
check "but not by a name of another site" \
  test "$(code -H "X-Vando-Token: $token2" -H "Host: rebound.example:$port2" "http://127.0.0.1:$port2/api/stands")" = 403
kill -TERM $pid; wait $pid
"$bin" serve "$work/folder" --port 70000 2> /dev/null
check "a bad port: status 2" test $? = 2
# A dialogue run maps no library of the server.
keys=$src/tests/batch/oakhick_2cycles.keys
(cd "$work/folder" && LD_DEBUG=files "$bin" < "$keys" > /dev/null 2> "$work/ld.err")
check "a dialogue run loads no server library" sh -c "! grep -qE 'httplib|libssl|libcrypto|brotli|vando-serve' '$work/ld.err'"
exit $fail
