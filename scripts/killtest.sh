#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills each saver N times with SIGKILL at random moments within a save and checks after every kill
# that the file holds its old or its new content, never a mix:
#   sh scripts/killtest.sh N [BUILD]        (BUILD defaults to build/asan; CI makes a few dozen kills)
set -eu
[ $# -ge 1 ] || { echo "usage: $0 N [BUILD]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/asan}
cmake --build "$build" --target tst_modXML tst_modSyncFileWorks tst_UploadFiles -j3
export SKELLION_KILL_ROUNDS=$1
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
"$build/tests/linkbase/tst_modXML" saveSurvivesKill
"$build/tests/sync/tst_modSyncFileWorks" exportSurvivesKill
"$build/tests/upload/tst_UploadFiles" listAndJournalSurviveKill
