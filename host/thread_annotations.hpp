// Which mutex guards which member, said so that clang checks it (-Wthread-safety, the
// thread-safety build of scripts/test.sh): a member GUARDED_BY(m) is read or written only with
// m held, a function marked EXCLUSIVE_LOCKS_REQUIRED(m) is called only with it held. Other
// compilers see nothing of them.
#pragma once

#if defined(__clang__)
#define SNIPLIST_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define SNIPLIST_THREAD_ATTRIBUTE(x)
#endif

// On a class: its objects are locks that the members below name.
#define CAPABILITY(name) SNIPLIST_THREAD_ATTRIBUTE(capability(name))
// On a class: an object holds a lock from its construction to its destruction.
#define SCOPED_CAPABILITY SNIPLIST_THREAD_ATTRIBUTE(scoped_lockable)
// On a member: read and written only with the lock held.
#define GUARDED_BY(lock) SNIPLIST_THREAD_ATTRIBUTE(guarded_by(lock))
// On a function: called only with the locks held, and it leaves them held.
#define EXCLUSIVE_LOCKS_REQUIRED(...) SNIPLIST_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// On a function: takes the locks (none named: the object's own), and leaves them held.
#define ACQUIRE(...) SNIPLIST_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// On a function: gives the locks up (none named: the object's own).
#define RELEASE(...) SNIPLIST_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// On a function whose locking the analysis cannot follow; the comment beside it says why it
// holds.
#define NO_THREAD_SAFETY_ANALYSIS SNIPLIST_THREAD_ATTRIBUTE(no_thread_safety_analysis)
