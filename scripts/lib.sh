# Shared by scripts/run and scripts/test: package set-up and the build.
# Sourced, not run.

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs whatever of scripts/packages.txt is missing (with sudo when not root).
install_packages() {
  local missing=() p
  while read -r p; do
    case "$p" in ''|'#'*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done < "$TOP/scripts/packages.txt"
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  with_package_lock $sudo apt-get update -qq
  with_package_lock env DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Whether another program (an update running in the background, a package
# manager window) holds one of the package manager's locks.
package_lock_held() {
  lslocks -n -o PATH 2>/dev/null | grep -qE '^/var/lib/dpkg/lock|^/var/lib/apt/lists/lock|^/var/cache/apt/archives/lock'
}

# Runs an apt-get command; while another program holds the package
# manager's lock it waits (5 minutes at most, saying so) and tries again.
with_package_lock() {
  local deadline=$(( $(date +%s) + 300 )) said=
  while :; do
    while package_lock_held && [ "$(date +%s)" -lt "$deadline" ]; do
      [ -n "$said" ] || echo "Another program holds the package manager's lock: waiting for it (5 minutes at most)"
      said=1
      sleep 2
    done
    "$@" && return 0
    package_lock_held && [ "$(date +%s)" -lt "$deadline" ] || return 1
  done
}

# build_tree NAME CMAKE-ARGS...: configures and builds build/NAME.
build_tree() {
  local name=$1; shift
  local dir="$TOP/build/$name"
  cmake -S "$TOP" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
