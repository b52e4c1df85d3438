# The Debian 12 packages Halvea needs to build, test and run; the one list of them.
halvea_packages=(
    cmake ninja-build g++ pkg-config git bootstrap-icons
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libxcb1-dev qt6-image-formats-plugins libgl-dev
    qt6-translations-l10n
    qcoro-qt6-dev nlohmann-json3-dev libheif-dev libwebp-dev libjpeg62-turbo-dev libsecret-1-dev libglib2.0-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    dbus dbus-x11 gnome-keyring libsecret-tools libglib2.0-bin gsettings-desktop-schemas
    cinnamon-desktop-data mate-desktop-common qt6-declarative-dev
    clang libclang-rt-14-dev
    # the desktops the wallpaper tests start and photograph
    xvfb x11-apps x11-utils qt6-wayland dconf-gsettings-backend feh xwallpaper
    xfdesktop4 xfconf pcmanfm-qt pcmanfm caja sway swaybg grim gnome-shell
    plasma-desktop plasma-workspace kactivitymanagerd kwin-x11
    # GNOME on Wayland with its X display, a tray that starts late, and clicks on X windows
    xwayland trayer xdotool
)

# Installs whatever of the list is missing; with sudo when not root. Without either it names the
# command to run and fails.
halvea_install_packages() {
    local missing=() p
    for p in "${halvea_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}" >&2
            echo "Install them as root, then run this again:" >&2
            echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
