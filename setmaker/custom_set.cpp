// Makes the player's own picture set from any picture: fifteen 50 × 50 pieces and a preview.
#include "setmaker/custom_set.h"
#include "setmaker/text.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <system_error>

namespace customset {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// The folder as given, with the system's own separators.
std::string native(const std::string& path)
{
    // On Windows a/b becomes a\b; where the slash is already the preferred separator the path
    // stays as it is.
    return utf8Of(pathOf(path).make_preferred());
}

}  // namespace

namespace {

// A hidden name beside finalPath, never used before.
std::string temporaryName(const std::string& finalPath)
{
    // Seeded once for the whole run, so successive calls continue one random sequence. Only a name
    // is chosen here; nothing is created, and the caller has to deal with a name that is taken.
    static std::mt19937 random{std::random_device{}()};
    const fs::path target = pathOf(finalPath);
    char suffix[16];
    // For /g/custom1.bmp and the random value 0x12ab9f the result is /g/.custom1.bmp.0012ab9f.tmp.
    // The suffix takes 13 characters and a NUL, which fits the 16 bytes.
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    std::string name = ".";  // appended, not "." + name: GCC 12 warns of that (-Wrestrict) when optimising
    name += utf8Of(target.filename());
    name += suffix;
    // The same parent folder matters: the later rename then stays within one folder and need not
    // copy between file systems.
    return utf8Of(target.parent_path() / pathOf(name));
}

}  // namespace

std::string FolderOps::writeTemporary(const std::string& finalPath, const std::string& bytes)
{
    // Attempts 0 to 15 skip a name that is taken. The seventeenth name goes to createNew whatever
    // the check says, and its refusal of an existing file ends the loop with a Failure.
    for (int attempt = 0;; ++attempt) {
        const std::string name = temporaryName(finalPath);
        std::error_code error;
        // symlink_status looks at the link itself, so a link that leads nowhere counts as taken
        // too.
        if (fs::exists(fs::symlink_status(pathOf(name), error)) && attempt < 16)
            continue;
        createNew(name, bytes);
        return name;
    }
}

void FolderOps::move(const std::string& from, const std::string& to)
{
    std::error_code error;
    // std::filesystem::rename replaces an existing file at the target. writeSet relies on this
    // when it moves an old file onto the empty one that holds its backup name.
    fs::rename(pathOf(from), pathOf(to), error);
    if (error)
        throw Failure(error.message());
}

void FolderOps::remove(const std::string& path) noexcept
{
    // The error is taken and dropped: callers use this for clearing up, where a file already gone
    // or impossible to delete must not hide the first failure.
    std::error_code error;
    fs::remove(pathOf(path), error);
}

namespace {

// Says whether the name itself is in use, by a file, a folder or a link, even a link whose target
// is missing.
bool isTaken(const fs::path& file)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(file, error));
}

// Builds the error and leaves the throwing to the caller. It promises that nothing was written, so
// writeSet calls undo before it uses this.
SetError cannotWrite(const std::string& folder, const std::string& reason)
{
    const std::string given = native(folder);
    return SetError(Exit::CannotWrite,
                    "cannot write the set into the folder " + quoted(given) + ": " + reason + "; nothing written",
                    "не удаётся записать набор в папку " + guillemets(given) + ": " + reason + "; ничего не записано");
}

// One file of the set on its way into place.
struct Step {
    // The flags are set right after the operation they record, so at any failure they tell undo
    // exactly how far this file got.
    std::string finalPath;
    std::string temporary;
    std::string backup;      // the file it replaces, moved aside until the set is complete
    bool reserved = false;   // backup names an empty file made to hold the name
    // From here on backup holds the player's old file, so undo must move it back and not delete it
    // as it does a mere placeholder.
    bool backedUp = false;
    // The temporary name is gone once this is true, and finalPath holds the new file.
    bool placed = false;
};

// Best effort: a failure while undoing leaves the rest to undo.
void undo(std::vector<Step>& steps, FolderOps& ops) noexcept
{
    // Suppose the third file's rename into place fails after its old file was moved aside. Files
    // 16 to 4 lose only their temporaries; the third loses its temporary and gets its old file
    // back; the second and first lose the new file and then get back any old one.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        ops.remove(step->placed ? step->finalPath : step->temporary);
        if (step->backedUp) {
            try {
                // The new file, if placed, was removed just above, so the old one returns to a
                // free name. An exception must stop here: undo is noexcept, and the remaining
                // steps still need their turn.
                ops.move(step->backup, step->finalPath);
            } catch (...) {
            }
        } else if (step->reserved) {
            ops.remove(step->backup);
        }
    }
}

// The signals that end a command: one of them while the set goes into place is held
// until the set is undone, so that no temporary file outlives the command.
constexpr int kEndingSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

// Shared between the handler and the normal flow, hence volatile sig_atomic_t, the type a signal
// handler may portably write.
volatile std::sig_atomic_t g_writing = 0;
volatile std::sig_atomic_t g_caught = 0;

extern "C" void holdSignal(int signal)
{
    // A signal can arrive after end() has cleared g_writing but before the former handlers are
    // back. It is not held then: the default action is restored and the signal raised again.
    if (!g_writing) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_caught = signal;
}

// Thrown by check() to leave the loops of writeSet; caught there and not passed on.
struct Interrupted {};

// Holds the ending signals for as long as a set is being written. The two flags are global and the
// constructor resets them, so two of these objects must not overlap.
class Interruption {
public:
    Interruption()
    {
        // The flags are set before the first handler is installed; a signal arriving between the
        // two steps would otherwise be treated as one outside the writing, or its record wiped.
        g_caught = 0;
        g_writing = 1;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            // std::signal returns the former handler, which end() needs for putting things back.
            // An ignored signal is set back to ignored at once, so it does not interrupt the
            // writing either.
            m_previous[i] = std::signal(kEndingSignals[i], holdSignal);
            if (m_previous[i] == SIG_IGN)  // as for a command started in the background
                std::signal(kEndingSignals[i], SIG_IGN);
        }
    }
    ~Interruption() { end(); }

    // The handler only notes the signal; the writing stops here, between two file operations,
    // where the steps describe the folder correctly.
    void check() const
    {
        if (g_caught)
            throw Interrupted{};
    }

    // Gives the signals back their way; one that came meanwhile takes it now.
    void end()
    {
        // Makes a second call harmless: writeSet calls end() itself, and the destructor calls it
        // again.
        if (!g_writing)
            return;
        g_writing = 0;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            std::signal(kEndingSignals[i], m_previous[i]);
        // Raised only after the former handlers are back, so it reaches them and not holdSignal.
        // With the default action the program ends inside this call.
        if (const int signal = g_caught)
            std::raise(signal);
    }

private:
    using Handler = void (*)(int);
    Handler m_previous[std::size(kEndingSignals)] = {};
};

}  // namespace

std::string checkFolder(const std::string& folder, bool force, FolderOps& ops)
{
    std::error_code error;
    // status follows links, so a link to a folder is accepted as the folder.
    const fs::file_status status = fs::status(pathOf(folder), error);
    if (!fs::exists(status)) {
        throw SetError(Exit::CannotWrite, "the folder " + quoted(folder) + " does not exist",
                       "папки " + guillemets(folder) + " нет");
    }
    if (!fs::is_directory(status))
        throw SetError(Exit::CannotWrite, quoted(folder) + " is not a folder", guillemets(folder) + " — не папка");
    fs::path dir = fs::absolute(pathOf(folder), error).lexically_normal();
    // A trailing separator leaves an empty last part: /g/set/ becomes /g/set. A root such as / has
    // no relative path and is kept.
    if (!dir.has_filename() && dir.has_relative_path())
        dir = dir.parent_path();
    const std::string where = utf8Of(fs::path(dir).make_preferred());

    // All sixteen names are looked at before anything is created, so a refusal for an existing set
    // leaves the folder untouched.
    for (const std::string& name : setFileNames()) {
        const fs::path existing = dir / pathOf(name);
        if (!isTaken(existing))
            continue;
        if (!force) {
            throw SetError(Exit::SetExists,
                           name + " is already in " + where + "; nothing written (--force replaces the set)",
                           name + " уже есть в " + where + "; ничего не записано (--force заменяет набор)");
        }
        // Force replaces files and links but not folders: a folder called customall.bmp is refused
        // here, before any file is moved.
        if (fs::is_directory(fs::symlink_status(existing, error))) {
            throw SetError(Exit::CannotWrite, name + " in " + where + " is a folder; nothing written",
                           name + " в " + where + " — папка; ничего не записано");
        }
    }

    // A file made and removed again: a folder that cannot be written refuses it.
    const std::string probe = temporaryName(utf8Of(dir / "customall.bmp"));
    // The probe has a random hidden name, so it does not touch a file of the set. It is empty, so
    // it shows that files can be created, not that there is room for the set.
    try {
        ops.createNew(probe, {});
    } catch (const FolderOps::Failure& e) {
        throw cannotWrite(folder, e.what());
    }
    ops.remove(probe);
    return where;
}

std::string writeSet(const Square& square, const std::string& folder, bool force, FolderOps& ops)
{
    // makeSet has already checked, but decoding may take a while and the folder can change
    // meanwhile. The absolute path returned is used from here on.
    const std::string where = checkFolder(folder, force, ops);
    const fs::path dir = pathOf(where);
    const std::array<std::string, 16> names = setFileNames();
    // All the file contents are ready in memory before the first file is created, so a failure in
    // making them leaves nothing to undo.
    const std::array<std::string, 16> files = setFiles(square);

    // steps is declared before interruption and therefore outlives it; both stand outside the try,
    // so the handlers below can still use them.
    std::vector<Step> steps;
    Interruption interruption;
    try {
        // First pass: every new file is written out under a temporary name. A full disk shows up
        // here, while the old set is still in its place.
        for (int k = 0; k < 16; ++k) {
            interruption.check();
            Step step;
            step.finalPath = utf8Of(dir / pathOf(names[k]));
            step.temporary = ops.writeTemporary(step.finalPath, files[k]);
            // Added only once the temporary exists. When writeTemporary throws there is no step
            // for that file, and createNew removes a file it cut short.
            steps.push_back(step);
        }
        // Second pass: renames, plus an empty placeholder for each file replaced. The contents are
        // already written.
        for (Step& step : steps) {
            interruption.check();
            if (isTaken(pathOf(step.finalPath))) {
                // The empty file claims a free name for the backup. reserved is set before the
                // move, so that undo deletes the placeholder if the move fails.
                step.backup = ops.writeTemporary(step.finalPath, {});
                step.reserved = true;
                ops.move(step.finalPath, step.backup);
                step.backedUp = true;
            }
            ops.move(step.temporary, step.finalPath);
            step.placed = true;
        }
        // The last point at which a signal undoes the set. One that comes later is held until the
        // backups are gone, and the new set stays.
        interruption.check();
    } catch (const FolderOps::Failure& e) {
        undo(steps, ops);
        throw cannotWrite(folder, e.what());
    } catch (const Interrupted&) {
        undo(steps, ops);
        // Comes after undo, because raising the signal may end the program. The error below is
        // thrown only if it does not, for instance when the former handler returns.
        interruption.end();
        throw SetError(Exit::CannotWrite, "interrupted; nothing written", "прервано; ничего не записано");
    } catch (...) {
        // Covers failures of other kinds, such as running out of memory. The exception goes on
        // unchanged, and the destructor of interruption restores the signals.
        undo(steps, ops);
        throw;
    }
    // Old files are deleted only now that all sixteen new ones are in place; until this point each
    // could still be moved back.
    for (const Step& step : steps) {
        if (step.backedUp)
            ops.remove(step.backup);
    }
    interruption.end();
    return where;
}

namespace {

// The help text, with what differs between systems in its place.
std::string helpText()
{
    // The system's pieces are inserted between fixed lines, English first and then Russian. Each
    // must end in a line break, or the next fixed line would run on from it.
    const SystemHelp& system = systemHelp();
    std::string text =
        "Usage: sdvigayki-make-custom [--force] PICTURE [FOLDER]\n"
        "\n"
        "Makes the picture set \"Пользователя\" of Сдвигайки from one picture: JPEG,\n";
    text += system.formatsEnglish;
    text +=
        "200 × 200 and cut into sixteen 50 × 50 pieces, numbered row by row; the\n"
        "first fifteen are written as custom1.bmp ... custom15.bmp, and the whole\n"
        "picture, halved to 100 × 100, as customall.bmp (24-bit BMP). They go into\n"
        "FOLDER (made when missing, if the folder above it is there), or by default\n"
        "into your game folder, where the game is started:\n";
    text += system.gameFolderEnglish;
    text += "The set is written as a whole or not at all.\n";
    text += system.memoryEnglish;
    // The exit codes are written out as plain text here and in the Russian half, so a change to
    // Exit has to be made in both.
    text +=
        "\n"
        "  -f, --force  replace a set that is already there\n"
        "  -h, --help   show this text\n"
        "\n"
        "Exit codes: 0 written; 2 wrong options or arguments; 3 the picture cannot be\n"
        "read; 4 the picture is under 16 × 16; 5 a set is already there (nothing is\n"
        "written without --force); 6 the folder is missing or cannot be written; 7 the\n"
        "picture is cut short or damaged; 8 the picture is too large to decode.\n"
        "\n"
        "Использование: sdvigayki-make-custom [--force] РИСУНОК [ПАПКА]\n"
        "\n"
        "Делает набор рисунков «Пользователя» для Сдвигаек из одного рисунка: JPEG,\n";
    text += system.formatsRussian;
    text +=
        "Квадрат из середины рисунка уменьшается до 200 × 200\n"
        "и режется на шестнадцать частей 50 × 50, по строкам; первые пятнадцать\n"
        "записываются в custom1.bmp ... custom15.bmp, а весь рисунок, уменьшенный\n"
        "вдвое до 100 × 100, — в customall.bmp (BMP, 24 бита). Файлы пишутся в ПАПКУ\n"
        "(она создаётся, если её нет, а папка над ней есть), а без неё — в вашу папку\n"
        "игры, в которой игра запускается:\n";
    text += system.gameFolderRussian;
    text += "Набор записывается целиком или не записывается вовсе.\n";
    text += system.memoryRussian;
    text +=
        "\n"
        "  -f, --force  заменить уже имеющийся набор\n"
        "  -h, --help   показать этот текст\n"
        "\n"
        "Коды выхода: 0 набор записан; 2 неверные ключи или аргументы; 3 рисунок не\n"
        "читается; 4 рисунок меньше 16 × 16; 5 набор уже есть (без --force ничего не\n"
        "записывается); 6 папки нет или в неё нельзя писать; 7 рисунок обрезан или\n"
        "повреждён; 8 рисунок слишком велик для чтения.\n";
    return text;
}

// Prints both languages and returns the error's code as the exit code; makeCustom passes its
// failures after the argument checks through here.
int report(std::ostream& err, const SetError& e)
{
    err << "sdvigayki-make-custom: " << e.english() << "\n"
        << "sdvigayki-make-custom: " << e.russian() << "\n";
    err.flush();
    return static_cast<int>(e.code());
}

// For mistakes in the arguments alone: adds the pointer to --help and always returns the Usage
// code.
int usage(std::ostream& err, const std::string& english, const std::string& russian)
{
    err << "sdvigayki-make-custom: " << english << "\n"
        << "sdvigayki-make-custom: " << russian << "\n"
        << "Try / Справка: sdvigayki-make-custom --help\n";
    err.flush();
    return static_cast<int>(Exit::Usage);
}

// The game folder, made when it is missing.
std::string makeGameFolder()
{
    const std::string folder = gameFolder();
    std::error_code error;
    // Makes all the missing folders on the way, unlike makeFolder, which makes one level. A folder
    // that already exists is not an error.
    fs::create_directories(pathOf(folder), error);
    if (error) {
        const std::string reason = error.message();
        throw SetError(Exit::CannotWrite, "cannot make the game folder " + quoted(folder) + ": " + reason,
                       "не удаётся создать папку игры " + guillemets(folder) + ": " + reason);
    }
    return folder;
}

// A folder named on the command line, made when it is missing and its parent is there: the
// folder for every player of the machine is made with their first set. One whose parent is
// missing too is more likely mistyped, and is refused as missing.
std::string makeFolder(const std::string& folder)
{
    std::error_code error;
    const fs::path path = pathOf(folder);
    // Anything that exists under this name is passed on, even a plain file: checkFolder then
    // refuses it with the right message.
    if (fs::exists(fs::symlink_status(path, error)))
        return folder;
    fs::path absolute = fs::absolute(path, error).lexically_normal();
    // For new/ the last part is empty, and parent_path would give new itself, not the folder above
    // it. The empty part is dropped first so that the test below looks at the real parent.
    if (!absolute.has_filename())
        absolute = absolute.parent_path();
    // Not an error yet: the path goes back unchanged and checkFolder reports that the folder does
    // not exist.
    if (!fs::is_directory(absolute.parent_path(), error))
        return folder;
    fs::create_directory(path, error);
    if (error) {
        const std::string reason = error.message();
        // Systems report a refusal as either of these two errors. The hint about root or an
        // administrator is added for them alone, as it would mislead for a full disk, say.
        const bool denied = error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
        throw SetError(Exit::CannotWrite,
                       "cannot make the folder " + quoted(folder) + ": " + reason +
                           (denied ? "; a folder for every player is made as root (sudo) or an administrator" : ""),
                       "не удаётся создать папку " + guillemets(folder) + ": " + reason +
                           (denied ? "; папку для всех игроков создают от имени root (sudo) или администратора" : ""));
    }
    return folder;
}

SetError tooSmall(const std::string& fileName, int width, int height)
{
    const std::string text = sizeText(width, height);
    return SetError(Exit::TooSmall,
                    "the picture " + quoted(fileName) + " is " + text + " pixels; it needs at least 16 × 16",
                    "рисунок " + guillemets(fileName) + " размером " + text + " пикселей; нужно не меньше 16 × 16");
}

}  // namespace

std::string makeSet(const std::string& picture, const std::string& folder, bool force, FolderOps& ops,
                    Progress* progress)
{
    std::error_code error;
    if (fs::is_directory(pathOf(picture), error)) {
        throw SetError(Exit::Unreadable, quoted(picture) + " is a folder, not a picture",
                       guillemets(picture) + " — папка, а не рисунок");
    }
    const std::unique_ptr<Picture> opened = openPicture(picture);
    // Both sides must reach the minimum: a 300 × 10 picture is refused. This comes before any
    // folder is made, so an unsuitable picture leaves no new folder behind.
    if (opened->width() < kMinimumSide || opened->height() < kMinimumSide)
        throw tooSmall(picture, opened->width(), opened->height());
    const std::string target = folder.empty() ? makeGameFolder() : makeFolder(folder);
    // Run before the decoding, so that an existing set or an unwritable folder is reported without
    // a long wait.
    checkFolder(target, force, ops);
    // Calls end() on leaving the block below, by an exception too, so the progress line is wiped
    // before the result or an error is printed.
    struct Ending {
        Progress* progress;
        ~Ending()
        {
            if (progress)
                progress->end();
        }
    };
    Square square;
    {
        const Ending ending{progress};
        square = progress ? opened->square(*progress) : opened->square();
    }
    return writeSet(square, target, force, ops);
}

SetError asSetError(std::exception_ptr failure, const std::string& picture)
{
    try {
        // Throwing the failure again lets the catch clauses sort it by type. filesystem_error and
        // bad_alloc derive from std::exception, so they must stand before it, or they would be
        // reported as an unreadable picture.
        std::rethrow_exception(failure);
    } catch (const SetError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return outOfMemory(picture);
    } catch (const fs::filesystem_error& e) {
        const std::string reason = e.code().message();
        const std::string where = native(utf8Of(e.path1()));
        return SetError(Exit::CannotWrite,
                        "cannot use " + quoted(where) + ": " + reason + "; nothing written",
                        "не удаётся обратиться к " + guillemets(where) + ": " + reason + "; ничего не записано");
    } catch (const std::exception& e) {
        return unreadable(picture, e.what());
    } catch (...) {
        return unreadable(picture, "unknown failure");
    }
}

namespace {

std::int64_t milliseconds()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system's time is set; only differences between two
    // readings mean anything.
    return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr char kProgressText[] = "sdvigayki-make-custom: reading the picture / чтение рисунка: ";

}  // namespace

TerminalProgress::TerminalProgress(std::ostream& err) : m_err(err), m_start(milliseconds()) {}

void TerminalProgress::end()
{
    // Nothing is on the screen, so nothing is wiped: a quick decoding prints no control codes at
    // all.
    if (m_drawn < 0)
        return;
    m_drawn = -1;
    m_err << "\r\033[K";  // the line wiped: the result is what stays
    m_err.flush();
}

void TerminalProgress::advance(double done)
{
    const std::int64_t now = milliseconds();
    // Nothing is drawn in the first 500 ms after construction; later drawings keep at least 100 ms
    // apart, however often the decoder calls.
    if (now - m_start < 500 || (m_drawn >= 0 && now - m_drawn < 100))
        return;
    // The fraction is cut, not rounded: 0.419 gives 41, and 100 appears only at 1.0. A value
    // outside 0 to 1 is brought to the nearer end.
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
    if (percent == m_percent)
        return;
    m_drawn = now;
    m_percent = percent;
    m_err << "\r" << kProgressText << percent << "%";
    m_err.flush();
}

int makeCustom(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, FolderOps& ops,
               Progress* progress)
{
    bool force = false;
    bool optionsEnd = false;
    std::vector<std::string> positional;
    for (const std::string& argument : arguments) {
        // A lone - and an empty argument count as positional. After -- everything does, so a
        // picture called -x.jpg can be given as -- -x.jpg.
        if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
            positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "-h" || argument == "--help") {
            // Help ends the run at once, whatever follows it. Arguments are taken in order,
            // though, so an unknown option standing before it is reported instead.
            out << helpText();
            out.flush();
            return static_cast<int>(Exit::Written);
        } else if (argument == "-f" || argument == "--force") {
            force = true;
        } else {
            return usage(err, "unknown option " + argument, "неизвестный ключ " + argument);
        }
    }
    if (positional.empty())
        return usage(err, "no picture given", "не указан рисунок");
    if (positional.size() > 2)
        return usage(err, "too many arguments", "слишком много аргументов");
    // The game folder matters only when no FOLDER is given; its absence is then a usage error,
    // found before the picture is opened.
    if (positional.size() == 1 && gameFolder().empty()) {
        return usage(err, "neither XDG_DATA_HOME nor HOME is set: give the FOLDER",
                     "не заданы ни XDG_DATA_HOME, ни HOME: укажите ПАПКУ");
    }

    try {
        const std::string where =
            makeSet(positional[0], positional.size() > 1 ? positional[1] : std::string(), force, ops, progress);
        out << "Wrote custom1.bmp ... custom15.bmp and customall.bmp to " << where << "\n"
            << "Записаны custom1.bmp ... custom15.bmp и customall.bmp в " << where << "\n";
        out.flush();
        // Every path from here on returns a code: no exception of makeSet gets past the two
        // handlers below.
        return static_cast<int>(Exit::Written);
    } catch (const Cancelled&) {
        // Needs its own clause before the general one, since asSetError does not know Cancelled
        // and would not report it as a cancellation.
        return report(err, SetError(Exit::CannotWrite, "cancelled; nothing written", "отменено; ничего не записано"));
    } catch (...) {
        return report(err, asSetError(std::current_exception(), positional[0]));
    }
}

}  // namespace customset
