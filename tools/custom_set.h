// Makes the player's own picture set from any picture: fifteen 50 × 50 pieces and a preview.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>
#include <string>

namespace customset {

// The command's exit codes, also listed in its --help.
enum class Exit : int {
    Written = 0,
    Usage = 2,        // wrong options or arguments
    Unreadable = 3,   // the picture cannot be read
    TooSmall = 4,     // the picture is under 16 × 16
    SetExists = 5,    // a set is already there and --force is not given
    CannotWrite = 6,  // the folder is missing, not a folder, or cannot be written
    Incomplete = 7,   // the picture is cut short or damaged: it does not decode completely
    TooLarge = 8,     // decoding the picture would take more than kDecodeLimit bytes
};

// A failure with its English and Russian texts; what() is the English one.
class SetError : public std::runtime_error {
public:
    SetError(Exit code, const QString& english, const QString& russian);
    const char* what() const noexcept override { return m_english.c_str(); }
    Exit code() const noexcept { return m_code; }
    QString english() const { return QString::fromStdString(m_english); }
    QString russian() const { return QString::fromStdString(m_russian); }

private:
    Exit m_code;
    std::string m_english;
    std::string m_russian;
};

constexpr int kSide = 200;       // the whole picture
constexpr int kPiece = 50;       // one cell of the 4 × 4 board
constexpr int kMinimumSide = 16;
constexpr qint64 kDecodeLimit = qint64(1) << 30;

// "custom1.bmp" … "custom15.bmp", then "customall.bmp".
QStringList setFileNames();

// Reads the part of a picture of any format Qt reads that the set is cut from: its centred
// square, turned as its EXIF orientation says, and no larger than 200 × 200 where the
// format can be decoded at reduced scale. A JPEG is, so a photo of any size takes little
// memory; other formats are decoded whole first. Throws SetError Unreadable, Incomplete
// (a PNG or JPEG that ends early, or data that does not decode), TooLarge, or TooSmall
// when either side is under kMinimumSide.
QImage readPicture(const QString& fileName);

// The player's own game folder, where the launcher runs the game and the set goes by
// default: $XDG_DATA_HOME/sdvigayki when that is an absolute path, else
// $HOME/.local/share/sdvigayki; on Windows the program's own folder. Empty when there is none.
QString gameFolder();

// The centred square of the picture, flattened onto white and scaled smoothly to 200 × 200.
QImage squarePicture(const QImage& picture);

// Piece k (1..15) of the 200 × 200 square, the cells numbered row by row.
QImage pieceOf(const QImage& square, int k);

// The 200 × 200 square halved to 100 × 100, each pixel the mean of its 2 × 2 block.
QImage halve(const QImage& square);

// What writing a set does to the folder, so that a test can make one step fail.
// Each operation throws Failure, with the system's reason, except remove.
class FolderOps {
public:
    class Failure : public std::runtime_error {
    public:
        explicit Failure(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    };

    virtual ~FolderOps() = default;
    // Creates a new, hidden file beside finalPath holding bytes, and returns its path.
    virtual QString writeTemporary(const QString& finalPath, const QByteArray& bytes);
    // Renames from to to, replacing to.
    virtual void move(const QString& from, const QString& to);
    virtual void remove(const QString& path) noexcept;
};

// Writes the whole set for the picture into folder, or nothing: the files go to temporary
// names first and are renamed into place together; on a failure what was there stays.
// SIGINT, SIGTERM and SIGHUP meanwhile undo the set first, then take their course.
// Refuses (SetExists) when any of the set's names is taken, unless force; errors name
// the folder as given. Returns the folder's absolute path.
QString writeSet(const QImage& picture, const QString& folder, bool force, FolderOps& ops);

// The command line without the program name; returns the exit code.
int makeCustom(const QStringList& arguments, QTextStream& out, QTextStream& err, FolderOps& ops);

}  // namespace customset
