// SPDX-License-Identifier: GPL-3.0-or-later
// Exports a sync file to the path named by its first argument, of the link base files named by the
// next two in turn and the cache folders named by the last two, until it is killed; prints a line after
// every export. The crash test of the export kills it at random moments.

#include "sync/modSyncFileWorks.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    for (;;) {
        for (int links = 2; links <= 3; ++links) {
            if (!modSyncFileWorks::WriteSyncFile(arg(1), arg(links), arg(4), arg(5)))
                return 1;
            std::fputs("exported\n", stdout);
            std::fflush(stdout);
        }
    }
}
