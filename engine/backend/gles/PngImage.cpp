/*
 * Writes pictures as PNG files and reads them back, with zlib doing the compression and checksums.
 * Save filters the rows, packs them into a single data chunk and assembles the whole file in
 * memory before opening the target, so a compression failure leaves an existing file untouched.
 * Load takes the steps in reverse: it walks the chunks, checking bounds and checksum before using
 * each, joins the packed data, unpacks it and then undoes the row filters from the top down.
 * Failures on either side are thrown with the file's name in the message.
 */
#include "engine/backend/gles/PngImage.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Engine {

namespace {

constexpr std::array<std::uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Most significant byte first, as PNG stores its integers: 300 becomes 0, 0, 1, 44.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t Get32(const std::uint8_t* p) {
    // Each shifted byte is widened first; left as an int, a byte of 128 or more shifted by 24
    // would not fit. The caller must have four readable bytes at p.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void Chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so its start is noted after
    // the length is written.
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<std::uint32_t>(crc));
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by taking the one
// nearest to a + b - c, with ties going to a, then b. For 10, 20 and 12 the estimate is 18, so the
// answer is 20.
int Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

} // namespace

void PngImage::Save(const std::filesystem::path& file) const {
    if ((channels != 3 && channels != 4) || width <= 0 || height <= 0 ||
        pixels.size() !=
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels))
        throw std::runtime_error("Cannot write " + file.string() + ": the picture is malformed");
    // Each row filtered with "up" (type 2): cheap and compresses flat scenes well.
    std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + stride * static_cast<std::size_t>(y);
        const std::uint8_t* above = y == 0 ? nullptr : row - stride;
        // The first row has nothing above it and is stored unfiltered. Differences wrap modulo
        // 256: 5 below 10 is stored as 251, and Load's 251 + 10 = 261 is cut back to 5.
        raw.push_back(above ? 2 : 0);
        for (std::size_t i = 0; i < stride; ++i)
            raw.push_back(above ? static_cast<std::uint8_t>(row[i] - above[i]) : row[i]);
    }
    // The bound is zlib's worst case for this input. compress2 takes packedSize as the capacity
    // and replaces it with the real length, hence the resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw std::runtime_error("Cannot write " + file.string() + ": compression failed");
    packed.resize(packedSize);

    std::vector<std::uint8_t> out(Signature.begin(), Signature.end());
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    // Bit depth, colour type (6 for RGBA, 2 for RGB), then compression, filter and interlace
    // methods. With the two sizes this makes the 13 bytes Load insists on.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});

    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!stream) throw std::runtime_error("Cannot write " + file.string());
}

PngImage PngImage::Load(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("Cannot read " + file.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    auto bad = [&](const std::string& why) { return std::runtime_error(file.string() + ": " + why); };
    if (bytes.size() < Signature.size() || std::memcmp(bytes.data(), Signature.data(), Signature.size()) != 0)
        throw bad("not a PNG file");

    PngImage image;
    std::vector<std::uint8_t> packed;
    bool sawHeader = false;
    for (std::size_t at = Signature.size();;) {
        if (at + 12 > bytes.size()) throw bad("truncated at byte " + std::to_string(at));
        std::uint32_t length = Get32(&bytes[at]);
        // The 12 bytes are a chunk's length, type and checksum. The check above keeps this
        // subtraction from wrapping, and comparing this way round avoids adding a huge length to
        // at.
        if (length > bytes.size() - at - 12) throw bad("chunk at byte " + std::to_string(at) + " runs past the end");
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = &bytes[at + 8];
        if (crc32(0, type, length + 4) != Get32(data + length))
            throw bad("checksum mismatch in the chunk at byte " + std::to_string(at));
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) throw bad("malformed header");
            image.width = static_cast<int>(Get32(data));
            image.height = static_cast<int>(Get32(data + 4));
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0)
                throw bad("only 8-bit RGB or RGBA without interlacing is read");
            // A size of 2^31 or more has turned negative in the cast to int and is refused here
            // too. At the upper limit the unpacked RGBA data is 1,073,758,208 bytes, which still
            // fits 32 bits.
            if (image.width <= 0 || image.height <= 0 || image.width > 16384 || image.height > 16384)
                throw bad("picture size out of range");
            image.channels = data[9] == 6 ? 4 : 3;
            sawHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // One compressed stream may be split over several chunks, so the pieces are joined
            // before unpacking.
            packed.insert(packed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + length;
    }
    if (!sawHeader) throw bad("no header");

    std::size_t stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(image.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // Data that unpacks to more than the header promises makes uncompress fail; the size
    // comparison catches data that unpacks to less.
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        throw bad("damaged picture data");

    image.pixels.resize(stride * static_cast<std::size_t>(image.height));
    const std::size_t bpp = static_cast<std::size_t>(image.channels);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = &raw[static_cast<std::size_t>(y) * (stride + 1)];
        std::uint8_t* row = &image.pixels[stride * static_cast<std::size_t>(y)];
        const std::uint8_t* up = y > 0 ? row - stride : nullptr;
        std::uint8_t filter = in[0];
        ++in;
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours are bytes already restored in this row and the one above, one whole pixel
            // back for the left ones, so channels do not mix. Those outside the picture count as
            // 0.
            int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0, c = (up && i >= bpp) ? up[i - bpp] : 0;
            int v = in[i];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: v += Paeth(a, b, c); break;
            default: throw bad("unknown row filter " + std::to_string(filter) + " in row " + std::to_string(y));
            }
            row[i] = static_cast<std::uint8_t>(v);
        }
    }
    return image;
}

} // namespace Engine
