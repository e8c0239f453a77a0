// Byte streams: files, memory buffers and sub-ranges of another stream, with
// little-endian reads and writes. Paths given with backslashes are accepted.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Stream {
public:
    virtual ~Stream() = default;
    // Reads up to n bytes; returns how many were read (0 at the end).
    virtual size_t Read(void* dst, size_t n) = 0;
    // Writes n bytes; returns how many were written. Read-only streams write nothing.
    virtual size_t Write(const void* src, size_t n) {
        (void)src;
        (void)n;
        return 0;
    }
    virtual int64_t Pos() const = 0;
    virtual bool Seek(int64_t pos) = 0;  // clamped to [0, Size()]; false when out of range
    virtual int64_t Size() const = 0;
    bool Eof() const { return Pos() >= Size(); }

    // Little-endian helpers. Reading past the end yields 0 for the missing bytes.
    uint8_t ReadByte();
    int16_t ReadShort();
    uint16_t ReadUShort();
    int32_t ReadInt();
    uint32_t ReadUInt();
    float ReadFloat();
    void WriteByte(uint8_t v);
    void WriteShort(int16_t v);
    void WriteInt(int32_t v);
    void WriteFloat(float v);
    // Everything from the current position to the end.
    std::vector<uint8_t> ReadAll();
};

using StreamRef = std::shared_ptr<Stream>;

// A stream over bytes in memory (readable and writable; writing past the end grows it).
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    size_t Read(void* dst, size_t n) override;
    size_t Write(const void* src, size_t n) override;
    int64_t Pos() const override { return pos_; }
    bool Seek(int64_t pos) override;
    int64_t Size() const override { return int64_t(data_.size()); }
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// A window [offset, offset + size) of another stream; its end is the window's end.
class SubStream : public Stream {
public:
    SubStream(StreamRef parent, int64_t offset, int64_t size);
    size_t Read(void* dst, size_t n) override;
    int64_t Pos() const override { return pos_; }
    bool Seek(int64_t pos) override;
    int64_t Size() const override { return size_; }

private:
    StreamRef parent_;
    int64_t offset_, size_, pos_ = 0;
};

// Normalises a game path: backslashes become slashes.
std::string NormalisePath(const std::string& path);

// Opens a file for reading; null when it cannot be opened.
StreamRef OpenFileRead(const std::string& path);
// Creates/truncates a file for writing; null when it cannot be created.
StreamRef OpenFileWrite(const std::string& path);
bool FileExists(const std::string& path);  // a regular file
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
// Writes to path.tmp, flushes it to disk, then renames it over path: a crash
// leaves either the old file or the new one, never half of one.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

// The same, on a thread of its own, so a frame never waits for the disk: the
// writes are done in the order they were asked for (a newer write of a path
// still waiting replaces the older one).
void WriteFileInBackground(const std::string& path, std::vector<uint8_t> bytes);
// Waits until every background write asked for is on disk. False when one
// failed since the last flush (that file keeps what it held before).
bool FlushBackgroundWrites();
// Tests: called on the writer's thread before each write (null: none).
void SetBackgroundWriteHook(std::function<void(const std::string& path)> hook);

}  // namespace plat
