#include "platform/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace plat {

// --- little-endian helpers ---

namespace {

// Reads exactly n bytes, zero-filling what the stream could not give.
void ReadFull(Stream& s, uint8_t* dst, size_t n) {
    size_t got = 0;
    while (got < n) {
        size_t r = s.Read(dst + got, n - got);
        if (r == 0) break;
        got += r;
    }
    if (got < n) std::memset(dst + got, 0, n - got);
}

uint32_t LoadLE(const uint8_t* b, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

void StoreLE(uint8_t* b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[i] = uint8_t(v >> (8 * i));
}

}  // namespace

uint8_t Stream::ReadByte() {
    uint8_t b[1];
    ReadFull(*this, b, 1);
    return b[0];
}
uint16_t Stream::ReadUShort() {
    uint8_t b[2];
    ReadFull(*this, b, 2);
    return uint16_t(LoadLE(b, 2));
}
int16_t Stream::ReadShort() { return int16_t(ReadUShort()); }
uint32_t Stream::ReadUInt() {
    uint8_t b[4];
    ReadFull(*this, b, 4);
    return LoadLE(b, 4);
}
int32_t Stream::ReadInt() { return int32_t(ReadUInt()); }
float Stream::ReadFloat() {
    uint32_t u = ReadUInt();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
void Stream::WriteByte(uint8_t v) { Write(&v, 1); }
void Stream::WriteShort(int16_t v) {
    uint8_t b[2];
    StoreLE(b, uint16_t(v), 2);
    Write(b, 2);
}
void Stream::WriteInt(int32_t v) {
    uint8_t b[4];
    StoreLE(b, uint32_t(v), 4);
    Write(b, 4);
}
void Stream::WriteFloat(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    uint8_t b[4];
    StoreLE(b, u, 4);
    Write(b, 4);
}

std::vector<uint8_t> Stream::ReadAll() {
    std::vector<uint8_t> out;
    int64_t left = Size() - Pos();
    if (left > 0) out.reserve(size_t(left));
    uint8_t buf[16384];
    for (;;) {
        size_t r = Read(buf, sizeof buf);
        if (r == 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

// --- memory ---

size_t MemoryStream::Read(void* dst, size_t n) {
    int64_t left = int64_t(data_.size()) - pos_;
    if (left <= 0 || n == 0) return 0;
    size_t k = size_t(left) < n ? size_t(left) : n;
    std::memcpy(dst, data_.data() + pos_, k);
    pos_ += int64_t(k);
    return k;
}

size_t MemoryStream::Write(const void* src, size_t n) {
    if (n == 0) return 0;
    size_t end = size_t(pos_) + n;
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, src, n);
    pos_ = int64_t(end);
    return n;
}

bool MemoryStream::Seek(int64_t pos) {
    bool ok = pos >= 0 && pos <= Size();
    pos_ = pos < 0 ? 0 : (pos > Size() ? Size() : pos);
    return ok;
}

// --- sub-range ---

SubStream::SubStream(StreamRef parent, int64_t offset, int64_t size)
    : parent_(std::move(parent)), offset_(offset), size_(size) {
    if (offset_ < 0) offset_ = 0;
    if (size_ < 0) size_ = 0;
    // Never reach past the parent's end.
    int64_t psize = parent_ ? parent_->Size() : 0;
    if (offset_ > psize) offset_ = psize;
    if (offset_ + size_ > psize) size_ = psize - offset_;
}

size_t SubStream::Read(void* dst, size_t n) {
    int64_t left = size_ - pos_;
    if (!parent_ || left <= 0 || n == 0) return 0;
    if (int64_t(n) > left) n = size_t(left);
    if (!parent_->Seek(offset_ + pos_)) return 0;
    size_t r = parent_->Read(dst, n);
    pos_ += int64_t(r);
    return r;
}

bool SubStream::Seek(int64_t pos) {
    bool ok = pos >= 0 && pos <= size_;
    pos_ = pos < 0 ? 0 : (pos > size_ ? size_ : pos);
    return ok;
}

// --- files ---

namespace {

class FileStream : public Stream {
public:
    FileStream(FILE* f, bool writable) : f_(f), writable_(writable) {
        if (!writable_) {
            std::fseek(f_, 0, SEEK_END);
            size_ = std::ftell(f_);
            if (size_ < 0) size_ = 0;
            std::fseek(f_, 0, SEEK_SET);
        }
    }
    ~FileStream() override { std::fclose(f_); }

    size_t Read(void* dst, size_t n) override {
        if (writable_ || n == 0) return 0;
        size_t r = std::fread(dst, 1, n, f_);
        pos_ += int64_t(r);
        return r;
    }
    size_t Write(const void* src, size_t n) override {
        if (!writable_ || n == 0) return 0;
        size_t w = std::fwrite(src, 1, n, f_);
        pos_ += int64_t(w);
        if (pos_ > size_) size_ = pos_;
        return w;
    }
    int64_t Pos() const override { return pos_; }
    bool Seek(int64_t pos) override {
        bool ok = pos >= 0 && pos <= size_;
        int64_t p = pos < 0 ? 0 : (pos > size_ ? size_ : pos);
        if (std::fseek(f_, long(p), SEEK_SET) != 0) return false;
        pos_ = p;
        return ok;
    }
    int64_t Size() const override { return size_; }

private:
    FILE* f_;
    bool writable_;
    int64_t pos_ = 0;
    int64_t size_ = 0;
};

bool IsRegularFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string NormalisePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

StreamRef OpenFileRead(const std::string& path) {
    std::string p = NormalisePath(path);
    if (!IsRegularFile(p)) return nullptr;  // fopen succeeds on folders
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return nullptr;
    return std::make_shared<FileStream>(f, false);
}

StreamRef OpenFileWrite(const std::string& path) {
    FILE* f = std::fopen(NormalisePath(path).c_str(), "wb");
    if (!f) return nullptr;
    return std::make_shared<FileStream>(f, true);
}

bool FileExists(const std::string& path) { return IsRegularFile(NormalisePath(path)); }

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    StreamRef s = OpenFileRead(path);
    if (!s) return false;
    out = s->ReadAll();
    return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    const std::string p = NormalisePath(path);
    const std::string tmp = p + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), p.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

namespace {

class BackgroundWriter {
public:
    ~BackgroundWriter() {
        Flush();
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void Add(const std::string& path, std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> lock(m_);
        // Only the newest content of a file matters, and it goes where the
        // file's first waiting write stood: the order of the files is kept.
        bool replaced = false;
        for (Job& j : jobs_)
            if (j.path == path) {
                j.bytes = std::move(bytes);
                replaced = true;
                break;
            }
        if (!replaced) jobs_.push_back({path, std::move(bytes)});
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        wake_.notify_all();
    }
    bool Flush() {
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [&] { return jobs_.empty() && !busy_; });
        const bool ok = !failed_;
        failed_ = false;
        return ok;
    }
    void SetHook(std::function<void(const std::string&)> hook) {
        std::lock_guard<std::mutex> lock(m_);
        hook_ = std::move(hook);
    }

private:
    struct Job {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    void Run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            auto hook = hook_;
            lock.unlock();
            if (hook) hook(job.path);
            const bool ok = WriteFileAtomic(job.path, job.bytes);
            if (!ok) std::fprintf(stderr, "%s could not be written\n", job.path.c_str());
            lock.lock();
            busy_ = false;
            if (!ok) failed_ = true;
            done_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::deque<Job> jobs_;
    bool busy_ = false, failed_ = false, stop_ = false;
    std::function<void(const std::string&)> hook_;
    std::thread thread_;
};

BackgroundWriter& Writer() {
    static BackgroundWriter w;
    return w;
}

}  // namespace

void WriteFileInBackground(const std::string& path, std::vector<uint8_t> bytes) {
    // The folder it is meant for, whatever the working folder is by the time it is written.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(NormalisePath(path), ec);
    Writer().Add(ec ? path : full.string(), std::move(bytes));
}
bool FlushBackgroundWrites() { return Writer().Flush(); }
void SetBackgroundWriteHook(std::function<void(const std::string& path)> hook) { Writer().SetHook(std::move(hook)); }

}  // namespace plat
