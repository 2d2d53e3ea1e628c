// Writes a qt.conf naming every folder of the Qt this is built with, as Qt itself reports
// them; the programs carry it as their resource :/qt/etc/qt.conf, which Qt reads in place of
// a qt.conf or qt6.conf beside the executable.
//   qt_conf OUTPUT
#include <QLibraryInfo>

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: qt_conf OUTPUT\n";
        return 2;
    }
    struct Entry {
        const char* key;
        QLibraryInfo::LibraryPath path;
    };
    // The keys of a qt.conf's [Paths] group.
    const Entry entries[] = {
        {"Prefix", QLibraryInfo::PrefixPath},
        {"Documentation", QLibraryInfo::DocumentationPath},
        {"Headers", QLibraryInfo::HeadersPath},
        {"Libraries", QLibraryInfo::LibrariesPath},
        {"LibraryExecutables", QLibraryInfo::LibraryExecutablesPath},
        {"Binaries", QLibraryInfo::BinariesPath},
        {"Plugins", QLibraryInfo::PluginsPath},
        {"QmlImports", QLibraryInfo::QmlImportsPath},
        {"ArchData", QLibraryInfo::ArchDataPath},
        {"Data", QLibraryInfo::DataPath},
        {"Translations", QLibraryInfo::TranslationsPath},
        {"Examples", QLibraryInfo::ExamplesPath},
        {"Tests", QLibraryInfo::TestsPath},
    };
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "; The folders of the Qt this program was built with.\n[Paths]\n";
    for (const Entry& e : entries)
        out << e.key << '=' << QLibraryInfo::path(e.path).toStdString() << '\n';
    out.close();
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
