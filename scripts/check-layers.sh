#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Holds the house's layers: the top-level folders below are in order from the ground up, and a file
# includes only from its own folder and the folders before it. No file of skellion_core includes a
# header of Qt Gui or Qt Widgets. Exits non-zero and names every breach.
set -eu
cd "$(dirname "$0")/.."

# panel/      Dravel, the Panel widget library
# platform/   the desktop's services: application, settings store, secrets, single instance, signals
# files/      the one file writer
# prompts/    what the person in front of the program answers
# network/    HTTP on libcurl, proxies
# state/      the program's state and cache names
# linkbase/   the link base and Links.XML
# commands/   the merge into the base and the main window's commands on the caches
# upload/ settings/ sync/   the upload run, the settings, the sync files: what the windows ask for
# ui/         the windows and dialogs
# program/    the entry, command line, start-up and clean end
# standin/    the host stand-in, a program of its own
folders="panel platform files prompts network state linkbase commands upload settings sync ui program standin"

rank_of() {
    top=${1%%/*}
    n=0
    for folder in $folders; do
        [ "$folder" = "$top" ] && { echo "$n"; return; }
        n=$((n + 1))
    done
    echo ""
}

# The files that CMake lists under another target than skellion_core (the windows, the program).
gui_files() {
    for list in $(git ls-files '*CMakeLists.txt' | grep -v -e '^tests/' -e '^bench/' -e '^panel/'); do
        dir=${list%CMakeLists.txt}
        awk -v dir="$dir" '
            /target_sources\(/ { gui = ($0 !~ /skellion_core/) }
            gui { for (i = 1; i <= NF; i++) if ($i ~ /\.(cpp|h)\)?$/) { f = $i; sub(/\)$/, "", f); print dir f } }
            /\)/ { gui = 0 }' "$list"
    done
}

qt_headers=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
gui_headers=$(ls "$qt_headers/QtGui" "$qt_headers/QtWidgets" 2>/dev/null | grep -v ':$' | sort -u)
gui_list=$(gui_files)

failed=0
for file in $(git ls-files | grep -E '\.(cpp|h)$'); do
    own=$(rank_of "$file")
    [ -n "$own" ] || continue
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        theirs=$(rank_of "$header")
        if [ -n "$theirs" ] && [ "$theirs" -gt "$own" ]; then
            echo "$file includes $header, of a folder above its own"
            failed=1
        fi
    done
    case $file in panel/* | ui/* | standin/*) continue ;; esac
    if ! echo "$gui_list" | grep -qx "$file"; then
        for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
            case $header in
                QtGui/* | QtWidgets/*) bad=1 ;;
                *) bad=0; echo "$gui_headers" | grep -qx "$header" && bad=1 ;;
            esac
            if [ "$bad" -eq 1 ]; then
                echo "$file (skellion_core) includes <$header> of Qt Gui or Widgets"
                failed=1
            fi
        done
    fi
done
[ "$failed" -eq 0 ] && echo "layers: every include points down the folders"
exit "$failed"
