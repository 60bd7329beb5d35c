#pragma once

#include <vistrane/platform/namespaces.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

/// Captures a rectangle of the current OpenGL read framebuffer as a JPEG and a BMP file in memory.
class Screenshot {
public:
    Screenshot() = default;
    virtual ~Screenshot() = default;

    /// The **size comes first**; (x, y) is the lower left pixel. A size below 1, or too large for a file of 2 GiB,
    /// is refused and keeps the previous capture. A failed read leaves no capture. A side above 65,500 gives
    /// a BMP, but no JPEG and the answer false.
    bool capture(int width, int height, int x, int y);

    /// Null and 0 without a capture. The bytes stay this object's, and last until the next `capture`.
    unsigned char* getJPEGData() { return dataOf(m_jpeg); }
    int getJPEGSize() const { return static_cast<int>(m_jpeg.size()); }
    unsigned char* getBMPData() { return dataOf(m_bmp); }
    int getBMPSize() const { return static_cast<int>(m_bmp.size()); }

protected:
    using Bytes = std::vector<unsigned char>;

    /// Blue, green, red, alpha; top row first.
    unsigned char* getImageData32Bit() { return dataOf(m_image32); }
    /// Blue, green, red; bottom row first, each row padded with zeros to a multiple of four bytes.
    unsigned char* getImageData24Bit() { return dataOf(m_image24); }

    void clear();
    void clearJPEGData() { m_jpeg = Bytes(); }
    void clearBMPData() { m_bmp = Bytes(); }
    void clearScreenshotImageData32Bit() { m_image32 = Bytes(); }
    void clearScreenshotImageData24Bit() { m_image24 = Bytes(); }

    /// Replace `out` by a file made from padded 24-bit rows, bottom row first, and return its size: 0 on failure.
    /// A JPEG takes red first, a BMP blue first.
    static int createJPG(const unsigned char* rows, int width, int height, Bytes& out);
    static int createBMP(const unsigned char* rows, int width, int height, Bytes& out);

    void transform32BitImageTo24BitImage();
    void invertVertical32BitImage();
    void swapRBchannel32BitImage();
    void swapRBchannel24BitImage();

private:
    static unsigned char* dataOf(Bytes& bytes) { return bytes.empty() ? nullptr : bytes.data(); }
    bool readFramebuffer(int x, int y);

    int m_width = 0;
    int m_height = 0;
    Bytes m_image32;
    Bytes m_image24;
    Bytes m_jpeg;
    Bytes m_bmp;
};

} // namespace Calvenor::Vistrane::Engine
