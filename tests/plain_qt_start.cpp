// A Qt program with Qt's own plugin search, started and ended at once: what a planted
// plugin does to a program that takes no care. With --plugins it prints Qt's plugin folder.
#include <QGuiApplication>
#include <QLibraryInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--plugins") == 0) {
        std::puts(QLibraryInfo::path(QLibraryInfo::PluginsPath).toLocal8Bit().constData());
        return 0;
    }
    QGuiApplication app(argc, argv);
    return 0;
}
