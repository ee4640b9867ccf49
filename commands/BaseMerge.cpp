// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/BaseMerge.h"

#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Result.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"

namespace BaseMerge {

QString BackUp(ProgramState& state) {
    QString made;
    const outside::Result backedUp = modXML::BackupLinksFile(state, made);
    if (!backedUp)
        outside::ErrorReporter::Show(state.Ui(), backedUp, outside::mb::Critical | outside::mb::OkOnly);
    return made;
}

bool SaveBase(ProgramState& state) {
    if (!state.BaseLinks)
        return false;
    for (;;) {
        const outside::Result saved = modXML::SaveLinks(state);
        if (saved) {
            modXML::RecordWrittenStamp(state);
            return true;
        }
        if (outside::ErrorReporter::Show(
                state.Ui(), saved, outside::mb::Critical | outside::mb::RetryCancel) != outside::mb::Retry)
            return false;
    }
}

bool SaveChangedBase(ProgramState& state) {
    return modXML::LinksFileHoldsBase(state) || SaveBase(state);
}

Added Merge(ProgramState& state, const CLinks& incoming, const QString& syncPath, Steps steps) {
    Added added;
    if (!state.BaseLinks)
        return added;
    if (steps == Steps::BackupAndSave)
        BackUp(state);
    const qint32 first = state.BaseLinks->Count();
    added.Links = state.BaseLinks->Update(incoming, syncPath, added.Pictures, added.Thumbs, state);
    if (steps == Steps::BackupAndSave || added.Links != 0)
        added.Saved = SaveBase(state);
    else
        added.Saved = true;
    if (added.Links != 0)
        state.Events().TellEntriesAdded(first, added.Links);
    else if (added.Anything())
        state.Events().TellCacheFilesAdded();
    return added;
}

} // namespace BaseMerge
