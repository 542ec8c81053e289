#!/bin/bash
# The bad-network rig: two network namespaces of this run's own, "host" and
# "guest", joined by one wire that can be made slow, lossy or cut:
#
#   host ns                                                   guest ns
#   tap 10.231.0.1/24 - vde_switch - wirefilter - vde_switch - tap 10.231.0.2/24
#     nftables ingress                             nftables ingress
#
#   bash web/tests/net/rig.sh COMMAND [ARG]...
#
# builds the rig, runs COMMAND in the machine's own namespace with the
# rig's names in its environment (NETRIG_*, below), and takes the rig down
# again when COMMAND ends, fails or is interrupted; its exit status is
# COMMAND's. web/tests/net/rig.mjs drives a running rig (delay, loss, cuts,
# programs in a namespace), from a test or by hand.
#
# Delay: the vde wirefilter between the two switches (its management socket
# NETRIG_WIREFILTER, so the delay changes without a new wire). Loss and
# cuts: an nftables netdev table on each tap's ingress, so a packet is lost
# on the wire, after the sender saw it go (a drop on output would tell the
# sender so). The addresses exist only inside the two namespaces; each
# one's default route leads to the other, and neither forwards: no packet
# of the rig reaches the machine's own network or beyond.
#
# Needs root (namespaces, taps, nftables). Where it cannot build the rig it
# says why and exits 2: it never runs COMMAND without the rig.
set -euo pipefail

prefix=netrig
host_addr=10.231.0.1
guest_addr=10.231.0.2
dev=netrig0

die() { echo "rig: $*" >&2; exit 2; }

[ $# -gt 0 ] || die "usage: rig.sh COMMAND [ARG]..."
[ "$(id -u)" = 0 ] || die "needs root to make network namespaces (it is run as uid $(id -u))"
for tool in ip nft vde_switch vde_plug2tap wirefilter; do
  command -v "$tool" >/dev/null || die "$tool is missing (Debian packages: iproute2 nftables vde2)"
done
[ -c /dev/net/tun ] || die "/dev/net/tun is missing: no tap interfaces can be made here"

# Namespaces left by a run that was killed outright (its pid is gone).
for ns in $(ip netns list | awk '{print $1}' | grep "^$prefix-[0-9]*-" || true); do
  pid=${ns#"$prefix"-}; pid=${pid%%-*}
  kill -0 "$pid" 2>/dev/null || ip netns delete "$ns" 2>/dev/null || true
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/netrig.XXXXXX")
host_ns=$prefix-$$-host
guest_ns=$prefix-$$-guest
pids=()
child=

down() {
  local status=$? pid file
  set +e
  # COMMAND first (it may be what is being interrupted), then the wire.
  [ -n "$child" ] && pids=("$child" "${pids[@]}")
  for file in "$dir"/*.pid; do [ -s "$file" ] && pids+=("$(cat "$file")"); done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  # Each is gone within a bounded time, or is killed.
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  done
  # Whatever a test left running inside a namespace goes with it.
  for ns in "$host_ns" "$guest_ns"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    ip netns delete "$ns" 2>/dev/null
  done
  rm -rf "$dir"
  exit "$status"
}
trap down EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

ip netns add "$host_ns" || die "cannot make a network namespace here (ip netns add failed)"
ip netns add "$guest_ns" || die "cannot make a second network namespace here"

for side in host guest; do
  vde_switch --sock "$dir/$side.switch" --daemon --pidfile "$dir/$side-switch.pid" \
    || die "vde_switch did not start"
done
# Both switches listen before the wire and the taps plug into them.
for _ in $(seq 100); do
  [ -S "$dir/host.switch/ctl" ] && [ -S "$dir/guest.switch/ctl" ] && break
  sleep 0.05
done
[ -S "$dir/host.switch/ctl" ] && [ -S "$dir/guest.switch/ctl" ] || die "the vde switches made no sockets"
wirefilter -v "$dir/host.switch:$dir/guest.switch" -M "$dir/wirefilter" --daemon --pidfile "$dir/wirefilter.pid" \
  || die "wirefilter did not start"

addr_of() { [ "$1" = host ] && echo "$host_addr" || echo "$guest_addr"; }
for side in host guest; do
  ns=$prefix-$$-$side
  ip netns exec "$ns" vde_plug2tap --sock "$dir/$side.switch" "$dev" </dev/null &
  pids+=($!)
  for _ in $(seq 100); do ip -n "$ns" link show "$dev" >/dev/null 2>&1 && break; sleep 0.05; done
  ip -n "$ns" link show "$dev" >/dev/null 2>&1 || die "vde_plug2tap made no tap in the $side namespace"
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$(addr_of "$side")/24" dev "$dev"
  ip -n "$ns" link set "$dev" up
  # Chromium gathers no ICE candidates on a machine without a default
  # route, so each side's points at the other side; neither forwards, so a
  # packet for any other address ends there, inside the rig.
  ip netns exec "$ns" sysctl -qw net.ipv4.ip_forward=0 net.ipv6.conf.all.forwarding=0
  ip -n "$ns" route add default via "$(addr_of "$([ "$side" = host ] && echo guest || echo host)")" dev "$dev"
  # The rig's own table: loss and cuts go into its chain (rig.mjs).
  ip netns exec "$ns" nft -f - <<EOF || die "nftables refused the rig's table in the $side namespace"
table netdev $prefix {
  chain wire {
    type filter hook ingress device "$dev" priority 0; policy accept;
  }
}
EOF
done
for _ in $(seq 100); do [ -S "$dir/wirefilter" ] && break; sleep 0.05; done
[ -S "$dir/wirefilter" ] || die "wirefilter made no management socket"

export NETRIG_DIR=$dir NETRIG_HOST_NS=$host_ns NETRIG_GUEST_NS=$guest_ns \
  NETRIG_HOST_ADDR=$host_addr NETRIG_GUEST_ADDR=$guest_addr NETRIG_DEV=$dev \
  NETRIG_WIREFILTER=$dir/wirefilter NETRIG_TABLE=$prefix
echo "rig: $host_ns ($host_addr) and $guest_ns ($guest_addr) over $dev, wirefilter at $dir/wirefilter" >&2
set +e
# From a terminal COMMAND runs in the foreground (a shell by hand);
# otherwise in the background, so that a signal to the rig takes it down at
# once, COMMAND and all, rather than when COMMAND ends by itself.
if [ -t 0 ]; then
  "$@"
else
  "$@" &
  child=$!
  wait "$child"
fi
