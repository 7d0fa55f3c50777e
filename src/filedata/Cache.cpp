#include "filedata/FileData.h"

#include "filedata/FileRead.h"
#include "platform/SystemStatus.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace FileData {

namespace {

struct Node {
    dev_t device;
    ino_t inode;
    bool operator==(const Node &) const = default;
};

struct NodeHash {
    size_t operator()(const Node &node) const
    {
        return std::hash<quint64>()(quint64(node.inode) * 0x9E3779B97F4A7C15ULL ^ quint64(node.device));
    }
};

// How often readAll() gives the caller its turn.
constexpr std::chrono::milliseconds ProceedInterval(50);

} // namespace

struct Cache::Shared {
    mutable std::mutex mutex;
    std::unordered_map<Node, std::shared_ptr<const Record>, NodeHash> records;
};

Cache::Cache() : m(std::make_unique<Shared>()) { }

Cache::~Cache() = default;

Cache &Cache::shared()
{
    static Cache cache;
    return cache;
}

std::shared_ptr<const Record> Cache::get(const QString &path, Parts parts)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0) {
        auto record = std::make_shared<Record>();
        record->problem = FileSystem::SystemStatus::fromErrno().description();
        return record;
    }
    if (S_ISREG(status.st_mode)) {
        const std::lock_guard lock(m->mutex);
        const auto found = m->records.find(Node{status.st_dev, status.st_ino});
        if (found != m->records.end()) {
            const Record &kept = *found->second;
            if (kept.size == status.st_size
                && kept.mtimeNs == qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec
                && (kept.read & parts) == parts)
                return found->second;
            // What was read of the file before is likely to be asked for again.
            parts |= kept.read;
        }
    }
    auto record = std::make_shared<const Record>(ReadStatus(native, status, parts));
    // Only a file that could be read is kept: a problem may pass (a permission given, a writer done). A
    // status alone is not kept either: reading it again costs what looking it up does, and a record is
    // most of a kilobyte, a gigabyte for a million files named by {mtime}.
    if (record->problem.isEmpty() && (record->read & (PhotoPart | AudioPart))) {
        const std::lock_guard lock(m->mutex);
        m->records[Node{record->device, record->inode}] = record;
    }
    return record;
}

bool Cache::readAll(const QStringList &paths, Parts parts, const std::function<bool(qsizetype done)> &proceed)
{
    const qsizetype total = paths.size();
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> done = 0;
    std::atomic<bool> stop = false;
    std::mutex mutex;
    std::condition_variable finished;
    int running = int(qBound(qsizetype(1), qsizetype(QThread::idealThreadCount()), total));
    if (total <= 1) {
        for (const QString &path : paths)
            get(path, parts);
        return true;
    }

    auto work = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const qsizetype index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= total)
                break;
            try {
                get(paths[index], parts);
            } catch (...) {
                // Out of memory for one file's record: it stays unread, and the others go on.
            }
            done.fetch_add(1, std::memory_order_relaxed);
        }
        const std::lock_guard lock(mutex);
        if (--running == 0)
            finished.notify_all();
    };
    std::vector<std::jthread> workers;
    workers.reserve(size_t(running));
    for (int i = running; i > 0; --i)
        workers.emplace_back(work);

    // The calling thread only gives the caller its turn, so that it comes back on time whatever one file
    // takes.
    std::unique_lock lock(mutex);
    while (running > 0) {
        if (finished.wait_for(lock, ProceedInterval, [&] { return running == 0; }))
            break;
        if (proceed) {
            lock.unlock();
            const bool goOn = proceed(done.load(std::memory_order_relaxed));
            lock.lock();
            if (!goOn) {
                stop = true;
                break;
            }
        }
    }
    lock.unlock();
    workers.clear();
    return done.load() == total;
}

void Cache::clear()
{
    const std::lock_guard lock(m->mutex);
    m->records.clear();
}

qsizetype Cache::count() const
{
    const std::lock_guard lock(m->mutex);
    return qsizetype(m->records.size());
}

} // namespace FileData
