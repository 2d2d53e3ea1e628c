// Qt's plugins from Qt's own plugin folder alone.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::detail {

// Qt adds the executable's folder to its plugin folders while the application object is
// made, and loads the platform and theme plugins during that construction. Made just
// before the application object and told once it is made, this keeps Qt's own plugin
// folder, as built, the one folder searched, during the construction and after it. The
// qt.conf built into each program (:/qt/etc/qt.conf) keeps Qt from reading one beside the
// executable. QT_PLUGIN_PATH is as it was once this is gone.
class QtPluginFolderOnly {
public:
    QtPluginFolderOnly();
    ~QtPluginFolderOnly();
    QtPluginFolderOnly(const QtPluginFolderOnly&) = delete;
    QtPluginFolderOnly& operator=(const QtPluginFolderOnly&) = delete;

    void applicationMade();

private:
    QString m_folder;
    bool m_hadPluginPath;
    QByteArray m_pluginPath;
};

}  // namespace platform::detail
