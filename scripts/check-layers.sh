#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Holds the house's layers: a file includes only from its own layer or below, and no file of
# skellion_core includes a header of Qt Gui or Qt Widgets. Exits non-zero and names every breach.
#
# Layers, from the ground up:
#   0 outside/, panel/
#   1 app/modMain.*                      the shared state
#   2 linkbase/
#   3 settings/, sync/, upload/, app/    the GUI-free commands
#   4 ui/, the dialogs (frm*), app/SetHorizontalExtent.*
#   5 app/main.cpp
set -eu
cd "$(dirname "$0")/.."

layer_of() {
    case $1 in
        outside/* | panel/*) echo 0 ;;
        app/modMain.h | app/modMain.cpp) echo 1 ;;
        linkbase/*) echo 2 ;;
        app/main.cpp) echo 5 ;;
        app/SetHorizontalExtent.* | ui/* | */frm*) echo 4 ;;
        settings/* | sync/* | upload/* | app/*) echo 3 ;;
        *) echo "" ;;
    esac
}

# The files that CMake lists under another target than skellion_core (the windows, the program).
gui_files() {
    for list in app/CMakeLists.txt linkbase/CMakeLists.txt settings/CMakeLists.txt sync/CMakeLists.txt \
        upload/CMakeLists.txt outside/CMakeLists.txt ui/main/CMakeLists.txt; do
        [ -f "$list" ] || continue
        dir=${list%/CMakeLists.txt}
        awk -v dir="$dir" '
            /target_sources\(/ { gui = ($0 !~ /skellion_core/) }
            gui { for (i = 1; i <= NF; i++) if ($i ~ /\.(cpp|h)\)?$/) { f = $i; sub(/\)$/, "", f); print dir "/" f } }
            /\)/ { gui = 0 }' "$list"
    done
}

qt_headers=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
gui_headers=$(ls "$qt_headers/QtGui" "$qt_headers/QtWidgets" 2>/dev/null | grep -v ':$' | sort -u)
gui_list=$(gui_files)

failed=0
for file in $(git ls-files 'outside/*' 'panel/*' 'app/*' 'linkbase/*' 'settings/*' 'sync/*' 'upload/*' 'ui/*' |
    grep -E '\.(cpp|h)$'); do
    own=$(layer_of "$file")
    [ -n "$own" ] || continue
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        theirs=$(layer_of "$header")
        if [ -n "$theirs" ] && [ "$theirs" -gt "$own" ]; then
            echo "$file (layer $own) includes $header (layer $theirs)"
            failed=1
        fi
    done
    case $file in panel/*) continue ;; esac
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
[ "$failed" -eq 0 ] && echo "layers: every include points down"
exit "$failed"
