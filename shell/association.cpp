// SPDX-License-Identifier: GPL-3.0-or-later
#include "association.h"

#include "registrymodule.h"

#include "platform/codepages.h"
#include "platform/filesystem.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/text/letters.h"

namespace shell {

namespace {

// The edit command we install quotes the program's path when it holds a blank.
bool namesFolder(const std::string& command, const std::string& dir)
{
    return platform::text::startsWithIgnoringCase(command, dir)
        || (!command.empty() && command[0] == '"'
            && platform::text::startsWithIgnoringCase(std::string_view(command).substr(1), dir));
}

} // namespace

void EnsureBatAssociation(const platform::Services& services)
{
    std::string editCommand;
    if (!GetRegString(*services.registry, EditCommandKey, "", editCommand))
        return;

    const std::string programDir = services.files->programDir();
    if (namesFolder(editCommand, programDir))
        return;
    // The user's own classes are seen over the machine's by every program of the user's on
    // Windows; a registry that does not show them so (Wine's) still has them.
    const bool machine = services.registry->mayWriteMachineClasses();
    platform::Registry::Value own;
    if (!machine
        && services.registry->queryIn(platform::Registry::Classes::User, EditCommandKey, "", RegistryAccess, own)
               == platform::Registry::Status::Ok
        && own.type == platform::Registry::Sz
        && namesFolder(platform::systemCodePage().fromCodePage(own.data.substr(0, own.data.find('\0'))), programDir))
        return;

    const std::string editor = services.registry->editorProgram();
    if (editor.empty() || !services.registry->mayWriteScriptsIn(programDir))
        return;
    // A user may not change the classes of every user: the association is then the user's own.
    const Scope scope = machine ? Scope::Machine : Scope::User;
    const std::string folder = ScriptFolder(services);
    if (folder.empty())
        return;
    // Without a backup the association found now could never be restored; without a fresh
    // script the editor would import whatever older file of that name lies there.
    if (!SaveOriginalAssociation(services, folder, scope) || !WriteAssociationRegFile(services, folder, scope))
        return;

    std::string error;
    if (scope == Scope::Machine) {
        services.processes->start(editor + " /s \"" + AssociationScriptName + "\"", folder, error);
        return;
    }
    const std::string import = services.registry->userImportCommand(AssociationScriptName);
    if (!import.empty())
        services.processes->startUnseen(import, folder, error);
}

} // namespace shell
