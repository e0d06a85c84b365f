// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read access to the classes of the registry (HKEY_CLASSES_ROOT, and the user's and the
// machine's parts of it), the only part of the registry the program looks at. The program
// never writes the registry itself: changes go through scripts that the registry editor imports.

#include <cstdint>
#include <string>

namespace platform {

class Registry {
public:
    virtual ~Registry() = default;

    enum class Status { Ok, NoKey, NoValue, Denied, Error };

    enum Type : std::uint32_t { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4 };

    struct Value {
        std::uint32_t type = 0;   // REG_SZ 1, REG_EXPAND_SZ 2, REG_DWORD 4, ...
        std::string data;         // the stored bytes, a text's terminating zero included
    };

    // Opens HKEY_CLASSES_ROOT\subKey with the given access mask, asks the value's type
    // and size, reads it whole and closes the key again. subKey and valueName are UTF-8; the
    // data are the stored bytes, texts in the system code page (platform/codepages.h).
    virtual Status query(const std::string& subKey, const std::string& valueName, std::uint32_t access,
                         Value& out) = 0;

    // Where a value is looked for: the classes as every program sees them (the user's over the
    // machine's), or one part alone: HKEY_CURRENT_USER\Software\Classes,
    // HKEY_LOCAL_MACHINE\Software\Classes.
    enum class Classes { Merged, User, Machine };
    // As query, in one part. Where the registry has no parts (a stand-in store), the machine's is
    // the whole and the user's is empty.
    virtual Status queryIn(Classes where, const std::string& subKey, const std::string& valueName,
                           std::uint32_t access, Value& out)
    {
        if (where == Classes::User) {
            out = Value();
            return Status::NoKey;
        }
        return query(subKey, valueName, access, out);
    }

    // Whether this process may change the machine's classes, the ones of every user: an
    // elevated process, or an account with the right there. Without it the association is made
    // for the user alone, under HKEY_CURRENT_USER\Software\Classes.
    virtual bool mayWriteMachineClasses() const { return true; }

    // The command line that imports a script of the user's own classes, started in the folder
    // that holds it; empty when there is no importer. An importer that asks for no more rights
    // than the caller has: the registry editor asks an administrator for elevation.
    virtual std::string userImportCommand(const std::string& scriptName) const
    {
        const std::string editor = editorProgram();
        return editor.empty() ? std::string() : editor + " /s \"" + scriptName + "\"";
    }

    // The first word of the registry editor's command line, quoted where it needs it;
    // empty when the editor cannot be named safely.
    virtual std::string editorProgram() const = 0;

    // Whether the association's scripts may be written into the program folder. Where the
    // registry is a stand-in, not into a folder that belongs to an installation for all users:
    // the files would belong to no package. Windows keeps them beside the program, as always.
    virtual bool mayWriteScriptsIn(const std::string& programDir) const
    {
        (void)programDir;
        return true;
    }
};

} // namespace platform
