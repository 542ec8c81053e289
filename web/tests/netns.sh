#!/bin/bash
# Runs a command in the network namespace that `unshare --net` has just
# made for it, where no packet can leave this machine:
#   unshare --net bash web/tests/netns.sh COMMAND...
# The namespace has the loopback and one pair of virtual interfaces whose
# both ends are inside it, the first with the documentation address
# 198.51.100.1 and a default route through the second. Browsers gather
# WebRTC candidates only on an interface with a default route (chromium
# never offers the loopback's), so the two pages of the online tests find
# each other at 198.51.100.1, which is this namespace's own address:
# their traffic goes through its loopback, and the route leads to the pair's
# other end, still inside it. The web server listens on 127.0.0.1.
set -euo pipefail
if [ "$(ip -o link show | wc -l)" -ne 1 ]; then
  echo "netns.sh: not in a network namespace of its own (run it with unshare --net)" >&2
  exit 2
fi
ip link set lo up
ip link add volamo0 type veth peer name volamo1
ip addr add 198.51.100.1/24 dev volamo0
ip link set volamo0 up
ip link set volamo1 up
ip route add default via 198.51.100.2 dev volamo0
export VOLAMO_NETNS=198.51.100.1
exec "$@"
