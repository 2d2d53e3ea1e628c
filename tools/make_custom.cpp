// sdvigayki-make-custom: makes the picture set "Пользователя" from any picture.
#include "platform/qt/plugin_folder.h"
#include "tools/custom_set.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Qt Core only: reading and scaling pictures needs no display.
    platform::detail::QtPluginFolderOnly pluginFolder;   // the image-format plugins
    QCoreApplication app(argc, argv);
    pluginFolder.applicationMade();
    QTextStream out(stdout);
    QTextStream err(stderr);
    customset::FolderOps folder;
    return customset::makeCustom(QCoreApplication::arguments().mid(1), out, err, folder);
}
