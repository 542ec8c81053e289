#!/usr/bin/env bash
# The valgrind tests (a whole scripted game and the BMP Suite corpus under
# valgrind's leak check, on classic SDL and on sdl12-compat) over and over on
# a loaded machine, to show that what they report does not depend on timing:
# window_stress.sh with those tests and 50 rounds unless told otherwise.
# Every option is window_stress.sh's (later ones win), among them:
#
#   valgrind_stress.sh                          50 rounds on CPUs 0,1
#   valgrind_stress.sh -c 2,3 -c 4,5 -c 6,7     the same rounds shared by three groups
#   valgrind_stress.sh -b build -n 10 -l 2
exec "$(dirname "${BASH_SOURCE[0]}")/window_stress.sh" -n 50 \
  -t '^(classic|compat)\.hardening\.valgrind_(game_run|corpus)$' "$@"
