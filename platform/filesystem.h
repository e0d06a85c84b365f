// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files and folders, as the rest of the program sees them. Paths are UTF-8 text in the
// platform's own form ("C:\BAT\GO.BAT" on Windows, "/home/me/go.bat" elsewhere).
// No Qt here: the Windows backend implements this with the Windows API alone.

#include <cstdint>
#include <functional>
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

    // Whether a new file can be made in the folder now: tried, not guessed from the rights
    // (a program folder under Program Files, a read-only share, write-protected media).
    virtual bool canCreateIn(const std::string& dir) const
    {
        (void)dir;
        return true;
    }
    // This user's own folder for the files of the program's that the user keeps
    // (%LOCALAPPDATA%\Quillan on Windows), made when missing; empty where there is none.
    virtual std::string userProgramDataDir() { return std::string(); }

    virtual bool exists(const std::string& path) const = 0;
    virtual bool remove(const std::string& path) = 0;

    // What a file looks like on disk now, to tell whether another program changed it: two
    // stamps of one unchanged file are equal.
    struct Stamp {
        bool exists = false;
        std::uint64_t size = 0;
        std::int64_t modified = 0;   // the system's own unit; only compared
        bool operator==(const Stamp& o) const
        {
            return exists == o.exists && size == o.size && modified == o.modified;
        }
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };
    virtual Stamp stamp(const std::string& path) const
    {
        Stamp s;
        s.exists = exists(path);
        return s;
    }

    // Whether the two names are one file (through links, other spellings); false when either
    // is not there.
    virtual bool sameFile(const std::string& a, const std::string& b) const { return a == b; }

    // A file that is there but may not be written where it is: read-only for the user (or, for
    // the superuser, with no write right for anyone). A save refuses it rather than put a new
    // file in its place. makeWritable gives the owner the right to write it again.
    virtual bool isReadOnly(const std::string&) const { return false; }
    virtual bool makeWritable(const std::string&, std::string& error)
    {
        error = "this system cannot change it";
        return false;
    }

    // The size in bytes of an ordinary file; false when it is not one or cannot be asked.
    virtual bool fileSize(const std::string& path, std::uint64_t& size) const
    {
        (void)path;
        (void)size;
        return false;
    }
    // Reads the whole file. On failure returns false and sets error to the platform's description.
    virtual bool readFile(const std::string& path, std::string& bytes, std::string& error) = 0;
    // The same, handed over in pieces of the system's size, so that no buffer of the file's
    // size is needed. This fallback reads it whole.
    using Take = std::function<void(const char* bytes, std::size_t size)>;
    virtual bool readPieces(const std::string& path, const Take& take, std::string& error)
    {
        std::string all;
        if (!readFile(path, all, error))
            return false;
        take(all.data(), all.size());
        return true;
    }
    // Replaces the file with bytes, all or nothing: the old content survives any failure.
    // On failure returns false and sets error to the platform's description.
    virtual bool writeFile(const std::string& path, const std::string& bytes, std::string& error) = 0;

    // The bytes of a file in pieces, in order: each call either sets piece and answers More,
    // or answers End when there are no more, or Abort when the one making them gave up (it
    // knows why; the old file then stays as it was).
    enum class Piece { More, End, Abort };
    using Pieces = std::function<Piece(std::string& piece)>;
    // As writeFile, the bytes coming in pieces, so that a large file needs no buffer of its size.
    // This fallback joins the pieces.
    virtual bool writePieces(const std::string& path, const Pieces& next, std::string& error)
    {
        std::string all;
        if (!joinPieces(next, all))
            return false;
        return writeFile(path, all, error);
    }

    // Makes a new file of the pieces, only when there is no file of that name: the system
    // decides in one step, so that of two programs that try the same name only one gets it.
    // A file made but not written in full is removed again. On failure error says why (it is
    // empty after an Abort).
    enum class Creation { Created, Exists, Failed };
    virtual Creation createNewFile(const std::string& path, const Pieces& next, std::string& error)
    {
        if (exists(path))
            return Creation::Exists;
        std::string all;
        if (!joinPieces(next, all))
            return Creation::Failed;
        return writeFile(path, all, error) ? Creation::Created : Creation::Failed;
    }

protected:
    static bool joinPieces(const Pieces& next, std::string& all)
    {
        std::string piece;
        for (;;) {
            const Piece p = next(piece);
            if (p == Piece::Abort)
                return false;
            if (p == Piece::End)
                return true;
            all += piece;
        }
    }
};

} // namespace platform
