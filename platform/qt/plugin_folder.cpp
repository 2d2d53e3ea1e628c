// Qt's plugins from Qt's own plugin folder alone.
#include "platform/qt/plugin_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

namespace platform::detail {

namespace {

QString executableFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

}  // namespace

QtPluginFolderOnly::QtPluginFolderOnly()
    : m_folder(QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath()),
      m_hadPluginPath(qEnvironmentVariableIsSet("QT_PLUGIN_PATH")),
      m_pluginPath(qgetenv("QT_PLUGIN_PATH"))
{
    // Library paths set before the application object are replayed on top of those Qt
    // works out while making it, as removals of what Qt had listed before: the executable's
    // folder, named here through QT_PLUGIN_PATH, is on both lists, and so is removed. The
    // variable's other folders are dropped the same way.
    qputenv("QT_PLUGIN_PATH", QFile::encodeName(executableFolder()));
    QCoreApplication::setLibraryPaths(QStringList{m_folder});
}

QtPluginFolderOnly::~QtPluginFolderOnly()
{
    if (m_hadPluginPath)
        qputenv("QT_PLUGIN_PATH", m_pluginPath);
    else
        qunsetenv("QT_PLUGIN_PATH");
}

void QtPluginFolderOnly::applicationMade()
{
    QCoreApplication::setLibraryPaths(QStringList{m_folder});
}

}  // namespace platform::detail
