// SPDX-License-Identifier: GPL-3.0-or-later
// Regedit: imports a REGEDIT4 script into the registry store that quillan reads on this
// system. "Regedit /s FILE" imports silently. A script that cannot be read or parsed is
// reported and changes nothing.
#include "platform/posix/posixregistry.h"

#include <cstdio>
#include <string>

// Takes the script through one fixed sequence: read it, lock the store, load it, apply the script,
// save. Each step that fails prints its reason to stderr and returns at once, so save is reached
// only after a complete import. The exit status is 2 for a wrong command line, 1 for a later
// failure and 0 once saved.
int main(int argc, char* argv[])
{
    bool silent = false;
    std::string file;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/s" || arg == "/S") {
            silent = true;
        } else if (!arg.empty() && arg[0] == '/' && arg.size() == 2) {
            // Only a slash and one character count as an option: /x is refused here, while a path
            // such as /tmp/a.reg is taken as the file.
            std::fprintf(stderr, "Regedit: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            file = arg;
            ++files;
        }
    }
    // A second name overwrites the first in file, so the count is what catches two names as well
    // as none.
    if (files != 1) {
        std::fprintf(stderr, "usage: Regedit [/s] FILE.reg\n");
        return 2;
    }

    // A script larger than the store may be could not be imported whole anyway.
    std::string script, readError;
    if (!platform::readRegularFile(file, platform::RegistryStore::MaxSize, script, readError)) {
        std::fprintf(stderr, "Regedit: cannot read the script %s; nothing was imported\n", readError.c_str());
        return 1;
    }

    const std::string storePath = platform::RegistryStore::defaultPath();
    // Taken before load and kept in scope until main returns, so that another holder of the lock
    // cannot change the store between load and save.
    platform::RegistryStoreLock lock(storePath);
    if (!lock.held()) {
        std::fprintf(stderr, "Regedit: cannot lock the registry store (%s); nothing was imported\n",
                     lock.error().c_str());
        return 1;
    }
    platform::RegistryStore store;
    std::string error;
    bool damaged = false;
    if (!store.load(storePath, error, &damaged)) {
        if (damaged)
            std::fprintf(stderr, "Regedit: the registry store is damaged: %s\n", error.c_str());
        else
            std::fprintf(stderr, "Regedit: cannot read the registry store: %s; nothing was imported\n",
                         error.c_str());
        return 1;
    }
    bool tooLarge = false;
    if (!store.import(script, error, &tooLarge)) {
        if (tooLarge)
            std::fprintf(stderr, "Regedit: %s was not imported: %s; the registry store is unchanged\n",
                         file.c_str(), error.c_str());
        else
            std::fprintf(stderr, "Regedit: %s is not a valid registry script (%s); nothing was imported\n",
                         file.c_str(), error.c_str());
        return 1;
    }
    if (!store.save(storePath, error)) {
        std::fprintf(stderr, "Regedit: cannot save the registry store: %s; it is unchanged\n", error.c_str());
        return 1;
    }
    // /s drops only this success message; errors are still printed.
    if (!silent)
        std::printf("The keys and values in %s have been entered into the registry.\n", file.c_str());
    return 0;
}
