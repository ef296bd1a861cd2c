#pragma once

#include <cstdint>
#include <functional>

// Runs child in a process of its own and gives its exit code: for what must not touch the test
// process (a file-size limit) or might never return (an open that blocks). A child still
// running after 20 s is ended by an alarm; a child ended by a signal gives -1 and fails the
// test with the signal's number.
int exitCodeOfChild(const std::function<int()> &child);

// Runs child in a process of its own and kills it with SIGKILL once it calls `ready`, as a crash
// or the operator's kill would end it at that point; `ready` does not return. False, with a
// failed test, when the child ended in any other way.
bool killChildWhenReady(const std::function<void(const std::function<void()> &ready)> &child);

// The address space the calling process holds now, in bytes; 0 when it cannot be read: the
// base for a limit (RLIMIT_AS) that leaves a child a known headroom.
std::uint64_t addressSpaceInUse();
