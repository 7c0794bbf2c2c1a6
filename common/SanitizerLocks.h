#pragma once
// Qt hands work from one thread to another inside its own library, where the
// thread sanitizer does not look: a recursive mutex, any mutex a thread has
// to wait for, the end of a thread that another waits for, a pool's tasks.
// The sanitizer would see two threads of ours touch the same data with
// nothing between them. In a build with the sanitizer, our side of such a
// hand-over marks it: handOverFrom before the other thread may go on (a lock
// let go, a thread's last work), handOverTo after this thread went on (a
// lock taken, a wait returned). In any other build these do nothing.

#if defined(__SANITIZE_THREAD__)
#define QUILLMERE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLMERE_TSAN 1
#endif
#endif

#ifdef QUILLMERE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace quill {

inline void handOverTo(const void *token)
{
#ifdef QUILLMERE_TSAN
    __tsan_acquire(const_cast<void *>(token));
#else
    (void)token;
#endif
}

inline void handOverFrom(const void *token)
{
#ifdef QUILLMERE_TSAN
    __tsan_release(const_cast<void *>(token));
#else
    (void)token;
#endif
}

// A scoped hold of `Mutex` that marks its hand-overs.
template <typename Mutex>
class SanitizedLocker
{
public:
    explicit SanitizedLocker(Mutex *mutex) : m_mutex(mutex)
    {
        m_mutex->lock();
        handOverTo(m_mutex);
    }
    ~SanitizedLocker()
    {
        handOverFrom(m_mutex);
        m_mutex->unlock();
    }
    SanitizedLocker(const SanitizedLocker &) = delete;
    SanitizedLocker &operator=(const SanitizedLocker &) = delete;

private:
    Mutex *m_mutex;
};

} // namespace quill
