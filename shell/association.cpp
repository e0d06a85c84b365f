// SPDX-License-Identifier: GPL-3.0-or-later
#include "association.h"

#include "registrymodule.h"

#include "platform/filesystem.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/text/letters.h"

namespace shell {

void EnsureBatAssociation(const platform::Services& services)
{
    std::string editCommand;
    if (!GetRegString(*services.registry, EditCommandKey, "", editCommand))
        return;

    const std::string programDir = services.files->programDir();
    // The edit command we install quotes the program's path when it holds a blank.
    if (text::startsWithIgnoringCase(editCommand, programDir) ||
        (!editCommand.empty() && editCommand[0] == '"'
         && text::startsWithIgnoringCase(std::string_view(editCommand).substr(1), programDir)))
        return;

    const std::string editor = services.registry->editorProgram();
    if (editor.empty() || !services.registry->mayWriteScriptsIn(programDir))
        return;
    // Without a backup the association found now could never be restored; without a fresh
    // script the editor would import whatever older file of that name lies there.
    if (!SaveOriginalAssociation(services) || !WriteAssociationRegFile(services))
        return;

    std::string error;
    services.processes->start(editor + " /s \"" + AssociationScriptName + "\"", programDir, error);
}

} // namespace shell
