# The network tests of online play (web/tests/net, see docs/testing.md):
#   make net-test   the bad-network rig proved with its probe, Debian's
#                   coturn with chromium on relay candidates only, and the
#                   game's cases over the rig; needs root (network
#                   namespaces, taps, nftables); each part bounded in time
#   make net-bench  online play's figures on the rig: guest key to its
#                   picture with 40 ms of delay each way, pictures missed
#                   under 5 % loss (a benchmark: docs/performance.md)
# Their packages: iproute2 (namespaces), nftables (loss, cuts), vde2 (the
# wire and its delay), coturn (TURN), util-linux (setpriv: the rig run
# without root).

NET_PKGS = iproute2 nftables vde2 coturn util-linux

.PHONY: net-test net-bench deps-net-test

deps-net-test: deps-web-test
	$(call install_missing,$(NET_PKGS))

net-test: deps-net-test web
	bash web/tests/net/run.sh $(WEB_BUILD)

net-bench: deps-net-test web
	bash web/npm-ci.sh $(WEB_BUILD)
	bash web/tests/net/rig.sh node web/tests/net/bench.mjs $(WEB_BUILD)
