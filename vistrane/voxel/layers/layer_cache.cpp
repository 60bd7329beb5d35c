/*
 * Keeps a layer number for each point of a block, with one bit that tells whether the number is
 * valid, and stores both as a compressed entry. The content is either expanded, with plain layers,
 * or packed, with the layers compressed; the valid bits stay plain in memory in both states.
 * Methods that need the layers go through `lockReady`, which takes the mutex and expands the
 * content on first use. `write` packs the content again, and `read` leaves the layers compressed
 * until they are needed. `write` and `read` must keep the same order: header, mask, layers.
 */
#include <vistrane/voxel/layers/layer_cache.h>

#include <vistrane/voxel/bytes/byte_source.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/bytes/compression.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

namespace Calvenor::Vistrane::Engine {

namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::uint64_t bitsPerWord = 32;

/// What an entry of the file starts with. The compressed mask and the compressed layers follow.
struct EntryHeader {
    std::uint64_t pointCount = 0;
    std::uint64_t maskSize = 0;
    std::uint64_t maskWords = 0;
    std::uint64_t layersSize = 0;
};
// The header is written and read as raw bytes, so padding or a changed field would alter the file
// format.
static_assert(sizeof(EntryHeader) == 32);

/// A mask without words is stored as this many zero bytes.
constexpr std::size_t emptyMaskSize = 8;

std::uint64_t wordsFor(std::uint64_t pointCount) {
    // Rounds up: 32 points need one word, 33 need two and none need none.
    return (pointCount + bitsPerWord - 1) / bitsPerWord;
}

std::uint32_t bitOf(std::uint64_t index) {
    // Index 37 is bit 5 of word 1; the callers pick the word by dividing.
    return 1u << index % bitsPerWord;
}

template <class T>
ByteVector deflated(const std::vector<T>& values) {
    const auto byteCount = static_cast<std::uint32_t>(values.size() * sizeof(T));
    std::uint64_t size = 0;
    // The first call has no target and only asks for the size to provide; the second compresses
    // and sets the size really used, to which the result is cut.
    compressBuffer(values.data(), byteCount, nullptr, &size);
    ByteVector bytes(size);
    compressBuffer(values.data(), byteCount, bytes.data(), &size);
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

/// False unless `bytes` inflate to exactly `count` values.
template <class T>
bool inflateInto(std::vector<T>& values, std::uint64_t count, const ByteVector& bytes) {
    values.resize(count);
    try {
        decompressBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()), values.data(),
                         static_cast<std::uint32_t>(count * sizeof(T)));
        return true;
    } catch (const CompressionError&) {
        return false;
    }
}

bool readPiece(VqIOSource& source, VqChecksum& checksum, void* buffer, std::size_t size) {
    source.read(buffer, size);
    // Bytes of a failed read stay out of the checksum.
    if (!source.failed())
        checksum.writeBytes(buffer, size);
    return !source.failed();
}

/// A size that the source cannot have uses it up: nothing after it can be trusted to be an entry.
bool readPiece(VqIOSource& source, VqChecksum& checksum, ByteVector& bytes, std::uint64_t size) {
    const auto left = static_cast<std::uint64_t>(source.size() - source.tell());
    if (size > std::min<std::uint64_t>(left, UINT32_MAX)) {
        // With the source at its end, the reads of later entries fail as well instead of taking
        // stray bytes for a header.
        source.seek(source.size());
        return false;
    }
    bytes.resize(size);
    return readPiece(source, checksum, bytes.data(), size);
}

void writePiece(std::ostream& stream, VqChecksum& checksum, const void* data, std::size_t size) {
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    checksum.writeBytes(data, size);
}

} // namespace

// Callers hold the mutex. Afterwards the content is ready in every case, even if its bytes were
// damaged.
void VoxelLayerCache::Content::expand() {
    if (ready)
        return;
    // No compressed layers means that nothing was ever stored, so each point starts at layer 0 and
    // not valid.
    if (compressedLayers.empty()) {
        layers.assign(pointCount, 0);
        validWords.assign(wordsFor(pointCount), 0);
    } else if (!inflateInto(layers, pointCount, compressedLayers)) {
        *this = {};
    }
    compressedLayers = ByteVector();
    ready = true;
}

void VoxelLayerCache::Content::pack() {
    // `expand` empties the compressed bytes, so if there are any, the content is packed already.
    if (!compressedLayers.empty())
        return;
    // A cache that was never used is expanded first, so that it is written with a full set of zero
    // layers and a mask of the right length.
    expand();
    if (!layers.empty())
        compressedLayers = deflated(layers);
    layers = ByteVector();
    ready = false;
}

bool VoxelLayerCache::Content::isValid(std::uint64_t index) const {
    // The bound is tested before the word is looked up. Packed content answers false for every
    // index, even where the bit is set.
    return ready && index < pointCount && (validWords[index / bitsPerWord] & bitOf(index));
}

void VoxelLayerCache::Content::set(std::uint64_t index, std::uint8_t layer) {
    if (index >= pointCount)
        return;
    // The content must be expanded here, or there is no element to write to. The layer is reduced
    // to the range below `layerValueCount`.
    layers[index] = layer % layerValueCount;
    validWords[index / bitsPerWord] |= bitOf(index);
    dirty = true;
}

void VoxelLayerCache::Content::forget(std::uint64_t index) {
    // Unlike `set`, this tests no bound: callers pass an index below the point count of expanded
    // content.
    layers[index] = 0;
    validWords[index / bitsPerWord] &= ~bitOf(index);
    dirty = true;
}

VoxelLayerCache::VoxelLayerCache(std::uint64_t pointCount) : m_content{.pointCount = pointCount} {}

VoxelLayerCache::VoxelLayerCache(VoxelLayerCache&& other) noexcept {
    *this = std::move(other);
}

VoxelLayerCache& VoxelLayerCache::operator=(VoxelLayerCache&& other) noexcept {
    if (this != &other) {
        // The mutexes stay with their objects and only the content moves. Both are locked
        // together, so two threads that assign in opposite directions cannot deadlock; the self
        // test above keeps one mutex from being locked twice.
        const std::scoped_lock lock(m_mutex, other.m_mutex);
        m_content = std::exchange(other.m_content, {});
    }
    return *this;
}

std::unique_lock<VqMutex> VoxelLayerCache::lockReady() {
    std::unique_lock lock(m_mutex);
    m_content.expand();
    // The lock goes to the caller still held. It must be kept in a variable for as long as the
    // content is used, since a discarded result unlocks at once.
    return lock;
}

std::uint64_t VoxelLayerCache::getPointCount() const {
    const std::scoped_lock lock(m_mutex);
    return m_content.pointCount;
}

bool VoxelLayerCache::isDirty() const {
    const std::scoped_lock lock(m_mutex);
    return m_content.dirty;
}

bool VoxelLayerCache::isReady() const {
    const std::scoped_lock lock(m_mutex);
    return m_content.ready;
}

void VoxelLayerCache::makeReady() {
    // The lock is dropped straight away; only the expansion is wanted.
    lockReady();
}

bool VoxelLayerCache::isValid(std::uint64_t index) const {
    // This does not expand, so a packed cache reports no valid points until something makes it
    // ready.
    const std::scoped_lock lock(m_mutex);
    return m_content.isValid(index);
}

std::vector<bool> VoxelLayerCache::validBits(std::uint64_t first, std::uint64_t last) {
    // A range whose end lies before its start gives no bits, and points past the block's end come
    // out false.
    std::vector<bool> bits(std::max(first, last) - first);
    const auto lock = lockReady();
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = m_content.isValid(first + i);
    return bits;
}

template <LoadedPoint Point>
void VoxelLayerCache::applyTo(std::span<Point> points, std::uint64_t first) {
    const auto lock = lockReady();
    // `first` is the index in the block of `points[0]`. Points without a valid layer keep the
    // layer info they have.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (m_content.isValid(first + i))
            points[i].setLayerInfo(m_content.layers[first + i]);
}

// The template bodies are in this file, so another point type needs its own instantiation here to
// link.
template void VoxelLayerCache::applyTo(std::span<VoxelTerrestialPoint>, std::uint64_t);
template void VoxelLayerCache::applyTo(std::span<VoxelLidarPoint>, std::uint64_t);

void VoxelLayerCache::setLayer(std::uint64_t index, std::uint8_t layer) {
    const auto lock = lockReady();
    m_content.set(index, layer);
}

template <LoadedPoint Point>
void VoxelLayerCache::storeLayers(std::span<const Point> points, std::span<const std::uint32_t> indices) {
    const auto lock = lockReady();
    // One index serves both the points and the cache, so `points` must begin at the block's first
    // point and reach every index given.
    for (const std::uint32_t index : indices)
        m_content.set(index, points[index].getLayerInfo());
}

template void VoxelLayerCache::storeLayers(std::span<const VoxelTerrestialPoint>, std::span<const std::uint32_t>);
template void VoxelLayerCache::storeLayers(std::span<const VoxelLidarPoint>, std::span<const std::uint32_t>);

void VoxelLayerCache::invalidate(std::uint64_t first, std::uint64_t last) {
    const auto lock = lockReady();
    // The end is cut to the point count, because `forget` does not check it.
    for (std::uint64_t index = first; index < std::min(last, m_content.pointCount); ++index)
        m_content.forget(index);
    m_content.dirty = true;
}

void VoxelLayerCache::invalidateLayers(std::span<const int> layers) {
    std::array<bool, 256> unwanted{};
    for (const int layer : layers)
        unwanted[static_cast<std::uint8_t>(layer)] = true;

    const auto lock = lockReady();
    // A point without a valid layer counts as `unassignedRegion`, so naming that layer also
    // touches those points. The remainder matters for layers inflated from a file, which have not
    // passed through `set`.
    for (std::uint64_t index = 0; index < m_content.pointCount; ++index)
        if (unwanted[m_content.isValid(index) ? m_content.layers[index] % layerValueCount : unassignedRegion])
            m_content.forget(index);
}

void VoxelLayerCache::write(std::ostream& stream, VqChecksum& checksum) {
    const std::scoped_lock lock(m_mutex);
    m_content.pack();
    const ByteVector& layers = m_content.compressedLayers;
    // Packing comes before this, so the mask has its final length. Only a cache without points has
    // no words, and it gets the fixed zero bytes instead.
    const ByteVector mask = m_content.validWords.empty() ? ByteVector(emptyMaskSize) : deflated(m_content.validWords);
    const EntryHeader header{m_content.pointCount, mask.size(), m_content.validWords.size(), layers.size()};
    writePiece(stream, checksum, &header, sizeof header);
    writePiece(stream, checksum, mask.data(), mask.size());
    writePiece(stream, checksum, layers.data(), layers.size());
}

VoxelLayerCache VoxelLayerCache::read(VqIOSource& source, VqChecksum& checksum, std::uint64_t blockPointCount) {
    // The whole entry is read before it is judged, so that a damaged one does not take the next ones with it.
    EntryHeader header;
    ByteVector mask, layers;
    // The pieces are read in the order in which `write` puts them, and the point count is compared
    // last, when the source already stands behind the entry.
    if (!readPiece(source, checksum, &header, sizeof header) || !readPiece(source, checksum, mask, header.maskSize) ||
        !readPiece(source, checksum, layers, header.layersSize) || header.pointCount != blockPointCount)
        return VoxelLayerCache();

    VoxelLayerCache cache(header.pointCount);
    const bool needsMask = header.maskWords > 0 || !layers.empty();
    // The word count must match the block's point count before `inflateInto` sizes the mask by it.
    // An entry with neither words nor layers skips this, as its mask bytes are only the
    // placeholder.
    if (needsMask && (header.maskWords != wordsFor(header.pointCount) ||
                      !inflateInto(cache.m_content.validWords, header.maskWords, mask)))
        return VoxelLayerCache();
    // The layers are not inflated here, so damage in them shows only when the cache is first
    // expanded.
    cache.m_content.compressedLayers = std::move(layers);
    cache.m_content.dirty = false;
    return cache;
}

} // namespace Calvenor::Vistrane::Engine
