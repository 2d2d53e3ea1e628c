// The set maker's decoder on Windows: JPEG, PNG, GIF, TIFF and BMP through the Windows
// Imaging Component, the pixels copied a band of rows at a time into the shared square.
#include "setmaker/picture.h"
#include "setmaker/windows/wic.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

// The decoder's own scaling, which MinGW's wincodec.h does not declare.
MIDL_INTERFACE("3b16811b-6a43-4ec9-b713-3d5a0c13b940")
IWICBitmapSourceTransform : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height, WICPixelFormatGUID* format,
                                                 WICBitmapTransformOptions transform, UINT stride, UINT size,
                                                 BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};
__CRT_UUID_DECL(IWICBitmapSourceTransform, 0x3b16811b, 0x6a43, 0x4ec9, 0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40)

namespace customset {

std::wstring wideOf(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), count);
    return wide;
}

std::string utf8Of(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), count, nullptr, nullptr);
    return utf8;
}

std::string systemMessage(unsigned long code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
        return std::string("error ") + hex;
    }
    return utf8Of(message);
}

namespace {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    T** put()
    {
        reset();
        return &m_p;
    }
    void reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

// The EXIF orientation a JPEG's metadata gives; 1 when there is none.
int orientationOf(IWICBitmapFrameDecode* frame)
{
    ComPtr<IWICMetadataQueryReader> metadata;
    if (FAILED(frame->GetMetadataQueryReader(metadata.put())))
        return 1;
    PROPVARIANT value;
    PropVariantInit(&value);
    int orientation = 1;
    if (SUCCEEDED(metadata->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value)) && value.vt == VT_UI2 &&
        value.uiVal >= 1 && value.uiVal <= 8)
        orientation = value.uiVal;
    PropVariantClear(&value);
    return orientation;
}

bool startsWith(const std::string& fileName, const char* magic, std::size_t size)
{
    std::ifstream file(std::filesystem::path(wideOf(fileName)), std::ios::binary);
    std::vector<char> head(size);
    return file.read(head.data(), static_cast<std::streamsize>(size)) && std::memcmp(head.data(), magic, size) == 0;
}

class WicPicture : public Picture {
public:
    explicit WicPicture(const std::string& fileName) : m_name(fileName)
    {
        // What the headers alone refuse, before the decoder is made: a JPEG held whole
        // (progressive, or of several scans) or any PNG is decoded whole, 4 bytes a pixel.
        const bool jpeg = startsWith(fileName, "\xff\xd8", 2);
        m_jpeg = jpeg;
        if (jpeg) {
            const JpegLayout layout = jpegLayout(fileName);
            checkJpegHeader(fileName, layout, layout.heldWhole() ? wholeBytes(layout.width, layout.height) : 0);
        }
        if (startsWith(fileName, "\x89PNG\r\n\x1a\n", 8)) {
            const PngLayout layout = pngLayout(fileName);
            checkPngHeader(fileName, layout, wholeBytes(layout.width, layout.height));
        }

        HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(m_factory.put()));
        if (FAILED(result))
            throw unreadable(fileName, systemMessage(static_cast<DWORD>(result)));
        const std::wstring path = wideOf(fileName);
        result = m_factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                      m_decoder.put());
        if (result == WINCODEC_ERR_COMPONENTNOTFOUND || result == WINCODEC_ERR_UNKNOWNIMAGEFORMAT ||
            result == WINCODEC_ERR_BADHEADER)
            throw notAPicture(fileName);
        if (result == E_OUTOFMEMORY)
            throw outOfMemory(fileName);
        if (FAILED(result)) {
            // The file's own failure (missing, not allowed) comes as a Win32 error.
            const DWORD code = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<DWORD>(result);
            throw unreadable(fileName, systemMessage(code));
        }
        if (FAILED(m_decoder->GetFrame(0, m_frame.put())))
            throw damaged(fileName, "no picture in the file");
        UINT width = 0, height = 0;
        if (FAILED(m_frame->GetSize(&width, &height)))
            throw damaged(fileName, "no size");
        m_width = static_cast<int>(std::min<UINT>(width, 0x7fffffff));
        m_height = static_cast<int>(std::min<UINT>(height, 0x7fffffff));
        if (jpeg)
            m_orientation = orientationOf(m_frame.get());
        // Whether the decoder scales, known before any pixel is copied: where it cannot,
        // it holds the whole picture, and the picture is refused above the bound.
        const Crop crop = centredSquare(m_width, m_height);
        m_scaled = planReduced(crop);
        const std::int64_t band = std::int64_t(4) * crop.side * kBand;
        const std::int64_t needed = m_scaled ? squareBuilderBytes(std::int64_t(crop.side) * m_plan.eighths / 8 + 2) + band
                                             : wholeBytes(m_width, m_height) + band + squareBuilderBytes(crop.side);
        checkDecodeSize(fileName, m_width, m_height, needed);
    }

    int width() const override { return m_orientation >= 5 ? m_height : m_width; }
    int height() const override { return m_orientation >= 5 ? m_width : m_height; }

    Square square(Progress& progress) override
    {
        // Wine's decoders decode a damaged photo without a word: its codes are walked
        // first, so that a set is made only of a picture that decodes whole.
        if (m_jpeg)
            checkJpegData(m_name, progress);
        const Crop crop = centredSquare(m_width, m_height);
        if (m_scaled) {
            if (std::unique_ptr<SquareBuilder> builder = reducedSquare(crop, progress))
                return builder->finish(m_orientation);
            // The bands at this scale failed: the whole picture then, within the bound.
            checkDecodeSize(m_name, m_width, m_height, wholeBytes(m_width, m_height));
        }

        ComPtr<IWICFormatConverter> converter;
        HRESULT result = m_factory->CreateFormatConverter(converter.put());
        if (SUCCEEDED(result))
            result = converter->Initialize(m_frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                           0.0, WICBitmapPaletteTypeCustom);
        if (FAILED(result))
            throw failure(result);

        SquareBuilder builder(crop.side);
        // A band of rows at a time: the memory a copy takes stays small for any size.
        const UINT stride = 4 * static_cast<UINT>(crop.side);
        std::vector<std::uint8_t> band(std::size_t(stride) * kBand);
        for (int y = 0; y < crop.side; y += kBand) {
            const int rows = std::min(kBand, crop.side - y);
            const WICRect rect = {crop.left, crop.top + y, crop.side, rows};
            result = converter->CopyPixels(&rect, stride, stride * static_cast<UINT>(rows), band.data());
            if (FAILED(result))
                throw failure(result);
            for (int r = 0; r < rows; ++r)
                builder.addRow(y + r, band.data() + std::size_t(stride) * r, Layout::Bgra, 0, crop.side);
            progress.advance(double(y + rows) / crop.side);
        }
        return builder.finish(m_orientation);
    }

private:
    static constexpr int kBand = 16;

    // What a decoder that holds the picture whole takes for it.
    static std::int64_t wholeBytes(std::int64_t width, std::int64_t height) { return width * height * 4; }

    // Whatever the decoder reports is the picture's failure: damaged, or too large when
    // the memory ran out.
    SetError failure(HRESULT result) const
    {
        if (result == E_OUTOFMEMORY)
            return outOfMemory(m_name);
        return damaged(m_name, systemMessage(static_cast<DWORD>(result)));
    }

    struct Plan {
        ComPtr<IWICBitmapSourceTransform> transform;
        int eighths = 8;
        UINT width = 0, height = 0;
        WICPixelFormatGUID format{};
        Layout layout = Layout::Bgr;
        UINT bytes = 3;
    };

    // A decoder that scales by eighths itself (Windows's JPEG decoder) is asked for the
    // square at the smallest such scale that keeps kSide pixels, a band at a time, as
    // libjpeg is on Linux. False where the decoder cannot (Wine's decoders have no such
    // scaling, and decode the whole picture into memory once).
    bool planReduced(const Crop& crop)
    {
        Plan& plan = m_plan;
        if (FAILED(m_frame->QueryInterface(IID_PPV_ARGS(plan.transform.put()))))
            return false;
        int eighths = 1;
        while (eighths < 8 && crop.side * eighths < 8 * kSide)
            ++eighths;
        // Only a scale the decoder gives exactly as libjpeg would: a half, a quarter, an eighth.
        while (eighths < 8 && 8 % eighths != 0)
            ++eighths;
        if (eighths == 8)
            return false;
        UINT width = static_cast<UINT>((std::int64_t(m_width) * eighths + 7) / 8),
             height = static_cast<UINT>((std::int64_t(m_height) * eighths + 7) / 8);
        const UINT wantedWidth = width, wantedHeight = height;
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        BOOL plain = FALSE;
        if (FAILED(plan.transform->GetClosestSize(&width, &height)) || width != wantedWidth || height != wantedHeight ||
            FAILED(plan.transform->GetClosestPixelFormat(&format)) ||
            FAILED(plan.transform->DoesSupportTransform(WICBitmapTransformRotate0, &plain)) || !plain)
            return false;
        if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
            plan.layout = Layout::Bgr, plan.bytes = 3;
        } else if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
            plan.layout = Layout::Bgra, plan.bytes = 4;
        } else if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) {
            plan.layout = Layout::Bgrx, plan.bytes = 4;
        } else {
            return false;
        }
        plan.eighths = eighths;
        plan.width = width;
        plan.height = height;
        plan.format = format;
        return true;
    }

    std::unique_ptr<SquareBuilder> reducedSquare(const Crop& crop, Progress& progress)
    {
        Plan& plan = m_plan;
        auto builder = std::make_unique<SquareBuilder>(crop.side, crop.left, crop.top, plan.eighths, 8);
        const int first = builder->firstColumn(), columns = std::min<int>(builder->endColumn(), int(plan.width)) - first;
        const int endRow = std::min<int>(builder->endRow(), int(plan.height));
        const UINT stride = (plan.bytes * static_cast<UINT>(columns) + 3) / 4 * 4;
        std::vector<std::uint8_t> band(std::size_t(stride) * kBand);
        for (int y = builder->firstRow(); y < endRow; y += kBand) {
            const int rows = std::min(kBand, endRow - y);
            // The rectangle is in the scaled picture's pixels.
            const WICRect rect = {first, y, columns, rows};
            const HRESULT result = plan.transform->CopyPixels(&rect, plan.width, plan.height, &plan.format,
                                                              WICBitmapTransformRotate0, stride,
                                                              stride * static_cast<UINT>(rows), band.data());
            if (FAILED(result))
                return nullptr;
            for (int r = 0; r < rows; ++r)
                builder->addRow(y + r, band.data() + std::size_t(stride) * r, plan.layout, first, columns);
            progress.advance(double(y + rows - builder->firstRow()) / (endRow - builder->firstRow()));
        }
        return builder;
    }

    std::string m_name;
    ComPtr<IWICImagingFactory> m_factory;
    ComPtr<IWICBitmapDecoder> m_decoder;
    ComPtr<IWICBitmapFrameDecode> m_frame;
    int m_width = 0;
    int m_height = 0;
    int m_orientation = 1;
    bool m_scaled = false;
    bool m_jpeg = false;
    Plan m_plan;
};

}  // namespace

std::unique_ptr<Picture> openPicture(const std::string& fileName)
{
    {
        std::ifstream file(std::filesystem::path(wideOf(fileName)), std::ios::binary);
        if (!file) {
            const DWORD attributes = GetFileAttributesW(wideOf(fileName).c_str());
            throw unreadable(fileName, systemMessage(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED));
        }
    }
    return std::make_unique<WicPicture>(fileName);
}

}  // namespace customset
