#!/usr/bin/env bash
# The router's port for real, in network namespaces made here and removed
# at the end whatever happens:
#
#   home    192.168.77.2/24  the program waiting (router_home), default route to the router
#   router  192.168.77.1/24 inside, 11.22.33.1/24 outside: Debian's miniupnpd with NAT
#   outside 11.22.33.2/24    a caller
#
# miniupnpd refuses reserved ranges on its outer side, hence 11.22.33.1;
# nothing here has a route out of these namespaces. Three routers in turn:
#   1. UPnP IGD: the mapping is asked while waiting and shows at the router,
#      a caller from outside reaches 11.22.33.1:PORT and plays a move, and the
#      mapping is gone when the link ends;
#   2. NAT-PMP only (UPnP off): the mapping is made, and SIGTERM to the
#      program removes it;
#   3. a router whose rules allow nothing: the program says it refused.
#
#     router_namespaces_test.sh ROUTER_HOME
# Exit 77 (skipped) without root, `ip netns`, nft or miniupnpd.
set -euo pipefail
home_program=$1
port=5997

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making network namespaces needs root"
for tool in ip nft python3; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
miniupnpd=$(command -v miniupnpd || echo /usr/sbin/miniupnpd)
[ -x "$miniupnpd" ] || skip "miniupnpd is not installed (package miniupnpd-nftables)"

tag=$$
H=tavik-home-$tag R=tavik-router-$tag O=tavik-outside-$tag
work=$(mktemp -d /tmp/tavik-router.XXXXXX)
daemon_pid= home_pid=

cleanup() {
  set +e
  [ -n "$home_pid" ] && kill -KILL "$home_pid" 2>/dev/null
  [ -n "$daemon_pid" ] && kill -KILL "$daemon_pid" 2>/dev/null
  for ns in "$H" "$R" "$O"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$H" 2>/dev/null || skip "ip netns is not available here"
ip netns add "$R"
ip netns add "$O"
# Interface names are per namespace: the same short names in each.
ip link add "th$tag" type veth peer name "tr$tag"
ip link set "th$tag" netns "$H" name lan0
ip link set "tr$tag" netns "$R" name lan0
ip link add "to$tag" type veth peer name "tw$tag"
ip link set "to$tag" netns "$O" name wan0
ip link set "tw$tag" netns "$R" name wan0
for ns in "$H" "$R" "$O"; do ip -n "$ns" link set lo up; done
ip -n "$H" addr add 192.168.77.2/24 dev lan0
ip -n "$H" link set lan0 up
ip -n "$H" route add default via 192.168.77.1
ip -n "$R" addr add 192.168.77.1/24 dev lan0
ip -n "$R" link set lan0 up
ip -n "$R" addr add 11.22.33.1/24 dev wan0
ip -n "$R" link set wan0 up
ip -n "$O" addr add 11.22.33.2/24 dev wan0
ip -n "$O" link set wan0 up
ip netns exec "$R" sysctl -qw net.ipv4.ip_forward=1

# The table and chains that miniupnpd fills (Debian's nft_init.sh sources a
# file the package does not ship): forwarding only what it opens, its DNAT,
# and masquerade for the inside going out.
ip netns exec "$R" nft -f - <<'NFT'
table inet filter {
  chain forward {
    type filter hook forward priority 0; policy drop;
    ct state established,related accept
    iifname "lan0" accept
    jump miniupnpd
  }
  chain miniupnpd { }
  chain prerouting {
    type nat hook prerouting priority dstnat; policy accept;
    jump prerouting_miniupnpd
  }
  chain prerouting_miniupnpd { }
  chain postrouting {
    type nat hook postrouting priority srcnat; policy accept;
    jump postrouting_miniupnpd
    oifname "wan0" masquerade
  }
  chain postrouting_miniupnpd { }
}
NFT

start_router() {  # upnp(yes|no) rules...: miniupnpd in the router namespace
  local upnp=$1
  shift
  {
    echo "ext_ifname=wan0"
    echo "listening_ip=lan0"
    echo "http_port=0"
    echo "enable_upnp=$upnp"
    echo "enable_natpmp=yes"
    echo "secure_mode=yes"
    echo "system_uptime=yes"
    echo "lease_file=$work/leases"
    echo "upnp_table_name=filter"
    echo "upnp_nat_table_name=filter"
    echo "upnp_forward_chain=miniupnpd"
    echo "upnp_nat_chain=prerouting_miniupnpd"
    echo "upnp_nat_postrouting_chain=postrouting_miniupnpd"
    echo "uuid=6b1d2f3e-8c1a-4f0e-9d7a-0c2b5e4f6a71"
    for rule in "$@"; do echo "$rule"; done
  } >"$work/miniupnpd.conf"
  : >"$work/router.log"
  ip netns exec "$R" "$miniupnpd" -f "$work/miniupnpd.conf" -d -P "$work/miniupnpd.pid" >>"$work/router.log" 2>&1 &
  daemon_pid=$!
  wait_for "$work/router.log" 'Listening for NAT-PMP' 20 || fail "miniupnpd did not start"
}

stop_router() {
  kill "$daemon_pid" 2>/dev/null || true
  wait "$daemon_pid" 2>/dev/null || true
  daemon_pid=
  for chain in miniupnpd prerouting_miniupnpd postrouting_miniupnpd; do
    ip netns exec "$R" nft flush chain inet filter "$chain"
  done
}

fail() {
  echo "FAIL: $*"
  for f in home.out home.err router.log; do
    [ -f "$work/$f" ] && { echo "--- $f"; tail -n 30 "$work/$f"; }
  done
  echo "--- router's rules"
  ip netns exec "$R" nft list table inet filter 2>&1 || true
  exit 1
}

wait_for() {  # file pattern seconds: whether a line of file matches within the time
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

forwarded() {  # whether the router's DNAT sends port to home
  ip netns exec "$R" nft list chain inet filter prerouting_miniupnpd | grep -q "dport $port dnat ip to 192.168.77.2:$port"
}
# miniupnpd answers a request before its rules are seen in nftables, so the
# rules are looked at until they show what the answer said (10 s at most).
comes_to_be() {  # command...: whether it succeeds within 10 s
  local i
  for ((i = 0; i < 100; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
not_forwarded() { ! forwarded; }

start_home() {
  : >"$work/home.out"
  mkdir -p "$work/archive"
  (cd "$work/archive" && exec ip netns exec "$H" env -u TAVIK_NO_ROUTER -u TAVIK_ROUTER_DESCRIPTION \
      QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" HOME="$work" \
      PULSE_SERVER=unix:/nonexistent/tavik-tests-have-no-sound-server \
      "$home_program" "$port") >"$work/home.out" 2>>"$work/home.err" &
  home_pid=$!
}

# 1. UPnP IGD, a caller from outside, the mapping gone after the link.
start_router yes "allow 1024-65535 192.168.77.0/24 1024-65535" "deny 0-65535 0.0.0.0/0 0-65535"
start_home
wait_for "$work/home.out" "^mapping Mapped przekierowano port $port na routerze 11.22.33.1$" 30 ||
  fail "the program did not report the mapping"
comes_to_be forwarded || fail "the router holds no DNAT of port $port to 192.168.77.2"
ip netns exec "$O" python3 - "$port" "$work/home.out" <<'PY' || fail "the caller outside could not play"
import socket, sys, time
port = int(sys.argv[1])
s = socket.create_connection(("11.22.33.1", port), timeout=10)
greeting = b""
while len(greeting) < 256:
    chunk = s.recv(256 - len(greeting))
    if not chunk:
        sys.exit("the program closed before its greeting")
    greeting += chunk
text = greeting[1:1 + greeting[0]]
if text != b"Quillmar Tavik v1.2: witaj graczu!":
    sys.exit("greeting %r" % text)
move = b"*CC"  # black, the caller, plays C3
s.sendall(bytes([len(move)]) + move + bytes(255 - len(move)))
# Stay until the program has the move (it answers nothing to a move: it
# is its turn now), as its output says.
for _ in range(200):
    with open(sys.argv[2], encoding="utf-8") as out:
        if "moves 1\n" in out.read():
            break
    time.sleep(0.05)
s.close()
PY
grep -q '^linked 1$' "$work/home.out" || fail "the program did not link with the caller"
grep -q '^moves 1$' "$work/home.out" || fail "the caller's move did not reach the board"
wait_for "$work/home.out" '^linked 0$' 20 || fail "the link did not end"
wait_for "$work/home.out" '^mapping Idle ' 20 || fail "the program did not report the mapping removed"
comes_to_be not_forwarded || fail "the mapping is still at the router after the link ended"
kill "$home_pid"; wait "$home_pid" 2>/dev/null || true; home_pid=
stop_router
echo "ok: UPnP mapping, a move from outside, removed after the link"

# 2. NAT-PMP only; SIGTERM removes the mapping.
start_router no "allow 1024-65535 192.168.77.0/24 1024-65535" "deny 0-65535 0.0.0.0/0 0-65535"
start_home
wait_for "$work/home.out" "^mapping Mapped przekierowano port $port na routerze 11.22.33.1$" 40 ||
  fail "the program did not report the mapping through NAT-PMP"
comes_to_be forwarded || fail "the router holds no NAT-PMP mapping of port $port"
kill -TERM "$home_pid"
status=0
wait "$home_pid" || status=$?
home_pid=
[ "$status" -eq 143 ] || fail "SIGTERM ended the program with status $status, not by the signal"
comes_to_be not_forwarded || fail "the mapping is still at the router after SIGTERM"
stop_router
echo "ok: NAT-PMP mapping, removed at SIGTERM"

# 3. A router that allows nothing.
start_router yes "deny 0-65535 0.0.0.0/0 0-65535"
start_home
wait_for "$work/home.out" '^mapping Failed router odmówił: ' 30 || fail "the refusal was not reported"
forwarded && fail "a refusing router holds a mapping"
kill "$home_pid"; wait "$home_pid" 2>/dev/null || true; home_pid=
stop_router
echo "ok: a refusing router: $(grep '^mapping Failed' "$work/home.out" | head -1)"
