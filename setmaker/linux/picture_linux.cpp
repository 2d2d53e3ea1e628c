// The set maker's decoders on Linux: JPEG through libjpeg at reduced scale and PNG through
// libpng, both a row at a time; any other format through Qt's reader, decoded whole.
#include "setmaker/picture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <exception>
#include <memory>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace customset {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string& fileName)
{
    File file(std::fopen(fileName.c_str(), "rb"));
    if (!file)
        throw unreadable(fileName, std::strerror(errno));
    return file;
}

// The EXIF orientation (1..8) in a JPEG's APP1 segment; 1 when there is none.
int exifOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14 ||
            std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        const JOCTET* tiff = marker->data + 6;
        const std::size_t size = marker->data_length - 6;
        const bool little = tiff[0] == 'I';
        auto read16 = [&](std::size_t at) -> unsigned {
            return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
        };
        auto read32 = [&](std::size_t at) -> std::size_t {
            return little ? read16(at) | std::size_t(read16(at + 2)) << 16 : std::size_t(read16(at)) << 16 | read16(at + 2);
        };
        const std::size_t directory = read32(4);
        if (directory + 2 > size)
            return 1;
        const unsigned entries = read16(directory);
        for (unsigned i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 2 + 12 * std::size_t(i);
            if (entry + 12 > size)
                return 1;
            if (read16(entry) == 0x0112) {
                const unsigned value = read16(entry + 8);
                return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
            }
        }
    }
    return 1;
}

bool turnsQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// libjpeg reports an error by calling error_exit, which must not return: it jumps back to
// where the decoding started. Its warnings of corrupt data jump back too, so that a
// damaged photo is refused at once instead of being filled with grey; so does a progress
// that stops the decoding, whose exception is carried over the jump.
struct JpegErrors {
    jpeg_error_mgr manager;
    jpeg_progress_mgr monitor;
    std::jmp_buf back;
    int code = 0;             // libjpeg's message that ended the decoding
    bool warned = false;      // a warning of corrupt data
    char text[JMSG_LENGTH_MAX] = {};
    Progress* progress = nullptr;
    std::exception_ptr stopped;
};

extern "C" void jpegFailed(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->code = info->err->msg_code;
    (*info->err->format_message)(info, errors->text);
    std::longjmp(errors->back, 1);
}

// The warnings that say nothing of the picture's data.
bool harmless(int code)
{
    return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC;
}

extern "C" void jpegMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level >= 0 || harmless(info->err->msg_code))
        return;
    errors->warned = true;
    errors->code = info->err->msg_code;
    (*info->err->format_message)(info, errors->text);
    std::longjmp(errors->back, 1);
}

extern "C" void jpegProgress(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    const jpeg_progress_mgr& m = errors->monitor;
    const double pass = m.pass_limit > 0 ? double(m.pass_counter) / double(m.pass_limit) : 0.0;
    const double done = m.total_passes > 0 ? (m.completed_passes + pass) / m.total_passes : pass;
    try {
        errors->progress->advance(std::min(1.0, done));
    } catch (...) {
        errors->stopped = std::current_exception();
        std::longjmp(errors->back, 1);
    }
}

// The decompressor, destroyed with its owner however the decoding ends.
struct JpegDecoder {
    JpegDecoder()
    {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jpegFailed;
        errors.manager.emit_message = jpegMessage;
        errors.monitor.progress_monitor = jpegProgress;
        jpeg_create_decompress(&info);
        // What libjpeg may take for itself, besides the estimate that refused the picture
        // before: beyond it, it fails with "out of memory", and the command says 8.
        info.mem->max_memory_to_use = static_cast<long>(kDecodeLimit);
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&info); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    jpeg_decompress_struct info{};
    JpegErrors errors;
};

// What a decoding that jumps back must find as it left it: members, not locals.
struct Decoding {
    Crop crop{};
    int eighths = 8;
    bool cmyk = false;
    bool inverted = false;
    std::unique_ptr<SquareBuilder> builder;
    std::vector<std::uint8_t> row;
    std::vector<std::uint8_t> rgb;
};

// The smallest scale in eighths whose square still has kSide pixels or more.
int eighthsFor(const Crop& crop)
{
    int eighths = 1;
    while (eighths < 8 && crop.side * eighths < 8 * kSide)
        ++eighths;
    return eighths;
}

// What libjpeg and this decoder take for a JPEG, from its headers: the coefficients of the
// whole picture when it is held whole, else a few rows of each component at the scale it
// is decoded at (the main buffer with its context rows, the upsampler's, the colour
// converter's), the row handed over and the square's tables.
std::int64_t jpegBytes(const JpegLayout& layout)
{
    const Crop crop = centredSquare(layout.width, layout.height);
    const int eighths = eighthsFor(crop);
    const std::int64_t width = (std::int64_t(layout.width) * eighths + 7) / 8;
    const std::int64_t components = std::max(3, layout.components);
    const std::int64_t rows = width * components * 3 * 4 * 8 + width * (components + 3);
    return (layout.heldWhole() ? layout.coefficientBytes : 0) + rows +
           squareBuilderBytes(std::int64_t(crop.side) * eighths / 8 + 2);
}

class JpegPicture : public Picture {
public:
    explicit JpegPicture(const std::string& fileName) : m_name(fileName)
    {
        const JpegLayout layout = jpegLayout(fileName);
        checkJpegHeader(fileName, layout, jpegBytes(layout));
        m_file = openFile(fileName);
        if (setjmp(m_errors.back))
            failed();
        jpeg_stdio_src(&m_info, m_file.get());
        jpeg_save_markers(&m_info, JPEG_APP0 + 1, 0xffff);
        jpeg_read_header(&m_info, TRUE);
        m_orientation = exifOrientation(m_info);
    }
    int width() const override
    {
        return static_cast<int>(turnsQuarter(m_orientation) ? m_info.image_height : m_info.image_width);
    }
    int height() const override
    {
        return static_cast<int>(turnsQuarter(m_orientation) ? m_info.image_width : m_info.image_height);
    }

    Square square(Progress& progress) override
    {
        const Crop& crop = m_decoding.crop;
        const int& eighths = m_decoding.eighths;
        const bool& cmyk = m_decoding.cmyk;
        const bool& inverted = m_decoding.inverted;
        m_decoding.crop = centredSquare(static_cast<int>(m_info.image_width), static_cast<int>(m_info.image_height));
        m_decoding.eighths = eighthsFor(crop);
        m_info.scale_num = static_cast<unsigned>(eighths);
        m_info.scale_denom = 8;
        m_info.dct_method = JDCT_ISLOW;
        m_decoding.cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        m_info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        // Adobe's programs write CMYK inverted, and say so with their marker; without it
        // the values are the inks themselves.
        m_decoding.inverted = m_info.saw_Adobe_marker;
        m_errors.progress = &progress;
        m_info.progress = &m_errors.monitor;

        auto& builder = m_decoding.builder;
        auto& row = m_decoding.row;
        auto& rgb = m_decoding.rgb;
        if (setjmp(m_errors.back))
            failed();
        jpeg_start_decompress(&m_info);
        // The square of the whole picture, whose edges may fall inside a pixel at this scale.
        builder = std::make_unique<SquareBuilder>(crop.side, crop.left, crop.top, eighths, 8);
        const int endColumn = std::min(builder->endColumn(), static_cast<int>(m_info.output_width));
        const int endRow = std::min(builder->endRow(), static_cast<int>(m_info.output_height));
        // Only the columns of the square are decoded, from the block they start in.
        JDIMENSION left = static_cast<JDIMENSION>(builder->firstColumn());
        JDIMENSION width = static_cast<JDIMENSION>(endColumn - builder->firstColumn());
        if (width < m_info.output_width)
            jpeg_crop_scanline(&m_info, &left, &width);
        row.resize(std::size_t(m_info.output_width) * m_info.output_components);
        rgb.resize(std::size_t(m_info.output_width) * 3);
        skipTo(static_cast<JDIMENSION>(builder->firstRow()));
        for (int y = builder->firstRow(); y < endRow; ++y) {
            JSAMPROW rows[] = {row.data()};
            if (jpeg_read_scanlines(&m_info, rows, 1) != 1)
                throw incomplete(m_name);
            const std::uint8_t* pixels = row.data();
            if (cmyk) {
                for (JDIMENSION x = 0; x < m_info.output_width; ++x) {
                    const std::uint8_t* p = &row[4 * x];
                    const unsigned k = inverted ? p[3] : 255u - p[3];
                    for (int c = 0; c < 3; ++c) {
                        const unsigned ink = inverted ? p[c] : 255u - p[c];
                        rgb[3 * x + c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
                    }
                }
                pixels = rgb.data();
            }
            builder->addRow(y, pixels, Layout::Rgb, static_cast<int>(left), static_cast<int>(m_info.output_width));
        }
        // The rest is decoded too, though not drawn: a set is made only of a picture that
        // decodes whole, up to its end marker.
        skipTo(m_info.output_height);
        jpeg_finish_decompress(&m_info);
        return builder->finish(m_orientation);
    }

private:
    // Skips rows a stretch at a time, each a call of the progress.
    void skipTo(JDIMENSION row)
    {
        while (m_info.output_scanline < row) {
            const JDIMENSION stretch = std::min<JDIMENSION>(row - m_info.output_scanline, 256);
            if (jpeg_skip_scanlines(&m_info, stretch) != stretch)
                throw incomplete(m_name);
        }
    }

    [[noreturn]] void failed()
    {
        if (m_errors.stopped)
            std::rethrow_exception(m_errors.stopped);
        switch (m_errors.code) {
        case JWRN_JPEG_EOF:
            throw incomplete(m_name);
        case JERR_OUT_OF_MEMORY:
        case JERR_NO_BACKING_STORE:  // what libjpeg says past max_memory_to_use
            throw outOfMemory(m_name);
        case JERR_BAD_PRECISION:
        case JERR_NOT_COMPILED:
        case JERR_ARITH_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_SOF_UNSUPPORTED:
            throw unreadable(m_name, m_errors.text);
        default:
            throw damaged(m_name, m_errors.text);
        }
    }

    std::string m_name;
    File m_file;
    JpegDecoder m_decoder;
    jpeg_decompress_struct& m_info = m_decoder.info;
    JpegErrors& m_errors = m_decoder.errors;
    int m_orientation = 1;
    Decoding m_decoding;
};

// libpng, like libjpeg, reports its errors by a jump.
struct PngErrors {
    std::string text;
};

extern "C" void pngFailed(png_structp png, png_const_charp message)
{
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->text = message;
    png_longjmp(png, 1);
}

extern "C" void pngWarned(png_structp, png_const_charp) {}

struct PngDecoder {
    PngDecoder()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngFailed, pngWarned);
        if (png)
            info = png_create_info_struct(png);
    }
    ~PngDecoder() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    PngErrors errors;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// What libpng and this decoder take for a PNG, from its header: libpng's row as stored and
// its row at the widest its transformations make it (8 bytes a pixel), the row handed
// over (RGBA), and the square's tables.
std::int64_t pngBytes(const PngLayout& layout)
{
    const std::int64_t side = std::min(layout.width, layout.height);
    return layout.rowBytes() + 1 + layout.width * 8 + layout.width * 4 + 2 * 64 + squareBuilderBytes(side);
}

class PngPicture : public Picture {
public:
    explicit PngPicture(const std::string& fileName) : m_name(fileName)
    {
        const PngLayout layout = pngLayout(fileName);
        checkPngHeader(fileName, layout, pngBytes(layout));
        m_file = openFile(fileName);
        if (!m_png || !m_info)
            throw outOfMemory(fileName);
        if (setjmp(png_jmpbuf(m_png)))
            throw damaged(fileName, m_errors.text);
        // The size was held against the memory it takes before: libpng's own limits
        // (a million pixels a side) would refuse a panorama that fits.
        png_set_user_limits(m_png, 0x7fffffff, 0x7fffffff);
        png_init_io(m_png, m_file.get());
        png_read_info(m_png, m_info);
        m_width = static_cast<int>(png_get_image_width(m_png, m_info));
        m_height = static_cast<int>(png_get_image_height(m_png, m_info));
    }
    int width() const override { return m_width; }
    int height() const override { return m_height; }

    Square square(Progress& progress) override
    {
        auto& builder = m_decoding.builder;
        auto& row = m_decoding.row;
        if (setjmp(png_jmpbuf(m_png)))
            throw damaged(m_name, m_errors.text);
        // Every kind of pixel to 8-bit RGB, with alpha where the picture has any.
        png_set_expand(m_png);
        png_set_strip_16(m_png);  // the high byte, as the Windows Imaging Component keeps it
        png_set_gray_to_rgb(m_png);
        // Without interlace handling, an interlaced picture comes as its seven passes,
        // each a smaller picture of every few pixels: no copy of the whole is needed.
        const bool interlaced = png_get_interlace_type(m_png, m_info) == PNG_INTERLACE_ADAM7;
        png_read_update_info(m_png, m_info);
        const int channels = png_get_channels(m_png, m_info);
        const Layout layout = channels == 4 ? Layout::Rgba : Layout::Rgb;
        row.resize(png_get_rowbytes(m_png, m_info));
        const Crop crop = centredSquare(m_width, m_height);
        builder = std::make_unique<SquareBuilder>(crop.side);
        // Every row is read, those outside the square too: a set is made only of a
        // picture that decodes whole, up to its end.
        const auto width = static_cast<png_uint_32>(m_width), height = static_cast<png_uint_32>(m_height);
        std::int64_t total = 0, done = 0;
        for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
            if (!interlaced || (PNG_PASS_COLS(width, pass) != 0 && PNG_PASS_ROWS(height, pass) != 0))
                total += interlaced ? PNG_PASS_ROWS(height, pass) : height;
        }
        const auto advance = [&] {
            if (++done % 16 == 0)
                progress.advance(double(done) / double(total));
        };
        if (!interlaced) {
            for (int y = 0; y < m_height; ++y) {
                png_read_row(m_png, row.data(), nullptr);
                builder->addRow(y - crop.top, row.data(), layout, -crop.left, m_width);
                advance();
            }
        } else {
            for (int pass = 0; pass < 7; ++pass) {
                const png_uint_32 columns = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
                if (columns == 0 || rows == 0)
                    continue;
                for (png_uint_32 r = 0; r < rows; ++r) {
                    png_read_row(m_png, row.data(), nullptr);
                    const auto y = static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass));
                    builder->addPixels(y - crop.top, row.data(), layout,
                                       static_cast<int>(PNG_PASS_START_COL(pass)) - crop.left,
                                       1 << PNG_PASS_COL_SHIFT(pass), static_cast<int>(columns));
                    advance();
                }
            }
        }
        png_read_end(m_png, nullptr);
        return builder->finish();
    }

private:
    std::string m_name;
    File m_file;
    PngDecoder m_decoder;
    png_structp m_png = m_decoder.png;
    png_infop m_info = m_decoder.info;
    PngErrors& m_errors = m_decoder.errors;
    Decoding m_decoding;
    int m_width = 0;
    int m_height = 0;
};

// Any other format Qt reads (GIF, BMP, and TIFF or WebP where their plugins are
// installed), decoded whole: memory grows with the picture up to kDecodeLimit.
class QtPicture : public Picture {
public:
    QtPicture(const std::string& fileName, const QByteArray& format)
        : m_name(fileName), m_reader(QFile::decodeName(fileName.c_str()), format)
    {
        // Qt's own limit stands behind the estimate below.
        QImageReader::setAllocationLimit(static_cast<int>(kDecodeLimit >> 20));
        m_reader.setAutoTransform(true);
        const QSize stored = m_reader.size();
        if (!stored.isValid())
            return;
        m_size = m_reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
        const int depth = QImage::toPixelFormat(m_reader.imageFormat()).bitsPerPixel();
        checkDecodeSize(fileName, stored.width(), stored.height(),
                        std::int64_t(stored.width()) * stored.height() * std::max(depth, 32) / 8);
    }

    // A reader that cannot tell the size from the header reads the picture now.
    int width() const override { return size().width(); }
    int height() const override { return size().height(); }

    Square square(Progress&) override
    {
        const QImage picture = image().convertToFormat(QImage::Format_ARGB32);
        const Crop crop = centredSquare(picture.width(), picture.height());
        SquareBuilder builder(crop.side);
        for (int y = 0; y < crop.side; ++y)
            builder.addRow(y, picture.constScanLine(crop.top + y) + 4 * crop.left, Layout::Bgra, 0, crop.side);
        return builder.finish();
    }

private:
    QSize size() const
    {
        if (!m_size.isValid())
            m_size = image().size();
        return m_size;
    }

    const QImage& image() const
    {
        if (!m_image.isNull())
            return m_image;
        m_image = m_reader.read();
        if (m_image.isNull()) {
            const std::string reason = m_reader.errorString().toStdString();
            if (!m_size.isValid())
                throw unreadable(m_name, reason);
            throw damaged(m_name, reason);
        }
        return m_image;
    }

    std::string m_name;
    mutable QImageReader m_reader;
    mutable QSize m_size;
    mutable QImage m_image;
};

}  // namespace

std::unique_ptr<Picture> openPicture(const std::string& fileName)
{
    unsigned char magic[8] = {};
    {
        const File file = openFile(fileName);
        if (std::fread(magic, 1, sizeof magic, file.get()) == 0 && std::ferror(file.get()))
            throw unreadable(fileName, std::strerror(errno));
    }
    if (magic[0] == 0xff && magic[1] == 0xd8)
        return std::make_unique<JpegPicture>(fileName);
    if (std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0)
        return std::make_unique<PngPicture>(fileName);
    const QByteArray format = QImageReader::imageFormat(QFile::decodeName(fileName.c_str()));
    if (format.isEmpty())
        throw notAPicture(fileName);
    return std::make_unique<QtPicture>(fileName, format);
}

}  // namespace customset
