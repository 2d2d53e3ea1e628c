// sdvigayki-notice: shows the text on its standard input in a warning box titled
// "Сдвигайки", and ends when the box is closed. The launcher starts it beside the game.
#include "platform/qt/plugin_folder.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

int main(int argc, char* argv[])
{
    platform::detail::QtPluginFolderOnly pluginFolder;
    QApplication app(argc, argv);
    pluginFolder.applicationMade();
    QTextStream in(stdin);
    const QString text = in.readAll().trimmed();
    if (text.isEmpty())
        return 2;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Сдвигайки"), text, QMessageBox::Ok);
    box.exec();
    return 0;
}
