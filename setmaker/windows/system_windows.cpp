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
        "A picture is decoded by Windows; where its decoder cannot scale it (as\n"
        "under Wine), it is held whole: a JPEG or a PNG of 1, 12, 50 or 100\n"
        "megapixels takes 23, 56, 164 and 308 MiB (measured under Wine). A picture\n"
        "that would take more than 1 GiB is refused before it is read.\n",
        "Рисунок читает Windows; если её декодер не умеет его уменьшать (как под\n"
        "Wine), рисунок читается целиком: JPEG или PNG в 1, 12, 50 или 100\n"
        "мегапикселей занимает 23, 56, 164 и 308 МиБ (измерено под Wine).\n"
        "Рисунок, которому нужно больше 1 ГиБ, отвергается до чтения.\n",
    };
    return help;
}

}  // namespace customset
