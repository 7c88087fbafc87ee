#!/usr/bin/env bash
# The search on a file server, by hand (not in CI; needs root for the
# network namespace, and openssh-server, sshfs and iproute2): an sshd in a
# network namespace of its own, reached through a local TCP proxy that adds
# a round trip (bench/delay_proxy.py), a generated tree mounted with sshfs
# once with its caches off and once with its defaults, and at round trips of
# 0 and 1 ms the program (search_bench run, which finds the mount remote in
# the mount table) against find and fd with all their threads and with one.
# After a warm-up of each, rounds in rotating order; prints the median time
# of each and the program's ratios. Everything it
# starts is stopped and removed at the end, whatever happens.
#   bench/remote_bench.sh [ENTRIES]     (default 33000; BENCH_ROUNDS, default 3)
set -euo pipefail
TOP=$(cd "$(dirname "$0")/.." && pwd)
BENCH=${SEARCH_BENCH:-$TOP/build/release/bench/search_bench}
entries=${1:-33000}
rounds=${BENCH_ROUNDS:-3}
for tool in sshd sshfs ip fdfind python3; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "remote_bench: $tool is missing" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "remote_bench: a network namespace needs root" >&2; exit 2; }
[ -x "$BENCH" ] || { echo "remote_bench: build $BENCH first (cmake --build build/release --target benchmarks)" >&2; exit 2; }

work=$(mktemp -d /tmp/tamrod_remote.XXXXXX)
ns=tamrod$$
veth=tmr$$
port=$((20000 + $$ % 20000))
proxy=
cleanup() {
  mountpoint -q "$work/mnt" 2>/dev/null && fusermount -u "$work/mnt" 2>/dev/null || true
  [ -n "$proxy" ] && kill "$proxy" 2>/dev/null || true
  [ -f "$work/sshd.pid" ] && kill "$(cat "$work/sshd.pid")" 2>/dev/null || true
  ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  ip link del "$veth" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A tree like a shared folder: a tenth folders, names long and short, a few extensions.
python3 - "$work/tree" "$entries" <<'EOF'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
random.seed(7)
dirs = [root]
os.makedirs(root)
exts = ["txt", "pdf", "doc", "jpg", "c", "h", "lzh"]
for i in range(n):
    parent = random.choice(dirs)
    if i % 10 == 0:
        d = os.path.join(parent, ("Folder %d" % i) if i % 3 else "dir%d" % i)
        os.mkdir(d)
        dirs.append(d)
    else:
        name = ("Report of %d" % i) if i % 4 == 0 else "file%d" % i
        open(os.path.join(parent, name + "." + random.choice(exts)), "w").close()
EOF

# The server: its own keys and configuration, in its own namespace.
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/key"
cp "$work/key.pub" "$work/authorized_keys"
cat > "$work/sshd_config" <<EOF
ListenAddress 10.213.$(( $$ % 250 )).2
Port 22
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
EOF
net=10.213.$(( $$ % 250 ))
ip netns add "$ns"
ip link add "$veth" type veth peer name "${veth}n"
ip link set "${veth}n" netns "$ns"
ip addr add "$net.1/24" dev "$veth"
ip link set "$veth" up
ip netns exec "$ns" ip addr add "$net.2/24" dev "${veth}n"
ip netns exec "$ns" ip link set "${veth}n" up
ip netns exec "$ns" ip link set lo up
mkdir -p /run/sshd
ip netns exec "$ns" /usr/sbin/sshd -f "$work/sshd_config"
mkdir "$work/mnt"

median() { sort -g | awk '{v[NR]=$1} END{print v[int((NR+1)/2)]}'; }
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc; }

echo "remote: $entries entries, $rounds rounds, processors $(nproc)"
for rtt in 0 1; do
  python3 "$TOP/bench/delay_proxy.py" 127.0.0.1 "$port" "$net.2" 22 "$rtt" > "$work/proxy.log" 2>&1 &
  proxy=$!
  for _ in $(seq 100); do grep -q listening "$work/proxy.log" 2>/dev/null && break; sleep 0.05; done
  for caching in off defaults; do
    options=(-p "$port" -o "IdentityFile=$work/key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes")
    [ "$caching" = off ] && options+=(-o "dir_cache=no,entry_timeout=0,attr_timeout=0,negative_timeout=0")
    sshfs "root@127.0.0.1:$work/tree" "$work/mnt" "${options[@]}"
    program=() find=() fd=() fd1=()
    run_program() { program+=("$("$BENCH" run "$work/mnt" '*.TXT' | awk '/one run/{print $3}')"); }
    run_find() { find+=("$(seconds find "$work/mnt" -iname '*.txt' -printf '%s %p\n')"); }
    run_fd() { fd+=("$(seconds fdfind -u -i -g '*.txt' "$work/mnt")"); }
    run_fd1() { fd1+=("$(seconds fdfind -u -i -j1 -g '*.txt' "$work/mnt")"); }
    # One warm-up of each (not counted), then rounds in rotating order: with
    # sshfs's caches on, whoever comes first after a while pays for them.
    run_program; run_find; run_fd; run_fd1
    program=() find=() fd=() fd1=()
    tools=(run_program run_find run_fd run_fd1)
    for round in $(seq "$rounds"); do
      for i in 0 1 2 3; do "${tools[$(( (i + round) % 4 ))]}"; done
    done
    p=$(printf '%s\n' "${program[@]}" | median) f=$(printf '%s\n' "${find[@]}" | median)
    d=$(printf '%s\n' "${fd[@]}" | median) d1=$(printf '%s\n' "${fd1[@]}" | median)
    printf 'rtt %s ms, sshfs caches %-8s  program %.2f s  find %.2f s  fd %.2f s  fd -j1 %.2f s  /find %.2f  /fd %.2f  /fd-j1 %.2f\n' \
      "$rtt" "$caching" "$p" "$f" "$d" "$d1" "$(echo "$p / $f" | bc -l)" "$(echo "$p / $d" | bc -l)" "$(echo "$p / $d1" | bc -l)"
    fusermount -u "$work/mnt"
  done
  kill "$proxy"
  wait "$proxy" 2>/dev/null || true
  proxy=
done
