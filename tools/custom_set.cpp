// Makes the player's own picture set from any picture: fifteen 50 × 50 pieces and a preview.
#include "tools/custom_set.h"

#include "tools/bmp_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace customset {

SetError::SetError(Exit code, const QString& english, const QString& russian)
    : std::runtime_error(english.toStdString()),
      m_code(code),
      m_english(english.toStdString()),
      m_russian(russian.toStdString())
{
}

QStringList setFileNames()
{
    QStringList names;
    for (int k = 1; k <= 15; ++k)
        names << QStringLiteral("custom%1.bmp").arg(k);
    names << QStringLiteral("customall.bmp");
    return names;
}

QImage readPicture(const QString& fileName)
{
    // A photo of a large camera is bigger than Qt's default limit of 256 MB.
    QImageReader::setAllocationLimit(1024);
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        throw SetError(Exit::Unreadable,
                       QStringLiteral("cannot read the picture \"%1\": %2").arg(fileName, reader.errorString()),
                       QStringLiteral("не удаётся прочитать рисунок «%1»: %2").arg(fileName, reader.errorString()));
    }
    if (picture.width() < kMinimumSide || picture.height() < kMinimumSide) {
        const QString size = QStringLiteral("%1 × %2").arg(picture.width()).arg(picture.height());
        throw SetError(Exit::TooSmall,
                       QStringLiteral("the picture \"%1\" is %2 pixels; it needs at least 16 × 16")
                           .arg(fileName, size),
                       QStringLiteral("рисунок «%1» размером %2 пикселей; нужно не меньше 16 × 16")
                           .arg(fileName, size));
    }
    return picture;
}

QImage squarePicture(const QImage& picture)
{
    const int side = std::min(picture.width(), picture.height());
    QImage square = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (side != kSide)
        square = square.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Transparent parts are laid on white: a BMP of 24 bits has no alpha.
    QImage flat(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(square.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
        for (int x = 0; x < kSide; ++x) {
            const int cover = 255 - qAlpha(in[x]);
            out[x] = qRgb(std::min(255, qRed(in[x]) + cover),
                          std::min(255, qGreen(in[x]) + cover),
                          std::min(255, qBlue(in[x]) + cover));
        }
    }
    return flat;
}

QImage pieceOf(const QImage& square, int k)
{
    return square.copy(kPiece * ((k - 1) % 4), kPiece * ((k - 1) / 4), kPiece, kPiece);
}

QImage halve(const QImage& square)
{
    const QImage rgb = square.convertToFormat(QImage::Format_RGB32);
    QImage half(rgb.width() / 2, rgb.height() / 2, QImage::Format_RGB32);
    for (int y = 0; y < half.height(); ++y) {
        const auto* top = reinterpret_cast<const QRgb*>(rgb.constScanLine(2 * y));
        const auto* bottom = reinterpret_cast<const QRgb*>(rgb.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<QRgb*>(half.scanLine(y));
        for (int x = 0; x < half.width(); ++x) {
            const QRgb a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
            out[x] = qRgb((qRed(a) + qRed(b) + qRed(c) + qRed(d) + 2) / 4,
                          (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d) + 2) / 4,
                          (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d) + 2) / 4);
        }
    }
    return half;
}

namespace {

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

SetError cannotWrite(const QString& path, const QString& reason)
{
    return SetError(Exit::CannotWrite,
                    QStringLiteral("cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason),
                    QStringLiteral("не удаётся записать «%1»: %2").arg(QDir::toNativeSeparators(path), reason));
}

}  // namespace

QString FolderOps::writeTemporary(const QString& finalPath, const QByteArray& bytes)
{
    const QFileInfo target(finalPath);
    for (int attempt = 0;; ++attempt) {
        const QString name = target.dir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(target.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                       QLatin1Char('0')));
        // NewOnly never reuses a name, and leaves the file's permissions to the umask.
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.error() == QFileDevice::OpenError && QFileInfo::exists(name) && attempt < 16)
                continue;
            throw cannotWrite(name, file.errorString());
        }
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        if (!written) {
            const QString reason = file.errorString();
            file.close();
            QFile::remove(name);
            throw cannotWrite(name, reason);
        }
        file.close();
        return name;
    }
}

void FolderOps::move(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(toPath(from), toPath(to), error);
    if (error)
        throw cannotWrite(to, QString::fromStdString(error.message()));
}

void FolderOps::remove(const QString& path) noexcept
{
    std::error_code error;
    std::filesystem::remove(toPath(path), error);
}

namespace {

bool isTaken(const QFileInfo& file)
{
    return file.exists() || file.isSymLink();
}

// One file of the set on its way into place.
struct Step {
    QString finalPath;
    QString temporary;
    QString backup;          // the file it replaces, moved aside until the set is complete
    bool reserved = false;   // backup names an empty file made to hold the name
    bool backedUp = false;
    bool placed = false;
};

// Best effort: a failure while undoing leaves the rest to undo.
void undo(std::vector<Step>& steps, FolderOps& ops) noexcept
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        ops.remove(step->placed ? step->finalPath : step->temporary);
        if (step->backedUp) {
            try {
                ops.move(step->backup, step->finalPath);
            } catch (...) {
            }
        } else if (step->reserved) {
            ops.remove(step->backup);
        }
    }
}

}  // namespace

QString writeSet(const QImage& picture, const QString& folder, bool force, FolderOps& ops)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists()) {
        throw SetError(Exit::CannotWrite,
                       QStringLiteral("the folder \"%1\" does not exist").arg(folder),
                       QStringLiteral("папки «%1» нет").arg(folder));
    }
    if (!folderInfo.isDir()) {
        throw SetError(Exit::CannotWrite,
                       QStringLiteral("\"%1\" is not a folder").arg(folder),
                       QStringLiteral("«%1» — не папка").arg(folder));
    }
    const QDir dir(folderInfo.absoluteFilePath());
    const QString where = QDir::toNativeSeparators(dir.absolutePath());

    const QStringList names = setFileNames();
    for (const QString& name : names) {
        const QFileInfo existing(dir.filePath(name));
        if (!isTaken(existing))
            continue;
        if (!force) {
            throw SetError(Exit::SetExists,
                           QStringLiteral("%1 is already in %2; nothing written (--force replaces the set)")
                               .arg(name, where),
                           QStringLiteral("%1 уже есть в %2; ничего не записано (--force заменяет набор)")
                               .arg(name, where));
        }
        if (existing.isDir()) {
            throw SetError(Exit::CannotWrite,
                           QStringLiteral("%1 in %2 is a folder; nothing written").arg(name, where),
                           QStringLiteral("%1 в %2 — папка; ничего не записано").arg(name, where));
        }
    }

    const QImage square = squarePicture(picture);
    std::vector<Step> steps;
    try {
        for (int k = 1; k <= 16; ++k) {
            Step step;
            step.finalPath = dir.filePath(names[k - 1]);
            step.temporary = ops.writeTemporary(step.finalPath, tools::bmp24(k <= 15 ? pieceOf(square, k) : halve(square)));
            steps.push_back(step);
        }
        for (Step& step : steps) {
            if (isTaken(QFileInfo(step.finalPath))) {
                step.backup = ops.writeTemporary(step.finalPath, {});
                step.reserved = true;
                ops.move(step.finalPath, step.backup);
                step.backedUp = true;
            }
            ops.move(step.temporary, step.finalPath);
            step.placed = true;
        }
    } catch (...) {
        undo(steps, ops);
        throw;
    }
    for (const Step& step : steps) {
        if (step.backedUp)
            ops.remove(step.backup);
    }
    return where;
}

namespace {

const char kHelp[] =
    "Usage: sdvigayki-make-custom [--force] PICTURE [FOLDER]\n"
    "\n"
    "Makes the picture set \"Пользователя\" of Сдвигайки from one picture of any\n"
    "format Qt reads (PNG, JPEG, BMP, GIF ...). The centred square of the picture is\n"
    "scaled to 200 × 200 and cut into sixteen 50 × 50 pieces, numbered row by row;\n"
    "the first fifteen are written as custom1.bmp ... custom15.bmp, and the whole\n"
    "picture, halved to 100 × 100, as customall.bmp (24-bit BMP). They go into\n"
    "FOLDER, or the current folder when it is not given; the game reads them from\n"
    "its own folder. The set is written as a whole or not at all.\n"
    "\n"
    "  -f, --force  replace a set that is already there\n"
    "  -h, --help   show this text\n"
    "\n"
    "Exit codes: 0 written; 2 wrong options or arguments; 3 the picture cannot be\n"
    "read; 4 the picture is under 16 × 16; 5 a set is already there (nothing is\n"
    "written without --force); 6 the folder is missing or cannot be written.\n"
    "\n"
    "Использование: sdvigayki-make-custom [--force] РИСУНОК [ПАПКА]\n"
    "\n"
    "Делает набор рисунков «Пользователя» для Сдвигаек из одного рисунка любого\n"
    "формата, который читает Qt (PNG, JPEG, BMP, GIF ...). Квадрат из середины\n"
    "рисунка уменьшается до 200 × 200 и режется на шестнадцать частей 50 × 50,\n"
    "по строкам; первые пятнадцать записываются в custom1.bmp ... custom15.bmp, а\n"
    "весь рисунок, уменьшенный вдвое до 100 × 100, — в customall.bmp (BMP, 24 бита).\n"
    "Файлы пишутся в ПАПКУ, а без неё — в текущую папку; игра читает их из своей\n"
    "папки. Набор записывается целиком или не записывается вовсе.\n"
    "\n"
    "  -f, --force  заменить уже имеющийся набор\n"
    "  -h, --help   показать этот текст\n"
    "\n"
    "Коды выхода: 0 набор записан; 2 неверные ключи или аргументы; 3 рисунок не\n"
    "читается; 4 рисунок меньше 16 × 16; 5 набор уже есть (без --force ничего не\n"
    "записывается); 6 папки нет или в неё нельзя писать.\n";

int usage(QTextStream& err, const QString& english, const QString& russian)
{
    err << "sdvigayki-make-custom: " << english << "\n"
        << "sdvigayki-make-custom: " << russian << "\n"
        << "Try / Справка: sdvigayki-make-custom --help\n";
    err.flush();
    return static_cast<int>(Exit::Usage);
}

}  // namespace

int makeCustom(const QStringList& arguments, QTextStream& out, QTextStream& err, FolderOps& ops)
{
    bool force = false;
    bool optionsEnd = false;
    QStringList positional;
    for (const QString& argument : arguments) {
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            positional << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnd = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            out << QString::fromUtf8(kHelp);
            out.flush();
            return static_cast<int>(Exit::Written);
        } else if (argument == QLatin1String("-f") || argument == QLatin1String("--force")) {
            force = true;
        } else {
            return usage(err, QStringLiteral("unknown option %1").arg(argument),
                         QStringLiteral("неизвестный ключ %1").arg(argument));
        }
    }
    if (positional.isEmpty())
        return usage(err, QStringLiteral("no picture given"), QStringLiteral("не указан рисунок"));
    if (positional.size() > 2)
        return usage(err, QStringLiteral("too many arguments"), QStringLiteral("слишком много аргументов"));

    try {
        const QImage picture = readPicture(positional[0]);
        const QString where = writeSet(picture, positional.size() > 1 ? positional[1] : QStringLiteral("."), force, ops);
        out << "Wrote custom1.bmp ... custom15.bmp and customall.bmp to " << where << "\n"
            << "Записаны custom1.bmp ... custom15.bmp и customall.bmp в " << where << "\n";
        out.flush();
        return static_cast<int>(Exit::Written);
    } catch (const SetError& e) {
        err << "sdvigayki-make-custom: " << e.english() << "\n"
            << "sdvigayki-make-custom: " << e.russian() << "\n";
        err.flush();
        return static_cast<int>(e.code());
    }
}

}  // namespace customset
