#!/usr/bin/env bash
# Sets everything up (see setup.sh) and runs the whole test suite; needs no display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORAVEL_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)"

# Once more where numbers are written with a decimal comma and local time has daylight-saving
# gaps: nothing the program stores, shows or exports may depend on either.
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "The whole suite again under LC_ALL=de_DE.UTF-8 and TZ=America/New_York:"
  LC_ALL=de_DE.UTF-8 TZ=America/New_York ctest --output-on-failure -j "$(nproc)"
fi
