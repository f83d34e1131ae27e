#include <QtTest>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/heaps.h"

namespace {

// The heaps the allocator lists (malloc_info's <heap nr="..."> entries).
int HeapCount() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) return -1;
    malloc_info(0, out);
    std::fclose(out);
    const std::string all(text, size);
    std::free(text);
    int count = 0;
    for (std::size_t at = all.find("<heap nr="); at != std::string::npos; at = all.find("<heap nr=", at + 1))
        ++count;
    return count;
}

}  // namespace

// Many threads that allocate at once share the limited heaps.
class Heaps : public QObject {
    Q_OBJECT
private slots:
    void manyThreadsShareTheLimitedHeaps() {
        Plt::LimitHeaps();
        const int limit = Plt::HeapLimit();
        QVERIFY(limit >= 8);
        // All alive at once (a thread's heap is handed on only when it
        // ends), each allocating.
        const int threads = 3 * limit;
        std::atomic<int> started{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&] {
                void* block = std::malloc(4096);
                ++started;
                while (!go) std::this_thread::yield();
                std::free(block);
            });
        while (started < threads) std::this_thread::yield();
        const int heaps = HeapCount();
        go = true;
        for (std::thread& t : pool) t.join();
        QVERIFY2(heaps >= 1 && heaps <= limit, qPrintable(QString("%1 heaps, limit %2").arg(heaps).arg(limit)));
    }
};

QTEST_APPLESS_MAIN(Heaps)
#include "test_heaps.moc"
