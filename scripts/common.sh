# Shared by the scripts beside it; sourced, not run.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_packages NAME...: installs those that are missing. Without apt it can only name them.
install_packages() {
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        echo "Not a Debian or Ubuntu system. If the build fails, install the equivalents of: $*" >&2
        return
    fi
    local name missing=() as_root=()
    for name in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}\n' "$name" 2>/dev/null) =~ (^|$'\n')installed ]] || missing+=("$name")
    done
    ((${#missing[@]})) || return 0
    ((EUID == 0)) || as_root=(sudo)
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

install_project_packages() {
    local names
    mapfile -t names < <(grep -vE '^(#|$)' "$root/scripts/packages.txt")
    install_packages "${names[@]}"
}

# build PRESET [TARGET...]: brings build/PRESET up to date, talking on standard error only.
# Warnings are errors when CI is set.
build() {
    local preset=$1
    shift
    install_project_packages
    (
        cd "$root"
        [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" ${CI:+-DVISTRANE_WARNINGS_AS_ERRORS=ON}
        cmake --build --preset "$preset" ${1:+--target "$@"}
    ) >&2
}
