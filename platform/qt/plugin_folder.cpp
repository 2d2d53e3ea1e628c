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
    // Folders set before the application object are replayed onto the list Qt works out
    // while making it (its own folder, then the executable's), but only as removals of
    // folders it had listed before. The executable's folder is listed before only when
    // QT_PLUGIN_PATH names it, so it is named there meanwhile; whatever else the variable
    // names goes the same way.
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
