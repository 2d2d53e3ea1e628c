// The set maker's system part on Linux: how a file is made, where the game folder is, and
// what --help says of this system.
#include "setmaker/custom_set.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace customset {

namespace {

[[noreturn]] void failWith(int error, const std::string& path, int file)
{
    if (file >= 0)
        ::close(file);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw FolderOps::Failure(std::generic_category().message(error));
}

}  // namespace

void FolderOps::createNew(const std::string& path, const std::string& bytes)
{
    // O_EXCL never reuses a name, and the file's permissions are left to the umask.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0)
        throw Failure(std::generic_category().message(errno));
    // A write cut short (a disk that fills up) sets no error; the next write says why.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count <= 0)
            failWith(count < 0 ? errno : ENOSPC, path, file);
        written += static_cast<std::size_t>(count);
    }
    if (::close(file) != 0)
        failWith(errno, path, -1);
}

std::string gameFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return std::string(dataHome) + "/sdvigayki";
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    return std::string(home) + "/.local/share/sdvigayki";
}

const SystemHelp& systemHelp()
{
    static const SystemHelp help = {
        "PNG, GIF, BMP, or TIFF and WebP where Qt's image-format plugins are\n"
        "installed. The centred square of the picture is scaled to\n",
        "PNG, GIF, BMP, а TIFF и WebP — с модулями форматов Qt.\n",
        "$XDG_DATA_HOME/sdvigayki, or else ~/.local/share/sdvigayki (made when missing).\n"
        "A set in /usr/local/share/sdvigayki (made with sudo) is every player's who\n"
        "has none of their own.\n",
        "$XDG_DATA_HOME/sdvigayki или ~/.local/share/sdvigayki (создаётся, если её нет).\n"
        "Набор в /usr/local/share/sdvigayki (через sudo) — у всех игроков без своего.\n",
        "A JPEG is read at a reduced scale and a PNG a row at a time: 17 MiB for\n"
        "one of 1, 12, 50 or 100 megapixels. A progressive JPEG is held whole: 23,\n"
        "86, 303 and 589 MiB for those sizes. A picture that would take more than\n"
        "1 GiB is refused before it is read. On a terminal, reading that takes more\n"
        "than half a second shows how far it is.\n",
        "JPEG читается в уменьшенном масштабе, PNG — по строке: 17 МиБ на рисунок\n"
        "в 1, 12, 50 или 100 мегапикселей. Прогрессивный JPEG читается целиком:\n"
        "23, 86, 303 и 589 МиБ на те же размеры. Рисунок, которому нужно больше\n"
        "1 ГиБ, отвергается до чтения. В терминале чтение дольше полсекунды\n"
        "показывает, сколько сделано.\n",
    };
    return help;
}

}  // namespace customset
