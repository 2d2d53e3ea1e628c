// A platform-theme plugin planted beside a program: loading it appends a line to the file
// named by SDV_PLANTED_MARK, before Qt even asks it for a theme.
#include <QObject>

#include <cstdio>

namespace {

struct Mark {
    Mark()
    {
        if (std::FILE* f = std::fopen(SDV_PLANTED_MARK, "a")) {
            std::fputs("the planted plugin ran\n", f);
            std::fclose(f);
        }
    }
} mark;

}  // namespace

class PlantedTheme : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "planted_plugin.json")
};

#include "planted_plugin.moc"
