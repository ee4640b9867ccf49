#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence on its first line (after a #! line): GPL-3.0-or-later, and
# LGPL-3.0-or-later for Dravel in panel/. Lists the files that do not and fails.
set -eu
cd "$(dirname "$0")/.."
missing=$(git ls-files -- '*.cpp' '*.h' '*CMakeLists.txt' '*.cmake' '*.cmake.in' '*.sh' '*.1' '*.desktop' .ci/run |
    grep -v '^tests/data/' | while read -r file; do
        case $file in panel/*) licence=LGPL-3.0-or-later ;; *) licence=GPL-3.0-or-later ;; esac
        head -n 2 "$file" | sed '/^#!/d' | head -n 1 | grep -q "SPDX-License-Identifier: $licence\$" || echo "$file"
    done)
if [ -n "$missing" ]; then
    echo "licences: no SPDX-License-Identifier line first in:" >&2
    echo "$missing" >&2
    exit 1
fi
echo "licences: every source file names its licence"
