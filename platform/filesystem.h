#pragma once
// Files and folders, as the rest of the program sees them. Paths are UTF-8 text in the
// platform's own form ("C:\BAT\GO.BAT" on Windows, "/home/me/go.bat" elsewhere).
// No Qt here: the Windows backend implements this with the Windows API alone.

#include <string>

namespace platform {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The separator of folders in a path: '\\' on Windows, '/' elsewhere.
    virtual char separator() const = 0;

    virtual std::string currentDir() const = 0;
    virtual bool setCurrentDir(const std::string& dir) = 0;
    // "C:" and the like. Where the platform has no drives this does nothing and succeeds.
    virtual bool setCurrentDrive(const std::string& drive) = 0;

    // The folder that holds the running program, without a final separator.
    virtual std::string programDir() const = 0;

    virtual bool exists(const std::string& path) const = 0;
    virtual bool remove(const std::string& path) = 0;

    // Reads the whole file. On failure returns false and sets error to the platform's description.
    virtual bool readFile(const std::string& path, std::string& bytes, std::string& error) = 0;
    // Replaces the file with bytes, all or nothing: the old content survives any failure.
    // On failure returns false and sets error to the platform's description.
    virtual bool writeFile(const std::string& path, const std::string& bytes, std::string& error) = 0;

    // Makes a new file that holds bytes, only when there is no file of that name: the system
    // decides in one step, so that of two programs that try the same name only one gets it.
    // A file made but not written in full is removed again. On failure error says why.
    enum class Creation { Created, Exists, Failed };
    virtual Creation createNewFile(const std::string& path, const std::string& bytes, std::string& error)
    {
        if (exists(path))
            return Creation::Exists;
        return writeFile(path, bytes, error) ? Creation::Created : Creation::Failed;
    }
};

} // namespace platform
