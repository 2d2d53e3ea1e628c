// The set maker's system part on Windows: how a file is made, where the game folder is,
// and what --help says of this system.
#include "platform/file_system.h"
#include "setmaker/custom_set.h"
#include "setmaker/text.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <system_error>

namespace customset {

namespace {

[[noreturn]] void failWith(int error, const std::string& path, int file)
{
    if (file >= 0)
        _close(file);
    std::error_code ignored;
    std::filesystem::remove(detail::pathOf(path), ignored);
    throw FolderOps::Failure(std::generic_category().message(error));
}

}  // namespace

void FolderOps::createNew(const std::string& path, const std::string& bytes)
{
    const int file =
        _wopen(detail::pathOf(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0)
        throw Failure(std::generic_category().message(errno));
    // A write cut short (a disk that fills up) sets no error; the next write says why.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const int count = _write(file, bytes.data() + written, static_cast<unsigned>(bytes.size() - written));
        if (count <= 0)
            failWith(count < 0 ? errno : ENOSPC, path, file);
        written += static_cast<std::size_t>(count);
    }
    if (_close(file) != 0)
        failWith(errno, path, -1);
}

// The program's own folder, without its final separator.
std::string gameFolder()
{
    std::string folder = platform::detail::programFolder();
    if (!folder.empty())
        folder.pop_back();
    return folder;
}

const SystemHelp& systemHelp()
{
    static const SystemHelp help = {
        "PNG, GIF, BMP or TIFF. The centred square of the picture is scaled to\n",
        "PNG, GIF, BMP или TIFF.\n",
        "the folder of this program.\n",
        "папку этой программы.\n",
        "A JPEG or PNG of any size is\n"
        "read a few rows at a time, in little memory.\n",
        "JPEG и PNG любого\n"
        "размера читаются по нескольку строк и занимают мало памяти.\n",
    };
    return help;
}

}  // namespace customset
