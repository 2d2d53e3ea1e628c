// sdvigayki-make-custom: makes the picture set "Пользователя" from any picture.
#include "platform/qt/plugin_folder.h"
#include "setmaker/custom_set.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Qt Core only, for the image plugins of the formats read whole: no display.
    platform::detail::QtPluginFolderOnly pluginFolder;   // the image-format plugins
    QCoreApplication app(argc, argv);
    pluginFolder.applicationMade();
    // The names as the system gives them: a file name is bytes.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    customset::FolderOps folder;
    // The progress line on a terminal alone: a script or a log sees only the result.
    customset::TerminalProgress progress(std::cerr);
    return customset::makeCustom(arguments, std::cout, std::cerr, folder, isatty(STDERR_FILENO) ? &progress : nullptr);
}
