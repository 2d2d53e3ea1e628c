// The file look-up: a fixed name found in another letter case, and the name as written otherwise.
#include "platform/file_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test runs in a temporary folder made the current directory, so bare names given to findFile
// are looked up there. Both tests walk a table: make creates a row's entries, findFile is asked
// for one name, and the folder is emptied before the next row. The first table covers names that
// are found, the second names that come back as asked because nothing matches.
fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A fresh folder that is the current directory while the test runs.
class FileLookup : public testing::Test {
protected:
    void SetUp() override
    {
        m_before = fs::current_path();
        m_folder = fs::temp_directory_path() / ("file_lookup_test-" + std::to_string(std::random_device{}()));
        fs::create_directory(m_folder);
        fs::current_path(m_folder);
        // Where the file system ignores letter case (Windows), the name as asked opens the
        // file itself and is what the look-up gives back.
        make({"case-probe"});
        m_foldsCase = fs::exists("CASE-PROBE");
        fs::remove("case-probe");
    }
    void TearDown() override
    {
        // Leaves the folder first: Windows does not remove a process's current directory.
        fs::current_path(m_before);
        fs::remove_all(m_folder);
    }

    // Files, or folders where the name ends in '/'.
    static void make(std::initializer_list<std::string> names)
    {
        for (const std::string& name : names) {
            // A folder must be listed before its files, "sub/" before "sub/car1.BMP", as ofstream
            // creates no folders.
            if (name.back() == '/')
                fs::create_directories(pathOf(name));
            else
                std::ofstream(pathOf(name)) << name;
        }
    }

    bool m_foldsCase = false;

private:
    fs::path m_before;
    fs::path m_folder;
};

struct LookupCase {
    const char* what;
    // The strings live as long as the local table these rows are brace-initialized in; a copied
    // row still points to that table's strings.
    std::initializer_list<std::string> there;
    std::string asked;
    std::string found;
};

TEST_F(FileLookup, FindsTheNameInAnyLetterCase)
{
    const LookupCase cases[] = {
        {"as written", {"custom1.bmp", "custom1.BMP"}, "custom1.bmp", "custom1.bmp"},
        {"the extension in capitals", {"custom1.BMP"}, "custom1.bmp", "custom1.BMP"},
        {"a capital initial", {"Click.WAV"}, "click.wav", "Click.WAV"},
        {"all in capitals", {"CUSTOMALL.BMP"}, "customall.bmp", "CUSTOMALL.BMP"},
        {"Cyrillic", {"ФОТО.bmp", "Ёлка.wav"}, "фото.bmp", "ФОТО.bmp"},
        {"Ё", {"ФОТО.bmp", "Ёлка.wav"}, "ёлка.wav", "Ёлка.wav"},
        {"the first of two in byte order", {"Custom2.BMP", "CUSTOM2.bmp"}, "custom2.bmp", "CUSTOM2.bmp"},
        {"in a folder", {"sub/", "sub/car1.BMP"}, "sub/Car1.bmp", "sub/car1.BMP"},
        {"not a folder of that name", {"Success.wav/", "SUCCESS.WAV"}, "success.wav", "SUCCESS.WAV"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.there);
        EXPECT_EQ(platform::findFile(c.asked), m_foldsCase ? c.asked : c.found);
        // Without this, custom1.bmp from the first row would still exist when the second asks for
        // it, and would come back as written instead of custom1.BMP.
        for (const fs::directory_entry& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
    }
}

TEST_F(FileLookup, KeepsTheNameAsWrittenWhenNothingMatches)
{
    // Asked and found are equal in each row, so the result is the same whether or not the file
    // system ignores case.
    const LookupCase cases[] = {
        {"nothing there", {}, "custom1.bmp", "custom1.bmp"},
        {"another name", {"custom1_bmp", "custom11.bmp", "custom1.bm"}, "custom1.bmp", "custom1.bmp"},
        {"only a folder", {"CUSTOM1.BMP/"}, "custom1.bmp", "custom1.bmp"},
        {"the folder part is taken as written", {"sub/", "sub/car1.bmp"}, "SUB/car1.bmp", "SUB/car1.bmp"},
        {"a missing folder", {}, "none/car1.bmp", "none/car1.bmp"},
        {"letters other than Latin and Cyrillic", {"CAFÉ.bmp"}, "café.bmp", "café.bmp"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.there);
        EXPECT_EQ(platform::findFile(c.asked), c.found);
        for (const fs::directory_entry& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
    }
}

}  // namespace
