#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Holds that the program's libraries keep no writable data of their own at namespace scope or in
# function statics: the state of a run lives in objects. Every symbol that nm places in a writable
# section (.data, .bss and their thread-local forms; not .data.rel.ro, which is constant once loaded)
# is named, and the script fails. What Qt's macros and templates and the compiler put there
# (meta-objects, logging categories, metatype ids, guard variables, the sanitizers' own) is allowed.
#   sh scripts/check-statics.sh BUILD_DIR...
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR..." >&2; exit 2; }
libraries=$(for build in "$@"; do
    find "$build" -maxdepth 1 \( -name 'libskellion_core.a' -o -name 'libskellion_gui.a' \)
    find "$build/panel" -maxdepth 1 -name 'libdravel.so.*.*' -type f 2>/dev/null || true
done | sort)
[ -n "$libraries" ] || { echo "$0: no library of the program in $*" >&2; exit 2; }

found=$(for library in $libraries; do
    nm -C --defined-only --format=sysv "$library" 2>/dev/null |
        awk -F'|' '{ gsub(/ +$/, "", $1); gsub(/ /, "", $7) }
                   $7 ~ /^\.(t?data|t?bss)(\.|$)/ && $7 !~ /^\.data\.rel\.ro/ { print $1 }'
done | grep -v -E \
    -e '^(guard variable for |__asan|__ubsan|__odr_asan|__sancov|_GLOBAL__|DW\.ref\.|\.L)' \
    -e '::staticMetaObject$|^qt_meta_|qt_static_metacall|::qt_metatype_id\(\)::metatype_id$' \
    -e '^(QtPrivate|QMetaType)::' \
    -e '^[^ ]*\(\)::category$' \
    -e '^(__dso_handle|__TMC_END__|completed\.[0-9]+|__bss_start|_edata|_end|qt_version_tag_use)$' \
    -e '^__(do_global_dtors_aux_fini|frame_dummy_init)_array_entry$' \
    -e '^outside::\(anonymous namespace\)::SignalPipeWriteEnd$' \
    | sort -u || true)
# SignalPipeWriteEnd is the one word that a signal handler, handed nothing but the signal's number,
# can reach of the object that turns signals into Qt's.

if [ -n "$found" ]; then
    echo "writable data of the program's own, which belongs in an object:"
    echo "$found" | sed 's/^/  /'
    exit 1
fi
echo "statics: no writable data of the program's own in its libraries"
