# shellcheck shell=bash
# Sourced by the setup scripts: installs the Debian packages named after the caller's name, only
# those not yet installed. Needs root only when something is missing.
#   install_missing_packages CALLER PACKAGE…
install_missing_packages() {
  local caller=$1
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  if [ "$(id -u)" -ne 0 ]; then
    echo "$caller: missing packages (${missing[*]}); run this script as root" >&2
    return 1
  fi

  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
