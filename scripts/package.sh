#!/usr/bin/env bash
# The Debian package: makes kolvane_VERSION_ARCH.deb with cpack in a Release build folder (build/,
# as scripts/test.sh leaves it; built first when it is not), installs it with apt-get, checks
# what it installed and removes it again.
#   package.sh [BUILD_DIR]
# The checks: both programs run without a display and report the package's version, the
# installed kolvane-cli scans the sample tree; a history file gets our MIME type and opens
# Kolvane while a Word file or a nameless compound file does not; the desktop entry, the
# AppStream metadata and the man pages pass their validators, and the man pages and the bash
# completion know every command and option the programs' --help lists.
# shellcheck disable=SC1091,SC2001,SC2046,SC2086 # lists of commands and options split on blanks
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$top/build}")
"$top/scripts/setup.sh" package
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

cmake -G Ninja -S "$top" -B "$dir" >/dev/null
cmake --build "$dir" >&2
rm -rf "$dir/package"
(cd "$dir" && cpack -G DEB -B "$dir/package" >&2)
deb=$(echo "$dir"/package/kolvane_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $deb"
dpkg-deb -f "$deb" Depends Recommends

if dpkg-query -W -f='${Status}' kolvane 2>/dev/null | grep -q "install ok installed"; then
  echo "package: kolvane is installed on this machine already; remove it first" >&2
  exit 1
fi
tmp=$(mktemp -d)
cleanup() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -qq kolvane >/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$deb" >/dev/null

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, says ok or FAILED
  local output
  if output=$("${@:2}" 2>&1); then
    echo "ok      $1"
  else
    echo "FAILED  $1"
    [ -z "$output" ] || sed 's/^/        /' <<<"$output"
    failures=$((failures + 1))
  fi
}
same() {  # same EXPECTED ACTUAL
  [ "$1" = "$2" ] || { printf 'expected: %s\nactual:   %s\n' "$1" "$2"; return 1; }
}
# Long options a program's --help lists; the commands kolvane-cli --help lists.
help_options() { "$@" --help | sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*\).*/\2/p' | sort -u | xargs; }
cli_commands=$(kolvane-cli --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]*\) .*/\1/p' | sort | xargs)

# The programs, without a display.
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY)
check "kolvane-cli --version" same "kolvane-cli $version" "$("${nodisplay[@]}" kolvane-cli --version)"
check "kolvane --help" bash -c "${nodisplay[*]} kolvane --help | grep -q '^Usage: kolvane '"
check "kolvane --version" bash -c "${nodisplay[*]} kolvane --version | grep -qx 'kolvane $version\(\.[0-9]*\)*'"
history="$tmp/samples.qmr"
check "kolvane-cli scans the sample tree" \
  "${nodisplay[@]}" kolvane-cli scan --windows-root "$top/samples" --out "$history" --quiet
check "kolvane-cli lists what it scanned" bash -c "kolvane-cli folders '$history' --format csv | grep -q ^thunderbird,"
viewer_runs() {  # the viewer still shows the history file after 3 seconds
  local status=0
  QT_QPA_PLATFORM=offscreen timeout 3 "${nodisplay[@]}" kolvane "$history" || status=$?
  [ "$status" -eq 124 ] || { echo "kolvane ended with status $status"; return 1; }
}
check "kolvane opens the history file (offscreen)" viewer_runs

# The MIME type: by the name, confirmed by the compound-file signature; the viewer opens it.
mime_of() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
cp "$history" "$tmp/SAMPLES.QMR"
cp "$history" "$tmp/letter.doc"
cp "$history" "$tmp/nameless"
check "a .qmr file is a history file" same application/x-kolvane-history "$(mime_of "$history")"
check "so is a .QMR file" same application/x-kolvane-history "$(mime_of "$tmp/SAMPLES.QMR")"
check "a .doc compound file stays a Word file" same application/msword "$(mime_of "$tmp/letter.doc")"
check "a nameless compound file stays one" same application/x-ole-storage "$(mime_of "$tmp/nameless")"
check "Kolvane opens history files" bash -c "gio mime application/x-kolvane-history | grep -q '^Default application.*: kolvane.desktop$'"
check "the history file's icon" test -f /usr/share/icons/hicolor/scalable/mimetypes/application-x-kolvane-history.svg
check "the program's icon" test -f /usr/share/icons/hicolor/scalable/apps/kolvane.svg
check "desktop-file-validate" desktop-file-validate /usr/share/applications/kolvane.desktop

metainfo=/usr/share/metainfo/io.github.kolvane.Kolvane.metainfo.xml
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
check "the metainfo's newest release is $version" \
  bash -c "grep -m1 '<release ' '$metainfo' | grep -q 'version=\"$version\"'"

# The man pages: found by man, free of warnings, and naming every option --help names.
for page in kolvane kolvane-cli; do
  file=/usr/share/man/man1/$page.1.gz
  check "man -w $page" same "$file" "$(man -w "$page")"
  check "$page(1) has no groff warnings" same "" "$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1)"
  check "$page(1) passes mandoc -Tlint" mandoc -Tlint -Wwarning "$file"
  check "$page(1) has a NAME line" lexgrog "$file"
  check "$page(1) is of version $version" bash -c "zcat '$file' | grep -q '^\.TH .*\"Kolvane $version\"'"
done
man_options() {  # man_options PAGE OPTIONS...: each option is in the page
  local text missing=() option
  text=$(zcat "/usr/share/man/man1/$1.1.gz" | sed 's/\\-/-/g')
  for option in "${@:2}"; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$text" || missing+=("$option")
  done
  same "" "${missing[*]}"
}
check "kolvane(1) names every option" man_options kolvane $(help_options kolvane)
for command in $cli_commands; do
  check "kolvane-cli(1) names every option of $command" \
    man_options kolvane-cli $(help_options kolvane-cli "$command")
done

# The bash completion, as bash-completion loads it, on lines readline would split at blanks
# and at '=' and ':'.
completions=/usr/share/bash-completion/completions
check "the completion of kolvane" test -f "$completions/kolvane"
mkdir -p "$tmp/profile.default"
complete_line() {  # complete_line LINE: what the completion offers at the end of LINE
  ( set +euo pipefail
    source /usr/share/bash-completion/bash_completion
    local line=$1 spaced function
    spaced=${line//=/ = }
    spaced=${spaced//:/ : }
    COMP_LINE=$line COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$spaced"
    [[ $line == *[\ =:] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    __load_completion "${COMP_WORDS[0]}"
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | xargs )
}
check "completion: the commands" \
  same "$(printf '%s\n' $cli_commands help | sort | xargs)" "$(complete_line "kolvane-cli ")"
for command in $cli_commands; do
  check "completion: the options of $command" \
    same "$(help_options kolvane-cli "$command")" "$(complete_line "kolvane-cli $command --")"
done
check "completion: the options of kolvane" same "$(help_options kolvane)" "$(complete_line "kolvane --")"
check "completion: a history file" same "$history" "$(complete_line "kolvane-cli info $tmp/sam")"
check "completion: --store CLIENT=" same thunderbird= "$(complete_line "kolvane-cli scan --store th")"
check "completion: --store CLIENT=PATH" \
  same "$tmp/profile.default" "$(complete_line "kolvane-cli scan --store thunderbird=$tmp/pro")"
check "completion: the sample tree's users" \
  same Clara "$(complete_line "kolvane-cli scan --windows-root $top/samples --user ")"
# Every value the completion offers, the program takes.
accepts() {  # accepts OPTION [PREFIX]: kolvane-cli list takes each value offered after PREFIX
  local value values
  values=$(complete_line "kolvane-cli list x $1 ${2-}")
  [ -n "$values" ] || { echo "no values offered"; return 1; }
  for value in $values; do
    kolvane-cli list "$history" "$1" "${2-}$value" >/dev/null || return 1
  done
}
check "completion: the clients of --client" accepts --client
check "completion: the formats of --format" accepts --format
check "completion: the columns of --sort" accepts --sort
check "completion: the orders of --sort" accepts --sort size:
stores_taken() {
  local client status
  for client in $(complete_line "kolvane-cli scan --store " | tr -d =); do
    status=0
    kolvane-cli scan --store "$client=$tmp/profile.default" --out "$tmp/store.qmr" --quiet \
      >/dev/null 2>&1 || status=$?
    [ "$status" -ne 2 ] || { echo "--store $client=PATH is a usage error"; return 1; }
  done
}
check "completion: the clients of --store" stores_taken

if ((failures)); then
  echo "package: $failures checks failed" >&2
  exit 1
fi
echo "package: every check passed; the package is removed again"
