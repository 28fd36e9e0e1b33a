# Sourced by run_test.sh and run_page_bench.sh: finds the browser and
# checks for node and the node packages, setting BBS_CHROMIUM. Where one is
# missing the script ends: a failure as root (tests/install_needs.sh has
# installed them, so their absence is a fault), else a skip (status 77).
# Needs `here` (the folder of these scripts) and `script` (the caller's
# name, for its messages).

missing() {
  if ((EUID == 0)); then
    echo "$script: $1 (tests/install_needs.sh installs it)" >&2
    exit 1
  fi
  echo "$script: $1; skipped (tests/install_needs.sh installs it as root)" >&2
  exit 77
}

chromium=${BBS_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[[ -n $chromium && -x $chromium ]] || missing "no chromium on PATH or in BBS_CHROMIUM"
command -v node >/dev/null || missing "no node on PATH"
[[ -d $here/node_modules/puppeteer-core ]] ||
  missing "no tests/browser/node_modules (npm ci in tests/browser)"
export BBS_CHROMIUM=$chromium
